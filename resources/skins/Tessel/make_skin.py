#!/usr/bin/env python3
"""Draws the pictures of Tessel's skin from the palette of its style note
and writes them as PNG files (RGBA, 8 bits) beside this script, or into the
folder given as the first argument. Shapes are antialiased by sampling each
pixel 4 x 4 times. Run it after changing a picture and commit its output
with it; --list prints the file names it writes, --check draws them into a
temporary folder and compares their pixels with the ones beside it."""
import math
import os
import struct
import sys
import tempfile
import zlib

# The palette.
WINDOW = (0x1C, 0x1F, 0x24)
PANEL = (0x25, 0x29, 0x30)
FACE = (0x2E, 0x33, 0x3B)
HOVER = (0x38, 0x3E, 0x47)
LINE = (0x3C, 0x43, 0x4D)
TEXT = (0xDC, 0xE2, 0xEA)
DIM = (0x8C, 0x96, 0xA3)
DISABLED = (0x5A, 0x62, 0x6D)
ACCENT = (0xE8, 0xA2, 0x3A)
BLUE = (0x4F, 0xB3, 0xD9)
GREEN = (0x9A, 0xCD, 0x5A)
WARNING = (0xE0, 0x57, 0x4C)
DEEP = (0x14, 0x17, 0x1B)

SAMPLES = 4


class Picture:
    """Premultiplied-free RGBA pixels; shapes are painted over with 'over'."""

    def __init__(self, width, height, fill=None):
        self.width, self.height = width, height
        colour = (fill + (255,)) if fill else (0, 0, 0, 0)
        self.px = [[colour] * width for _ in range(height)]

    def blend(self, x, y, colour, alpha):
        if alpha <= 0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        r, g, b, a = self.px[y][x]
        sa = alpha
        da = a / 255.0
        oa = sa + da * (1 - sa)
        if oa <= 0:
            return
        mix = [(c * sa + d * da * (1 - sa)) / oa for c, d in zip(colour, (r, g, b))]
        self.px[y][x] = tuple(int(round(v)) for v in mix) + (int(round(oa * 255)),)

    def rect(self, x0, y0, x1, y1, colour, alpha=1.0):
        """Fills whole pixels [x0, x1) x [y0, y1)."""
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.blend(x, y, colour, alpha)

    def shape(self, inside, colour, alpha=1.0, box=None):
        """Paints the pixels whose sample points fall inside (x, y) -> bool."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                            hits += 1
                self.blend(x, y, colour, alpha * hits / (SAMPLES * SAMPLES))

    def line(self, ax, ay, bx, by, colour, width=1.0, alpha=1.0):
        half = width / 2.0

        def inside(x, y):
            dx, dy = bx - ax, by - ay
            length2 = dx * dx + dy * dy
            t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
            px, py = ax + t * dx, ay + t * dy
            return (x - px) ** 2 + (y - py) ** 2 <= half * half

        box = (int(min(ax, bx) - half - 1), int(min(ay, by) - half - 1),
               int(max(ax, bx) + half + 2), int(max(ay, by) + half + 2))
        self.shape(inside, colour, alpha, box)

    def polyline(self, points, colour, width=1.0, alpha=1.0):
        for a, b in zip(points, points[1:]):
            self.line(a[0], a[1], b[0], b[1], colour, width, alpha)

    def polygon(self, points, colour, alpha=1.0):
        def inside(x, y):
            hit = False
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    hit = not hit
            return hit

        self.shape(inside, colour, alpha)

    def disc(self, cx, cy, radius, colour, alpha=1.0):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius, colour, alpha)

    def ring(self, cx, cy, radius, width, colour, alpha=1.0):
        inner, outer = radius - width / 2.0, radius + width / 2.0
        self.shape(lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer, colour, alpha)

    def rounded(self, x0, y0, x1, y1, radius, colour, alpha=1.0):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            cx = min(max(x, x0 + radius), x1 - radius)
            cy = min(max(y, y0 + radius), y1 - radius)
            return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius

        self.shape(inside, colour, alpha)

    def paste(self, other, ox, oy):
        for y in range(other.height):
            for x in range(other.width):
                r, g, b, a = other.px[y][x]
                self.blend(ox + x, oy + y, (r, g, b), a / 255.0)

    def png(self):
        raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in self.px)
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def face(p, top, height, fill, frame=LINE):
    """A raised face: a 1-pixel frame, a light top edge and a dark bottom edge."""
    w = p.width
    p.rect(0, top, w, top + height, frame)
    p.rect(1, top + 1, w - 1, top + height - 1, fill)
    p.rect(1, top + 1, w - 1, top + 2, tuple(min(255, c + 18) for c in fill))
    p.rect(1, top + height - 2, w - 1, top + height - 1, tuple(max(0, c - 12) for c in fill))


# ---- Titled switches and the page buttons: off, off pressed, on, on pressed (20 pixels each) ----

def switch_strip(w, on_colour):
    """A titled switch: off, off pressed, on, on pressed; lit by a bar under its title."""
    h = 20
    p = Picture(w, 4 * h)
    face(p, 0, h, FACE)
    face(p, h, h, WINDOW)
    face(p, 2 * h, h, HOVER)
    p.rect(1, 3 * h - 3, w - 1, 3 * h - 1, on_colour)
    face(p, 3 * h, h, FACE)
    p.rect(1, 4 * h - 3, w - 1, 4 * h - 1, on_colour)
    return p


def page_button():
    return switch_strip(64, ACCENT)


# ---- Scroll bars, 12 pixels thick ----

BAR = 12


def arrow_pair(vertical, pointing):
    """Two arrow buttons beside each other along the bar: normal, pressed."""
    w, h = (BAR, 2 * BAR) if vertical else (2 * BAR, BAR)
    p = Picture(w, h, WINDOW)
    for i, fill in enumerate((FACE, HOVER)):
        ox, oy = (0, i * BAR) if vertical else (i * BAR, 0)
        p.rect(ox, oy, ox + BAR, oy + BAR, LINE)
        p.rect(ox + 1, oy + 1, ox + BAR - 1, oy + BAR - 1, fill)
        c = BAR / 2.0
        s = 3.0
        tips = {
            "up": [(c - s, c + 1.5), (c + s, c + 1.5), (c, c - 2)],
            "down": [(c - s, c - 1.5), (c + s, c - 1.5), (c, c + 2)],
            "left": [(c + 1.5, c - s), (c + 1.5, c + s), (c - 2, c)],
            "right": [(c - 1.5, c - s), (c - 1.5, c + s), (c + 2, c)],
        }[pointing]
        p.polygon([(ox + x, oy + y) for x, y in tips], TEXT if i else DIM)
    return p


def track(vertical, length):
    w, h = (BAR, length) if vertical else (length, BAR)
    p = Picture(w, h, DEEP)
    if vertical:
        p.rect(0, 0, 1, h, LINE)
        p.rect(BAR - 1, 0, BAR, h, LINE)
    else:
        p.rect(0, 0, w, 1, LINE)
        p.rect(0, BAR - 1, w, BAR, LINE)
    return p


def track_cap(vertical, first):
    p = track(vertical, 2)
    if vertical:
        y = 0 if first else 1
        p.rect(0, y, BAR, y + 1, LINE)
    else:
        x = 0 if first else 1
        p.rect(x, 0, x + 1, BAR, LINE)
    return p


def thumb(vertical, part):
    """The thumb's middle or one of its rounded ends, 4 pixels along the bar."""
    w, h = (BAR, 4) if vertical else (4, BAR)
    p = Picture(w, h, DEEP)
    if vertical:
        p.rect(0, 0, 1, h, LINE)
        p.rect(BAR - 1, 0, BAR, h, LINE)
    else:
        p.rect(0, 0, w, 1, LINE)
        p.rect(0, BAR - 1, w, BAR, LINE)
    # The thumb sits 2 pixels inside the track; its ends are rounded.
    span = {"middle": (-10, 14), "first": (2, 14), "last": (-10, 2)}[part]
    if vertical:
        p.rounded(2, span[0], BAR - 2, span[1], 3, HOVER)
    else:
        p.rounded(span[0], 2, span[1], BAR - 2, 3, HOVER)
    return p


