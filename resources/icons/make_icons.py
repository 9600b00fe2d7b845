#!/usr/bin/env python3
"""Draws the three system icons (question, warning, information) at 16 and
32 pixels, with alpha and an AND mask, and writes them as icon files. Run it
from this folder after changing a picture."""
import math
import struct

GLYPHS = {
    # 5 x 9 glyphs, drawn scaled into the symbol's box.
    "?": ["01110", "10001", "00001", "00010", "00100", "00100", "00000", "00100", "00100"],
    "!": ["00100", "00100", "00100", "00100", "00100", "00100", "00000", "00100", "00100"],
    "i": ["00100", "00100", "00000", "01100", "00100", "00100", "00100", "00100", "01110"],
}


def picture(kind, n):
    px = [[(0, 0, 0, 0)] * n for _ in range(n)]
    c = (n - 1) / 2
    for y in range(n):
        for x in range(n):
            if kind == "warning":
                # A triangle standing on its base.
                t = y / (n - 1)
                half = t * (n - 1) / 2
                if abs(x - c) <= half + 0.5 and y >= 1:
                    edge = abs(x - c) > half - 1.2 or y >= n - 2
                    px[y][x] = (0, 0, 0, 255) if edge else (255, 210, 0, 255)
            else:
                d = math.hypot(x - c, y - c)
                if d <= n / 2 - 0.5:
                    edge = d > n / 2 - 1.7
                    px[y][x] = (0, 40, 120, 255) if edge else (30, 90, 210, 255)
    glyph = GLYPHS[{"question": "?", "warning": "!", "information": "i"}[kind]]
    scale = max(1, n // 16)
    gw, gh = 5 * scale, 9 * scale
    ox, oy = (n - gw) // 2, (n - gh) // 2 + (n // 8 if kind == "warning" else 0)
    ink = (0, 0, 0, 255) if kind == "warning" else (255, 255, 255, 255)
    for gy, row in enumerate(glyph):
        for gx, bit in enumerate(row):
            if bit == "1":
                for dy in range(scale):
                    for dx in range(scale):
                        x, y = ox + gx * scale + dx, oy + gy * scale + dy
                        if 0 <= x < n and 0 <= y < n:
                            px[y][x] = ink
    return px


def dib(px):
    n = len(px)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    colors = b"".join(bytes([b, g, r, a]) for row in reversed(px) for (r, g, b, a) in row)
    stride = (n + 31) // 32 * 4
    mask = b""
    for row in reversed(px):
        bits = bytearray(stride)
        for x, (r, g, b, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + colors + mask


def icon_file(kind):
    images = [dib(picture(kind, n)) for n in (16, 32)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in zip((16, 32), images):
        out += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


if __name__ == "__main__":
    for kind in ("question", "warning", "information"):
        with open(kind + ".ico", "wb") as f:
            f.write(icon_file(kind))
