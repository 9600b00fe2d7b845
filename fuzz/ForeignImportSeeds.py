#!/usr/bin/env python3
"""Writes the small seed files of the GigaStudio/DLS, EXS24 and Kontakt fuzz
targets (fuzz/corpus/GigImport, ExsImport, NkiImport). The corpus also keeps a
file that libgig wrote (made by the writer in tests/sampler/import)."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(cid, body):
    pad = b"\0" if len(body) % 2 else b""
    return cid + struct.pack("<I", len(body)) + body + pad


def lst(cid, form, parts):
    return chunk(cid, form + b"".join(parts))


def write(folder, files):
    out = os.path.join(HERE, "corpus", folder)
    os.makedirs(out, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


# --- GigaStudio and DLS

def wave(name, channels, data, frames_per_block=None, rate=44100, loop=None, bits=16):
    parts = [chunk(b"fmt ", struct.pack("<HHIIHH", 1, channels, rate, (rate * 2 * channels) & 0xFFFFFFFF, 2 * channels, bits))]
    if loop:
        parts.append(chunk(b"wsmp", struct.pack("<IHhiII", 20, 60, 0, 0, 0, 1) + struct.pack("<IIII", 16, 0, *loop)))
    if name:
        parts.append(lst(b"LIST", b"INFO", [chunk(b"INAM", name + b"\0")]))
    parts.append(chunk(b"data", data))
    if frames_per_block is not None:
        parts.append(chunk(b"ewav", struct.pack("<IIII", 0, 0, frames_per_block, 0)))
    return lst(b"LIST", b"wave", parts)


def dimension_region(upper=0, ewa=None):
    ewa = bytearray(ewa or bytes(148))
    ewa[124] = upper
    return lst(b"LIST", b"3ewl", [chunk(b"wsmp", struct.pack("<IhhiIII", 20, 60, 0, 0, 0, 1, 16) +
                                        struct.pack("<IIII", 16, 0, 2, 10)),
                                  chunk(b"3ewa", bytes(ewa))])


def region(low, high, dims, waves, version=2):
    count = len(waves)
    link = struct.pack("<I", count)
    slots = 8 if version >= 3 else 5
    for d in (dims + [(0, 0, 0, 0, 0)] * slots)[:slots]:
        link += struct.pack("<BBBBI", *d)
    link += b"".join(struct.pack("<i", w) for w in (waves + [0] * 256)[:256 if version >= 3 else 32])
    ewa = bytearray(148)
    ewa[132] = 0x80 | 40
    ewa[136] = 30
    ewa[115] = 1
    ewa[113] = 255
    prg = [dimension_region(upper=(i + 1) * 64 - 1 if i < 2 else 0, ewa=ewa) for i in range(count)]
    return lst(b"LIST", b"rgn ", [chunk(b"rgnh", struct.pack("<hhhhhh", low, high, 0, 127, 0, 1)),
                                  chunk(b"3lnk", link), lst(b"LIST", b"3prg", prg)])


def instrument(name, regions, keyswitch=(48, 30)):
    return lst(b"LIST", b"ins ", [lst(b"LIST", b"INFO", [chunk(b"INAM", name + b"\0")]),
                                  chunk(b"insh", struct.pack("<III", len(regions), 0, 0)),
                                  lst(b"LIST", b"lrgn", regions),
                                  lst(b"LIST", b"lart", [chunk(b"3ewg", struct.pack("<HihhBB", 0, 0, 5, 2, *keyswitch))])])


def dls(version, instruments, waves):
    return lst(b"RIFF", b"DLS ", [chunk(b"vers", struct.pack("<HHHH", 0, version, 0, 0)),
                                  lst(b"LIST", b"lins", instruments), lst(b"LIST", b"wvpl", waves)])


def plain_region(low, high, velocity_low, velocity_high, table_index, unity=60, loop=None):
    """A DLS region without GigaStudio's chunks: its wave link and sample settings."""
    loops = struct.pack("<IIII", 16, 0, *loop) if loop else b""
    wsmp = struct.pack("<IHhiII", 20, unity, 10, 60 << 16, 0, 1 if loop else 0) + loops
    return lst(b"LIST", b"rgn ", [chunk(b"rgnh", struct.pack("<hhhhhh", low, high, velocity_low, velocity_high, 0, 0)),
                                  chunk(b"wsmp", wsmp), chunk(b"wlnk", struct.pack("<HHII", 0, 0, 1, table_index))])


