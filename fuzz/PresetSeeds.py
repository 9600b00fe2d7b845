#!/usr/bin/env python3
"""Writes the seed corpora of the preset fuzz targets (fuzz/corpus/PresetPoolXml,
PresetPoolBinary and MultiPreset): pool and list documents, "Presets2.bin"
files and multi-presets in the object archive, whole and damaged."""
import struct

from ArchiveSeeds import CLASSES, Obj, ObjectWriter, item, write

CLASSES.update({
    "FPreset": ("CmObject", 0),
    "FPresetList": ("CmObject", 0),
    "PPreset": (None, 0),
    "PPresetList": (None, 0),
    "FMultiPreset": ("CmObject", 0),
})


class PresetWriter(ObjectWriter):
    def body(self, obj):
        if obj.cls in ("FPreset", "PPreset"):
            self.text(obj.name)
            self.object(obj.setting)
            self.u32(obj.flags)
        elif obj.cls in ("FPresetList", "PPresetList"):
            self.text(obj.name)
            self.i16(1)
            self.i32(len(obj.presets) if obj.count is None else obj.count)
            for preset in obj.presets:
                self.object(preset)
        elif obj.cls == "FMultiPreset":
            self.i16(1 if obj.copy else 0)
            self.i32(len(obj.entries) if obj.count is None else obj.count)
            for entry in obj.entries:
                self.object(entry)
        else:
            super().body(obj)


def preset(name, value, flags=1, cls="FPreset"):
    return Obj(cls, name=name, setting=item(value), flags=flags)


def plist(name, *presets, cls="FPresetList", count=None):
    return Obj(cls, name=name, presets=list(presets), count=count)


def multi(copy, *entries, count=None):
    return Obj("FMultiPreset", copy=copy, entries=list(entries), count=count)


def pool_file(*lists, count=None):
    writer = PresetWriter()
    writer.i16(1)
    writer.i32(len(lists) if count is None else count)
    for element in lists:
        writer.object(element)
    return bytes(writer.out)


def one(obj):
    writer = PresetWriter()
    writer.object(obj)
    return bytes(writer.out)


POOL = (b'<Presets>\r\n   <rootObjects>\r\n      <root name="Pool">\r\n'
        b'         <list name="Lists" type="list">\r\n'
        b'            <item>\r\n'
        b'               <string name="ID" value="Synths"/>\r\n'
        b'               <list name="Presets" type="list">\r\n'
        b'                  <item>\r\n'
        b'                     <string name="Name" value="Lead"/>\r\n'
        b'                     <obj class="FNPath" name="Object" ID="1">\r\n'
        b'                        <string name="Name" value="lead.wav"/>\r\n'
        b'                     </obj>\r\n'
        b'                     <int name="Unrenamed" value="1"/>\r\n'
        b'                  </item>\r\n'
        b'               </list>\r\n'
        b'               <list name="SubLists" type="list">\r\n'
        b'                  <item>\r\n'
        b'                     <string name="ID" value="Bass"/>\r\n'
        b'                     <list name="Presets" type="list">\r\n'
        b'                        <item>\r\n'
        b'                           <string name="Name" value="Sub"/>\r\n'
        b'                           <obj name="Object" ID="1"/>\r\n'
        b'                        </item>\r\n'
        b'                     </list>\r\n'
        b'                  </item>\r\n'
        b'               </list>\r\n'
        b'            </item>\r\n'
        b'            <item>\r\n'
        b'               <string name="ID" value="Synths"/>\r\n'
        b'            </item>\r\n'
        b'         </list>\r\n'
        b'      </root>\r\n   </rootObjects>\r\n</Presets>\r\n')

LIST = (b'<Presets>\r\n   <rootObjects>\r\n      <root name="PresetList">\r\n'
        b'         <string name="ID" value="Kits"/>\r\n'
        b'         <list name="Presets" type="list">\r\n'
        b'            <item>\r\n'
        b'               <string name="Name" value="Rock"/>\r\n'
        b'               <obj class="FMultiPreset" name="Object" ID="7">\r\n'
        b'                  <int name="IsCopy" value="1"/>\r\n'
        b'                  <list name="Objects" type="object">\r\n'
        b'                     <item value="7"/>\r\n'
        b'                  </list>\r\n'
        b'               </obj>\r\n'
        b'               <int name="No Modify" value="1"/>\r\n'
        b'            </item>\r\n'
        b'         </list>\r\n'
        b'      </root>\r\n   </rootObjects>\r\n</Presets>\r\n')


def main():
    write("PresetPoolXml", "pool", POOL)
    write("PresetPoolXml", "pool-cut", POOL[: len(POOL) // 2])
    write("PresetPoolXml", "list", LIST)
    write("PresetPoolXml", "list-escaping-name", LIST.replace(b'"Kits"', b'"../Kits"'))

    good = pool_file(plist("Synths", preset("a", 1), preset("b", 2, flags=0)),
                     plist("Kits", preset("c", 3, cls="PPreset"), cls="PPresetList"),
                     plist("Synths", preset("d", 4)))
    write("PresetPoolBinary", "good", good)
    write("PresetPoolBinary", "cut", good[: len(good) * 2 // 3])
    write("PresetPoolBinary", "overcount", pool_file(plist("Synths", preset("a", 1), count=0x7FFFFFFF),
                                                      count=0x7FFFFFFF))
    shared = preset("shared", 5)
    write("PresetPoolBinary", "shared-preset", pool_file(plist("A", shared, shared), plist("B", shared)))

    pointing = multi(False, preset("a", 1), item(2), None)
    write("MultiPreset", "pointing", one(pointing))
    write("MultiPreset", "copy", one(multi(True, preset("a", 1), multi(True, item(3)))))
    write("MultiPreset", "nested-pointing", one(multi(False, multi(False, preset("b", 2)), preset("c", 3))))
    write("MultiPreset", "overcount", one(multi(True, item(1), count=0x7FFFFFFF)))
    data = one(pointing)
    write("MultiPreset", "cut", data[: len(data) - 3])


if __name__ == "__main__":
    main()
