#!/usr/bin/env python3
"""Writes the seed corpus of the groove import, fuzz/corpus/ZeroXImport: a
flag byte (bit 0 merge, bit 1 pick the slices of bits 2 to 7), then a Zero-X
groove file whose WAVE reference the harness finds beside it as "beat.wav"."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = os.path.join(HERE, "corpus", "ZeroXImport")
KEY = 7


def le(value):
    return struct.pack("<I", value & 0xFFFFFFFF)


def text(data):
    return le(len(data)) + data


def groove(markers, names=None, wave=b"/gone/away/beat.wav", base_key=None):
    header = bytearray(51)
    header[:11] = b"Zero-X Grid"
    header[43:47] = le(KEY)
    out = le(51) + bytes(header)
    # The file keeps its positions from the last to the first.
    out += b"Positions" + le(len(markers)) + b"".join(le(p ^ (KEY * KEY)) for p in reversed(markers))
    names = names if names is not None else [b"hit %d" % i for i in range(len(markers) - 1)]
    out += b"Names" + le(len(names)) + b"".join(text(n) for n in names)
    if wave is not None:
        out += b"Wav Path" + text(wave)
    if base_key is not None:
        out += b"Extras 1" + le(44) + le(base_key) + bytes(40)
    return out


SEEDS = {
    "even": (0, groove(list(range(0, 900, 100)))),
    "merge-base-key": (1, groove([0, 250, 500, 750], base_key=48)),
    "past-the-end": (0, groove([0, 500, 2000, 3000])),
    "decreasing": (0, groove([900, 600, 300, 0])),
    "picked-slices": (2 | 4 << 1 | 4 << 3, groove(list(range(0, 700, 100)))),
    "many-markers": (0, groove(list(range(0, 910, 7)))),
    "no-wave": (0, groove([0, 100, 200], wave=None)),
    "high-bit": (0, groove([100, 0x90000000, 400])),
    "long-names": (0, groove([0, 300, 600], names=["é".encode() * 40, b"x" * 70])),
}


def main():
    os.makedirs(FOLDER, exist_ok=True)
    for name, (flags, data) in SEEDS.items():
        with open(os.path.join(FOLDER, name), "wb") as f:
            f.write(bytes([flags]) + data)


if __name__ == "__main__":
    main()
