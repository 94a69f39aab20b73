#!/usr/bin/python3
"""Cuts the page's fonts down to the glyphs the game's texts can use.

Every text the player reads stands in one table, src/game/text/texts.cpp, as string literals in
both languages: every character of the table is kept, with printable ASCII for what the game
composes at run time (scores, numbers, dates, names). Each subset is read back: a character of
the table that the face has and its subset lost fails the build.
"""
import argparse
import os
import re
import subprocess
import sys

LITERAL = re.compile(r'(?:u8)?"((?:[^"\\\n]|\\.)*)"')
ESCAPE = re.compile(r'\\(u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|x[0-9a-fA-F]{1,2}|.)')
SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0"}


def unescape(literal):
    def one(m):
        e = m.group(1)
        if e[0] in "uUx":
            return chr(int(e[1:], 16))
        return SIMPLE_ESCAPES.get(e, e)
    return ESCAPE.sub(one, literal)


def table_texts(table):
    """Every string literal of the table's rows, escapes read as the compiler reads them."""
    with open(table, encoding="utf-8") as f:
        source = f.read()
    start = source.index("kRows[]")
    rows = source[start:source.index("\n};", start)]
    return [unescape(m.group(1)) for m in LITERAL.finditer(rows)]


def characters(table):
    chars = set(chr(c) for c in range(0x20, 0x7F))
    for text in table_texts(table):
        chars.update(text)
    return "".join(sorted(c for c in chars if c >= " "))


def missing(font, text):
    """The characters of `text` that `font` has no glyph for."""
    from fontTools.ttLib import TTFont
    cmap = TTFont(font).getBestCmap()
    return "".join(c for c in text if c != " " and ord(c) not in cmap)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pyftsubset", default="pyftsubset")
    parser.add_argument("--table", required=True, help="src/game/text/texts.cpp")
    parser.add_argument("--out", required=True)
    parser.add_argument("fonts", nargs="+")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    text = characters(args.table)
    text_file = os.path.join(args.out, "glyphs.txt")
    with open(text_file, "w", encoding="utf-8") as f:
        f.write(text)
    for font in args.fonts:
        if not os.path.exists(font):
            sys.exit("subset_fonts: %s is missing (scripts/setup.sh installs the fonts)" % font)
        out = os.path.join(args.out, os.path.basename(font))
        subprocess.check_call([args.pyftsubset, font, "--text-file=" + text_file,
                               "--output-file=" + out, "--layout-features=kern",
                               "--name-IDs=*", "--notdef-outline"])
        # Whatever the face can draw of the table, its subset must still draw.
        lost = sorted(set(missing(out, text)) - set(missing(font, text)))
        if lost:
            sys.exit("subset_fonts: the subset of %s lost %s" %
                     (font, " ".join("U+%04X" % ord(c) for c in lost)))
        print("subset_fonts: %s %d -> %d bytes" % (os.path.basename(font), os.path.getsize(font),
                                                   os.path.getsize(out)))

if __name__ == "__main__":
    main()
