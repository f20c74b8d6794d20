#!/usr/bin/env python3
"""The image check catches each fault it names: a good image is altered one way at a time and must be refused.

Usage: phone_image_check_test.py GOOD.elf
"""
import struct
import sys

import phone_image_check as check


def sections_of(elf, kind):
    return [s for s in elf.sections if s["type"] == kind]


def put_byte(offset, value):
    def alter(data, _):
        data[offset] = value
    return alter


def put_half(offset, value):
    def alter(data, _):
        struct.pack_into("<H", data, offset, value)
    return alter


def first_relocation_type(kind):
    def alter(data, elf):
        offset, _, symbol = next(elf.relocations(sections_of(elf, check.SHT_REL)[0]))
        struct.pack_into("<I", data, offset + 4, (symbol << 8) | kind)
    return alter


def undefine(name):
    def alter(data, elf):
        offset = next(o for o, n, *_ in elf.symbols(sections_of(elf, check.SHT_SYMTAB)[0]) if n == name)
        struct.pack_into("<H", data, offset + 14, check.SHN_UNDEF)
    return alter


def export_from_dynamic_table(data, elf):
    offset = list(elf.symbols(sections_of(elf, check.SHT_DYNSYM)[0]))[1][0]
    data[offset + 12] = 0x12  # a global function


def without_main(data, elf):
    table = sections_of(elf, check.SHT_SYMTAB)[0]
    names = elf.sections[table["link"]]
    start = data.index(b"\0main\0", names["offset"]) + 1
    data[start:start + 4] = b"mbin"
    struct.pack_into("<I", data, 24, 0)


CASES = [
    ("ELF64", put_byte(4, 2), "not ELF32"),
    ("big-endian", put_byte(5, 2), "not little-endian"),
    ("another machine", put_half(18, 62), "not ARM"),
    ("a jump-slot relocation", first_relocation_type(22), "relocation of type 22"),
    ("an absolute relocation against nothing", first_relocation_type(check.R_ARM_ABS32), "relocation of type 2"),
    ("an undefined symbol", undefine("Killer"), "undefined symbol Killer"),
    ("a symbol for a dynamic linker", export_from_dynamic_table, "left for a dynamic linker"),
    ("no main", without_main, "no main"),
]


def main(path):
    good = open(path, "rb").read()
    failures = []
    if check.faults(good):
        failures.append(f"the image as built is refused: {check.faults(good)}")
    for name, alter, expected in CASES:
        data = bytearray(good)
        alter(data, check.Elf(good))
        found = check.faults(bytes(data))
        if not any(expected in fault for fault in found):
            failures.append(f"{name}: expected '{expected}', found {found}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