SCROLLBAR = [
    ("scroll-up", lambda: arrow_pair(True, "up")),
    ("scroll-down", lambda: arrow_pair(True, "down")),
    ("scroll-vtrack", lambda: track(True, 8)),
    ("scroll-vthumb", lambda: thumb(True, "middle")),
    ("scroll-vthumb-top", lambda: thumb(True, "first")),
    ("scroll-vthumb-bottom", lambda: thumb(True, "last")),
    ("scroll-left", lambda: arrow_pair(False, "left")),
    ("scroll-right", lambda: arrow_pair(False, "right")),
    ("scroll-htrack", lambda: track(False, 8)),
    ("scroll-hthumb", lambda: thumb(False, "middle")),
    ("scroll-hthumb-left", lambda: thumb(False, "first")),
    ("scroll-hthumb-right", lambda: thumb(False, "last")),
    ("scroll-vtrack-top", lambda: track_cap(True, True)),
    ("scroll-vtrack-bottom", lambda: track_cap(True, False)),
    ("scroll-htrack-left", lambda: track_cap(False, True)),
    ("scroll-htrack-right", lambda: track_cap(False, False)),
]


# ---- Progress bar: the empty bar above, the full bar below (stretched) ----

def progress_bar():
    w, h = 64, 12
    p = Picture(w, 2 * h)
    for i, fill in enumerate((DEEP, ACCENT)):
        p.rect(0, i * h, w, (i + 1) * h, LINE)
        p.rect(1, i * h + 1, w - 1, (i + 1) * h - 1, fill)
    p.rect(1, h + 1, w - 1, h + 2, (0xF2, 0xC0, 0x72))
    return p


# ---- Icons, 16 x 16 line drawings in the dim text colour ----

