"""The records of a settings block, laid out as the settings file holds them, for the scripts that write test and
demo settings files. They lay blocks out on their own, apart from the deliverables, so that a scenario loading one
also checks where the deliverable reads its values."""
import os
import struct


def header(kind, label, lo, hi, codepage="cp1251"):
    return struct.pack("<I32sII", kind, label.encode(codepage), lo, hi)


def number(label, lo, hi, value):
    return header(1, label, lo, hi) + struct.pack("<I", value)


def text(label, longest, value):
    """A text of at most `longest` bytes: its field is longest + 1 bytes, filled up to a 4-byte boundary. A bytes
    value is stored as it is (a field without its terminating zero)."""
    field = value if isinstance(value, bytes) else value.encode("cp1251")
    size = (longest + 1 + 3) // 4 * 4
    assert len(field) <= size
    return header(2, label, 0, longest) + field.ljust(size, b"\0")


def choice(label, lo, value, names, codepage="cp1251"):
    return header(5, label, lo, len(names), codepage) + struct.pack("<I", value) + b"".join(
        struct.pack("32s", n.encode(codepage)) for n in names)


def on_off(label, value):
    return header(11, label, 0, 2) + struct.pack("<I", value)


def level_begins(label):
    return header(9, label, 1, 0)


def level_ends():
    return header(9, "", 0, 0)


def write_settings(folder, base_name, data):
    """Writes `data` as <folder>/ZBin/etc/<base_name>.bcfg."""
    etc = os.path.join(folder, "ZBin", "etc")
    os.makedirs(etc, exist_ok=True)
    with open(os.path.join(etc, base_name + ".bcfg"), "wb") as f:
        f.write(data)