def cues_of(waves):
    """Each wave's offset in the pool, as a pool table gives it."""
    offsets, at = [], 0
    for w in waves:
        offsets.append(at)
        at += len(w)
    return offsets


def plain_dls(instruments, waves, cues):
    """A DLS level 1 file as libgig lays it out: the pool table before the pool."""
    return lst(b"RIFF", b"DLS ", [lst(b"LIST", b"lins", instruments),
                                  chunk(b"ptbl", struct.pack("<II", 8, len(cues)) + b"".join(struct.pack("<I", c) for c in cues)),
                                  lst(b"LIST", b"wvpl", waves)])


ramp = b"".join(struct.pack("<h", i * 50) for i in range(200))
packed = bytes([1]) + struct.pack("<hh", 100, 0) + bytes([0xFF] * 8) + bytes([0]) + ramp[:16]
stereo_packed = bytes([1, 0]) + struct.pack("<hh", 5, 1) + bytes(3 * 8) + bytes([0, 1]) + struct.pack("<hh", 7, 0) + bytes(3 * 8)
three = [wave(b"A", 1, ramp), wave(b"B", 1, ramp), wave(b"C", 1, ramp)]
formats = [wave(b"None", 0, ramp), wave(b"Odd", 1, ramp, bits=7), wave(b"Good", 1, ramp)]
overclaimed = lst(b"LIST", b"wave", [b"data" + struct.pack("<I", len(ramp) + 10000000) + ramp,
                                     lst(b"LIST", b"INFO", [chunk(b"INAM", b"tone60\0")]),
                                     chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, 44100, 88200, 2, 16))])


def one_instrument(name, regions):
    return [lst(b"LIST", b"ins ", [lst(b"LIST", b"INFO", [chunk(b"INAM", name + b"\0")]), lst(b"LIST", b"lrgn", regions),
                                   chunk(b"insh", struct.pack("<III", len(regions), 0, 0))])]


