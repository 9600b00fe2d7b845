#!/usr/bin/env python3
"""Writes the seed corpora of the network fuzz targets: datagrams
(fuzz/corpus/NetDatagram) and message frames (fuzz/corpus/NetFrame), valid
ones and a few broken ones. Frames are big-endian like the connection."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def text(s):
    b = s.encode()
    return struct.pack(">i", len(b) + 1) + b + b"\0" if b else struct.pack(">i", 0)


def cmstring_object(s, first=True):
    # Class tag, class name, version, then the text's own stored form; later
    # uses of the class refer to its number.
    head = struct.pack(">i", -1) + text("CmString") + struct.pack(">h", 0) if first else struct.pack(">I", 0x80000001)
    return head + text(s)


def frame(receiver, name, attributes, reserved=0):
    out = text(receiver) + struct.pack(">i", reserved) + text(name) + struct.pack(">i", len(attributes))
    for a in attributes:
        out += a
    return out


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def main():
    datagrams = {
        "announce": b"pock...pock...QUILLMARK My_App 1.0 6991 PC1 10.0.0.2 10.0.0.3\0",
        "goodbye": b"bye byeMy_App 1.0 6991 PC1 10.0.0.2\0",
        "unknown-host": b"pock...pock...QUILLMARK App 1 6991 unknown\0",
        "port-too-big": b"pock...pock...QUILLMARK App 1 70000 HOST\0",
        "fields-missing": b"pock...pock...QUILLMARK App 1\0",
        "blanks": b"  bye bye  _ 6991  \r\n",
    }
    for name, data in datagrams.items():
        write("NetDatagram", name, data)

    integer = text("x") + struct.pack(">H", 1) + struct.pack(">q", 42)
    double = text("f") + struct.pack(">H", 4) + struct.pack(">d", 2.5)
    string = text("t") + struct.pack(">H", 8) + cmstring_object("hello")
    obj = text("kMsgRemoteIPAddr") + struct.pack(">H", 0x22) + cmstring_object("10.0.0.2", False)
    frames = {
        "hello": frame("kNetMessengerName", "kSendHalloMsg", [text("msgPort") + struct.pack(">H", 1) + struct.pack(">q", 6991)]),
        "all-kinds": frame("Probe", "Ping", [integer, double, string, obj]),
        "empty-receiver": frame("", "E", []),
        "reserved": frame("Probe", "Ping", [integer], reserved=1),
        "count-huge": text("Probe") + struct.pack(">i", 0) + text("Ping") + struct.pack(">I", 0x80000000) + integer,
        "class-other": frame("Probe", "Ping", [text("o") + struct.pack(">H", 0x22) + struct.pack(">i", -1)
                                               + text("FMessage") + struct.pack(">h", 0) + text("inner") + struct.pack(">i", 0)]),
        "cut": frame("Probe", "Ping", [integer, string])[:-5],
    }
    for name, data in frames.items():
        write("NetFrame", name, data)


if __name__ == "__main__":
    main()
