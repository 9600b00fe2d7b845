#!/usr/bin/env python3
"""Writes the seed corpus of the host preset bank fuzz target
(fuzz/corpus/HostPresets). The first byte of each seed is the target's mode:
0 a bank's binary record, 1 its attribute form, 2 a preset's snapshot,
3 a device node's binary record, 4 its attribute form."""
import os

from BinaryAttributesSeeds import W

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "HostPresets")


def seed(name, mode, body):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes([mode]) + bytes(body))


def record(version):
    return W().i32(version).string("Drum Kits").i32(3).string("Drums").out


def bank_attributes():
    w = W().i32(3)
    w.entry("Bank Name", 8).raw(b"Drum Kits")
    w.entry("Storage Type", 1).i64(3)
    w.entry("Bank ID", 8).raw(b"Drums")
    return w.out


def snapshot_entries(w, tags, values):
    w.entry("Parameter Tags", 2).u16(2).i32(len(tags))
    for t in tags:
        w.i64(t)
    w.entry("Parameter Values", 2).u16(3).i32(len(values))
    for v in values:
        w.f64(v)
    return w


def snapshot(tags, values, child_tags, child_values):
    w = W().i32(3)
    snapshot_entries(w, tags, values)
    w.entry("SubSnapshots", 2).u16(5).i32(1).i32(5)
    w.entry("SubNodeName", 8).raw(b"Child")
    w.entry("SubNodeIndex", 1).i64(0)
    w.entry("SubNodeClass", 8).raw(b"Fuzz")
    snapshot_entries(w, child_tags, child_values)
    return w.out


def node_record(has_preset, index):
    w = W().string("Synth").bytes(bytes([2, has_preset]))
    if has_preset:
        w.i32(index)
    return w.out


def node_attributes(selected):
    w = W().i32(2)
    w.entry("DeviceNode Name", 8).raw(b"Synth")
    w.entry("Selected Preset", 1).i64(selected)
    return w.out


def main():
    os.makedirs(OUT, exist_ok=True)
    seed("record", 0, record(0))
    seed("record-later-version", 0, record(101))
    seed("record-cut-short", 0, record(0)[:9])
    seed("attributes", 1, bank_attributes())
    seed("snapshot", 2, snapshot([10, 20], [0.42, 0.7], [20], [1.0]))
    seed("snapshot-out-of-range", 2, snapshot([10, 99], [1.5, 0.5], [10], [-0.25]))
    seed("snapshot-more-tags-than-values", 2, snapshot([10, 20, 10], [0.5], [], [0.5]))
    seed("node-record", 3, node_record(1, 0))
    seed("node-record-index-past-the-bank", 3, node_record(1, 7))
    seed("node-record-negative-index", 3, node_record(1, -3))
    seed("node-record-no-preset", 3, node_record(0, 0))
    seed("node-attributes-index-past-the-bank", 4, node_attributes(12))


if __name__ == "__main__":
    main()
