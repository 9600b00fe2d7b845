#!/usr/bin/env python3
"""Writes the seed corpus of the binary attribute form fuzz target
(fuzz/corpus/BinaryAttributes): valid sets of every entry kind and a few
broken ones. The first byte of each seed is the target's mode byte (bit 0
big-endian, bit 1 read through an object archive)."""
import os
import struct

from ArchiveSeeds import ObjectWriter, string

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "BinaryAttributes")


class W:
    def __init__(self, big=False):
        self.e = ">" if big else "<"
        self.out = bytearray()

    def u16(self, v):
        self.out += struct.pack(self.e + "H", v)
        return self

    def i32(self, v):
        self.out += struct.pack(self.e + "i", v)
        return self

    def i64(self, v):
        self.out += struct.pack(self.e + "q", v)
        return self

    def f64(self, v):
        self.out += struct.pack(self.e + "d", v)
        return self

    def string(self, text):
        """Name and length strings: length + 1, the text and its 0."""
        raw = text.encode("utf-8") + b"\0"
        self.i32(len(raw))
        self.out += raw
        return self

    def raw(self, data):
        self.i32(len(data))
        self.out += data
        return self

    def entry(self, name, kind):
        return self.string(name).u16(kind)

    def bytes(self, data):
        self.out += data
        return self


def seed(name, mode, body):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes([mode]) + bytes(body))


def plain(big=False):
    w = W(big)
    w.i32(5)
    w.entry("int", 1).i64(-7)
    w.entry("float", 4).f64(2.5)
    w.entry("text", 8).raw("caf\u00e9".encode("utf-8"))
    w.entry("set", 2).u16(6).i32(1).entry("inner", 1).i64(3)
    w.entry("gone", 2).u16(0)  # an object value without object
    return w.out


def lists():
    w = W()
    w.i32(5)
    w.entry("ints", 2).u16(2).i32(2).i64(1).i64(2)
    w.entry("floats", 2).u16(3).i32(1).f64(0.5)
    w.entry("texts", 2).u16(4).i32(3).string("a").string("").i32(0)
    w.entry("sets", 2).u16(5).i32(2).i32(0).i32(1).entry("x", 1).i64(9)
    w.entry("bytes", 2).u16(7).i32(4).bytes(b"\x01\x02\x03\x04")
    return w.out


def objects():
    w = W()
    w.i32(3)
    w.entry("first", 2).u16(20).string("CmString").i64(16).i32(1).entry("s", 8).raw(b"hello")
    w.entry("again", 2).u16(21).i64(16)
    w.entry("list", 2).u16(201).i32(3)
    w.u16(21).i64(16)
    w.u16(20).string("CmUID").i64(32).i32(1).entry("GUID", 8).raw(b"0123456789ABCDEF02468ACE13579BDF")
    w.u16(99)  # an item kind without payload
    return w.out


def legacy():
    w = W()
    w.i32(4)
    w.entry("bits", 2).u16(108).string("CmBitSet").i32(2)
    w.entry("Bitsize", 1).i64(12).entry("Bits", 2).u16(7).i32(4).bytes(b"\xff\x0f\x00\x00")
    w.entry("type", 2).u16(108).string("FFileType").i32(2)
    w.entry("DosType", 8).raw(b"wav").entry("Name", 8).raw(b"Wave")
    w.entry("array", 2).u16(101).i32(1).string("CmArray").i32(2)
    w.entry("ownership", 1).i64(1)
    w.entry("obj", 2).u16(201).i32(1).u16(20).string("CmString").i64(48).i32(1).entry("s", 8).raw(b"x")
    w.entry("odd", 2).u16(77)
    return w.out


def archive_objects():
    """Legacy entries whose objects are in the object archive's own form."""
    a = ObjectWriter()
    a.out += W().i32(2).entry("one", 2).u16(8).out
    a.object(string("x"))
    a.out += W().entry("many", 2).u16(1).i32(2).out
    a.object(string("y"))
    a.object(string("z"))
    return a.out


def deep(levels):
    w = W()
    for _ in range(levels):
        w.i32(1).entry("n", 2).u16(6)
    w.i32(0)
    return w.out


def main():
    os.makedirs(OUT, exist_ok=True)
    seed("plain", 0, plain())
    seed("plain-be", 1, plain(True))
    seed("lists", 0, lists())
    seed("objects", 0, objects())
    seed("legacy", 0, legacy())
    seed("through-archive", 2, plain())
    seed("archive-objects", 2, archive_objects())
    seed("archive-objects-broken", 2, W().i32(1).entry("x", 2).u16(1).i32(3).bytes(b"\x00\x01").out)
    seed("deep", 0, deep(300))
    # A list restored in mode 0 from an object made when asked.
    seed("legacy-mode-zero", 0, W().i32(1).entry("list", 2).u16(108).string("CmLinkedList").i32(1)
         .entry("obj", 2).u16(201).i32(1).u16(20).string("CmString").i64(48).i32(1).entry("s", 8).raw(b"x").out)
    # Broken ones.
    seed("plain-cut", 0, plain()[:37])
    seed("count-huge", 0, W().i32(0x7FFFFFFF).entry("a", 1).i64(1).out)
    seed("binary-huge", 0, W().i32(1).entry("b", 2).u16(7).i32(0x7FFFFFF0).out)
    seed("binary-negative", 0, W().i32(1).entry("b", 2).u16(7).i32(-4).out)
    seed("list-huge", 0, W().i32(1).entry("l", 2).u16(201).i32(0x40000000).u16(21).out)
    seed("text-negative", 0, W().i32(1).entry("t", 8).i32(-1).out)
    seed("name-huge", 0, W().i32(1).i32(60000).bytes(b"xy").out)
    seed("unresolved", 0, W().i32(1).entry("r", 2).u16(21).i64(5).out)
    seed("reference-replaced", 0, W().i32(2).entry("r", 2).u16(21).i64(5).entry("r", 1).i64(1).out)
    seed("legacy-without-archive", 0, W().i32(1).entry("x", 2).u16(8).out)


if __name__ == "__main__":
    main()
