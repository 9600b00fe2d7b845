#!/usr/bin/env python3
# Draws the check-box column's bitmaps (PNG, which the platform layer decodes) of the setup dialog: 115 a device
# switched off (an empty box), 116 one switched on (the box with a tick).
import struct
import zlib

SIZE = 13

def pixels(ticked):
    rows = []
    tick = {(3, 6), (4, 7), (5, 8), (6, 7), (7, 6), (8, 5), (9, 4),
            (3, 7), (4, 8), (5, 9), (6, 8), (7, 7), (8, 6), (9, 5)}
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            if x in (0, SIZE - 1) or y in (0, SIZE - 1):
                c = (0x80, 0x80, 0x80)
            elif ticked and (x, y) in tick:
                c = (0x00, 0x00, 0x00)
            else:
                c = (0xFF, 0xFF, 0xFF)
            row.append(c)
        rows.append(row)
    return rows

def png(rows):
    raw = b''.join(b'\0' + b''.join(bytes(c) for c in row) for row in rows)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    header = struct.pack('>IIBBBBB', SIZE, SIZE, 8, 2, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')


for name, ticked in (('device-off-115.png', False), ('device-on-116.png', True)):
    with open(name, 'wb') as f:
        f.write(png(pixels(ticked)))
