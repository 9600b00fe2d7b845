#!/usr/bin/env python3
"""Writes the seed corpus of the effect preset fuzz target (fuzz/corpus/EffectPreset).

The first byte of a seed chooses the form: 0 a "Prst" record, 1 a program's
"VsFx" section, 2 a presets file."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "EffectPreset")


def prst(name, values, count=None):
    raw = struct.pack(">I", 0x50727374) + name.encode() + b"\0"
    raw += struct.pack(">i", len(values) if count is None else count)
    raw += b"".join(struct.pack(">f", v) for v in values)
    return raw


def slot(name, on, values, output):
    return struct.pack(">i", 1) + name.encode() + b"\0" + struct.pack(">i", on) + prst(name, values) + struct.pack(">i", output)


def empty_slot(output):
    return struct.pack(">ii", 0, output)


def vsfx(slots, sends, count=None):
    body = struct.pack(">i", 1) + struct.pack(">i", len(slots) if count is None else count) + b"".join(slots)
    body += struct.pack(">iii", 0, 0, len(sends))
    body += b"".join(struct.pack(">fi", s, 0) for s in sends)
    return struct.pack(">I", 0x56734678) + struct.pack(">I", len(body)) + body


DELAY = [0.5, 0.0, 0.5, 0.5, 0.5, 1.0]
HALL = [0.5, 0.5, 0.5, 0.75, 0.0, 0.0]

SEEDS = {
    "prst_delay": b"\0" + prst("Delay", DELAY),
    "prst_forty_values": b"\0" + prst("Chorus", [i / 64 for i in range(40)]),
    "prst_wrong_tag": b"\0" + struct.pack(">I", 0x50727375) + b"Delay\0" + struct.pack(">i", 0),
    "prst_huge_count": b"\0" + prst("Delay", [0.5], count=0x7FFFFFFF),
    "prst_out_of_range": b"\0" + prst("Delay", [2.0, -1.0, float("nan"), float("inf"), 0.5, 1.0]),
    "vsfx_insert_row": b"\1" + vsfx([empty_slot(0), slot("Delay", 1, DELAY, -9999), slot("Hall Reverb", 1, HALL, -9999), empty_slot(-9999)], [0, 0, 0.5, 0]),
    "vsfx_six_slots": b"\1" + vsfx([slot("Chorus", 1, [0.5, 0.5, 0.5, 0.0], i) for i in range(6)], []),
    "vsfx_unknown_effect": b"\1" + vsfx([slot("No Such Effect", 1, [0.5], 0), slot("Flanger", 1, [0.5, 0.5, 0.5, 0.75, 0.5], 1)], [1.0]),
    "vsfx_bad_prst": b"\1" + vsfx([slot("Delay", 1, DELAY, 0), struct.pack(">i", 1) + b"Delay\0" + struct.pack(">iI", 1, 0x41414141)], []),
    "vsfx_truncated": b"\1" + vsfx([slot("Tape Delay", 1, [0.5] * 11, 0)], [0.25])[:40],
    "vsfx_huge_counts": b"\1" + struct.pack(">IIii", 0x56734678, 0x7FFFFFFF, 1, 0x7FFFFFFF) + struct.pack(">ii", 0, 0),
    "presets_file": b"\2" + (
        "<Tessel_Presets>\n"
        "\t<PresetList category=\"Effects\">\n"
        "\t\t<Preset name=\"Slap\">\n"
        "\t\t\t<VsEffectPreset>\n"
        "\t\t\t\t<Effect name=\"Delay\"/>\n"
        + "".join("\t\t\t\t<Param value=\"%f\"/>\n" % v for v in DELAY)
        + "\t\t\t</VsEffectPreset>\n"
        "\t\t</Preset>\n"
        "\t\t<Preset name=\"Odd\">\n"
        "\t\t\t<VsEffectPreset>\n"
        "\t\t\t\t<Effect name=\"Chorus\"/>\n"
        "\t\t\t\t<Param value=\"7\"/>\n"
        "\t\t\t\t<Param/>\n"
        "\t\t\t\t<Param value=\"nan\"/>\n"
        "\t\t\t</VsEffectPreset>\n"
        "\t\t</Preset>\n"
        "\t</PresetList>\n"
        "</Tessel_Presets>\n").encode(),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
