#!/usr/bin/env python3
"""Writes the settings files the Pellmark scenarios start from: fixtures/<case>/ZBin/etc/Pellmark.bcfg.

The block is laid out here independently of the deliverable (its labels in code page 1250). Run it after
changing a case.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from settings_records import choice, header, write_settings  # noqa: E402


def block(hello, interval):
    data = choice("Povolit uvítací zpr.", 0, hello, ("Ne", "Ano"), codepage="cp1250")
    data += header(1, "Obnov. interval ", 100, 0xFFFFFFFF, codepage="cp1250") + interval.to_bytes(4, "little")
    assert len(data) == 160
    return data


CASES = {
    "card_interval_1000": block(1, 1000),
    # The internal disk's file: 100 ticks and no start message, for a reload while the card is out.
    "internal_interval_100": block(0, 100),
    # One byte more than the block: Pellmark takes only a file of its exact size.
    "card_long_file": block(0, 300) + b"\0",
}

for name, data in CASES.items():
    write_settings(os.path.join(HERE, "fixtures", name), "Pellmark", data)
