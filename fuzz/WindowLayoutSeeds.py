#!/usr/bin/env python3
"""Writes the seed corpus of the window layout binary fuzz target
(fuzz/corpus/WindowLayout): layouts of every version, the window manager's
form, a layout list with a position, and damaged ones. The first byte of each
seed is the target's mode byte (bits 0-1 the reader: 0 layout, 1 manager,
2 layout list; bit 2 big-endian). "written-v5" holds a layout with attribute
states as the framework writes it; "state-size-past-int32" is the same with
the first state's Size.x 0x7fffffff beside its Position.x 1."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "WindowLayout")


class W:
    def __init__(self, mode, big=False):
        self.e = ">" if big else "<"
        self.out = bytearray([mode | (4 if big else 0)])

    def i16(self, v):
        self.out += struct.pack(self.e + "h", v)
        return self

    def i32(self, v):
        self.out += struct.pack(self.e + "i", v)
        return self

    def string(self, text):
        raw = text.encode("utf-8") + b"\0"
        self.i32(len(raw))
        self.out += raw
        return self

    def raw_state(self, factory, data):
        self.string(factory)
        self.i32(len(data))
        self.out += data
        return self


def layout(w, version, states=1, zorder=(0,), flags=0x0A, screen=(1920, 1200)):
    w.i32(version)
    if version == 3:
        w.i16(1)
    w.string("Layout")
    w.i32(states)
    for _ in range(states):
        if version < 4:
            w.raw_state("Docs", b"abc")
    if version == 0:
        return w
    w.i32(len(zorder))
    for z in zorder:
        w.i32(z)
    if version >= 2:
        w.i16(flags)
    if version >= 5:
        w.i32(screen[0]).i32(screen[1])
    return w


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {}
    for version in range(4):
        seeds["v%d" % version] = layout(W(0), version)
    seeds["v3-big"] = layout(W(0, True), 3)
    seeds["v4-empty"] = layout(W(0), 4, states=0, zorder=())
    seeds["v5-empty"] = layout(W(0), 5, states=0, zorder=())
    seeds["v1-zorder-past"] = layout(W(0), 1, zorder=(0, 1))
    seeds["v0-states-1001"] = W(0).i32(0).string("x").i32(1001)
    seeds["v1-raw-huge"] = W(0).i32(1).string("x").i32(1).string("D").i32(0x100000)
    seeds["name-huge"] = W(0).i32(5).i32(0x7FFFFFFF)
    manager = W(1).i32(1).i16(0x70).i32(0).i32(2)
    layout(manager, 2)
    layout(manager, 1, zorder=())
    manager.i16(-1)
    seeds["manager"] = manager
    seeds["manager-other-version"] = W(1).i32(2).i16(0x10)
    seeds["manager-no-list"] = W(1).i32(1).i16(0x40).i32(-1).i16(7)
    listed = W(2).i32(0).i32(2)
    layout(listed, 2)
    layout(listed, 0)
    listed.i32(1)
    seeds["list-position"] = listed
    seeds["list-position-out"] = W(2).i32(0).i32(0).i32(5)
    for name, w in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(bytes(w.out))


if __name__ == "__main__":
    main()
