#!/usr/bin/env python3
"""Writes the seed corpora of the stored-tree fuzz targets (fuzz/corpus/TreeArchive
and fuzz/corpus/TreeAttributes): trees in the binary object archive (current
and older entry versions, and broken ones) and in the XML archive."""
import os
import struct
import sys

sys.setrecursionlimit(20000)

HERE = os.path.dirname(os.path.abspath(__file__))
BASES = {"GTree": ["CmObject"], "GTreeEntry": ["CmIDLink"], "CmIDLinkedList": ["CmContainer"], "CmString": []}


class Archive:
    def __init__(self):
        self.out = bytearray()
        self.classes = {}

    def i32(self, v):
        self.out += struct.pack("<i", v)

    def u16(self, v):
        self.out += struct.pack("<H", v)

    def lstring(self, text):
        if text:
            data = text.encode() + b"\0"
            self.i32(len(data))
            self.out += data
        else:
            self.i32(0)

    def obj(self, cls, version, body):
        for base in BASES.get(cls, []):
            if base not in self.classes:
                self.classes[base] = len(self.out)
                self.i32(-2)
                self.lstring(base)
                self.out += struct.pack("<h", 0)
        key = (cls, version)
        if key in self.classes:
            self.i32(-0x80000000 | self.classes[key])
        else:
            self.classes[key] = len(self.out)
            self.i32(-1)
            self.lstring(cls)
            self.out += struct.pack("<h", version)
        field = len(self.out)
        self.i32(0)
        body()
        self.out[field:field + 4] = struct.pack("<i", len(self.out) - field - 4)
        return field

    def entry(self, version, title, children=(), flags=0x260, ident=0, data=None):
        def body():
            if data:
                data()
            else:
                self.i32(0)
            self.u16(flags)
            if version == 1:
                def items():
                    self.out += struct.pack("<h", 1)
                    self.i32(len(children))
                    for child in children:
                        child()
                self.obj("CmIDLinkedList", 0, items)
            else:
                self.i32(len(children))
                for child in children:
                    child()
            self.lstring(title)
            if version >= 3:
                self.i32(ident)
        return self.obj("GTreeEntry", version, body)

    def tree(self, root, flags=0):
        def body():
            root()
            self.out += struct.pack("<I", flags)
        self.obj("GTree", 2, body)
        return bytes(self.out)


def small(version):
    a = Archive()
    return a.tree(lambda: a.entry(3, "root", [
        lambda: a.entry(version, "a", [lambda: a.entry(version, "a1", ident=2)], ident=1),
        lambda: a.entry(version, "b", ident=3)]), 4)


def shared_data():
    a = Archive()
    at = {}
    def first():
        at["s"] = a.obj("CmString", 0, lambda: a.lstring("shared"))
    return a.tree(lambda: a.entry(3, "root", [
        lambda: a.entry(3, "", flags=0x61, ident=1, data=first),
        lambda: a.entry(3, "", flags=0x61, ident=2, data=lambda: a.i32(at["s"]))]), 2)


def twice():
    a = Archive()
    at = {}
    def child():
        at["c"] = a.entry(3, "c", ident=1)
    return a.tree(lambda: a.entry(3, "root", [child, lambda: a.i32(at["c"])]))


def deep(levels):
    a = Archive()
    def level(n):
        return lambda: a.entry(3, "d", [level(n - 1)] if n > 1 else [])
    return a.tree(level(levels))


def xml(body):
    return ("<Settings>\n" + body + "</Settings>\n").encode()


def xml_entry(name, children="", ident=0):
    sub = '<list name="SubEntries" type="obj">' + children + "</list>" if children else ""
    return ('<obj class="GTreeEntry" ID="%d"><int name="Flags" value="610"/><string name="Name" value="%s"/>'
            '%s<int name="ID" value="%d"/></obj>' % (1000 + ident, name, sub, ident))


def xml_tree(root):
    return xml('<obj class="GTree" name="Tree" ID="1">' + root.replace('<obj class="GTreeEntry"', '<obj class="GTreeEntry" name="Root"', 1) +
               '<int name="Flags" value="4"/></obj>\n')


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def main():
    write("TreeArchive", "small", small(3))
    write("TreeArchive", "version1", small(1))
    write("TreeArchive", "version2", small(2))
    write("TreeArchive", "shared-data", shared_data())
    write("TreeArchive", "entry-twice", twice())
    write("TreeArchive", "deep-ok", deep(200))
    write("TreeArchive", "deep-refused", deep(300))
    write("TreeArchive", "cut", small(3)[:-9])
    write("TreeAttributes", "small", xml_tree(xml_entry("root", xml_entry("a", xml_entry("a1", ident=2), 1) + xml_entry("b", ident=3))))
    write("TreeAttributes", "wrong-class", xml_tree(xml_entry("root", '<obj class="CmIDLink" ID="7"/>')))
    nest = xml_entry("d", ident=1)
    for i in range(300):
        nest = xml_entry("d", nest, i + 2)
    write("TreeAttributes", "deep", xml_tree(nest))
    write("TreeAttributes", "no-root", xml('<obj class="GTree" name="Tree" ID="1"><int name="Flags" value="4"/></obj>\n'))


if __name__ == "__main__":
    main()