def icon_folder():
    p = Picture(16, 16)
    p.polyline([(1.5, 4.5), (1.5, 13.5), (14.5, 13.5), (14.5, 5.5), (7.5, 5.5), (6, 3.5), (1.5, 3.5), (1.5, 4.5)], DIM)
    p.line(1.5, 7.5, 14.5, 7.5, ACCENT)
    return p


def icon_disc_drive():
    p = Picture(16, 16)
    p.polyline([(1.5, 5.5), (14.5, 5.5), (14.5, 12.5), (1.5, 12.5), (1.5, 5.5)], DIM)
    p.line(3.5, 9, 9.5, 9, DIM)
    p.disc(12, 9, 1.2, ACCENT)
    return p


def icon_document(mark):
    """A page with a folded corner and a mark telling the kind apart."""
    p = Picture(16, 16)
    p.polyline([(10.5, 1.5), (3.5, 1.5), (3.5, 14.5), (12.5, 14.5), (12.5, 3.5), (10.5, 1.5), (10.5, 3.5),
                (12.5, 3.5)], DIM)
    mark(p)
    return p


def mark_program(p):  # one program: a single key-zone bar
    p.line(5.5, 9, 10.5, 9, ACCENT, 2)


def mark_bank(p):  # a bank: three bars
    for y in (6, 9, 12):
        p.line(5.5, y, 10.5, y, ACCENT if y == 9 else DIM)


def mark_archive(p):  # a content archive: a box with a lid
    p.polyline([(5.5, 8.5), (10.5, 8.5), (10.5, 12.5), (5.5, 12.5), (5.5, 8.5)], ACCENT)
    p.line(5, 6.5, 11, 6.5, ACCENT)


def mark_wave(p):  # audio: a short waveform
    pts = [(5 + i * 0.5, 9 + 2.5 * math.sin(i * 0.9)) for i in range(12)]
    p.polyline(pts, BLUE)


def mark_aiff(p):
    pts = [(5 + i * 0.5, 9 + 2.5 * math.sin(i * 0.9)) for i in range(12)]
    p.polyline(pts, BLUE)
    p.line(5.5, 12.5, 10.5, 12.5, ACCENT)


# ---- The track ball: the pad and the two sprites ----

