#!/usr/bin/env python3
"""Writes the seed corpus of the audio file fuzz target (fuzz/corpus/AudioFile)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "AudioFile")


def chunk_le(cid, body, size=None):
    pad = b"\0" if len(body) % 2 else b""
    return cid + struct.pack("<I", len(body) if size is None else size) + body + pad


def chunk_be(cid, body, size=None):
    pad = b"\0" if len(body) % 2 else b""
    return cid + struct.pack(">I", len(body) if size is None else size) + body + pad


def riff(chunks):
    return b"RIFF" + struct.pack("<I", len(chunks) + 4) + b"WAVE" + chunks


def fmt(tag, channels, rate, bits, align=None):
    align = channels * ((bits + 7) // 8) if align is None else align
    return struct.pack("<HhiihH", tag, channels, rate, rate * align, align, bits)


def extensible(sub, channels, rate, bits):
    guid = struct.pack("<H", sub) + bytes([0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
    return fmt(0xFFFE, channels, rate, bits) + struct.pack("<HHI", 22, bits, 3) + guid


def smpl(unity, fraction, loops):
    body = struct.pack("<9I", 0, 0, 22675, unity, fraction, 0, 0, len(loops), 0)
    for start, end, kind in loops:
        body += struct.pack("<6i", 0, kind, start, end, 0, 0)
    return body


def extended(rate):
    mantissa, exponent = int(rate), 16383 + 63
    while not mantissa & (1 << 63):
        mantissa <<= 1
        exponent -= 1
    return struct.pack(">HQ", exponent, mantissa)


def form(kind, chunks):
    return b"FORM" + struct.pack(">I", len(chunks) + 4) + kind + chunks


def comm(channels, frames, bits, rate, compression=None):
    body = struct.pack(">hIh", channels, frames, bits) + extended(rate)
    if compression:
        body += compression + b"\x00\x00"
    return body


def ssnd(samples, offset=0):
    return struct.pack(">II", offset, 0) + b"\0" * offset + samples


def seeds():
    pcm = bytes(range(0, 64))
    yield "wav16-stereo", riff(chunk_le(b"fmt ", fmt(1, 2, 44100, 16)) + chunk_le(b"data", pcm))
    yield "wav8", riff(chunk_le(b"fmt ", fmt(1, 1, 22050, 8)) + chunk_le(b"data", pcm[:7]))
    yield "wav24-extensible", riff(chunk_le(b"fmt ", extensible(1, 2, 48000, 24)) + chunk_le(b"data", pcm[:60]))
    yield "wav-float-extensible", riff(chunk_le(b"fmt ", extensible(3, 1, 48000, 32)) + chunk_le(b"data", pcm))
    hostile = struct.pack("<8f", float("nan"), float("inf"), float("-inf"), 1e30, -1e30, 0.5, 3e38, -0.25)
    yield "wav-float-nonfinite", riff(chunk_le(b"fmt ", fmt(3, 2, 44100, 32)) + chunk_le(b"data", hostile))
    yield "aifc-fl32-nonfinite", form(b"AIFC", chunk_be(b"COMM", comm(1, 8, 32, 44100, b"fl32")) +
                                      chunk_be(b"SSND", ssnd(struct.pack(">8f", *struct.unpack("<8f", hostile)))))
    yield "wav-float64", riff(chunk_le(b"fmt ", fmt(3, 1, 44100, 64)) + chunk_le(b"data", pcm))
    yield "wav-loops", riff(chunk_le(b"fmt ", fmt(1, 1, 44100, 16)) +
                            chunk_le(b"inst", bytes([60, 0, 0, 48, 72, 1, 127])) +
                            chunk_le(b"smpl", smpl(60, 0x80000000, [(2, 20, 0), (5, 9, 1)])) +
                            chunk_le(b"data", pcm))
    yield "wav-data-beyond", riff(chunk_le(b"fmt ", fmt(1, 1, 44100, 16)) + chunk_le(b"data", pcm, 0xFFFFFFFF))
    yield "wav-data-first", riff(chunk_le(b"data", pcm) + chunk_le(b"fmt ", fmt(1, 2, 44100, 16)))
    yield "wav-no-data", riff(chunk_le(b"fmt ", fmt(1, 1, 44100, 16)))
    yield "wav-zero-channels", riff(chunk_le(b"fmt ", fmt(1, 0, 44100, 16, 2)) + chunk_le(b"data", pcm))
    yield "aiff16", form(b"AIFF", chunk_be(b"COMM", comm(2, 16, 16, 44100)) + chunk_be(b"SSND", ssnd(pcm)))
    yield "aiff24-count-beyond", form(b"AIFF", chunk_be(b"COMM", comm(1, 0xFFFFFFFF, 24, 48000)) +
                                      chunk_be(b"SSND", ssnd(pcm[:63], 4)))
    yield "aifc-fl32", form(b"AIFC", chunk_be(b"COMM", comm(1, 16, 32, 44100, b"fl32")) + chunk_be(b"SSND", ssnd(pcm)))
    yield "aifc-sowt", form(b"AIFC", chunk_be(b"COMM", comm(1, 32, 16, 44100, b"sowt")) + chunk_be(b"SSND", ssnd(pcm)))
    marks = struct.pack(">H", 2) + struct.pack(">hIBB", 1, 3, 0, 0) + struct.pack(">hIB3s", 2, 40, 3, b"end")
    inst = bytes([60, 0, 0, 127, 1, 127]) + struct.pack(">h6h", 0, 1, 1, 2, 0, 0, 0)
    rex = b"REX " + struct.pack(">IhiH", 0xD1D1D1DA, 1, 0, 2) + struct.pack(">i", 120000) + b"\0" * 1000
    rex += struct.pack(">6i", 0, 16, 0, 16, 16, 480)
    yield "aiff-loops-slices", form(b"AIFF", chunk_be(b"COMM", comm(1, 32, 16, 44100)) + chunk_be(b"MARK", marks) +
                                    chunk_be(b"INST", inst) + chunk_be(b"APPL", rex) + chunk_be(b"SSND", ssnd(pcm)))
    yield "aiff-cvst", form(b"AIFF", chunk_be(b"APPL", b"CVst") + chunk_be(b"COMM", comm(1, 16, 32, 44100)) +
                            chunk_be(b"SSND", ssnd(pcm)))
    yield "empty", b""


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
