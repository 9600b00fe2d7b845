#!/usr/bin/env python3
"""Writes the BMP and PNG seeds of the image reader fuzz target (fuzz/corpus/ImageReader).
The JPEG seed (tiny.jpg) was written by our own encoder."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "ImageReader")


def bmp(width, height, bits, pixels, palette=b"", compression=0, header=40, masks=b""):
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height & 0xFFFF, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression, len(pixels), 2835, 2835,
                           len(palette) // 4, 0)
        info += b"\0" * (header - 40)
    offset = 14 + len(info) + len(masks) + len(palette)
    body = info + masks + palette + pixels
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, offset) + body


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


SEEDS = {
    "rgb24.bmp": bmp(2, 2, 24, bytes([0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0])),
    "topdown32.bmp": bmp(2, -1, 32, bytes([1, 2, 3, 4, 5, 6, 7, 8])),
    "mono.bmp": bmp(3, 1, 1, bytes([0xA0, 0, 0, 0]), palette=bytes([0, 0, 0, 0, 255, 255, 255, 0])),
    "pal8.bmp": bmp(2, 1, 8, bytes([1, 0, 0, 0]), palette=bytes([0, 0, 0, 0, 10, 20, 30, 0])),
    "pal4.bmp": bmp(3, 1, 4, bytes([0x12, 0x30, 0, 0]), palette=bytes(range(16))),
    "rle8.bmp": bmp(4, 2, 8, bytes([2, 1, 0, 3, 1, 2, 3, 0, 0, 0, 0, 1]), palette=bytes(range(16)), compression=1),
    "rle4.bmp": bmp(4, 1, 4, bytes([4, 0x12, 0, 0, 0, 1]), palette=bytes(range(64)), compression=2),
    "bitfields16.bmp": bmp(2, 1, 16, bytes([0x1F, 0xF8, 0xE0, 0x07]), compression=3,
                           masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F)),
    "v5alpha32.bmp": bmp(1, 1, 32, bytes([1, 2, 3, 4]), compression=3, header=124),
    # A mask of all 32 bits, and a run-length header far taller than its codes reach.
    "fullmask32.bmp": bmp(1, 1, 32, bytes([1, 2, 3, 4]), compression=3,
                          masks=struct.pack("<III", 0xFFFFFFFF, 0xFF00, 0xFF)),
    "rle-tall.bmp": bmp(4, 0x00C50001, 4, bytes([4, 0x12, 0, 1]), palette=bytes(range(64)), compression=2),
    "core.bmp": bmp(1, 1, 24, bytes([9, 8, 7, 0]), header=12),
    "rgba.png": png(2, 2, [bytes([255, 0, 0, 255, 0, 255, 0, 128]), bytes([0, 0, 255, 0, 9, 9, 9, 9])]),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