def track_ball_pad():
    n = 56
    p = Picture(n, n, DEEP)
    p.rect(0, 0, n, 1, LINE)
    p.rect(0, n - 1, n, n, LINE)
    p.rect(0, 0, 1, n, LINE)
    p.rect(n - 1, 0, n, n, LINE)
    p.rect(n // 2, 2, n // 2 + 1, n - 2, WARNING, 0.35)
    p.rect(2, n // 2, n - 2, n // 2 + 1, WARNING, 0.35)
    p.ring(n / 2.0, n / 2.0, n / 2.0 - 6, 1, WARNING, 0.25)
    return p


def track_ball_sprite(colour):
    n = 12
    p = Picture(n, n)
    p.disc(6, 6, 5.5, colour, 0.25)
    p.disc(6, 6, 4, colour, 0.5)
    p.disc(6, 6, 2.5, colour)
    p.disc(5.2, 5.2, 1, TEXT, 0.8)
    return p


# ---- The status strips: lamps, read-out pictures, switches, fields ----

LAMP = 8


def lamp_frame(p, top, lit, colour):
    """One 8 x 8 lamp: a dark hollow when off, a glowing disc when lit."""
    c = LAMP / 2.0
    if lit:
        p.disc(c, top + c, 3.5, colour, 0.3)
        p.disc(c, top + c, 2.75, colour)
    else:
        p.disc(c, top + c, 2.75, DEEP)
        p.ring(c, top + c, 2.75, 1, LINE)


def lamp(colour):
    """Off, on."""
    p = Picture(LAMP, 2 * LAMP)
    lamp_frame(p, 0, False, colour)
    lamp_frame(p, LAMP, True, colour)
    return p


def lamp_button(colour):
    """A lamp that is clicked: off, off pressed, on, on pressed."""
    p = Picture(LAMP, 4 * LAMP)
    for frame, lit in enumerate((False, False, True, True)):
        lamp_frame(p, frame * LAMP, lit, colour)
        if frame % 2:
            p.ring(LAMP / 2.0, frame * LAMP + LAMP / 2.0, 3.5, 1, TEXT, 0.6)
    return p


def disk_lamp():
    """Idle, overload seen, reading, overload seen while reading, overload now."""
    p = Picture(LAMP, 5 * LAMP)
    lamp_frame(p, 0, False, GREEN)
    lamp_frame(p, LAMP, False, GREEN)
    p.ring(LAMP / 2.0, LAMP * 1.5, 2.75, 1, WARNING)
    lamp_frame(p, 2 * LAMP, True, GREEN)
    lamp_frame(p, 3 * LAMP, True, GREEN)
    p.ring(LAMP / 2.0, LAMP * 3.5, 3.25, 1, WARNING)
    lamp_frame(p, 4 * LAMP, True, WARNING)
    return p


def selection_status():
    """One zone selected, several, select mode off, none."""
    p = Picture(LAMP, 4 * LAMP)
    p.rect(2, 2, 6, 6, ACCENT)
    p.rect(1, LAMP + 1, 4, LAMP + 4, ACCENT)
    p.rect(4, LAMP + 4, 7, LAMP + 7, ACCENT)
    p.rect(1, 2 * LAMP + 1, 7, 2 * LAMP + 2, DIM)
    p.rect(1, 2 * LAMP + 6, 7, 2 * LAMP + 7, DIM)
    p.rect(1, 2 * LAMP + 1, 2, 2 * LAMP + 7, DIM)
    p.rect(6, 2 * LAMP + 1, 7, 2 * LAMP + 7, DIM)
    p.rect(3, 3 * LAMP + 3, 5, 3 * LAMP + 5, DISABLED)
    return p


SWITCH_WIDTH = 32




def field(width, height):
    """The sunken background of a text field or a value box."""
    p = Picture(width, height, DEEP)
    p.rect(0, 0, width, 1, LINE)
    p.rect(0, height - 1, width, height, LINE)
    p.rect(0, 0, 1, height, LINE)
    p.rect(width - 1, 0, width, height, LINE)
    p.rect(1, 1, width - 1, 2, (0x0E, 0x10, 0x13))
    return p


# ---- The keyboard: one octave per size and the pressed keys drawn over it ----

KEYBOARD_HEIGHT = 56
BLACK_KEY_HEIGHT = 28
WHITE_KEY = (0xE6, 0xE3, 0xDC)
KEY_GAP = (0x9A, 0x98, 0x90)
BLACK_KEY = (0x20, 0x22, 0x26)
BLACK_KEY_RIM = (0x3A, 0x3D, 0x44)
BLACK_KEY_UNITS = (26, 66, 146, 186, 226)


def keyboard_octave(scale):
    """Seven white keys with their five black keys; 280 units wide. The rows
    where the octave's label goes (23 to 10 pixels above the bottom) stay
    white, and the black keys end above them with room for the white keys'
    markers, which sit just below their end."""
    width = int(280 * scale)
    p = Picture(width, KEYBOARD_HEIGHT, WHITE_KEY)
    white = int(40 * scale)
    for i in range(7):
        p.rect(i * white, 0, i * white + 1, KEYBOARD_HEIGHT, KEY_GAP)
    p.rect(0, KEYBOARD_HEIGHT - 1, width, KEYBOARD_HEIGHT, KEY_GAP)
    for units in BLACK_KEY_UNITS:
        x0, x1 = units * scale, (units + 28) * scale
        p.shape(lambda x, y: x0 <= x < x1 and y < BLACK_KEY_HEIGHT, BLACK_KEY)
        p.shape(lambda x, y: x0 + 1 <= x < x1 - 1 and BLACK_KEY_HEIGHT - 3 <= y < BLACK_KEY_HEIGHT - 1,
                BLACK_KEY_RIM)
    return p


def keyboard_pressed_white(width):
    """The lower, white-only part of a sounding white key."""
    h = KEYBOARD_HEIGHT - BLACK_KEY_HEIGHT
    p = Picture(width, h, ACCENT)
    p.rect(0, 0, 1, h, KEY_GAP)
    p.rect(0, h - 1, width, h, KEY_GAP)
    return p


def keyboard_pressed_black(width):
    """A sounding black key. It is drawn a pixel right of the key and without
    alpha, so its last column is the white key's beside it."""
    p = Picture(width, BLACK_KEY_HEIGHT, WHITE_KEY)
    p.rect(0, 0, width - 1, BLACK_KEY_HEIGHT, ACCENT)
    p.rect(0, BLACK_KEY_HEIGHT - 3, width - 1, BLACK_KEY_HEIGHT - 1, (0xB8, 0x7E, 0x2A))
    return p


def keyboard_pictures():
    return [("keyboard-octave-%d" % int(280 * s), lambda s=s: keyboard_octave(s)) for s in (0.25, 0.5, 1.0)] + \
        [("keyboard-white-%d" % w, lambda w=w: keyboard_pressed_white(w)) for w in (10, 20, 40)] + \
        [("keyboard-black-%d" % w, lambda w=w: keyboard_pressed_black(w)) for w in (7, 14, 28)]


# ---- The key-zone map's lanes: one octave per key scale, a column per key ----

KEYZONE_HEIGHT = 380
LANE_EDGES = (0, 26, 48, 70, 94, 117, 145, 165, 187, 209, 231, 255, 280)
WHITE_LANE = (0x1E, 0x22, 0x28)
BLACK_LANE = DEEP
OCTAVE_EDGE = (0x4A, 0x52, 0x5E)


def keyzone_lanes(scale):
    """The twelve key columns of an octave side by side (the strip layout),
    black keys' columns darker, each column's left edge a line and the C's
    brighter, as tall as the key-zone view."""
    width = int(280 * scale)
    p = Picture(width, KEYZONE_HEIGHT, WHITE_LANE)
    for n in range(12):
        x0, x1 = int(LANE_EDGES[n] * scale), int(LANE_EDGES[n + 1] * scale)
        if n in (1, 3, 6, 8, 10):
            p.rect(x0, 0, x1, KEYZONE_HEIGHT, BLACK_LANE)
        p.rect(x0, 0, x0 + 1, KEYZONE_HEIGHT, OCTAVE_EDGE if n == 0 else LINE)
    return p


def keyzone_pictures():
    return [("keyzone-lanes-%d" % int(280 * s), lambda s=s: keyzone_lanes(s)) for s in (0.25, 0.5, 1.0)]


PICTURES = [("page-button", page_button), ("area-button", lambda: switch_strip(88, ACCENT)),
            ("panel-button", lambda: switch_strip(56, ACCENT))] + SCROLLBAR + [
    ("progress-bar", progress_bar),
    ("folder", icon_folder),
    ("disc-drive", icon_disc_drive),
    ("icon-fxp", lambda: icon_document(mark_program)),
    ("icon-fxb", lambda: icon_document(mark_bank)),
    ("icon-kvb", lambda: icon_document(mark_archive)),
    ("icon-wav", lambda: icon_document(mark_wave)),
    ("icon-aif", lambda: icon_document(mark_aiff)),
    ("trackball-pad", track_ball_pad),
    ("trackball-glow", lambda: track_ball_sprite(ACCENT)),
    ("trackball-glow2", lambda: track_ball_sprite(BLUE)),
    ("lamp", lambda: lamp(ACCENT)),
    ("lamp-pedal", lambda: lamp(GREEN)),
    ("lamp-channel", lambda: lamp_button(ACCENT)),
    ("lamp-selected", lambda: lamp_button(BLUE)),
    ("disk-lamp", disk_lamp),
    ("selection-status", selection_status),
    ("mode-switch", lambda: switch_strip(SWITCH_WIDTH, ACCENT)),
    ("ramtrim-switch", lambda: switch_strip(SWITCH_WIDTH, WARNING)),
    ("name-field", lambda: field(96, 20)),
    ("value-box", lambda: field(32, 18)),
] + keyboard_pictures() + keyzone_pictures()


def status_strip_pictures():
    """The status strips' push buttons ("..." and the disk reset), the
    narrow mode switches and the zone name's field."""
    return [
        ("small-button", lambda: switch_strip(16, HOVER)),
        ("narrow-mode-switch", lambda: switch_strip(24, ACCENT)),
        ("sample-field", lambda: field(80, 20)),
    ]


PICTURES += status_strip_pictures()


# ---- The global page: row background, select and solo switches, the small knob ----

GLOBAL_ROW_WIDTH = 752
GLOBAL_ROW_HEIGHT = 20


def global_row():
    """One channel row: the panel with a separator line under it."""
    p = Picture(GLOBAL_ROW_WIDTH, GLOBAL_ROW_HEIGHT, PANEL)
    p.rect(0, GLOBAL_ROW_HEIGHT - 1, GLOBAL_ROW_WIDTH, GLOBAL_ROW_HEIGHT, LINE)
    return p


def square_switch(size, draw_mark):
    """Off, off pressed, on, on pressed; the mark is drawn lit on the on frames."""
    p = Picture(size, 4 * size)
    for frame in range(4):
        top = frame * size
        on = frame >= 2
        fill = HOVER if on else (WINDOW if frame == 1 else FACE)
        p.rounded(0.5, top + 0.5, size - 0.5, top + size - 0.5, 3, LINE)
        p.rounded(1.5, top + 1.5, size - 1.5, top + size - 1.5, 2, fill)
        draw_mark(p, top, size, on, frame % 2 == 1)
    return p


def select_mark(p, top, size, on, pressed):
    """The edited channel: a dot in the accent."""
    c = size / 2.0
    if on:
        p.disc(c, top + c, size * 0.22, ACCENT)
    else:
        p.ring(c, top + c, size * 0.22, 1, DIM if pressed else DISABLED)


def solo_mark(p, top, size, on, pressed):
    """Solo: an "S" drawn as three strokes and two bends, lit green when on."""
    colour = GREEN if on else (TEXT if pressed else DIM)
    x0, x1 = size * 0.34, size * 0.66
    y0, y1, y2 = top + size * 0.28, top + size * 0.5, top + size * 0.72
    p.polyline([(x1, y0), (x0, y0), (x0, y1), (x1, y1), (x1, y2), (x0, y2)], colour, 1.4)


KNOB_SMALL = 24
KNOB_FRAMES = 31


def knob_strip(size, frames):
    """A dark disc with a rim, the value arc in the accent from 7 to 5
    o'clock and a pointer in the text colour; frame 0 at the minimum."""
    p = Picture(size, size * frames)
    c = size / 2.0
    radius = size / 2.0 - 2.5
    start, sweep = math.radians(225), math.radians(270)
    for f in range(frames):
        top = f * size
        cy = top + c
        p.disc(c, cy, radius, DEEP)
        p.ring(c, cy, radius, 1, LINE)
        x = f / float(frames - 1)
        end = start - sweep * x

        def on_arc(px, py, cy=cy, end=end):
            d = math.hypot(px - c, py - cy)
            if not (radius + 0.5 <= d <= radius + 2.5):
                return False
            a = math.atan2(-(py - cy), px - c)
            rel = (start - a) % (2 * math.pi)
            return rel <= start - end

        if f > 0:
            p.shape(on_arc, ACCENT, 1.0, (0, top, size, top + size))
        tip_x, tip_y = c + math.cos(end) * (radius - 2), cy - math.sin(end) * (radius - 2)
        p.line(c, cy, tip_x, tip_y, TEXT, 1.5)
    return p


GLOBAL_PICTURES = [
    ("global-row", global_row),
    ("select-switch", lambda: square_switch(16, select_mark)),
    ("solo-switch", lambda: square_switch(18, solo_mark)),
    ("knob-small", lambda: knob_strip(KNOB_SMALL, KNOB_FRAMES)),
    ("column-switch-volume", lambda: switch_strip(44, ACCENT)),
    ("column-switch-range", lambda: switch_strip(84, ACCENT)),
]
PICTURES += GLOBAL_PICTURES


# ---- The key-zone page: zoom buttons (up, pressed) ----

def zoom_button(inward):
    """A 20 x 20 push button with a plus (zoom in) or a minus (zoom out)."""
    h = 20
    p = Picture(h, 2 * h)
    for frame, fill in enumerate((FACE, WINDOW)):
        top = frame * h
        face(p, top, h, fill)
        colour = ACCENT if frame % 2 else TEXT
        p.rect(6, top + 9, 14, top + 11, colour)
        if inward:
            p.rect(9, top + 6, 11, top + 14, colour)
    return p


PICTURES += [
    ("zoom-in", lambda: zoom_button(True)),
    ("zoom-out", lambda: zoom_button(False)),
]


# ---- The effect panels: the slot row and the effect's on/off switch ----

FX_ROW_WIDTH = 388
FX_ROW_HEIGHT = 24


def fx_row():
    """One effect slot: the panel with a separator line under it."""
    p = Picture(FX_ROW_WIDTH, FX_ROW_HEIGHT, PANEL)
    p.rect(0, FX_ROW_HEIGHT - 1, FX_ROW_WIDTH, FX_ROW_HEIGHT, LINE)
    return p


def power_mark(p, top, size, on, pressed):
    """On/off: a ring open at the top with a stroke through the gap, lit in the accent."""
    colour = ACCENT if on else (TEXT if pressed else DIM)
    c = size / 2.0
    cy = top + c + 0.5
    radius = size * 0.27

    def on_ring(x, y):
        d = math.hypot(x - c, y - cy)
        if abs(d - radius) > 0.75:
            return False
        return math.degrees(math.atan2(-(y - cy), x - c)) % 360 not in range(55, 126)

    p.shape(on_ring, colour, 1.0, (0, top, size, top + size))
    p.line(c, top + size * 0.2, c, cy, colour, 1.5)


FX_PICTURES = [
    ("fx-row", fx_row),
    ("fx-switch", lambda: square_switch(18, power_mark)),
]
PICTURES += FX_PICTURES


# ---- The quick controls: the knob and the switch a quick control shows ----

KNOB = 32


def toggle_mark(p, top, size, on, pressed):
    """A lever in its slot: at the left when off, at the right and lit when on."""
    left, right = size * 0.25, size * 0.75
    cy = top + size / 2.0
    p.rounded(left - 5.5, cy - 5.5, right + 5.5, cy + 5.5, 5.5, LINE)
    p.rounded(left - 4.5, cy - 4.5, right + 4.5, cy + 4.5, 4.5, DEEP)
    if on:
        p.rounded(left - 4.5, cy - 4.5, right + 4.5, cy + 4.5, 4.5, ACCENT, 0.3)
    colour = ACCENT if on else (TEXT if pressed else DIM)
    p.disc(right if on else left, cy, 3.5, colour)


PICTURES += [
    ("knob", lambda: knob_strip(KNOB, KNOB_FRAMES)),
    ("quick-switch", lambda: square_switch(KNOB, toggle_mark)),
]


# ---- The about box: a mosaic of key-zone tiles above a panel for the texts (500 x 300) ----

def about_picture():
    w, h = 500, 300
    p = Picture(w, h, WINDOW)
    # Tiles 28 pixels square on a 32-pixel pitch; a band of zones rises
    # across them as key zones climb a key-zone map, its heart in the accent.
    columns, rows, left, top = 14, 6, 26, 16
    for row in range(rows):
        for column in range(columns):
            x, y = left + 32 * column, top + 32 * row
            band = abs((rows - 1 - row) - column * (rows - 1) / (columns - 1))
            if band < 0.5:
                fill, alpha = ACCENT, 0.85
            elif band < 1.5:
                fill, alpha = BLUE, 0.6
            elif band < 2.5:
                fill, alpha = BLUE, 0.3
            else:
                fill, alpha = FACE, 1.0
            p.rect(x, y, x + 28, y + 28, LINE)
            p.rect(x + 1, y + 1, x + 27, y + 27, PANEL)
            p.rect(x + 1, y + 1, x + 27, y + 27, fill, alpha)
            p.rect(x + 1, y + 1, x + 27, y + 2, TEXT, 0.12)
    # The panel the version and the credits are written on.
    p.rect(0, 220, w, 221, LINE)
    p.rect(0, 221, w, h, PANEL)
    p.rect(24, 228, 88, 230, ACCENT)
    return p


PICTURES += [("about", about_picture)]


# ---- The wave page: the overview's and the time ruler's backgrounds (the views' sizes) ----

WAVE_WIDTH = 768


def wave_overview():
    """The whole-sample strip: the wave background, a frame line and a faint zero line."""
    h = 40
    p = Picture(WAVE_WIDTH, h, DEEP)
    p.rect(0, h // 2, WAVE_WIDTH, h // 2 + 1, LINE, 0.5)
    p.rect(0, 0, WAVE_WIDTH, 1, LINE)
    p.rect(0, h - 1, WAVE_WIDTH, h, LINE)
    p.rect(0, 0, 1, h, LINE)
    p.rect(WAVE_WIDTH - 1, 0, WAVE_WIDTH, h, LINE)
    return p


def wave_ruler():
    """The time ruler's strip: the wave background over a line that parts it from the lanes."""
    h = 16
    p = Picture(WAVE_WIDTH, h, DEEP)
    p.rect(0, h - 1, WAVE_WIDTH, h, LINE)
    return p


PICTURES += [("wave-overview", wave_overview), ("wave-ruler", wave_ruler)]


# ---- The browser: its node icons (16 x 16), the file-type buttons and the views' separator ----

def mark_depth(p, depth):
    """A program's folder nested `depth` deep: that many accent ticks (five: more)."""
    for i in range(depth):
        x = 4.5 + 2 * i
        p.line(x, 9.5, x, 11.5, ACCENT)


def icon_program_folder(depth):
    p = Picture(16, 16)
    p.polyline([(1.5, 4.5), (1.5, 13.5), (14.5, 13.5), (14.5, 5.5), (7.5, 5.5), (6, 3.5), (1.5, 3.5), (1.5, 4.5)], DIM)
    mark_depth(p, depth)
    return p


def icon_program(locked=False):
    """A program inside a bank: three keys under a key-zone bar; a lock when protected."""
    p = Picture(16, 16)
    p.polyline([(2.5, 7.5), (13.5, 7.5), (13.5, 13.5), (2.5, 13.5), (2.5, 7.5)], DIM)
    for x in (6.5, 9.5):
        p.line(x, 7.5, x, 13.5, DIM)
    p.line(3.5, 4.5, 12.5, 4.5, ACCENT, 2)
    if locked:
        p.rect(10, 1, 16, 7, PANEL)
        p.polyline([(10.5, 3.5), (10.5, 6.5), (15.5, 6.5), (15.5, 3.5), (10.5, 3.5)], WARNING)
        p.polyline([(11.5, 3.5), (11.5, 1.5), (14.5, 1.5), (14.5, 3.5)], WARNING)
    return p


def icon_sample():
    """A zone's sample: a waveform over its zero line."""
    p = Picture(16, 16)
    p.line(1.5, 8.5, 14.5, 8.5, DIM)
    pts = [(2 + i * 0.5, 8.5 - 4.5 * math.sin(i * 0.55) * math.exp(-i * 0.04)) for i in range(25)]
    p.polyline(pts, BLUE)
    return p


def icon_favorite():
    """A favourite: a star."""
    p = Picture(16, 16)
    pts = []
    for i in range(10):
        a = math.radians(90 + 36 * i)
        r = 6.5 if i % 2 == 0 else 2.8
        pts.append((8 + r * math.cos(a), 8.5 - r * math.sin(a)))
    p.polyline(pts + pts[:1], ACCENT)
    return p


def icon_content():
    """The content files: a box with its lid, lifted."""
    p = Picture(16, 16)
    p.polyline([(2.5, 7.5), (13.5, 7.5), (13.5, 13.5), (2.5, 13.5), (2.5, 7.5)], DIM)
    p.line(6.5, 10.5, 9.5, 10.5, DIM)
    p.line(1.5, 4.5, 14.5, 4.5, ACCENT)
    return p


def icon_category():
    """A program category: a tag with its hole."""
    p = Picture(16, 16)
    p.polyline([(2.5, 2.5), (8.5, 2.5), (14, 8), (8, 14), (2.5, 8.5), (2.5, 2.5)], DIM)
    p.ring(5.5, 5.5, 1.2, 1, ACCENT)
    return p


def mark_text(p):  # a drum script: lines of text
    for y in (6.5, 8.5, 10.5, 12.5):
        p.line(5.5, y, 10.5 if y != 8.5 else 9, y, DIM)
    p.line(5.5, 6.5, 8, 6.5, ACCENT)


def mark_slices(p):  # a sliced loop: a waveform cut into slices
    pts = [(5 + i * 0.5, 9 + 2.5 * math.sin(i * 0.9)) for i in range(12)]
    p.polyline(pts, BLUE)
    for x in (7, 9):
        p.line(x + 0.5, 5.5, x + 0.5, 12.5, ACCENT)


def mark_instrument(p):  # a foreign instrument: keys under a bar
    p.polyline([(5.5, 9.5), (10.5, 9.5), (10.5, 12.5), (5.5, 12.5), (5.5, 9.5)], DIM)
    p.line(8, 9.5, 8, 12.5, DIM)
    p.line(5.5, 6.5, 10.5, 6.5, ACCENT)


def mark_instrument_bank(p):  # a bank of foreign instruments
    for y in (9.5, 12.5):
        p.line(5.5, y, 10.5, y, DIM)
    p.line(5.5, 6.5, 10.5, 6.5, ACCENT)


def mark_parts(parts):  # a file of a multi-part set: its part number as dots
    def draw(p):
        p.line(5.5, 6.5, 10.5, 6.5, ACCENT)
        p.line(5.5, 9.5, 10.5, 9.5, DIM)
        for i in range(parts):
            p.rect(5 + 2 * i, 12, 6 + 2 * i, 13, TEXT)
    return draw


def mark_broken(p):  # a damaged content file
    mark_archive(p)
    p.line(9.5, 9, 6.5, 12, WARNING, 1.2)


def icon_disc_image():
    """A disc image: a disc with its hole."""
    p = Picture(16, 16)
    p.ring(8, 8, 6, 1, DIM)
    p.ring(8, 8, 1.5, 1, ACCENT)
    return p


def push_button(w):
    """A titled push button: up, pressed."""
    h = 20
    p = Picture(w, 2 * h)
    face(p, 0, h, FACE)
    face(p, h, h, WINDOW)
    return p


def sample_state_lamp():
    """Nothing selected, a selection without sample facts, a sample's facts shown."""
    p = Picture(LAMP, 3 * LAMP)
    lamp_frame(p, 0, False, BLUE)
    lamp_frame(p, LAMP, True, DISABLED)
    lamp_frame(p, 2 * LAMP, True, BLUE)
    return p


def separator_bar():
    """The bar between the tree and the folder view: a frame line down its middle."""
    p = Picture(4, 8, PANEL)
    p.rect(1, 0, 3, 8, LINE)
    return p


BROWSER_ICONS = [
    ("folder-%d" % d, lambda d=d: icon_program_folder(d)) for d in range(1, 6)] + [
    ("program", icon_program),
    ("program-protected", lambda: icon_program(True)),
    ("sample", icon_sample),
    ("favorite", icon_favorite),
    ("content", icon_content),
    ("category", icon_category),
    ("icon-kvb-broken", lambda: icon_document(mark_broken)),
    ("icon-txt", lambda: icon_document(mark_text)),
    ("icon-rex", lambda: icon_document(mark_slices)),
    ("icon-instrument", lambda: icon_document(mark_instrument)),
    ("icon-instrument-bank", lambda: icon_document(mark_instrument_bank)),
    ("giga-1", lambda: icon_document(mark_parts(1))),
    ("giga-2", lambda: icon_document(mark_parts(2))),
    ("giga-3", lambda: icon_document(mark_parts(3))),
    ("icon-disc-image", icon_disc_image),
]
PICTURES += BROWSER_ICONS + [
    ("type-button", lambda: switch_strip(40, ACCENT)),
    ("browser-separator", separator_bar),
    ("sample-state", sample_state_lamp),
    ("push-button", lambda: push_button(56)),
    ("push-button-wide", lambda: push_button(84)),
]


def write(folder):
    os.makedirs(folder, exist_ok=True)
    for name, draw in PICTURES:
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(draw().png())


def pixels(path):
    """The header and the pixel rows of a PNG, whatever its compression."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG file")
    header, idat, at = None, b"", 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    return header, zlib.decompress(idat)


def check(folder):
    """Draws into a temporary folder and compares with the committed pictures."""
    different = []
    with tempfile.TemporaryDirectory() as drawn:
        write(drawn)
        for name, _ in PICTURES:
            committed = os.path.join(folder, name + ".png")
            try:
                same = pixels(committed) == pixels(os.path.join(drawn, name + ".png"))
            except (OSError, ValueError, zlib.error):
                same = False
            if not same:
                different.append(name + ".png")
    for name in different:
        print("differs from what make_skin.py draws: " + name)
    return 1 if different else 0


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    if len(argv) > 1 and argv[1] == "--list":
        print("\n".join(name + ".png" for name, _ in PICTURES))
        return 0
    if len(argv) > 1 and argv[1] == "--check":
        return check(argv[2] if len(argv) > 2 else here)
    write(argv[1] if len(argv) > 1 else here)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
