#!/usr/bin/env python3
"""What each phone image costs the phone: its loadable size, its settings block and its largest functions.

Usage: image_size.py [--top N] IMAGE...

The settings block is found through the frame's settings store, the record that names the block's address and
size and the card's settings file "4:\\ZBin\\etc\\<Name>.bcfg": the store's words as the image holds them, before the
loader relocates them, are addresses within the image. Exit status 2 for a file that is no phone image.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys

# phone_image_check.py lies beside this file where the kit is installed, in tools/ of the source tree.
here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [here, os.path.join(here, "..", "tools")]
from phone_image_check import EM_ARM, PT_LOAD, SHT_SYMTAB, Elf  # noqa: E402

STT_FUNC = 2
CARD_FOLDER = b"4:\\ZBin\\etc\\"


class NotAPhoneImage(Exception):
    pass


def read_image(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        elf = Elf(data)
    except ValueError as error:
        raise NotAPhoneImage(str(error))
    if elf.elf_class != 1 or elf.byte_order != 1 or elf.machine != EM_ARM:
        raise NotAPhoneImage("not a phone image (ELF32 ARM): a desk image? The phone's are in <build>/arm-elf")
    return elf


def loads(elf):
    """(file offset, address, bytes in the file, bytes in memory) of each loadable segment."""
    return [segment[1:] for segment in elf.segments() if segment[0] == PT_LOAD]


def word_at(elf, address):
    """The 32-bit word at an address of the image as the file holds it; None where the file holds none."""
    for offset, vaddr, filesz, _ in loads(elf):
        if vaddr <= address and address + 4 <= vaddr + filesz:
            return struct.unpack_from("<I", elf.data, offset + address - vaddr)[0]
    return None


def address_of(elf, file_offset):
    for offset, vaddr, filesz, _ in loads(elf):
        if offset <= file_offset < offset + filesz:
            return vaddr + file_offset - offset
    return None


def section_at(elf, address):
    names = elf.sections[struct.unpack_from("<H", elf.data, 50)[0]] if elf.shnum else None
    for section in elf.sections:
        if section["addr"] <= address < section["addr"] + section["size"] and section["flags"] & 2 and names:
            start = names["offset"] + section["name"]
            return elf.data[start:elf.data.index(b"\0", start)].decode()
    return "?"


def settings_block(elf):
    """(address, size, file name) of the settings block, or None for an image without one."""
    at = elf.data.find(CARD_FOLDER)
    while at >= 0:
        text = address_of(elf, at)
        end = elf.data.find(b"\0", at)
        path = elf.data[at + len(CARD_FOLDER):end].decode("cp1251", "replace")
        # The store: block, size, card path, internal path; the card's path is its third word.
        for offset, vaddr, filesz, _ in loads(elf):
            for store in range(offset, offset + filesz - 15, 4):
                block, size, card = struct.unpack_from("<3I", elf.data, store)
                if text is not None and card == text and word_at(elf, block) is not None and 0 < size < 1 << 20:
                    return block, size, path
        at = elf.data.find(CARD_FOLDER, at + 1)
    return None


def demangled(names):
    tool = shutil.which("c++filt")
    if not tool or not names:
        return names
    out = subprocess.run([tool], input="\n".join(names), capture_output=True, text=True, check=False).stdout
    lines = out.splitlines()
    return lines if len(lines) == len(names) else names


def largest_functions(elf, top):
    sizes = {}
    for table in (s for s in elf.sections if s["type"] == SHT_SYMTAB):
        for entry, name, value, kind, shndx in elf.symbols(table):
            size = struct.unpack_from("<I", elf.data, entry + 8)[0]
            if kind == STT_FUNC and shndx and size:
                sizes[(value & ~1, name)] = size
    ranked = sorted(sizes.items(), key=lambda item: (-item[1], item[0][1]))[:top]
    names = demangled([name for (_, name), _ in ranked])
    return [(size, name) for ((_, _), size), name in zip(ranked, names)]


def report(path, top):
    elf = read_image(path)
    size = elf.loadable_size()
    lines = [f"{path}", f"  loadable    {size:7} bytes ({size / 1024:.1f} KiB)"]
    block = settings_block(elf)
    if block:
        address, block_size, file_name = block
        lines.append(f"  settings    {block_size:7} bytes at {address:#07x} ({section_at(elf, address)}),"
                     f" the file \\ZBin\\etc\\{file_name}")
    else:
        lines.append("  settings          - (no settings block)")
    functions = largest_functions(elf, top)
    if functions:
        lines.append("  largest functions:")
        lines += [f"    {size:7}  {name}" for size, name in functions]
    return "\n".join(lines)


def main(arguments):
    parser = argparse.ArgumentParser(prog="phoneframe size")
    parser.add_argument("--top", type=int, default=10)
    parser.add_argument("images", nargs="+")
    options = parser.parse_args(arguments)
    for path in options.images:
        try:
            print(report(path, options.top))
        except (OSError, NotAPhoneImage, struct.error, IndexError) as error:
            print(f"phoneframe size: {path}: {error}", file=sys.stderr)
            return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
