#!/usr/bin/env python3
"""Writes the seed corpora of the SoundFont 2, SoundFont program import and
chunk walker fuzz targets (fuzz/corpus/Sf2Import, fuzz/corpus/Sf2ProgramImport,
fuzz/corpus/ChunkWalker)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(cid, body, size=None, order="<"):
    pad = b"\0" if len(body) % 2 else b""
    return cid + struct.pack(order + "I", len(body) if size is None else size) + body + pad


def lst(cid, form, parts, order="<"):
    return chunk(cid, form + b"".join(parts), order=order)


def name(text):
    return text.encode().ljust(20, b"\0")[:20]


def soundfont(major=2, samples=None, presets=None, instruments=None, points=256):
    samples = samples or [("Mono", 0, 100, 10, 60, 1, 0)]
    presets = presets or [("Piano", [[(43, 0x7F00), (41, 0)]])]
    instruments = instruments or [("Inst", [[(51, 1)], [(43, 0x4000), (54, 1), (53, 0)]])]
    phdr = pbag = pgen = b""
    bags = gens = 0
    for pname, zones in presets:
        phdr += name(pname) + struct.pack("<HHHIII", 0, 0, bags, 0, 0, 0)
        for zone in zones:
            pbag += struct.pack("<HH", gens, 0)
            bags += 1
            for op, amount in zone:
                pgen += struct.pack("<HH", op, amount)
                gens += 1
    phdr += name("EOP") + struct.pack("<HHHIII", 0, 0, bags, 0, 0, 0)
    pbag += struct.pack("<HH", gens, 0)
    pgen += struct.pack("<HH", 0, 0)
    inst = ibag = igen = b""
    bags = gens = 0
    for iname, zones in instruments:
        inst += name(iname) + struct.pack("<H", bags)
        for zone in zones:
            ibag += struct.pack("<HH", gens, 0)
            bags += 1
            for op, amount in zone:
                igen += struct.pack("<HH", op, amount)
                gens += 1
    inst += name("EOI") + struct.pack("<H", bags)
    ibag += struct.pack("<HH", gens, 0)
    igen += struct.pack("<HH", 0, 0)
    shdr = b""
    for sample in samples:
        sname, start, end, loop_start, loop_end, kind, link = sample[:7]
        rate = sample[7] if len(sample) > 7 else 44100
        shdr += name(sname) + struct.pack("<IIIIIBbHH", start, end, loop_start, loop_end, rate, 60, 0, link, kind)
    shdr += name("EOS") + bytes(26)
    smpl = b"".join(struct.pack("<h", (i * 97) % 20000 - 10000) for i in range(points))
    pdta = [chunk(b"phdr", phdr), chunk(b"pbag", pbag), chunk(b"pmod", bytes(10)), chunk(b"pgen", pgen),
            chunk(b"inst", inst), chunk(b"ibag", ibag), chunk(b"imod", bytes(10)), chunk(b"igen", igen),
            chunk(b"shdr", shdr)]
    return lst(b"RIFF", b"sfbk", [lst(b"LIST", b"INFO", [chunk(b"ifil", struct.pack("<HH", major, 1))]),
                                  lst(b"LIST", b"sdta", [chunk(b"smpl", smpl)]),
                                  lst(b"LIST", b"pdta", pdta)])


def write(folder, files):
    out = os.path.join(HERE, "corpus", folder)
    os.makedirs(out, exist_ok=True)
    for fname, data in files.items():
        with open(os.path.join(out, fname), "wb") as f:
            f.write(data)


stereo = soundfont(samples=[("Pad-L", 0, 100, 10, 60, 4, 1), ("Pad-R", 100, 201, 110, 160, 2, 0)],
                   instruments=[("Pads", [[(53, 0)], [(53, 1)], [(17, 200), (53, 1)]])])
bad_indices = soundfont(presets=[("Bad", [[(41, 9)], [(41, 0)], [(41, 0xFFFF)]])],
                        instruments=[("Inst", [[(53, 999)], [(43, 0x1000), (53, 0)], [(0, 0x8000), (4, 0x7FFF), (53, 0)]])])
sf2_seeds = {
    "minimal.sf2": soundfont(),
    "stereo.sf2": stereo,
    "bad-indices.sf2": bad_indices,
    "version3.sf2": soundfont(major=3),
    "truncated.sf2": soundfont()[:300],
    "no-pdta.sf2": lst(b"RIFF", b"sfbk", [lst(b"LIST", b"INFO", [chunk(b"ifil", struct.pack("<HH", 2, 1))])]),
}
# Two presets sharing a sample, loops of both kinds, tuning and envelopes;
# a sample that claims far more frames than the file holds; names that
# point out of a folder.
shaped = soundfont(
    samples=[("Loop", 0, 200, 20, 120, 1, 0), ("Other", 50, 250, 60, 200, 1, 0)],
    presets=[("One", [[(41, 0)]]), ("Two", [[(51, 0xFFF4), (41, 0)]])],
    instruments=[("Inst", [[(43, 0x3C00), (54, 1), (51, 3), (52, 0xFFCE), (34, 0xF000), (36, 0x0100), (37, 200),
                            (38, 0x0200), (53, 0)],
                           [(43, 0x7F3D), (54, 3), (8, 9000), (53, 1)]])])
huge = soundfont(samples=[("Huge", 0, 0x7FFFFFF0, 10, 60, 1, 0)])
hostile = soundfont(samples=[("../../x", 0, 100, 10, 60, 1, 0), ("a/b", 0, 100, 10, 60, 1, 0)],
                    instruments=[("Inst", [[(43, 0x3F00), (53, 0)], [(43, 0x7F40), (53, 1)]])])
# Header values a writer can get wrong: no rate, a rate past every format,
# a start after the end and a loop that ends before it starts.
sf2_seeds.update({
    "rate-zero.sf2": soundfont(samples=[("Silent", 0, 100, 10, 60, 1, 0, 0)]),
    "rate-huge.sf2": soundfont(samples=[("Fast", 0, 100, 10, 60, 1, 0, 0xFFFFFFFF)]),
    "start-after-end.sf2": soundfont(samples=[("Back", 200, 100, 150, 120, 1, 0)]),
})
# Generators of both levels that reach the zone: preset-level tuning,
# attenuation, envelope and filter offsets, a velocity range the instrument
# zone misses, scale tuning, an exclusive class, the modulation envelope
# to pitch and filter, key-dependent envelope times.
layered = soundfont(
    samples=[("Same", 0, 100, 10, 60, 1, 0), ("Same", 100, 220, 110, 200, 1, 0)],
    presets=[("Layers", [[(44, 0x7F40), (51, 0xFFC2), (48, 100), (38, 1200), (8, 0xFC00), (41, 0)],
                         [(44, 0x3F00), (7, 0x8000), (41, 0)]])],
    instruments=[("Inst", [[(44, 0x3F00), (56, 50), (57, 3), (53, 0)],
                           [(26, 0xF000), (28, 0x0400), (29, 500), (7, 1200), (11, 0xF800), (8, 7000), (9, 960),
                            (31, 100), (32, 0xFF9C), (39, 50), (40, 0xFFCE), (53, 1)]])])
sf2_seeds["layered.sf2"] = layered
# Damage that loses a zone or the file: a zone naming a sample the file
# lacks, a file cut inside its header.
sf2_seeds.update({
    "missing-sample.sf2": soundfont(instruments=[("Inst", [[(43, 0x3B00), (53, 60000)], [(43, 0x7F3C), (53, 0)]])]),
    "cut-in-header.sf2": soundfont()[:8],
})
write("Sf2Import", sf2_seeds)
write("Sf2ProgramImport", dict(sf2_seeds, **{"shaped.sf2": shaped, "huge-sample.sf2": huge, "hostile-names.sf2": hostile}))
nested = chunk(b"data", b"x")
for level in range(45):
    nested = lst(b"LIST", b"deep", [nested])
write("ChunkWalker", {
    "wave.bin": lst(b"RIFF", b"WAVE", [chunk(b"fmt ", bytes(16)), chunk(b"data", bytes(5))]),
    "aiff.bin": lst(b"FORM", b"AIFF", [chunk(b"COMM", bytes(18), order=">"), chunk(b"SSND", bytes(9), order=">")], order=">"),
    "overrun.bin": lst(b"RIFF", b"TEST", [chunk(b"big ", bytes(8), size=0xFFFFFFF0)]),
    "deep.bin": lst(b"RIFF", b"DEEP", [nested]),
    "soundfont.bin": soundfont(),
})
