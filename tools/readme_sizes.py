#!/usr/bin/env python3
"""The README's table of the phone images' loadable sizes holds the sizes of the images built: fails, showing the
rows it should hold, where it does not; with --update it takes them.

Usage: readme_sizes.py README ELF_DIR [--update]
"""
import pathlib
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from phone_image_check import Elf  # noqa: E402

# A row's size, as the README writes it: | Kestrin | 4 752 bytes (4.6 KiB), ...
ROW = re.compile(r"^(\| (\w+) \| )([0-9 ]+ bytes \([0-9.]+ KiB\))", re.MULTILINE)


def written(size):
    return f"{size:,} bytes ({size / 1024:.1f} KiB)".replace(",", " ")


def main(arguments):
    readme, elf_dir = pathlib.Path(arguments[0]), pathlib.Path(arguments[1])
    update = arguments[2:] == ["--update"]
    text = readme.read_text()
    stale = []

    def row(match):
        image = elf_dir / f"{match.group(2)}.elf"
        if not image.is_file():
            return match.group(0)
        now = written(Elf(image.read_bytes()).loadable_size())
        if now != match.group(3):
            stale.append(f"{match.group(1)}{now}")
        return match.group(1) + now

    text = ROW.sub(row, text)
    if not stale:
        return 0
    if update:
        readme.write_text(text)
        print(f"readme_sizes: {readme} takes the sizes of {elf_dir}")
        return 0
    print("\n".join(stale))
    print(f"readme_sizes: {readme}'s loadable sizes are not those of the images built "
          f"(tools/readme_sizes.py {readme} {elf_dir} --update)", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