write("GigImport", {
    "velocity-keyswitch.gig": dls(2, [instrument(b"Keys", [region(36, 60, [(130, 1, 0, 1, 2), (133, 1, 1, 2, 2)], [0, 1, 0, 1]),
                                                           region(61, 72, [(128, 1, 0, 1, 2), (132, 1, 1, 2, 2)], [2, 2, 2, 2])])],
                                  [wave(b"Mono", 1, ramp), wave(b"", 1, ramp[:40]), wave(b"Stereo", 2, ramp)]),
    "version3.gig": dls(3, [instrument(b"Wheel", [region(0, 127, [(1, 2, 0, 3, 4), (129, 1, 2, 4, 2)], [0] * 8, 3)])],
                        [wave(b"Only", 1, ramp)]),
    "compressed.gig": dls(2, [instrument(b"Packed", [region(0, 127, [], [0, 1][:1])])],
                          [wave(b"Mono", 1, packed, 8), wave(b"Stereo", 2, stereo_packed, 8)]),
    "bad-link.gig": dls(2, [instrument(b"Bad", [region(0, 127, [(130, 9, 40, 255, 0)], [5, -1, 99])], keyswitch=(255, 0))],
                        [wave(b"W", 1, ramp[:8])]),
    "no-pool.gig": lst(b"RIFF", b"DLS ", [chunk(b"vers", struct.pack("<HHHH", 0, 2, 0, 0))]),
    # Plain DLS: a velocity split, a loop past the wave's end, a cue that
    # names no wave and a table index past the table.
    "plain.dls": plain_dls([lst(b"LIST", b"ins ", [lst(b"LIST", b"INFO", [chunk(b"INAM", b"Plain\0")]),
                                                    lst(b"LIST", b"lrgn", [plain_region(0, 127, 0, 63, 0),
                                                                          plain_region(0, 127, 64, 127, 1, 72, (20, 5000)),
                                                                          plain_region(60, 10, 90, 20, 2),
                                                                          plain_region(0, 127, 0, 127, 99)]),
                                                    chunk(b"insh", struct.pack("<III", 4, 0, 0))])],
                           [wave(b"A", 1, ramp), wave(b"B", 1, ramp[:64])], [0, 466, 7]),
    # Header values a writer can get wrong: no rate, a rate past every
    # format, and a loop that starts after it ends.
    "rate-zero.dls": plain_dls([lst(b"LIST", b"ins ", [lst(b"LIST", b"lrgn", [plain_region(0, 127, 0, 127, 0)]),
                                                        chunk(b"insh", struct.pack("<III", 1, 0, 0))])],
                               [wave(b"Silent", 1, ramp, rate=0)], [0]),
    "rate-huge.dls": plain_dls([lst(b"LIST", b"ins ", [lst(b"LIST", b"lrgn", [plain_region(0, 127, 0, 127, 0)]),
                                                        chunk(b"insh", struct.pack("<III", 1, 0, 0))])],
                               [wave(b"Fast", 1, ramp, rate=0xFFFFFFFF)], [0]),
    "loop-backwards.dls": plain_dls([lst(b"LIST", b"ins ", [lst(b"LIST", b"lrgn", [plain_region(0, 127, 0, 127, 0, 60, (150, 0xFFFFFF9C))]),
                                                             chunk(b"insh", struct.pack("<III", 1, 0, 0))])],
                                    [wave(b"Back", 1, ramp)], [0]),
    # A cue that names no wave among good ones, waves of no channels and of
    # bits no reader takes, keys the wrong way round, a data chunk that
    # claims past its wave, and a region's own velocity connection.
    # A cue that names no wave among good ones; waves of no channels and of
    # bits no reader takes, keys the wrong way round, a link past the table;
    # a data chunk that claims past its wave; a region's own velocity
    # connection (half the default's depth).
    "bad-cue.dls": plain_dls(one_instrument(b"Cues", [plain_region(0, 40, 0, 127, 0), plain_region(41, 80, 0, 127, 1),
                                                      plain_region(81, 127, 0, 127, 2)]),
                             three, [0x7FFFFFFF] + cues_of(three)[1:]),
    "bad-formats.dls": plain_dls(one_instrument(b"Formats", [plain_region(0, 30, 0, 127, 0), plain_region(31, 60, 0, 127, 1),
                                                             plain_region(100, 39, 0, 127, 2),
                                                             plain_region(61, 90, 0, 127, 999),
                                                             plain_region(91, 127, 0, 127, 2)]),
                                 formats, cues_of(formats)),
    "data-overclaim.dls": plain_dls(one_instrument(b"Over", [plain_region(0, 127, 0, 127, 0)]), [overclaimed], [0]),
    "velocity-connection.dls": plain_dls(one_instrument(b"Soft", [
        lst(b"LIST", b"rgn ", [chunk(b"rgnh", struct.pack("<hhhhhh", 0, 127, 0, 127, 0, 0)),
                               chunk(b"wlnk", struct.pack("<HHII", 0, 0, 1, 0)),
                               lst(b"LIST", b"lart", [chunk(b"art1", struct.pack("<II", 8, 1) +
                                                            struct.pack("<HHHHi", 2, 0, 1, 1, -48 * 655360))])])]),
        [wave(b"Soft", 1, ramp)], [0]),
    # A wave's own loop whose start and length add up past a frame index.
    "wave-loop-overflow.dls": plain_dls([lst(b"LIST", b"ins ", [lst(b"LIST", b"lrgn", [plain_region(0, 127, 0, 127, 0)]),
                                                                 chunk(b"insh", struct.pack("<III", 1, 0, 0))])],
                                        [wave(b"Over", 1, ramp, loop=(0x7FFFFFF0, 0x100))], [0]),
})


# --- EXS24: the test fixtures, one naming a sample above its folder, one
# announcing more zones than it holds.
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures", "exs")
exs = {name: open(os.path.join(FIXTURES, name), "rb").read() for name in ("Strings.exs", "StringsBE.exs", "Many.exs")}
climbing = bytearray(exs["Strings.exs"])
FIRST_SAMPLE = 1688
climbing[FIRST_SAMPLE + 20:FIRST_SAMPLE + 84] = b"../../etc/passwd".ljust(64, b"\0")
climbing[FIRST_SAMPLE + 164:FIRST_SAMPLE + 164 + 255] = b"/tmp/../etc/".ljust(255, b"\0")
huge = bytearray(exs["Strings.exs"])
struct.pack_into("<I", huge, 88, 0x7FFFFFFF)
write("ExsImport", dict(exs, **{"climbing.exs": bytes(climbing), "huge-count.exs": bytes(huge)}))


# --- Kontakt: the test fixtures and a description nested past any need.
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures", "nki")
nki = {name: open(os.path.join(FIXTURES, name), "rb").read()
       for name in ("Piano.nki", "Bank.nkb", "Escape.nki", "Encrypted.nki")}
deep = "<NiSS_Program name=\"Deep\">" + "<Groups>" * 300 + "</NiSS_Program>"
nki["deep.nki"] = b"NIK1" + bytes(32) + zlib.compress(deep.encode())
nki["cut.nki"] = nki["Piano.nki"][:-40]
write("NkiImport", nki)
