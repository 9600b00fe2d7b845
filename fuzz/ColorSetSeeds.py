#!/usr/bin/env python3
"""Writes the seed corpus of the colour-set fuzz target (fuzz/corpus/ColorSet):
a whole set and a few damaged ones."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def text(value):
    raw = value.encode() + b"\0"
    return struct.pack("<i", len(raw)) + raw


def entries(items):
    out = struct.pack("<I", len(items))
    for name, color in items:
        out += text(name) + struct.pack("<I", color)
    return out


def main():
    folder = os.path.join(HERE, "corpus", "ColorSet")
    os.makedirs(folder, exist_ok=True)
    good = (text("Marker") + entries([("White", 0xFFFFFF), ("Black", 0), ("Blue", 0xFF), ("Red", 0xFF0000)])
            + entries([("Grey", 0x808080)]) + struct.pack("<h", 1))
    seeds = {
        "good": good,
        "cut": good[: len(good) - 5],
        "overcount": text("M") + struct.pack("<I", 0xFFFFFFFF) + text("a") + struct.pack("<I", 1),
        "empty-name": struct.pack("<i", 0) + entries([]) + entries([]) + struct.pack("<h", 0),
        "high-bits": text("M") + entries([("x", 0xFF123456)]) + entries([]) + struct.pack("<h", 0),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
