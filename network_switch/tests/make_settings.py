#!/usr/bin/env python3
"""Writes the settings files the Drennow scenarios start from: disks/<case>/ZBin/etc/Drennow.bcfg.

The block is laid out here independently of the deliverable. Run it after changing a case.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def text_record(label, value):
    field = value if isinstance(value, bytes) else value.encode("cp1251")
    assert len(field) <= 12
    return struct.pack("<I32sII", 2, label.encode("cp1251"), 0, 8) + field.ljust(12, b"\0")


def block(entry_off, entry_on):
    data = text_record("Drennow entry", entry_off) + text_record("Drennel entry", entry_on)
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
    folder = os.path.join(HERE, "disks", name, "ZBin", "etc")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Drennow.bcfg"), "wb") as f:
        f.write(data)

# The demo's card: the two entries its script declares.
demo = os.path.join(HERE, "..", "..", "demo", "disk4", "ZBin", "etc")
os.makedirs(demo, exist_ok=True)
with open(os.path.join(demo, "Drennow.bcfg"), "wb") as f:
    f.write(block("A0123457", "A0ABCDEF"))
