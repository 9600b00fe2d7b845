#!/usr/bin/env python3
"""Writes the seed corpora of the XML program import (ProgramXmlImport), the
mount table (MountTable), the per-user key file (UserKey) and the slice list
of sliced loops (AiffSliceImport); each target's header comment gives the
layout of its inputs."""
import base64
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


# ---- XML program import: flags, placement (4 signed bytes), text.

def xml(body, version=True):
    head = b'<?xml version="1.0"?>' if version else b""
    return head + b'<vst-xml version="1.0">' + body + b"</vst-xml>"


def region(name, file, extra=b""):
    return (b'<region id="0" name="' + name + b'"><filename>' + file + b"</filename>" + extra + b"</region>")


def placement(flags, low, high, vlow, vhigh):
    return bytes([flags]) + struct.pack("bbbb", low, high, vlow, vhigh)


KEYS = (b"<startKey>48</startKey><endKey>60</endKey><startVelocity>0</startVelocity>"
        b"<endVelocity>127</endVelocity><rootKey>48</rootKey>")
write("ProgramXmlImport", "one-zone", placement(0, -1, -1, 0, 127) + xml(region(b"tone", b"@/tone.wav", KEYS)))
write("ProgramXmlImport", "dropped-merge", placement(1, 36, 36, 0, 127) + xml(
    region(b"a", b"@/tone.wav", b"<start>10</start><end>900</end>") + region(b"b", b"@/missing.wav")))
write("ProgramXmlImport", "no-placement", placement(2, 0, 0, 0, 0) + xml(region(b"c", b"@/tone.wav", KEYS)))
write("ProgramXmlImport", "placement-far", placement(4, -100, 120, 90, -5) + xml(region(b"d", b"@/tone.wav")))
write("ProgramXmlImport", "no-declaration", placement(0, -1, -1, 0, 127) + xml(region(b"e", b"@/tone.wav"), False))
write("ProgramXmlImport", "folders", placement(0, -1, -1, 0, 127) + xml(
    b'<folder name="Top">' + region(b"f", b"@/tone.wav") + b'<folder name="In">' +
    b'<region type="join"><segment type="silence"><length>5</length></segment><segment>'
    b"<filename>@/tone.wav</filename><start>1</start><end>9</end></segment></region></folder></folder>"))
write("ProgramXmlImport", "loop-and-tune", placement(0, 60, 72, 10, 100) + xml(region(
    b"g", b"@/tone.wav",
    KEYS + b'<loop type="sustain" mode="continuous"><start>100</start><end>899</end><fade>10</fade></loop>'
    b'<tune octave="1" coarse="-2" cent="30"/>')))
write("ProgramXmlImport", "many-folders", placement(1, 0, 0, 0, 127) + xml(
    b"".join(b'<folder name="F%d">' % i + region(b"z", b"@/tone.wav") + b"</folder>" for i in range(130))))
write("ProgramXmlImport", "sliced-loop", placement(0, 36, 36, 0, 127) + xml(region(b"h", b"@/loop.rex")))


# ---- Mount table: mountinfo text.

MOUNTS = (b"22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
          b"23 22 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
          b"60 22 8:17 / /media/user/My\\040Disk rw,nosuid,nodev master:3 - vfat /dev/sdb1 rw,uid=1000\n"
          b"61 22 0:45 / /mnt/share rw,relatime - cifs //server/share rw,vers=3.0\n"
          b"62 22 11:0 / /media/cd ro - iso9660 /dev/sr0 ro\n"
          b"63 22 0:50 / /tmp rw - tmpfs tmpfs rw,size=10m\n"
          b"64 60 8:17 /sub /media/user/My\\040Disk/in rw - vfat /dev/sdb1 rw\n"
          b"65 22 0:51 / /home/u/fuse rw - fuse.sshfs host:/x rw,user_id=1000\n")
write("MountTable", "table", MOUNTS)
write("MountTable", "escapes", b"70 22 8:33 /a\\134b /m\\011n\\012o\\000p\\04 rw - ext4 /dev/s\\040d rw\n")
write("MountTable", "short-lines", b"1 2 3\n\n-\n70 22 8:33 / /x rw -\n70 22 8:33 / x rw - ext4 d o\n")
write("MountTable", "numbers", b"4294967296 22 8:33 / /a rw - ext4 d o\n4294967295 0 4294967295:0 / /b rw - t d o\n"
      b"7 7 :1 / /c rw - t d o\n8 8 1: / /d rw - t d o\n9 9 1:1 / /e rw a b c d e f - t d\n")
