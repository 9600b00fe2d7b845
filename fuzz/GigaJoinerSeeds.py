#!/usr/bin/env python3
"""Writes the seeds of the split Giga merge fuzz target (fuzz/corpus/GigaJoiner):
a count byte (parts - 1, bit 7: an earlier part offered again as part 2), the
16-bit lengths of all parts but the last, then the bytes of the parts: RIFF
files split into parts, a first part that is the whole file, a last part
longer than announced, a header announcing more than the parts hold, and a
file that is no RIFF file."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "GigaJoiner")


def riff(body):
    return b"RIFF" + struct.pack("<I", len(body) + 4) + b"DLS " + body


def seed(parts, repeat=False):
    head = bytes([(len(parts) - 1) | (0x80 if repeat else 0)])
    for part in parts[:-1]:
        head += struct.pack("<H", len(part))
    return head + b"".join(parts)


def main():
    os.makedirs(OUT, exist_ok=True)
    whole = riff(b"LIST" + struct.pack("<I", 300) + bytes(range(256)) + bytes(44))
    third = len(whole) // 3
    seeds = {
        "one-part": seed([whole]),
        "three-parts": seed([whole[:third], whole[third:2 * third], whole[2 * third:]]),
        "last-part-longer": seed([whole[:100], whole[100:] + b"trailing bytes"]),
        "parts-run-out": seed([whole[:100], whole[100:200]]),
        "first-part-again": seed([whole[:100], whole[100:]], repeat=True),
        "no-riff": seed([b"RIFX" + whole[4:]]),
        "short": seed([b"RIFF\x10"]),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
