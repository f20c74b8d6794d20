#!/usr/bin/env python3
"""Writes the load benchmark's phone disk: a description of 1000 patches (or as many as the second argument says)
with 40 items each (about 2 kB a patch) and a settings file for every patch. Deterministic: the same disk on every
run."""
import os
import random
import sys

PATCHES = 1000
ITEMS_PER_PATCH = 40

LABELS = ["Enable the feature", "Show on the standby screen", "Key to start with", "Colour of the text",
          "Delay before it starts", "Font of the clock", "Position of the icon", "Vibrate on the event",
          "Name shown in the menu", "Sound of the alert", "Turn off while charging", "Level of the light"]


def item(rng, position, n):
    label = f"{rng.choice(LABELS)} {n:02d}"
    kind = n % 10
    if kind == 0:
        return f"{{0x{position:04X} cb `{label}` v=1}}", 1
    if kind == 1:
        return f"{{0x{position:04X}.3 cb `{label}`}}", 1
    if kind == 2:
        return f"{{0x{position:04X} b `{label}` v={rng.randint(0, 99)} r=0..100}}", 1
    if kind == 3:
        return f"{{0x{position:04X} i `{label}` v={rng.randint(-999, 9999)} r=-1000..10000}}", 4
    if kind == 4:
        return f"{{0x{position:04X} o `{label}` c=modes v=1}}", 1
    if kind == 5:
        return f"{{0x{position:04X} co `{label}` v=0x{rng.randint(0, 0xFFFFFF):06X}}}", 4
    if kind == 6:
        return f"{{0x{position:04X} s `{label}` v=text{n} ml=15}}", 16
    if kind == 7:
        return f"{{0x{position:04X} xy `{label}` x={rng.randint(0, 131)} y={rng.randint(0, 175)}}}", 2
    if kind == 8:
        return f"{{0x{position:04X} o `{label}` Off=0 On=1 Auto=2}}", 1
    return f"{{0x{position:04X} ms `{label}` v={rng.randint(0, 5000)}}}", 4


def main():
    disk0 = sys.argv[1]
    patches = int(sys.argv[2]) if len(sys.argv) > 2 else PATCHES
    folder = os.path.join(disk0, "Misc", "Patches", "ptc")
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(4)
    out = []
    for p in range(patches):
        ident = f"{0xA0000000 + p * 0x1010:08X}"
        out.append(f"{{patch=`Patch {rng.randint(0, 99999):05d} number {p}` ver=1.{p % 10} cp=`Bench` id={ident}}}\n")
        out.append(f"{{info `Generated entry {p} for the load benchmark; it changes nothing on the phone.`}}\n")
        out.append("{c=modes Off=0 Slow=1 Normal=2 Fast=3}\n")
        position = 1
        for n in range(ITEMS_PER_PATCH):
            if n == 30:
                out.append("{sm `More settings`}\n")
            text, size = item(rng, position, n)
            out.append(text + "\n")
            position += size
            if n % 8 == 7:
                out.append("Settings below change the look of the patch.\n")
        out.append("{endsm}\n")
        with open(os.path.join(folder, ident + ".ptc"), "wb") as f:
            f.write(bytes([0xFF]) + bytes(rng.getrandbits(8) for _ in range(position - 1)))
    with open(os.path.join(folder, "configs.txt"), "w", encoding="ascii") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