write("MountTable", "remount", MOUNTS + b"60 22 8:17 / /media/user/My\\040Disk ro - vfat /dev/sdc1 ro\n")
write("MountTable", "no-newline", b"80 22 8:1 / /over rw - ext4 /dev/sda1 rw")


# ---- User key: form byte, key length, key, stored text.

KEY = bytes(range(32))


def key_input(form, key, stored, prefix=False, open_mode=False):
    flags = form | (4 if open_mode else 0) | (8 if prefix else 0)
    return bytes([flags, len(key)]) + key + stored


B64 = base64.b64encode(bytes(range(40)))
write("UserKey", "made-key-clear-text", key_input(0, b"", b"plain words"))
write("UserKey", "made-key-protected", key_input(0, b"", B64, prefix=True))
write("UserKey", "given-key", key_input(1, KEY, B64, prefix=True))
write("UserKey", "given-key-open-mode", key_input(1, KEY, b"pw", open_mode=True))
write("UserKey", "short-key", key_input(1, KEY[:31], B64, prefix=True))
write("UserKey", "linked-key", key_input(2, KEY, B64, prefix=True))
write("UserKey", "folder-key", key_input(3, b"", B64, prefix=True))
write("UserKey", "padding", key_input(1, KEY, b"AA==", prefix=True))
write("UserKey", "spaces", key_input(1, KEY, b"    AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", prefix=True))
write("UserKey", "not-base64", key_input(1, KEY, b"!!!!????", prefix=True))


# ---- Sliced loops: flags; built: frames (16 bits), channels, REX body.

def rex_body(slices, count=None, tempo=120000, tag=0xD1D1D1DA):
    count = len(slices) if count is None else count
    out = struct.pack(">IhiH", tag, 1, 0, count & 0xFFFF) + struct.pack(">i", tempo) + bytes(1000)
    return out + b"".join(struct.pack(">iii", *s) for s in slices)


def built(flags, frames, channels, body):
    return bytes([flags]) + struct.pack(">HB", frames, channels - 1) + body


def aiff(frames, body):
    common = struct.pack(">hIh", 1, frames, 16) + bytes([0x40, 0x0E, 0xAC, 0x44]) + bytes(6)
    sound = struct.pack(">II", 0, 0) + bytes(2 * frames)
    appl = b"REX " + body

    def chunk(cid, data):
        return cid + struct.pack(">I", len(data)) + data + (b"\0" if len(data) % 2 else b"")

    form = b"AIFF" + chunk(b"COMM", common) + chunk(b"APPL", appl) + chunk(b"SSND", sound)
    return chunk(b"FORM", form)


THREE = [(0, 300, 0), (300, 300, 480), (600, 400, 960)]
write("AiffSliceImport", "three-slices", built(0, 1000, 1, rex_body(THREE)))
write("AiffSliceImport", "keep-program-key-60", built(1 | (20 << 2), 1000, 2, rex_body(THREE)))
write("AiffSliceImport", "negative-offset", built(0, 1000, 1, rex_body([(-200, 300, 0), (100, 300, 0)])))
write("AiffSliceImport", "past-the-end", built(0, 1000, 1, rex_body([(900, 300, 0), (5000, 10, 0),
                                                                      (2147483647, 2147483647, 0)])))
write("AiffSliceImport", "negative-length", built(0, 1000, 1, rex_body([(100, -50, 0), (100, 0, 0)])))
write("AiffSliceImport", "count-above-present", built(0, 1000, 1, rex_body(THREE, count=60000)))
write("AiffSliceImport", "many-slices", built(2 << 2, 4000, 1, rex_body([(i * 10, 10, i) for i in range(300)])))
write("AiffSliceImport", "no-frames", built(0, 0, 1, rex_body(THREE)))
write("AiffSliceImport", "other-tag", built(0, 1000, 1, rex_body(THREE, tag=0x12345678)))
write("AiffSliceImport", "raw-file", bytes([2]) + aiff(1000, rex_body(THREE)))
