#!/usr/bin/env python3
"""Writes the settings files the Kestrin scenarios start from: disks/<case>/ZBin/etc/Kestrin.bcfg.

The block is laid out here independently of the deliverable, so a scenario that loads one of these files also
checks that the deliverable reads its values where the file format puts them. Run it after changing a case.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def header(kind, label, lo, hi):
    return struct.pack("<I32sII", kind, label.encode("cp1251"), lo, hi)


def number(label, value):
    return header(1, label, 0, 100) + struct.pack("<I", value)


def on_off(label, value):
    return header(11, label, 0, 2) + struct.pack("<I", value)


def level_begins(label):
    return header(9, label, 1, 0)


def level_ends():
    return header(9, "", 0, 0)


def mode_choice(value):
    names = b"".join(struct.pack("32s", n.encode()) for n in ("Auto", "26", "104", "Smart"))
    return header(5, "Mode", 0, 4) + struct.pack("<I", value) + names


def block(welcome=1, lowakku=0, hiusg=80, lousg=20, use_first=1, modes=(0,) * 8):
    data = on_off("Show Welcome Message", welcome)
    data += level_begins("Auto Mode Setup") + number("Low akku (0 if off)", lowakku) + level_ends()
    data += level_begins("Smart Mode Setup")
    data += number("High Usage of CPU (%)", hiusg) + number("Low Usage of CPU (%)", lousg) + level_ends()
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
    folder = os.path.join(HERE, "disks", name, "ZBin", "etc")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Kestrin.bcfg"), "wb") as f:
        f.write(data)

# The demo's card: Auto, 26, 104 and Smart on the first four profiles, each profile its own.
demo = os.path.join(HERE, "..", "..", "demo", "disk4", "ZBin", "etc")
os.makedirs(demo, exist_ok=True)
with open(os.path.join(demo, "Kestrin.bcfg"), "wb") as f:
    f.write(block(welcome=1, lowakku=20, hiusg=80, lousg=20, use_first=0, modes=(0, 1, 2, 3, 0, 0, 0, 0)))
