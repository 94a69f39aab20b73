#!/usr/bin/python3
"""Cuts the page's fonts down to the glyphs the game's texts can use.

The texts live in the game's sources as string literals (the Korean ones too); every character
found in them is kept, with printable ASCII for what the game composes at run time (scores,
numbers, dates, names).
"""
import argparse
import os
import re
import subprocess
import sys

LITERAL = re.compile(r'u8?"((?:[^"\\\n]|\\.)*)"|"((?:[^"\\\n]|\\.)*)"')


def characters(source_dir):
    chars = set(chr(c) for c in range(0x20, 0x7F))
    chars.update("\u2026\u2018\u2019\u201c\u201d\u2013\u2014\u00d7\u00b7")
    for root, _, files in os.walk(source_dir):
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            with open(os.path.join(root, name), encoding="utf-8") as f:
                for m in LITERAL.finditer(f.read()):
                    chars.update(m.group(1) or m.group(2) or "")
    return "".join(sorted(c for c in chars if c >= " "))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pyftsubset", default="pyftsubset")
    parser.add_argument("--sources", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("fonts", nargs="+")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    text = characters(args.sources)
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
        print("subset_fonts: %s %d -> %d bytes" % (os.path.basename(font), os.path.getsize(font),
                                                   os.path.getsize(out)))


if __name__ == "__main__":
    main()
