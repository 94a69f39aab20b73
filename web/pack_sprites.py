#!/usr/bin/python3
"""Packs the game's sprites for the page, where every byte is downloaded.

Every sprite travels as lossy WebP (the browser decodes it), all in one file that the page
fetches before the game starts: a little-endian 32-bit length, a JSON list of [name, bytes], then
the pictures one after another in that order.
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

# Blocks, letters and edges stay clean at these; lower starts to smear the digits' outlines.
CWEBP_ARGS = ["-q", "82", "-alpha_q", "90", "-m", "6", "-metadata", "none", "-quiet"]


def encode(cwebp, src, tmp):
    dst = os.path.join(tmp, os.path.basename(src) + ".webp")
    subprocess.run([cwebp] + CWEBP_ARGS + [src, "-o", dst], check=True)
    with open(dst, "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("sprites", nargs="+")
    args = parser.parse_args()
    cwebp = shutil.which("cwebp")
    if cwebp is None:
        sys.exit("pack_sprites: cwebp is missing (scripts/web.sh build installs it)")
    sprites = sorted(args.sprites)
    with tempfile.TemporaryDirectory() as tmp, ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        pictures = list(pool.map(lambda s: encode(cwebp, s, tmp), sprites))
    index = json.dumps([[os.path.splitext(os.path.basename(s))[0], len(p)]
                        for s, p in zip(sprites, pictures)], separators=(",", ":")).encode()
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out + ".tmp", "wb") as f:
        f.write(struct.pack("<I", len(index)))
        f.write(index)
        for p in pictures:
            f.write(p)
    os.replace(args.out + ".tmp", args.out)
    before = sum(os.path.getsize(s) for s in sprites)
    print("pack_sprites: %d sprites, %d KB as WebP from %d KB" %
          (len(sprites), os.path.getsize(args.out) // 1024, before // 1024))


if __name__ == "__main__":
    main()
