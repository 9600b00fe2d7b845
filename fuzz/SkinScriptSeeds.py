#!/usr/bin/env python3
"""Writes the seed corpus of the skin script fuzz target (fuzz/corpus/SkinScript).

An input is a list of calls: a byte for what (0 new object of class, 1 get
property, 2 set property, 3 invoke, 4 report an error, 5 compile), a byte for
the argument count and the argument records, a byte for the member id, then
what the call needs. Records: a kind byte (0 integer, 1 float, 2 text, 3 an
object of the input's list, 4 a kind without value, 5 empty) and its bytes.
Objects 0 to 5 are port, view, scheme, skin, alert and console; made ones follow."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "SkinScript")

PORT, VIEW, SCHEME, SKIN, ALERT, CONSOLE = range(6)
BITMAP, RECT, TIMER = range(3)


def integer(v):
    return b"\0" + struct.pack(">q", v)


def real(v):
    return b"\1" + struct.pack(">d", v)


def text(s):
    return b"\2" + bytes([len(s)]) + s


def obj(i):
    return b"\3" + bytes([i])


def call(what, args, member, rest=b""):
    return bytes([what, len(args)]) + b"".join(args) + bytes([member & 0xFF]) + rest


def new(cls, args):
    return call(0, args, 0, bytes([cls]))


def get(target, member):
    return call(1, [], member, bytes([target]))


def put(target, member, value):
    return call(2, [], member, value + bytes([target]))


def invoke(target, member, args, with_arguments=True):
    return call(3, args, member, bytes([target, 1 if with_arguments else 0]))


def error(name, line, code, message, description):
    return call(4, [], 0, bytes([len(name)]) + name + bytes([len(message)]) + message + bytes([len(description)]) +
                description + b"\1" + struct.pack(">qq", line, code) + b"\1\1")


def seeds():
    yield "rect", new(RECT, [integer(5), integer(1), integer(9), integer(4)]) + get(6, 4) + \
        put(6, 4, integer(10)) + get(6, 2) + \
        invoke(6, 0, [integer(-2**63), integer(2**63 - 1), integer(0), real(1e300)])
    yield "bitmaps", new(BITMAP, [integer(100), integer(40)]) + new(BITMAP, [integer(4097), integer(-1)]) + \
        new(BITMAP, [real(float("nan")), real(-1e30)]) + get(6, 0) + get(6, 1) + \
        new(RECT, [integer(-50), integer(-50), integer(2**31), integer(2**31)]) + invoke(6, 0, [obj(9)]) + \
        invoke(6, 0, [obj(SCHEME)]) + invoke(6, 0, [])
    yield "port", invoke(PORT, 2, [integer(255)]) + invoke(PORT, 0, [integer(2**40), integer(-2**40)]) + \
        invoke(PORT, 3, [text(b"%s%n%d"), integer(1), integer(2)]) + invoke(PORT, 4, [obj(VIEW), integer(0)]) + \
        invoke(PORT, 9, [], False)
    yield "scheme-skin", get(SCHEME, 2) + get(SCHEME, 54) + get(SCHEME, 127) + get(SCHEME, -128) + \
        invoke(SCHEME, 0, [integer(2**62)]) + invoke(SKIN, 0, [text(b"missing")]) + \
        invoke(SKIN, 1, [text(b"kept"), obj(SCHEME)]) + invoke(SKIN, 0, [text(b"kept")]) + invoke(SKIN, 1, [])
    yield "alert-console", invoke(ALERT, 0, [text(b"careful %s")]) + invoke(CONSOLE, 0, [text(b"a\nb")]) + \
        invoke(CONSOLE, 0, [integer(3)]) + invoke(ALERT, 0, [b"\4\xff\xff"])
    yield "timer", new(TIMER, [integer(10), obj(PORT)]) + get(6, 0) + put(6, 0, integer(-5)) + put(6, 1, obj(6)) + \
        invoke(6, 1, [])
    yield "errors", error(b"skin.xml", -1, 0, b"%s %d %s", b"") + error(b"", 2**31, -7, b"x" * 64, b"%%") + \
        call(4, [], 0, b"\0\0\0\0" + b"\0" * 16 + b"\0\0") + call(5, [], 0, b"\x05log x\x03")
    yield "view", get(VIEW, 0) + get(VIEW, 1) + put(VIEW, 0, text(b"title")) + invoke(VIEW, 0, [])
    yield "empty", b""


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
