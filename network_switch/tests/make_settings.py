#!/usr/bin/env python3
"""Writes the settings files the Drennow scenarios start from: disks/<case>/ZBin/etc/Drennow.bcfg.

The block is laid out here independently of the deliverable. Run it after changing a case.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from settings_records import text, write_settings  # noqa: E402


def block(entry_off, entry_on):
    data = text("Drennow entry", 8, entry_off) + text("Drennel entry", 8, entry_on)
    assert len(data) == 112
    return data


CASES = {
    # Off in capitals (an odd address), on in small letters.
    "entries": block("A0123457", "a0abcdef"),
    "off_only": block("a0123457", ""),
    # Twelve digits with no terminating zero in the field: read on, the text would run into the next record.
    "unterminated": block(b"A01234579ABC", "A0ABCDEF"),
    # One byte more than the block: Drennow takes only a file of its exact size.
    "long": block("A0123457", "A0ABCDEF") + b"\0",
    "short": block("A0123457", "A0ABCDEF")[:-1],
}

for name, data in CASES.items():
    write_settings(os.path.join(HERE, "disks", name), "Drennow", data)

# The demo's card: the two entries its script declares.
write_settings(os.path.join(HERE, "..", "..", "demo", "disk4"), "Drennow", block("A0123457", "A0ABCDEF"))
