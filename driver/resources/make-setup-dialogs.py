#!/usr/bin/env python3
# Writes the setup dialog's templates (121: playback and capture, 124:
# playback only) in English (2048) and German (1031): both layouts share
# the column grid that the list rows are drawn to.

TEXTS = {
    2048: dict(out="Direct Sound Output Ports", inp="Direct Sound Input Ports", name="Device Name",
               buf="Buffer Size\\n[Samples]", off="Offset\\n[Samples]", ch="Audio\\nChannels", bits="Bits per\\nSample",
               sync="Sync\\nReference", order="Port Order", up="Move up", down="Move down", ref="Sync Reference",
               rin="Direct Sound Input", rout="Direct Sound Output", card="Card Options", fd="Full Duplex",
               sif="Start Input First", ok="OK", cancel="Cancel", help="Help"),
    1031: dict(out="Direct-Sound-Ausgänge", inp="Direct-Sound-Eingänge", name="Gerätename",
               buf="Puffergröße\\n[Samples]", off="Versatz\\n[Samples]", ch="Audio-\\nKanäle", bits="Bits pro\\nSample",
               sync="Sync-\\nReferenz", order="Reihenfolge", up="Nach oben", down="Nach unten", ref="Sync-Referenz",
               rin="Direct-Sound-Eingang", rout="Direct-Sound-Ausgang", card="Karten-Optionen", fd="Vollduplex",
               sif="Eingang zuerst starten", ok="OK", cancel="Abbrechen", help="Hilfe"),
}
# Left edge and width of the seven columns: name, buffer size, offset,
# channels, bits, sync reference, check box.
COLUMNS = [(14, 120), (134, 50), (184, 45), (229, 40), (269, 40), (309, 45), (354, 25)]


def setup(lang, both):
    t = TEXTS[lang]
    out = [f'# Setup dialog, {"playback and capture" if both else "playback only"}.',
           f'DIALOG 0 0 400 {236 if both else 146} "ASIO Ombrel Setup"', 'FONT 8 "MS Sans Serif"']

    def block(group, gid, headers, lid, tid, top):
        out.append(f'GROUPBOX {gid} 7 {top} 386 86 "{group}"')
        texts = [t["name"], t["buf"], t["off"], t["ch"], t["bits"], t["sync"], ""]
        for i, ((x, w), hid, text) in enumerate(zip(COLUMNS, headers, texts)):
            out.append(f'{"LTEXT" if i == 0 else "CTEXT"} {hid} {x} {top + 10} {w} 18 "{text}"')
        out.append(f'LISTBOX {lid} 14 {top + 29} 365 40 "" TABSTOP BORDER')
        out.append(f'LTEXT {tid} 14 {top + 72} 365 10 ""')

    block(t["out"], 1039, [1043, 1027, 1063, 1028, 1030, 1031, 1029], 1101, 1036, 7)
    if both:
        block(t["inp"], 1038, [1044, 1042, 1064, 1041, 1032, 1033, 1040], 1100, 1037, 97)
    y = 188 if both else 98
    out += [f'GROUPBOX 0 7 {y} 90 42 "{t["order"]}"',
            f'PUSHBUTTON 1023 14 {y + 11} 76 13 "{t["up"]}" TABSTOP',
            f'PUSHBUTTON 1024 14 {y + 26} 76 13 "{t["down"]}" TABSTOP']
    if both:
        out += [f'GROUPBOX 1074 102 {y} 110 42 "{t["ref"]}"',
                f'RADIOBUTTON 1067 108 {y + 12} 100 10 "{t["rin"]}" TABSTOP',
                f'RADIOBUTTON 1068 108 {y + 26} 100 10 "{t["rout"]}"',
                f'GROUPBOX 1071 217 {y} 100 42 "{t["card"]}"',
                f'CHECKBOX 1202 223 {y + 12} 90 10 "{t["fd"]}" TABSTOP',
                f'CHECKBOX 1014 223 {y + 26} 90 10 "{t["sif"]}" TABSTOP']
    out += [f'DEFPUSHBUTTON 1 323 {y + 2} 70 13 "{t["ok"]}" TABSTOP',
            f'PUSHBUTTON 2 323 {y + 16} 70 13 "{t["cancel"]}" TABSTOP',
            f'PUSHBUTTON 1053 323 {y + 30} 70 13 "{t["help"]}" TABSTOP']
    return "\n".join(out) + "\n"


for lang in TEXTS:
    for dialog, both in ((121, True), (124, False)):
        with open(f"dialog-{dialog}-{lang}.txt", "w", encoding="utf-8") as f:
            f.write(setup(lang, both))
