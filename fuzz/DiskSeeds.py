#!/usr/bin/env python3
"""Writes the seed corpora of the sampler disk fuzz targets (fuzz/corpus/
KrzFile, FatDisk, EmuDisk, RolandDisk, AkaiDisk) from small media built here
and from the E-mu and Roland test disks (tests/fixtures)."""
import importlib.util
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures")


def write(folder, name, data):
    out = os.path.join(HERE, "corpus", folder)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def load(path, name):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# --- Kurzweil files (big-endian)

def krz_object(kind, ident, name, body):
    t = kind * 4 + ident // 256
    block = bytes([t, ident % 256]) + struct.pack(">HH", 0, len(name) + 2) + name.encode() + body
    return struct.pack(">i", -(len(block) + 4)) + block


def krz_sample(ident, name, headers, stereo=False):
    body = struct.pack(">HHHB5x", 0, len(headers) - 1, 0, 1 if stereo else 0)
    for root, flags, start, loop, end, period in headers:
        body += struct.pack(">BBHHHIIIIII", root, flags, 0, 3, 0, start, 0, loop, end, 0, period)
    return krz_object(38, ident, name, body)


def krz_keymap(ident, name, entries, levels=(0,) * 9):
    body = struct.pack(">HHIHH9H", 0, 19, 0, len(entries) - 1, 0, *levels)
    zones = 1 + sum(1 for i in range(1, 8) if levels[i] > levels[i - 1])
    for _ in range(zones):
        for tuning, sample, sub in entries:
            body += struct.pack(">hHB", tuning, sample, sub)
    return krz_object(37, ident, name, body)


def krz_program(ident, name, keymaps):
    body = b""
    for km in keymaps:
        body += bytes([9]) + bytes([0, 0, 0, 0, 127, 0, 1]) + bytes(8)
        seg = bytearray(31)
        seg[3] = 43  # key-follow of a semitone a key
        struct.pack_into(">H", seg, 11, km)
        body += bytes([32]) + bytes([0, 1]) + bytes(13)
        body += bytes([33]) + bytes(range(15))
        body += bytes([64]) + bytes(seg)
        body += bytes([83]) + bytes(14) + bytes([0x70])
    return krz_object(36, ident, name, body + b"\0")


def krz_file(objects, frames):
    blocks = b"".join(objects) + b"\0\0\0\0"
    data = b"".join(struct.pack(">h", (i * 37) % 2000 - 1000) for i in range(frames))
    return b"PRAM" + struct.pack(">I", 32 + len(blocks)) + bytes(24) + blocks + data


def krz_seeds():
    mono = (60, 0x10, 0, 10, 99, 22675)
    files = {
        "program.krz": krz_file([krz_sample(1, "PIANO", [mono]), krz_sample(2, "STR-L", [(60, 0x10, 100, 110, 149, 20833)]),
                                 krz_sample(3, "STR-R", [(60, 0x10, 150, 160, 199, 20833)]),
                                 krz_sample(4, "PAD", [mono, (60, 0x90, 100, 100, 199, 22675)], True),
                                 krz_keymap(200, "Map", [(0, 1, 1), (5, 2, 1), (0, 4, 1), (0, 168, 1), (0, 0, 1)],
                                            (0, 1, 1, 1, 2, 2, 2, 2, 0)),
                                 krz_keymap(201, "Map2", [(0, 3, 1), (0, 0, 1)]),
                                 krz_program(1, "GRAND", [200, 201])], 300),
        "empty.krz": krz_file([], 0),
        "nodata.krz": krz_file([krz_sample(1, "X", [(60, 0x00, 0, 0, 10, 0)])], 0),
    }
    for name, data in files.items():
        write("KrzFile", name, data)
    return files["program.krz"]


# --- FAT12 images holding Kurzweil files

