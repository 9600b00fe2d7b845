#!/usr/bin/env python3
"""Writes the seed corpora of the archive fuzz targets (fuzz/corpus/ObjectArchive
and fuzz/corpus/BinaryArchive): valid archives of the test classes and the
framework's containers and strings, and a few broken ones."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# Class name -> (base, version), as registered.
CLASSES = {
    "CmObject": (None, 0),
    "CmContainer": ("CmObject", 0),
    "CmOrderedArray": ("CmContainer", 0),
    "CmLinkedList": ("CmContainer", 0),
    "CmArray": ("CmContainer", 0),
    "CmString": ("CmObject", 0),
    "CmAssociation": ("CmObject", 0),
    "ArItem": ("CmObject", 0),
    "ArDerived": ("ArItem", 3),
    "ArNode": ("ArItem", 1),
    "ArShort": ("ArItem", 0),
    "ArGreedy": ("ArItem", 0),
    "ArList": ("CmObject", 0),
    "Nobody": ("CmObject", 0),  # unknown to the reader
}


class Obj:
    def __init__(self, cls, **fields):
        self.cls = cls
        self.__dict__.update(fields)


def item(value, cls="ArItem"):
    return Obj(cls, value=value)


def node(value, child=None):
    return Obj("ArNode", value=value, child=child)


def lst(*elements):
    return Obj("ArList", elements=list(elements))


def container(cls, *elements, ownership=1):
    return Obj(cls, elements=list(elements), ownership=ownership)


def string(text):
    return Obj("CmString", text=text)


class Writer:
    def __init__(self):
        self.out = bytearray()

    def i32(self, value):
        self.out += struct.pack("<i", value)

    def u32(self, value):
        self.out += struct.pack("<I", value)

    def i16(self, value):
        self.out += struct.pack("<h", value)

    def text(self, value):
        if value is None:
            self.i32(0)
        else:
            raw = value.encode() + b"\0"
            self.i32(len(raw))
            self.out += raw

    def body(self, obj):
        if obj.cls in ("ArItem", "ArDerived", "ArShort", "ArGreedy", "Nobody"):
            self.i32(obj.value)
            if obj.cls == "ArShort":
                self.i32(~obj.value)
            if obj.cls == "Nobody" and getattr(obj, "child", None) is not None:
                self.object(obj.child)
        elif obj.cls == "ArNode":
            self.i32(obj.value)
            self.object(obj.child)
        elif obj.cls == "ArList":
            self.i32(len(obj.elements))
            for element in obj.elements:
                self.object(element)
        elif obj.cls == "CmString":
            self.text(obj.text)
        elif obj.cls == "CmAssociation":
            self.object(obj.key)
            self.object(obj.value)
        else:
            self.i16(obj.ownership)
            self.i32(len(obj.elements))
            for element in obj.elements:
                self.object(element)


class ObjectWriter(Writer):
    """The length-framed form."""

    def __init__(self):
        super().__init__()
        self.written = {}

    def klass(self, name):
        if name in self.written:
            self.u32(0x80000000 | self.written[name])
            return
        base = CLASSES[name][0]
        while base is not None and base not in self.written:
            self.written[base] = len(self.out)
            self.i32(-2)
            self.text(base)
            self.i16(CLASSES[base][1])
            base = CLASSES[base][0]
        self.written[name] = len(self.out)
        self.i32(-1)
        self.text(name)
        self.i16(CLASSES[name][1])

    def object(self, obj, references=True):
        if obj is None:
            self.i32(0)
            return
        if references and id(obj) in self.written:
            self.i32(self.written[id(obj)])
            return
        self.klass(obj.cls)
        field = len(self.out)
        self.i32(0)
        if references:
            self.written[id(obj)] = field
        self.body(obj)
        self.out[field:field + 4] = struct.pack("<i", len(self.out) - field - 4)


class BinaryWriter(Writer):
    """The numbered form."""

    def __init__(self):
        super().__init__()
        self.numbers = {}

    def number(self, key):
        self.numbers[key] = len(self.numbers) + 1

    def object(self, obj, references=True):
        if obj is None:
            self.i32(0)
            return
        if references and id(obj) in self.numbers:
            self.i32(self.numbers[id(obj)])
            return
        if obj.cls in self.numbers:
            self.u32(0x80000000 | self.numbers[obj.cls])
        else:
            self.i32(-1)
            self.text(obj.cls)
            self.i16(CLASSES[obj.cls][1])
            self.number(obj.cls)
        if references:
            self.number(id(obj))
        self.body(obj)


def archive(kind, *objects):
    writer = kind()
    for obj in objects:
        writer.object(obj)
    return bytes(writer.out)


def samples():
    shared = item(6)
    derived = item(5, "ArDerived")
    looped = node(9)
    looped.child = looped
    child = item(7)
    hidden = Obj("Nobody", value=1, child=item(2))
    yield "items", (lst(derived, shared, derived, None, shared),)
    yield "strings", (container("CmOrderedArray", string("cd"), string("ab"), string(None)),)
    yield "lists", (container("CmLinkedList", string("x"), item(3)), container("CmArray", string("y"), ownership=2))
    yield "nodes", (node(1, node(2, looped)), looped)
    yield "skew", (lst(Obj("ArShort", value=4), Obj("ArGreedy", value=5), item(6)),)
    yield "failing", (node(-1, child), child, item(8))
    yield "unknown", (lst(hidden, item(3)), item(4))
    # Modes that release nothing: the loaded elements are still given back.
    yield "mode-zero", (container("CmOrderedArray", string("b"), string("a"), ownership=0),)
    yield "mode-invalid", (container("CmLinkedList", string("x"), item(3), ownership=7),)
    yield "associations", (container("CmLinkedList", Obj("CmAssociation", key=string("k"), value=item(1))),)


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as out:
        out.write(data)


def main():
    for folder, kind in (("ObjectArchive", ObjectWriter), ("BinaryArchive", BinaryWriter)):
        for name, objects in samples():
            data = archive(kind, *objects)
            write(folder, name, data)
            if name in ("items", "nodes"):
                write(folder, name + "-cut", data[: len(data) * 2 // 3])
            if name == "mode-zero":
                # Cut inside the last element: the load fails after adding the first.
                write(folder, name + "-cut", data[:-2])
    # Broken framing: a length past the end, and class references that lead
    # to references instead of class entries.
    write("ObjectArchive", "length-past-end", struct.pack("<i", -1) + b"\x07\0\0\0ArItem\0\0\0" + struct.pack("<ii", 1000, 1))
    skipped = struct.pack("<i", -1) + b"\x07\0\0\0Nobody\0\0\0" + struct.pack("<iI", 4, 0x80000015)
    write("ObjectArchive", "reference-to-reference", skipped + struct.pack("<Ii", 0x80000015, 0))
    write("BinaryArchive", "class-number-zero", struct.pack("<I", 0x80000000))


if __name__ == "__main__":
    main()
