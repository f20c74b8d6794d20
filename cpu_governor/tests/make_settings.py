#!/usr/bin/env python3
"""Writes the settings files the Kestrin scenarios start from: disks/<case>/ZBin/etc/Kestrin.bcfg.

The block is laid out here independently of the deliverable, so a scenario that loads one of these files also
checks that the deliverable reads its values where the file format puts them. Run it after changing a case.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from settings_records import choice, level_begins, level_ends, number, on_off, write_settings  # noqa: E402


def mode_choice(value):
    return choice("Mode", 0, value, ("Auto", "26", "104", "Smart"))


def block(welcome=1, lowakku=0, hiusg=80, lousg=20, use_first=1, modes=(0,) * 8):
    data = on_off("Show Welcome Message", welcome)
    data += level_begins("Auto Mode Setup") + number("Low akku (0 if off)", 0, 100, lowakku) + level_ends()
    data += level_begins("Smart Mode Setup")
    data += number("High Usage of CPU (%)", 0, 100, hiusg) + number("Low Usage of CPU (%)", 0, 100, lousg) + level_ends()
    data += on_off("Use prof1 settings for all profs", use_first)
    for n, mode in enumerate(modes, 1):
        data += level_begins(f"Profile{n}") + mode_choice(mode) + level_ends()
    assert len(data) == 2528
    return data


CASES = {
    # One mode per profile: Auto, 26, 104, Smart, a stored 256, a mode past the last, 0x102, 26.
    "profiles": block(welcome=2, lowakku=20, hiusg=80, lousg=20, use_first=0,
                      modes=(0, 1, 2, 3, 256, 4, 0x102, 1)),
    # The first profile's Smart rules every profile; thresholds the wrong way round.
    "first_rules": block(welcome=1, hiusg=10, lousg=50, use_first=1, modes=(3, 2, 2, 2, 2, 2, 2, 2)),
    "fixed_low": block(welcome=0, modes=(1,) * 8),
    "fixed_high": block(welcome=0, modes=(2,) * 8),
    # One byte short of the block: refused and rewritten.
    "short": block(welcome=0, modes=(1,) * 8)[:-1],
    # One byte more than the block: its first 2528 bytes are used.
    "long": block(welcome=0, modes=(1,) * 8) + b"\0",
    # The block's size, nothing of its layout.
    "garbage": b"\xff" * 2528,
}

for name, data in CASES.items():
    write_settings(os.path.join(HERE, "disks", name), "Kestrin", data)

# The demo's card: Auto, 26, 104 and Smart on the first four profiles, each profile its own.
write_settings(os.path.join(HERE, "..", "..", "demo", "disk4"), "Kestrin",
               block(welcome=1, lowakku=20, hiusg=80, lousg=20, use_first=0, modes=(0, 1, 2, 3, 0, 0, 0, 0)))
