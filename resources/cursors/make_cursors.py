#!/usr/bin/env python3
"""Draws the module's 23 cursors (ids 1000 to 1022) and writes them as
32 x 32 monochrome cursor files. Each picture is drawn in black; a white rim
is added around it so that it shows on dark and light backgrounds alike.
Run it from this folder after changing a picture."""
import math
import struct

N = 32


class Pic:
    def __init__(self):
        self.black = set()
        self.white = set()

    def dot(self, x, y):
        if 0 <= x < N and 0 <= y < N:
            self.black.add((x, y))

    def fill_white(self, x, y):
        if 0 <= x < N and 0 <= y < N:
            self.white.add((x, y))

    def line(self, x0, y0, x1, y1, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = x0 + (x1 - x0) * i / steps
            y = y0 + (y1 - y0) * i / steps
            for dx in range(width):
                for dy in range(width):
                    self.dot(int(round(x)) + dx - width // 2, int(round(y)) + dy - width // 2)

    def rect(self, l, t, r, b):
        for y in range(t, b):
            for x in range(l, r):
                self.dot(x, y)

    def circle(self, cx, cy, radius, filled=False):
        for y in range(N):
            for x in range(N):
                d = math.hypot(x - cx, y - cy)
                if (filled and d <= radius + 0.5) or (not filled and abs(d - radius) <= 0.5):
                    self.dot(x, y)

    def polygon(self, points, outline_only=False):
        """Fills the polygon white and outlines it black."""
        for y in range(N):
            for x in range(N):
                if inside(points, x + 0.5, y + 0.5):
                    self.fill_white(x, y)
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            self.line(x0, y0, x1, y1)

    def arrowhead(self, x, y, dx, dy, size=4):
        # A filled triangle pointing along (dx, dy) with its tip at (x, y).
        for i in range(size + 1):
            bx, by = x - dx * i, y - dy * i
            for j in range(-i, i + 1):
                self.dot(bx + dy * j, by + dx * j)


def inside(points, px, py):
    result = False
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
            result = not result
    return result


ARROW = [(0, 0), (0, 16), (4, 12), (7, 18), (9, 17), (6, 11), (11, 11)]


def arrow(p, ox=0, oy=0):
    p.polygon([(x + ox, y + oy) for x, y in ARROW])


def draw(number):
    p = Pic()
    hot = (15, 15)
    if number == 0:
        arrow(p)
        hot = (0, 0)
    elif number == 1:  # thin cross hair
        p.line(15, 2, 15, 28)
        p.line(2, 15, 28, 15)
    elif number == 2:  # text I-beam
        p.line(15, 5, 15, 26)
        p.line(12, 4, 14, 4)
        p.line(16, 4, 18, 4)
        p.line(12, 27, 14, 27)
        p.line(16, 27, 18, 27)
    elif number == 3:  # bold cross
        p.rect(14, 4, 17, 28)
        p.rect(4, 14, 28, 17)
    elif number == 4:  # pointing hand
        p.polygon([(9, 2), (12, 2), (12, 10), (20, 11), (22, 13), (22, 22), (19, 27), (11, 27), (6, 19),
                   (6, 15), (9, 17)])
        p.line(15, 11, 15, 16)
        p.line(18, 12, 18, 16)
        hot = (10, 2)
    elif number == 5:  # open hand
        p.polygon([(6, 14), (8, 4), (10, 4), (11, 11), (12, 2), (14, 2), (15, 11), (16, 3), (18, 3), (19, 11),
                   (20, 6), (22, 6), (23, 17), (20, 26), (11, 26), (6, 20)])
        hot = (15, 14)
    elif number in (6, 8, 22):  # left-right arrow (across a double bar or a line)
        p.line(4, 15, 27, 15)
        p.arrowhead(2, 15, -1, 0)
        p.arrowhead(29, 15, 1, 0)
        if number == 8:
            p.rect(13, 6, 14, 25)
            p.rect(17, 6, 18, 25)
        if number == 22:
            p.rect(15, 4, 16, 27)
    elif number in (7, 9):  # up-down arrow (across a double bar)
        p.line(15, 4, 15, 27)
        p.arrowhead(15, 2, 0, -1)
        p.arrowhead(15, 29, 0, 1)
        if number == 9:
            p.rect(6, 13, 25, 14)
            p.rect(6, 17, 25, 18)
    elif number == 10:  # watch
        p.rect(11, 2, 21, 7)
        p.rect(11, 25, 21, 30)
        p.circle(15.5, 16, 9)
        p.line(16, 16, 16, 10)
        p.line(16, 16, 20, 18)
    elif number == 11:  # pencil
        p.polygon([(1, 30), (3, 23), (22, 4), (27, 9), (8, 28)])
        p.line(19, 7, 24, 12)
        hot = (1, 30)
    elif number == 12:  # eraser
        p.polygon([(3, 21), (17, 7), (27, 17), (13, 31)])
        p.line(8, 16, 18, 26)
        hot = (5, 24)
    elif number == 13:  # scissors
        p.circle(8, 24, 4)
        p.circle(23, 24, 4)
        p.line(11, 21, 24, 2, 2)
        p.line(20, 21, 7, 2, 2)
        hot = (15, 10)
    elif number == 14:  # brush
        p.line(28, 3, 15, 16, 2)
        p.polygon([(14, 14), (18, 18), (12, 27), (4, 30), (6, 22)])
        hot = (4, 30)
    elif number == 15:  # magnifying glass
        p.circle(12, 12, 8)
        p.line(18, 18, 28, 28, 3)
        hot = (12, 12)
    elif number == 16:  # paint stroke
        for x in range(4, 28):
            y = 16 + int(round(5 * math.sin((x - 4) / 24 * 2 * math.pi)))
            p.line(x, y - 2, x, y + 2)
        hot = (4, 16)
    elif number == 17:  # cross (X)
        p.line(6, 6, 25, 25, 3)
        p.line(25, 6, 6, 25, 3)
    elif number == 18:  # loudspeaker
        p.polygon([(4, 12), (10, 12), (18, 5), (18, 26), (10, 19), (4, 19)])
        p.line(22, 11, 24, 15)
        p.line(24, 16, 22, 20)
        p.line(25, 8, 28, 15)
        p.line(28, 16, 25, 23)
    elif number == 19:  # arrow with a bar below
        arrow(p)
        p.rect(0, 22, 14, 25)
        hot = (0, 0)
    elif number == 20:  # arrow pointing down-left, with a plus
        p.polygon([(0, 31), (0, 15), (4, 19), (11, 12), (14, 15), (7, 22), (11, 26), (0, 31)][:-1])
        p.rect(20, 5, 22, 16)
        p.rect(16, 9, 26, 11)
        hot = (0, 31)
    elif number == 21:  # pen tip
        p.polygon([(2, 29), (6, 18), (20, 4), (27, 11), (13, 25)])
        p.line(2, 29, 9, 22)
        p.circle(10, 21, 1, True)
        hot = (2, 29)
    return p, hot


def rimmed(p):
    """Black picture, white inside filled shapes, and a white rim around the black."""
    white = set(p.white) - p.black
    for (x, y) in p.black:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                q = (x + dx, y + dy)
                if 0 <= q[0] < N and 0 <= q[1] < N and q not in p.black:
                    white.add(q)
    return p.black, white


def cursor_file(p, hot):
    black, white = rimmed(p)
    xor_rows, and_rows = [], []
    for y in range(N):
        x_row = a_row = 0
        for x in range(N):
            bit = 1 << (31 - x)
            if (x, y) in black:
                pass  # AND 0, XOR 0
            elif (x, y) in white:
                x_row |= bit
            else:
                a_row |= bit
        xor_rows.append(struct.pack(">I", x_row))
        and_rows.append(struct.pack(">I", a_row))
    image = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, 256, 0, 0, 2, 0)
    image += bytes([0, 0, 0, 0, 255, 255, 255, 0])
    image += b"".join(reversed(xor_rows)) + b"".join(reversed(and_rows))
    header = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 0, 0, hot[0], hot[1], len(image), 6 + 16)
    return header + entry + image


if __name__ == "__main__":
    for number in range(23):
        p, hot = draw(number)
        with open("cursor%d.cur" % (1000 + number), "wb") as f:
            f.write(cursor_file(p, hot))
