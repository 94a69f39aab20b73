#!/usr/bin/python3
"""Writes the page's own lines (loading, stopped) out of the game's text table, src/game/text/
texts.cpp, as texts.js: the page shows them before the game runs, in the game's language.

    page_texts.py --table src/game/text/texts.cpp --out PAGE_DIR/texts.js
"""
import argparse
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from subset_fonts import unescape  # noqa: E402  (the table's literals, read one way)

ROW = re.compile(r'\{T::(page_\w+),\s*"((?:[^"\\\n]|\\.)*)",\s*"((?:[^"\\\n]|\\.)*)"\}')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--table", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    with open(args.table, encoding="utf-8") as f:
        rows = ROW.findall(f.read())
    if not rows:
        sys.exit("page_texts: no page_ rows in %s" % args.table)
    texts = {"en": {}, "ko": {}}
    for key, en, ko in rows:
        texts["en"][key] = unescape(en)
        texts["ko"][key] = unescape(ko)
    with open(args.out + ".tmp", "w", encoding="utf-8") as f:
        f.write("// Made by web/page_texts.py from the game's text table.\n")
        f.write("var TessTexts = %s;\n" % json.dumps(texts, ensure_ascii=False, sort_keys=True))
    os.replace(args.out + ".tmp", args.out)


if __name__ == "__main__":
    main()
