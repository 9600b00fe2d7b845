#!/usr/bin/env python3
"""Writes the seed corpus of the column list fuzz target (fuzz/corpus/ColumnList):
lists in the object archive form (class versions 1 and 0) and in the binary
attribute form, and a few broken ones. The first byte of each seed is the
target's mode byte (bit 0: the attribute form)."""
import os
import struct

import ArchiveSeeds
from ArchiveSeeds import Obj, ObjectWriter
from BinaryAttributesSeeds import W

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "ColumnList")


class ColumnWriter(ObjectWriter):
    def __init__(self, version=1):
        super().__init__()
        self.version = version

    def body(self, obj):
        if obj.cls == "UColumn":
            self.i32(obj.width)
            self.i32(obj.min)
            self.text(obj.title)
            self.i32(obj.number)
            if self.version == 0:
                self.i16(obj.flags & 1)
            else:
                self.u32(obj.flags)
        elif obj.cls == "UColumnList":
            self.i16(1)
            self.i32(len(obj.columns))
            for column in obj.columns:
                self.object(column)
            if self.version == 0:
                self.i32(obj.flags)
            else:
                self.i16(obj.flags)
                self.i16(obj.sort)
        else:
            super().body(obj)


def column(width, title, number, flags=0x1F, minimum=None):
    return Obj("UColumn", width=width, min=width if minimum is None else minimum, title=title, number=number,
               flags=flags)


def columns(*items, flags=0x1B, sort=0):
    return Obj("UColumnList", columns=list(items), flags=flags, sort=sort)


def archive(obj, version=1):
    ArchiveSeeds.CLASSES["UColumn"] = ("CmObject", version)
    ArchiveSeeds.CLASSES["UColumnList"] = ("CmObject", version)
    writer = ColumnWriter(version)
    writer.object(obj)
    return bytes(writer.out)


def attribute_form():
    """"Columns" as an object list of two columns, then "Flags" and "SortingCol"."""
    w = W()
    w.i32(3)
    w.entry("Columns", 2).u16(201).i32(2)
    for width, name, number in ((80, "Name", 0), (60, "Size", 1)):
        w.u16(20).string("UColumn").i64(16 + number).i32(4)
        w.entry("Width", 1).i64(width).entry("Number", 1).i64(number).entry("Flags", 1).i64(0x1F)
        w.entry("Name", 8).raw(name.encode())
    w.entry("Flags", 1).i64(0x1DB)
    w.entry("SortingCol", 1).i64(1)
    return w.out


def write(name, mode, data):
    with open(os.path.join(OUT, name), "wb") as out:
        out.write(bytes([mode]) + bytes(data))


def main():
    os.makedirs(OUT, exist_ok=True)
    three = columns(column(100, "Name", 0), column(60, "Size", 1, 0x1B), column(40, "Date", 2, 0x3F, 20),
                    flags=0x3B, sort=1)
    good = archive(three)
    write("three", 0, good)
    write("three-cut", 0, good[: len(good) * 2 // 3])
    write("version-zero", 0, archive(columns(column(100, "A", 0), column(50, "B", 1), flags=0x50019), 0))
    write("empty", 0, archive(columns()))
    # The same column twice: a reference back to the first.
    shared = column(100, "A", 0)
    write("shared-column", 0, archive(columns(shared, shared)))
    # A column count far beyond what follows.
    big = bytearray(archive(columns(column(100, "A", 0))))
    at = big.find(struct.pack("<hi", 1, 1))
    big[at + 2:at + 6] = struct.pack("<i", 0x7FFFFFFF)
    write("overcount", 0, big)
    write("attributes", 1, attribute_form())
    write("attributes-cut", 1, attribute_form()[:40])


if __name__ == "__main__":
    main()
