#!/usr/bin/env python3
"""Reads phone images back and fails on any that the phone's loader could not take as it is.

Usage: phone_image_check.py FOLDER...   checks every *.elf in the folders and prints each one's loadable size.

An image must be ELF32 little-endian ARM; relocated by R_ARM_RELATIVE entries, or R_ARM_ABS32 ones against its own
symbols, and nothing else; free of undefined symbols and of symbols left for a dynamic linker; and entered at
`main`, found by its symbol or as the entry point.
"""
import pathlib
import struct
import sys

EM_ARM = 40
SHT_SYMTAB, SHT_RELA, SHT_REL, SHT_DYNSYM = 2, 4, 9, 11
PT_LOAD = 1
SHN_UNDEF = 0
STT_SECTION = 3
R_ARM_ABS32, R_ARM_RELATIVE = 2, 23


class Elf:
    """The parts of an ELF32 little-endian file the check reads; offsets are kept so a test can alter them."""

    def __init__(self, data):
        self.data = data
        if len(data) < 52 or data[:4] != b"\x7fELF":
            raise ValueError("not an ELF file")
        self.elf_class, self.byte_order = data[4], data[5]
        if self.elf_class != 1 or self.byte_order != 1:
            return
        (_, self.machine, _, self.entry, self.phoff, self.shoff, _, _, self.phentsize, self.phnum, self.shentsize,
         self.shnum, _) = struct.unpack_from("<HHIIIIIHHHHHH", data, 16)
        self.sections = [self._section(i) for i in range(self.shnum)]

    def _section(self, index):
        fields = struct.unpack_from("<10I", self.data, self.shoff + index * self.shentsize)
        keys = ("name", "type", "flags", "addr", "offset", "size", "link", "info", "align", "entsize")
        return dict(zip(keys, fields))

    def segments(self):
        """(kind, file offset, address, bytes in the file, bytes in memory) of every program header."""
        for i in range(self.phnum):
            kind, offset, vaddr, _, filesz, memsz = struct.unpack_from("<6I", self.data,
                                                                      self.phoff + i * self.phentsize)
            yield kind, offset, vaddr, filesz, memsz

    def symbols(self, table):
        """(offset of the entry, name, value, kind, section index) of every symbol of a symbol table section."""
        names = self.sections[table["link"]]
        for offset in range(table["offset"], table["offset"] + table["size"], 16):
            name, value, _, info, _, shndx = struct.unpack_from("<3IBBH", self.data, offset)
            end = self.data.index(b"\0", names["offset"] + name)
            yield offset, self.data[names["offset"] + name:end].decode(), value, info & 0xF, shndx

    def relocations(self, section):
        """(offset of the entry, type, symbol index) of every entry of a REL section."""
        for offset in range(section["offset"], section["offset"] + section["size"], 8):
            _, info = struct.unpack_from("<2I", self.data, offset)
            yield offset, info & 0xFF, info >> 8

    def loadable_size(self):
        loads = [(vaddr, vaddr + memsz) for kind, _, vaddr, _, memsz in self.segments() if kind == PT_LOAD]
        return max(end for _, end in loads) - min(start for start, _ in loads) if loads else 0


def faults(data):
    """What keeps the loader from taking the image; empty when nothing does."""
    elf = Elf(data)
    if elf.elf_class != 1:
        return ["not ELF32"]
    if elf.byte_order != 1:
        return ["not little-endian"]
    if elf.machine != EM_ARM:
        return [f"not ARM (machine {elf.machine})"]
    found = []
    tables = [s for s in elf.sections if s["type"] in (SHT_SYMTAB, SHT_DYNSYM)]
    main = None
    for table in tables:
        for index, (_, name, value, kind, shndx) in enumerate(elf.symbols(table)):
            if index == 0:
                continue
            if shndx == SHN_UNDEF:
                found.append(f"undefined symbol {name}")
            elif table["type"] == SHT_DYNSYM and kind != STT_SECTION:
                found.append(f"symbol {name} left for a dynamic linker")
            if name == "main" and shndx != SHN_UNDEF:
                main = value
    for section in elf.sections:
        if section["type"] == SHT_RELA:
            found.append("relocations with addends, which the loader does not apply")
        if section["type"] != SHT_REL:
            continue
        symbols = list(elf.symbols(elf.sections[section["link"]])) if section["link"] else []
        for _, kind, symbol in elf.relocations(section):
            if kind == R_ARM_RELATIVE and symbol == 0:
                continue
            if kind == R_ARM_ABS32 and 0 < symbol < len(symbols) and symbols[symbol][4] != SHN_UNDEF:
                continue
            found.append(f"relocation of type {kind} that the loader does not apply")
    if main is None and elf.entry == 0:
        found.append("no main")
    elif main is not None and elf.entry not in (0, main):
        found.append(f"entry point {elf.entry:#x} is not main ({main:#x})")
    if not any(kind == PT_LOAD for kind, *_ in elf.segments()):
        found.append("nothing to load")
    return sorted(set(found))


def main(folders):
    images = sorted(p for folder in folders for p in pathlib.Path(folder).glob("*.elf"))
    if not images:
        print("no images in " + " ".join(folders), file=sys.stderr)
        return 1
    failed = 0
    for path in images:
        data = path.read_bytes()
        try:
            found = faults(data)
        except (ValueError, IndexError, struct.error) as error:
            found = [f"unreadable: {error}"]
        if found:
            failed += 1
            print(f"{path}: " + "; ".join(found))
        else:
            print(f"{path.stem:10} {Elf(data).loadable_size():6} bytes loadable")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
