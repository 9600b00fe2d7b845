#!/usr/bin/env python3
"""Writes the seed corpus of the shell icons fuzz target (fuzz/corpus/ShellIcons):
a glob list, a NUL byte, an icon theme's index."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "ShellIcons")

GLOBS = (b"# comment\n50:audio/x-wav:*.wav\n60:audio/x-soundfont:*.SF2:cs\n"
         b"10:application/x-compressed-tar:*.tar.gz\n50:text/plain:__NOGLOBS__\n")
THEME = (b"[Icon Theme]\nName=Fuzz\nInherits=hicolor,fuzz\nDirectories=16x16/mimetypes,scalable/mimetypes\n\n"
         b"[16x16/mimetypes]\nSize=16\nType=Threshold\n\n"
         b"[scalable/mimetypes]\nSize=64\nMinSize=8\nMaxSize=512\nType=Scalable\n")


def seeds():
    yield "globs-and-theme", GLOBS + b"\0" + THEME
    yield "globs-only", GLOBS
    yield "theme-only", b"\0" + THEME
    # Sizes at the ends of int: the distances must not overflow.
    yield "huge-sizes", GLOBS + b"\0" + (b"[Icon Theme]\nDirectories=16x16/mimetypes,a,b\n"
                                         b"[16x16/mimetypes]\nSize=2147483647\nThreshold=-2147483648\n"
                                         b"[a]\nSize=1\nType=Scalable\nMinSize=-2147483648\nMaxSize=2147483647\n"
                                         b"[b]\nSize=99999999999999999999\nType=Fixed\n")
    # Themes that inherit from themselves, each other and from outside the data folder.
    yield "inherits", (b"\0[Icon Theme]\nInherits=fuzz,../../..,/etc,fuzz,,\n"
                       b"Directories=../../../../etc,16x16/mimetypes\n"
                       b"[16x16/mimetypes]\nSize=16\n[../../../../etc]\nSize=16\n")
    # Patterns a glob matcher may take long over, and fields without end.
    yield "patterns", (b"50:a/b:" + b"*a" * 40 + b"*b\n" + b"1:" * 200 + b"\n" + b"50:x/y:[[[[[\n" +
                       b"99999999999:audio/big:*.wav\n:::\n") + b"\0[Icon Theme\nDirectories=,,,\n[\n=\n"
    yield "crlf", GLOBS.replace(b"\n", b"\r\n") + b"\0" + THEME.replace(b"\n", b"\r\n")
    yield "empty", b""


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
