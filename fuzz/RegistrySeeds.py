#!/usr/bin/env python3
"""Writes the seed corpora of the registry fuzz targets: whole registry
database files (fuzz/corpus/RegistryDatabase), settings records for the
driver's and the host's readers (fuzz/corpus/RegistrySettings), and WAV files
for the virtual input (fuzz/corpus/VirtualInputWav)."""
import os
import sqlite3
import struct
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

SCHEMA = [
    "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
    " name BLOB NOT NULL, fold BLOB NOT NULL, UNIQUE(parent, fold))",
    "CREATE TABLE vals(key INTEGER NOT NULL, name BLOB NOT NULL, fold BLOB NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold)) WITHOUT ROWID",
    "INSERT INTO keys(id, parent, name, fold) VALUES"
    " (1, 0, CAST('HKEY_LOCAL_MACHINE' AS BLOB), CAST('HKEY_LOCAL_MACHINE' AS BLOB)),"
    " (2, 0, CAST('HKEY_CURRENT_USER' AS BLOB), CAST('HKEY_CURRENT_USER' AS BLOB)),"
    " (3, 0, CAST('HKEY_CLASSES_ROOT' AS BLOB), CAST('HKEY_CLASSES_ROOT' AS BLOB))",
    "PRAGMA user_version = 1",
]


def database(rows):
    """A registry file with the schema and the given statements, as bytes."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "registry.db")
        db = sqlite3.connect(path)
        for sql in SCHEMA + rows:
            db.execute(sql)
        db.commit()
        db.close()
        with open(path, "rb") as f:
            return f.read()


def key(id, parent, name):
    return ("INSERT INTO keys(id, parent, name, fold) VALUES (%d, %d, CAST('%s' AS BLOB), CAST('%s' AS BLOB))"
            % (id, parent, name, name.upper()))


def value(keyid, name, type, data):
    return ("INSERT INTO vals(key, name, fold, type, data) VALUES (%d, CAST('%s' AS BLOB), CAST('%s' AS BLOB), %d, X'%s')"
            % (keyid, name, name.upper(), type, data.hex()))


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def registry_seeds():
    out = os.path.join(HERE, "corpus", "RegistryDatabase")
    settings = [key(4, 2, "Software"), key(5, 4, "Quillmark"), key(6, 5, "Kestrel"), key(7, 6, "KestrelAudio"),
                value(7, "ASIO Driver", 1, b"ASIO Ombrel Driver\0"), value(6, "Tempo", 4, struct.pack("<I", 120)),
                value(5, "Blob", 3, bytes(range(40)))]
    whole = database(settings)
    write(out, "settings.db", whole)
    write(out, "cut-short.db", whole[: len(whole) // 2])
    write(out, "header-only.db", whole[:100])
    # A key that is its own grandparent below a root: walks and deletes must end.
    write(out, "cycle.db", database([key(4, 2, "Loop"), key(5, 4, "Back"),
                                     "UPDATE keys SET parent = 5 WHERE id = 4",
                                     key(6, 2, "Side"), "UPDATE keys SET parent = 6 WHERE id = 6"]))
    # A root that is the child of its own child: deleting that child must end.
    write(out, "root-cycle.db", database([key(4, 2, "Loop"), "UPDATE keys SET parent = 4 WHERE id = 2"]))
    # Columns of other types than the schema's: texts, numbers and NULL-free oddities.
    write(out, "odd-columns.db", database([
        "INSERT INTO keys(id, parent, name, fold) VALUES (4, 2, 12345, 12345)",
        "INSERT INTO keys(id, parent, name, fold) VALUES (5, 2, 'text name', 'TEXT NAME')",
        "INSERT INTO vals(key, name, fold, type, data) VALUES (2, 1.5, 1.5, -7, 'a text')",
        "INSERT INTO vals(key, name, fold, type, data) VALUES (2, X'', X'', 4294967296, X'')",
    ]))
    write(out, "empty.db", b"")
    write(out, "noise.db", bytes((i * 2654435761 >> 11) & 0xFF for i in range(4096)))


def record(slot, type, data):
    return bytes([slot, type, len(data)]) + data


def settings_seeds():
    out = os.path.join(HERE, "corpus", "RegistrySettings")
    dword = lambda v: struct.pack("<I", v & 0xFFFFFFFF)
    write(out, "none", b"")
    write(out, "plain", record(0, 3, b"\x01") + record(4, 4, dword(512)) + record(5, 4, dword(0))
          + record(16, 1, b"ASIO Ombrel Driver\0") + record(17, 1, b"Virtual MIDI In\0")
          + record(20, 4, dword(1)))
    write(out, "out-of-range", record(3, 3, b"\xff") + record(4, 4, dword(0)) + record(5, 4, dword(0x80000000))
          + record(20, 4, dword(0xFFFFFFFF)) + record(21, 4, dword(127)) + record(12, 4, dword(1)))
    write(out, "wrong-types", record(0, 1, b"text") + record(4, 3, b"\x01\x02") + record(6, 4, dword(7))
          + record(8, 3, bytes(200)) + record(17, 3, b"no terminator") + record(18, 7, b"a\0b\0\0"))
    write(out, "long-texts", record(6, 1, b"n" * 250) + record(16, 1, b"d" * 250 + b"\0")
          + record(9, 1, b"9" * 60))


def wav(channels, rate, bits, frames, fmt_size=16, extra=b"", data_size=None, tag=1):
    data = bytes(((i * 37) & 0xFF for i in range(frames * channels * bits // 8)))
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", tag, channels, rate, (rate * block) & 0xFFFFFFFF, block, bits) + b"\0" * (fmt_size - 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + extra
    body += b"data" + struct.pack("<I", len(data) if data_size is None else data_size) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def wav_seeds():
    out = os.path.join(HERE, "corpus", "VirtualInputWav")
    write(out, "stereo.wav", wav(2, 44100, 16, 500))
    write(out, "mono-48k.wav", wav(1, 48000, 16, 300))
    write(out, "list-chunk.wav", wav(2, 44100, 16, 100, extra=b"LIST" + struct.pack("<I", 5) + b"abcde\0"))
    write(out, "lying-size.wav", wav(2, 44100, 16, 100, data_size=0x7FFFFFF0))
    write(out, "no-frames.wav", wav(2, 44100, 16, 0))
    write(out, "eight-bit.wav", wav(1, 8000, 8, 100))
    write(out, "huge-rate.wav", wav(2, 0xFFFFFFFF, 16, 10))
    write(out, "zero-channels.wav", wav(0, 44100, 16, 10))
    write(out, "float.wav", wav(2, 44100, 32, 10, tag=3))
    write(out, "cut.wav", wav(2, 44100, 16, 100)[:60])
    # An odd-sized last chunk without its pad byte, and no data chunk.
    fmt = struct.pack("<HHIIHH", 1, 2, 44100, 176400, 4, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"junk" + struct.pack("<I", 3) + b"abc"
    write(out, "odd-tail.wav", b"RIFF" + struct.pack("<I", len(body)) + body)


if __name__ == "__main__":
    registry_seeds()
    settings_seeds()
    wav_seeds()
