#!/usr/bin/env python3
"""Writes the seeds of the cursor file and icon file fuzz targets
(fuzz/corpus/CursorFile, fuzz/corpus/IconFile): the module's cursors, the
system icons, and small hand-made files with every bit depth and a PNG image."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, "..", "resources")


def dib(width, height, bits, palette_size):
    stride = (width * bits + 31) // 32 * 4
    mask_stride = (width + 31) // 32 * 4
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, bits, 0, 0, 0, 0, palette_size, 0)
    palette = bytes(i & 0xFF for i in range(4 * palette_size)) if bits <= 8 else b""
    colours = bytes((i * 7) & 0xFF for i in range(stride * height))
    mask = bytes((0xF0 if (i // mask_stride) % 2 else 0x0F) for i in range(mask_stride * height))
    return header + palette + colours + mask


def png(width, height):
    rows = b"".join(b"\0" + b"".join(bytes([(x * 40) & 0xFF, y * 30 & 0xFF, 200, 255 if x % 2 else 64]) for x in range(width)) for y in range(height))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def icon_file(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (w, h, bits, data) in images:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    return out + b"".join(d for (_, _, _, d) in images)


def main():
    cursors = os.path.join(HERE, "corpus", "CursorFile")
    icons = os.path.join(HERE, "corpus", "IconFile")
    os.makedirs(cursors, exist_ok=True)
    os.makedirs(icons, exist_ok=True)
    for name in ("cursor1000.cur", "cursor1005.cur", "cursor1011.cur"):
        data = open(os.path.join(RESOURCES, "cursors", name), "rb").read()
        open(os.path.join(cursors, name), "wb").write(data)
    # Two entries, the second 32 x 32; then the same cut short.
    two = open(os.path.join(RESOURCES, "cursors", "cursor1002.cur"), "rb").read()
    image = two[22:]
    small = struct.pack("<HHH", 0, 2, 2) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 1, len(image), 38) + \
        struct.pack("<BBBBHHII", 32, 32, 0, 0, 5, 6, len(image), 38) + image
    open(os.path.join(cursors, "two-entries"), "wb").write(small)
    open(os.path.join(cursors, "truncated"), "wb").write(small[:200])
    for name in ("question.ico", "warning.ico", "information.ico"):
        data = open(os.path.join(RESOURCES, "icons", name), "rb").read()
        open(os.path.join(icons, name), "wb").write(b"\x04\x02" + data)
    depths = icon_file([(16, 16, 1, dib(16, 16, 1, 2)), (16, 16, 4, dib(16, 16, 4, 16)),
                        (32, 32, 8, dib(32, 32, 8, 256)), (24, 24, 24, dib(24, 24, 24, 0)),
                        (20, 20, 32, png(20, 20))])
    open(os.path.join(icons, "every-depth"), "wb").write(b"\xf0\x10" + depths)
    open(os.path.join(icons, "cut-palette"), "wb").write(b"\x00\x00" + depths[:6 + 16 * 5 + 50])


if __name__ == "__main__":
    main()
