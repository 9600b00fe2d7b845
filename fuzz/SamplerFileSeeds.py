#!/usr/bin/env python3
"""Writes the seed corpora of the sampler's own file readers:
fuzz/corpus/PluginFile (program and bank files around the SetChunk seeds),
fuzz/corpus/SampleList (sample lists) and fuzz/corpus/PatchCategoryIndex."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def be(value):
    return struct.pack(">I", value & 0xFFFFFFFF)


def chunk(name):
    with open(os.path.join(CORPUS, "SetChunk", name), "rb") as f:
        return f.read()[1:]


def fxp(body, fx_id=b"VsSr", byte_delta=0, chunk_delta=0):
    name = b"Program 1".ljust(28, b"\0")
    return (b"\x01" + b"CcnK" + be(52 + len(body) + byte_delta) + b"FPCh" + be(1) + fx_id + be(1) + be(3920) + name
            + be(len(body) + chunk_delta) + body)


def fxb(body, fx_id=b"VsSr", byte_delta=0, chunk_delta=0, count=1):
    return (b"\x00" + b"CcnK" + be(152 + len(body) + byte_delta) + b"FBCh" + be(1) + fx_id + be(1) + be(count)
            + bytes(128) + be(len(body) + chunk_delta) + body)


def write(folder, name, data):
    os.makedirs(os.path.join(CORPUS, folder), exist_ok=True)
    with open(os.path.join(CORPUS, folder, name), "wb") as f:
        f.write(data)


def plugin_files():
    program = chunk("program-opaz")
    bank = chunk("bank-opaz")
    seeds = {
        "program-opaz": fxp(program),
        "program-opaq": fxp(chunk("program-opaq")),
        "program-zones": fxp(chunk("program-zones-opaz")),
        "program-old-id": fxp(program, fx_id=b"Qz7k"),
        "program-empty-chunk": fxp(b""),
        "program-cut": fxp(program)[:-7],
        "program-sizes-unfilled": fxp(program, byte_delta=-52 - len(program), chunk_delta=-len(program)),
        "program-old-tail": fxp(program) + bytes(300),
        "bank-opaz": fxb(bank),
        "bank-opaq": fxb(chunk("bank-opaq")),
        "bank-zones": fxb(chunk("bank-zones-opaq")),
        "bank-three-programs": fxb(chunk("bank-three-programs"), count=128),
        "bank-chunk-past-end": fxb(bank, byte_delta=40, chunk_delta=40),
        "bank-sizes-disagree": fxb(bank, byte_delta=1),
        "bank-negative-count": fxb(bank, count=-1),
    }
    for name, data in seeds.items():
        write("PluginFile", name, data)


def sample_lists():
    record = "1,0,1000,60,Kick One,kick.wav,10,20,50,70,2,2,3,4,\n"
    seeds = {
        "two-records": "vst samples,default,kit,x,\n" + record + "2,500,0,61,Snare,snare_2.wav,100,50,70,50,1,3,0,0,\n",
        "absolute-folder": "vst samples,Kit,/abs/kit,x,1,0,10,60,A,a.wav,0,0,0,0,1,1,0,0,2,0,10,60",
        "by-slot": "\x03" + "vst samples,Kit,kit,x,\n3," + record[2:],
        "long-number": "vst samples,Kit,kit,x,\n1,0,99999999999,60,A,a.wav,0,0,0,0,1,1,0,0,\n",
        "climbing-folder": "vst samples,Kit,../../..,x,\n1,0,10,60,A,../../etc/passwd,0,0,0,0,1,1,0,0,\n",
        "header-only": "vst samples,default,kit,x,",
        "wrong-tag": "vst samples ,default,kit,x,\n" + record,
    }
    for name, text in seeds.items():
        data = text.encode()
        write("SampleList", name, data if data[:1] == b"\x03" else b"\x00" + data)


def category_indexes():
    def index(entries, count=None):
        out = b"PCat" + struct.pack("<ii", 1, len(entries) if count is None else count)
        for path, category, sub in entries:
            out += path.encode() + b"\0" + struct.pack("<hh", category, sub)
        return out

    seeds = {
        "two-entries": index([("Programs/Bass.fxp", 3, 4), ("Programs/Deep/Pad.fxp", 18, 4)]),
        "empty": index([]),
        "count-past-end": index([("a.fxp", 1, 1)], count=1000000),
        "negative-count": index([], count=-1),
        "cut-codes": index([("a.fxp", 1, 1)])[:-2],
        "long-path": index([("p" * 5000, 1, 1)]),
        "version-2": b"PCat" + struct.pack("<ii", 2, 0),
    }
    for name, data in seeds.items():
        write("PatchCategoryIndex", name, data)


if __name__ == "__main__":
    plugin_files()
    sample_lists()
    category_indexes()