def fat_image(files, oem=b"KMSI1.00"):
    """512-byte sectors, 1 sector per cluster, one FAT, 16 root entries."""
    total = 64
    boot = bytearray(512)
    boot[0:3] = b"\xEB\x3C\x90"
    boot[3:11] = oem
    struct.pack_into("<HBHBHHBHHHI", boot, 11, 512, 1, 1, 1, 16, total, 0xF8, 1, 1, 1, 0)
    fat = [0xFF8, 0xFFF] + [0] * 60
    data_start = 1 + 1 + 1  # boot, FAT, root
    image = bytearray(total * 512)
    next_cluster = [2]

    def alloc(content, gap=False):
        n = max(1, (len(content) + 511) // 512)
        clusters = []
        for _ in range(n):
            clusters.append(next_cluster[0])
            next_cluster[0] += 2 if gap else 1
        for i, c in enumerate(clusters):
            fat[c] = clusters[i + 1] if i + 1 < len(clusters) else 0xFFF
            at = (data_start + c - 2) * 512
            image[at:at + 512] = content[i * 512:(i + 1) * 512].ljust(512, b"\0")
        return clusters[0]

    def entry(name, ext, attr, cluster, size):
        return name.ljust(8).encode() + ext.ljust(3).encode() + bytes([attr]) + bytes(14) + struct.pack("<HI", cluster, size)

    root = b""
    for path, content in files:
        if "/" in path:
            folder, name = path.split("/")
            stem, ext = name.split(".")
            first = alloc(content, gap=True)
            sub = entry(".", "", 16, 0, 0) + entry("..", "", 16, 0, 0) + entry(stem, ext, 32, first, len(content))
            root += entry(folder, "", 16, alloc(sub), 0)
        else:
            stem, ext = path.split(".")
            root += entry(stem, ext, 32, alloc(content), len(content))
    root += b"\xE5" + entry("GONE", "KRZ", 32, 0, 0)[1:]
    image[0:512] = boot
    packed = bytearray(512)
    for n, v in enumerate(fat):
        o = n * 3 // 2
        if n & 1:
            packed[o] = (packed[o] & 0x0F) | ((v << 4) & 0xF0)
            packed[o + 1] = v >> 4
        else:
            packed[o] = v & 0xFF
            packed[o + 1] = (packed[o + 1] & 0xF0) | (v >> 8)
    image[512:1024] = packed
    image[1024:1024 + len(root)] = root
    return bytes(image)


def fat_seeds(krz):
    write("FatDisk", "kurzweil.img", fat_image([("PIANO/GRAND.KRZ", krz), ("TOP.K25", krz[:600])]))
    write("FatDisk", "insignia.img", bytes(2) + b"IINSIGNIA" + bytes(8704 - 11) + fat_image([("A.KRZ", krz)]))


# --- E-mu, Roland: cut from the test disks

def emu_seeds():
    emu = load(os.path.join(FIXTURES, "emu", "make_emu_image.py"), "emu")
    image = emu.disk()
    e3_end = emu.DATA_BLOCK * 512 + emu.CLUSTER + len(emu.e3_bank())
    write("EmuDisk", "two-banks.img", image[:e3_end])


ROLAND_PIECES = [(0, 512), (0x80800, 256), (0xCD800, 256), (0x10D800, 512), (0x115800, 1024),
                 (0x155800, 1024), (0x1D5800, 512), (0x255800, 480)]


def roland_seeds():
    roland = load(os.path.join(FIXTURES, "roland", "make_roland_image.py"), "roland")
    image = roland.disk()
    seed = b"".join(image[at:at + n] for at, n in ROLAND_PIECES)
    seed += image[roland.DATA:roland.DATA + 7 * roland.BLOCK_FRAMES * 2]
    write("RolandDisk", "volume.img", seed)


# --- Akai: one partition, an S1000 volume and an S3000 volume

AKAI_TAG = bytes([0x00, 0x00, 0x05, 0x0D, 0x0A, 0x1A, 0x0F, 0x27, 0x14, 0x34, 0x19, 0x41])


def akai_name(text):
    table = "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ#+-."
    return bytes(table.index(c) for c in text.ljust(12)[:12])


def akai_seeds():
    blocks = 14
    image = bytearray((blocks + 1) * 8192)
    struct.pack_into("<H", image, 0, blocks)
    image[2:14] = AKAI_TAG
    end = blocks * 8192
    struct.pack_into("<H", image, end, 1)
    image[end + 2:end + 14] = AKAI_TAG
    struct.pack_into("<H", image, end + 198, 0xD1D5)
    fat = [0x4000, 0x4000, 0x4000] + [0] * (7680 - 3)
    for v, (name, kind, first) in enumerate((("PIANOS", 1, 3), ("SYNTHS", 3, 5))):
        image[202 + 16 * v:202 + 16 * v + 12] = akai_name(name)
        struct.pack_into("<HH", image, 202 + 16 * v + 12, kind, first)
        fat[first], fat[first + 1] = first + 1, 0xC000
        layout = 192 if kind == 3 else 150
        directory = bytearray(512 * 24)
        # samples: blocks 7 then 11 (not the next one), and 8 then 9; programs in 10 and 12
        sample = bytearray(layout)
        sample[0], sample[1], sample[2] = 3, 1, 60
        sample[3:15] = akai_name("TONE L" if v == 0 else "TONE")
        sample[16], sample[19] = 1, 0
        struct.pack_into("<IIIIIH", sample, 30, 0, 4999, 4800, 0, 1000, 100)
        struct.pack_into("<H", sample, 138, 44100 if v == 0 else 22050)
        sample += b"".join(struct.pack("<h", (i * 41) % 3000 - 1500) for i in range(5000))
        first_sample = 7 + v
        chain = [first_sample] + ([11] if v == 0 else [9])
        for i, b in enumerate(chain):
            image[b * 8192:(b + 1) * 8192] = sample[i * 8192:(i + 1) * 8192].ljust(8192, b"\0")
            fat[b] = chain[i + 1] if i + 1 < len(chain) else 0xC000
        program = bytearray(layout * 3)
        program[0] = 1
        program[3:15] = akai_name("PROG")
        program[19], program[20], program[25], program[42] = 0, 127, 99, 2
        for k in range(2):
            g = layout * (k + 1)
            program[g], program[g + 3], program[g + 4], program[g + 7] = 2, 36 + 12 * k, 47 + 12 * k, 60
            program[g + 34:g + 46] = akai_name("TONE L" if v == 0 else "TONE")
            program[g + 46], program[g + 47] = 0, 127
            program[g + 53] = 1
            for z in range(1, 4):
                program[g + 34 + 24 * z:g + 46 + 24 * z] = akai_name("")
        prog_block = 10 + 2 * v
        image[prog_block * 8192:prog_block * 8192 + len(program)] = program
        fat[prog_block] = 0xC000
        struct.pack_into("<12sxxxxB3xH2x", directory, 0, bytes(akai_name("PROG")), 0x70, prog_block)
        struct.pack_into("<12sxxxxB3xH2x", directory, 24, bytes(akai_name("TONE L" if v == 0 else "TONE")), 0x73,
                         first_sample)
        image[first * 8192:first * 8192 + len(directory)] = directory
    struct.pack_into("<7680H", image, 1802, *fat)
    write("AkaiDisk", "two-volumes.img", image)


if __name__ == "__main__":
    krz = krz_seeds()
    fat_seeds(krz)
    emu_seeds()
    roland_seeds()
    akai_seeds()
