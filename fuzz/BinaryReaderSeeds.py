#!/usr/bin/env python3
"""Writes the seed corpus of the binary reader fuzz target (fuzz/corpus/BinaryReader)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "BinaryReader")


def length_string(text, order):
    fmt = ">i" if order else "<i"
    if text is None:
        return struct.pack(fmt, 0)
    raw = text.encode("utf-8") + b"\0"
    return struct.pack(fmt, len(raw)) + raw


def typed(order):
    e = ">" if order else "<"
    body = bytes([order])
    body += bytes([0]) + struct.pack(e + "h", -2)
    body += bytes([1]) + struct.pack(e + "H", 0xBEEF)
    body += bytes([2]) + struct.pack(e + "i", 0x01020304)
    body += bytes([3]) + struct.pack(e + "I", 0xFFFFFFFF)
    body += bytes([4]) + struct.pack(e + "q", -5)
    body += bytes([5]) + struct.pack(e + "Q", 1 << 63)
    body += bytes([6]) + struct.pack(e + "f", 1.5)
    body += bytes([7]) + struct.pack(e + "d", -0.25)
    body += bytes([8]) + struct.pack(e + "h", 2)
    body += bytes([9]) + b"Z"
    body += bytes([10, 4]) + struct.pack(e + "3h", 1, 2, 3)
    body += bytes([11, 3]) + struct.pack(e + "2I", 7, 8)
    body += bytes([12, 2]) + struct.pack(e + "q", 9)
    body += bytes([13, 3]) + struct.pack(e + "2d", 0.5, 2.0)
    return body


def strings(order):
    body = bytes([order])
    body += bytes([14]) + length_string("hello", order)
    body += bytes([14]) + length_string(None, order)
    body += bytes([15]) + length_string("caf\u00e9", order)
    body += bytes([15]) + length_string("", order)
    return body


def lines():
    body = bytes([0])
    body += bytes([16, 64]) + b"abc\r\n"
    body += bytes([16, 4]) + b"abcdef\n"
    body += bytes([17, 1]) + b"  ab c\t\r\n\n"
    body += bytes([17, 0]) + b"tail"
    return body


def sections(order):
    e = ">" if order else "<"
    body = bytes([order])
    body += bytes([18]) + struct.pack(e + "I", 3) + b"xyz"
    body += bytes([19]) + struct.pack(e + "i", -4)
    body += bytes([20]) + struct.pack(e + "i", 3) + b"abc"
    body += bytes([21]) + struct.pack(e + "II", 4, 2) + b"wxyz"
    body += bytes([22, 5]) + b"12345"
    body += bytes([23]) + bytes([2]) + struct.pack("<i", 1)
    return body


def broken():
    return {
        "huge-length-string": bytes([0, 14]) + struct.pack("<i", 0x7FFFFFFF) + b"abc",
        "above-cap-string": bytes([0, 15]) + struct.pack("<i", 50001) + b"a" * 16,
        "negative-length": bytes([1, 14]) + struct.pack(">i", -1),
        "short-text": bytes([0, 14]) + struct.pack("<i", 10) + b"abc",
        "memory-load-short": bytes([0, 20]) + struct.pack("<i", 1 << 30) + b"a" * 8,
        "buffer-load-huge": bytes([0, 21]) + struct.pack("<II", 0xFFFFFFFF, 0) + b"a",
        "buffer-mark-beyond": bytes([0, 21]) + struct.pack("<II", 2, 9) + b"ab",
        "section-past-end": bytes([0, 18]) + struct.pack("<I", 0xFFFFFFF0) + bytes([2, 1, 2]),
        "truncated-scalars": bytes([1, 4, 1, 2, 3]),
        "short-array": bytes([0, 12, 32]) + b"\x01" * 12,
    }


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "typed-le": typed(0),
        "typed-be": typed(1),
        "strings-le": strings(0),
        "strings-be": strings(1),
        "lines": lines(),
        "sections-le": sections(0),
        "sections-be": sections(1),
    }
    seeds.update(broken())
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
