#!/usr/bin/python3
"""Packs the game's sprites for the page, where every byte is downloaded.

Every sprite travels as lossy WebP (the browser decodes it), in three files: what the first frame
draws (the intro, and the wood the letterbox shows around it), the only one the page fetches
before the game starts; the rest of the light wood, fetched once that frame is up while the intro
covers the home screen; and the dark wood's twins (drawn only once the player switches the theme
on the pause screen), fetched after those. The sprites lettered in Korean ("pop_quit.ko" beside
"pop_quit") come in two files of their own, which only a Korean game fetches, beside the second
and the third; a lettered twin of a first-frame sprite travels with it. Each file is a
little-endian 32-bit length, a JSON list of [name, bytes], then the pictures one after another
in that order.
"""
import argparse
import fnmatch
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

# Quality and alpha quality by name, first match wins. The grain of the wood hides what a lower
# quality loses; lettering carved into a panel needs a little more; blocks, letters, digits and
# edges stay at the default, below which their outlines start to smear. The glow behind "New
# Best!" is soft alpha only.
QUALITY = [
    (("wood_*", "background*", "board*", "intro_bg", "tray_panel*", "pop_panel*"), 55, 90),
    (("pop_*", "cross_*"), 62, 90),
    (("best_effect",), 75, 50),
]
DEFAULT_QUALITY = (82, 90)
# What the first frame never needs: the game starts in the light wood, so the dark twin of a
# sprite ("board_dark" beside "board") comes later. "btn_theme_dark" is no twin: it is the
# switch itself.
DARK_SUFFIX = "_dark"
# What the first frame draws: the intro covers the game, and past its edges the letterbox shows
# the background's wood.
FIRST_FRAME = ("intro_*", "background")
KOREAN_SUFFIX = ".ko"
CWEBP_ARGS = ["-m", "6", "-metadata", "none", "-quiet"]


def quality(name):
    for patterns, q, alpha_q in QUALITY:
        if any(fnmatch.fnmatchcase(name, p) for p in patterns):
            return q, alpha_q
    return DEFAULT_QUALITY


def encode(cwebp, src, tmp):
    name = os.path.splitext(os.path.basename(src))[0]
    dst = os.path.join(tmp, name + ".webp")
    q, alpha_q = quality(name)
    subprocess.run([cwebp, "-q", str(q), "-alpha_q", str(alpha_q)] + CWEBP_ARGS + [src, "-o", dst],
                   check=True)
    with open(dst, "rb") as f:
        return f.read()


def write_pack(path, sprites, pictures):
    index = json.dumps([[os.path.splitext(os.path.basename(s))[0], len(p)]
                        for s, p in zip(sprites, pictures)], separators=(",", ":")).encode()
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path + ".tmp", "wb") as f:
        f.write(struct.pack("<I", len(index)))
        f.write(index)
        for p in pictures:
            f.write(p)
    os.replace(path + ".tmp", path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--first-out", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--later-out", required=True)
    parser.add_argument("--ko-out", required=True)
    parser.add_argument("--later-ko-out", required=True)
    parser.add_argument("sprites", nargs="+")
    args = parser.parse_args()
    cwebp = shutil.which("cwebp")
    if cwebp is None:
        sys.exit("pack_sprites: cwebp is missing (scripts/web.sh build installs it)")
    sprites = sorted(args.sprites)
    with tempfile.TemporaryDirectory() as tmp, ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        pictures = list(pool.map(lambda s: encode(cwebp, s, tmp), sprites))
    names = [os.path.splitext(os.path.basename(s))[0] for s in sprites]
    korean = [n.endswith(KOREAN_SUFFIX) for n in names]
    bases = [n[:-len(KOREAN_SUFFIX)] if k else n for n, k in zip(names, korean)]
    later = [b.endswith(DARK_SUFFIX) and b[:-len(DARK_SUFFIX)] in names for b in bases]
    first = [any(fnmatch.fnmatchcase(b, p) for p in FIRST_FRAME) for b in bases]
    # Each sprite in one pack: (first frame, later, Korean) as the pack wants it, None for any.
    packs = ((args.first_out, True, False, None), (args.out, False, False, False),
             (args.later_out, False, True, False), (args.ko_out, False, False, True),
             (args.later_ko_out, False, True, True))
    for path, want_first, want_later, want_korean in packs:
        pick = [f == want_first and (f or (l == want_later and k == want_korean))
                for f, l, k in zip(first, later, korean)]
        write_pack(path, [s for s, p in zip(sprites, pick) if p],
                   [p for p, want in zip(pictures, pick) if want])
    before = sum(os.path.getsize(s) for s in sprites)
    kb = [os.path.getsize(p[0]) // 1024 for p in packs]
    print("pack_sprites: %d sprites, %d KB as WebP from %d KB (first frame %d KB, later %d KB; "
          "Korean %d KB, later %d KB)" % (len(sprites), kb[0] + kb[1] + kb[2], before // 1024,
                                         kb[0], kb[2], kb[3], kb[4]))


if __name__ == "__main__":
    main()
