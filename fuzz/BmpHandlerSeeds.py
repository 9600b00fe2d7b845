#!/usr/bin/env python3
"""Writes the seeds of the BMP file handler fuzz target (fuzz/corpus/BmpHandler)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "BmpHandler")


def bmp(width, height, bits, pixels, palette=b"", compression=0, header=40, colors=None, offset=None):
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height & 0xFFFF, 1, bits)
        entry = 3
    else:
        entry = 4
        used = len(palette) // 4 if colors is None else colors
        info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression, len(pixels), 2835, 2835,
                           used, 0)
        info += b"\0" * (header - 40)
    if offset is None:
        offset = 14 + len(info) + len(palette)
    body = info + palette + pixels
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, offset) + body


def pal(n):
    return b"".join(bytes([i, 255 - i, i // 2, 0]) for i in range(n))


SEEDS = {
    "mono33.bmp": bmp(33, 2, 1, bytes(range(16)), palette=pal(2)),
    "pal4.bmp": bmp(3, 2, 4, bytes([0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0]), palette=pal(16)),
    "pal8.bmp": bmp(5, 3, 8, bytes(range(24)), palette=pal(256)),
    "pal8-few.bmp": bmp(2, 1, 8, bytes([1, 0, 0, 0]), palette=pal(2)),
    "core8.bmp": bmp(1, 1, 8, bytes([255, 0, 0, 0]), palette=b"".join(bytes([i, i, i]) for i in range(256)), header=12),
    "rgb16.bmp": bmp(2, 2, 16, bytes([0x1F, 0x7C, 0xE0, 0x03, 0x00, 0x7C, 0xFF, 0x7F])),
    "rgb24-64.bmp": bmp(3, 2, 24, bytes(range(24)), header=64),
    "topdown24.bmp": bmp(2, -2, 24, bytes(range(16))),
    "argb32.bmp": bmp(2, 2, 32, bytes([0, 0, 200, 128, 1, 2, 3, 255, 9, 9, 9, 0, 50, 60, 70, 10])),
    "xrgb32.bmp": bmp(2, 1, 32, bytes([1, 2, 3, 0, 4, 5, 6, 0])),
    "gap.bmp": bmp(1, 1, 24, bytes(16) + bytes([7, 8, 9, 0]), offset=54 + 16),
    "truncated.bmp": bmp(64, 64, 24, bytes(30)),
    "bitfields.bmp": bmp(1, 1, 32, bytes(4), compression=3),
    "v5.bmp": bmp(1, 1, 24, bytes(4), header=124),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
