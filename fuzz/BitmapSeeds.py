#!/usr/bin/env python3
"""Writes the seeds of the bitmap fuzz target (fuzz/corpus/Bitmap): a 12-byte
header choosing colour, blits and rectangles, then a picture of the bitmap
tests' fixtures."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "Bitmap")
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures", "bitmaps")


def header(flags, colour, source, destination, scale, alpha):
    return bytes([flags, *colour, *source, *destination, scale, alpha])


def main():
    os.makedirs(OUT, exist_ok=True)
    pictures = {name: open(os.path.join(FIXTURES, name), "rb").read() for name in ("tile.png", "tile.bmp")}
    seeds = {
        "plain-png": header(0x06, (0, 0, 0), (0, 0, 4, 3), (2, 2), 0x41, 255) + pictures["tile.png"],
        "keyed-mask-bmp": header(0x03, (0xFF, 0, 0xFF), (0, 0, 4, 3), (1, 1), 0x82, 128) + pictures["tile.bmp"],
        "outside-part": header(0x1F, (0xFF, 0xFF, 0xFF), (0xFE, 0xFF, 9, 9), (0xFC, 0x7F), 0xC3, 64) + pictures["tile.png"],
        "software-blend": header(0x08, (0x20, 0x40, 0x60), (1, 1, 3, 2), (20, 10), 0x40, 200) + pictures["tile.bmp"],
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
