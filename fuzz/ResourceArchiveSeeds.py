#!/usr/bin/env python3
"""Writes the seed corpus of the resource archive fuzz target
(fuzz/corpus/ResourceArchive): archives of each format version, nested
folders, a compressed entry, and a few damaged files."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "ResourceArchive")
HEADER = b"Quillmark Resource File\r\n"
ZLIB_ID = b"443752F15680439CAC5CB48A13A8D6DE"
TAGS = {1: b"QRFF", 2: b"QRF2", 3: b"QRF3"}


def archive(tree, version=1, engine=False):
    """tree: list of (name, bytes) files and (name, [children]) folders.
    A file given as (name, bytes, True) is stored compressed."""
    data = bytearray(HEADER)
    records = []

    def number(value):
        return struct.pack("<q" if version >= 3 else "<i", value)

    def walk(items):
        for item in items:
            name = item[0].encode()
            if isinstance(item[1], list):
                records.append(struct.pack("<i", 1) + number(0) + number(0) + name + b"\0")
                walk(item[1])
                records.append(struct.pack("<i", 1) + number(0) + number(0) + b"..\0")
                continue
            raw = item[1]
            compressed = len(item) > 2 and item[2]
            stored = zlib.compress(raw) if compressed else raw
            offset = len(data)
            data.extend(stored)
            record = struct.pack("<i", 6 if compressed else 2) + number(offset) + number(len(stored))
            if compressed:
                record += number(len(raw))
            records.append(record + name + b"\0")

    walk(tree)
    directory = b"".join(records)
    trailer = b""
    if version >= 2:
        trailer += ZLIB_ID if engine else b"\0" * 32
    trailer += struct.pack("<iii", len(directory), len(records), 16 if version < 2 else 48) + TAGS[version]
    return bytes(data) + directory + trailer


def main():
    os.makedirs(OUT, exist_ok=True)
    tree = [("a.txt", b"alpha"), ("f", [("b.txt", b"bravo" * 20), ("g", [("c", b"c")])]), ("d", b"")]
    seeds = {
        "v1_tree": archive(tree, 1),
        "v3_tree": archive(tree, 3),
        "v2_compressed": archive([("text", b"the quick brown fox " * 40, True), ("plain", b"xyz")], 2, True),
        "v3_compressed": archive([("f", [("text", b"abcabcabc" * 50, True)])], 3, True),
        "empty": archive([], 1),
    }
    good = seeds["v1_tree"]
    seeds["cut_directory"] = good[:-20]
    seeds["huge_count"] = good[:-12] + struct.pack("<i", 0x7FFFFFFF) + good[-8:]
    seeds["dangling_closers"] = archive([], 1)[:-16] + b"\x01\0\0\0" + b"\0" * 8 + b"..\0" + struct.pack("<iii", 15, 1, 16) + b"QRFF"
    for name, content in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
