#!/usr/bin/python3
"""Packs the game's sprites for the page, where every byte is downloaded.

Sprites without a single see-through pixel travel as JPEG, the rest as palette PNG (pngquant);
a sprite that neither makes smaller, or that pngquant cannot keep close enough, goes as it is.
The names stay: the game's image loaders go by what a file holds, not by its name.
"""
import argparse
import io
import os
import shutil
import subprocess
import sys

from PIL import Image

JPEG_QUALITY = 88
PNGQUANT_QUALITY = "65-90"


def opaque(image):
    if image.mode in ("RGB", "L"):
        return True
    if image.mode != "RGBA":
        image = image.convert("RGBA")
    return image.getchannel("A").getextrema()[0] == 255


def pack(src, dst):
    original = os.path.getsize(src)
    with Image.open(src) as image:
        image.load()
        if opaque(image):
            out = io.BytesIO()
            image.convert("RGB").save(out, "JPEG", quality=JPEG_QUALITY, optimize=True, subsampling=0)
            if out.tell() < original:
                with open(dst, "wb") as f:
                    f.write(out.getvalue())
                return "jpeg"
    tmp = dst + ".tmp"
    rc = subprocess.call(["pngquant", "--quality=" + PNGQUANT_QUALITY, "--speed", "1", "--strip",
                          "--force", "--output", tmp, src], stderr=subprocess.DEVNULL)
    if rc == 0 and os.path.exists(tmp) and os.path.getsize(tmp) < original:
        os.replace(tmp, dst)
        return "palette"
    if os.path.exists(tmp):
        os.remove(tmp)
    shutil.copyfile(src, dst)
    return "as is"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--stamp", required=True)
    parser.add_argument("sprites", nargs="+")
    args = parser.parse_args()
    if shutil.which("pngquant") is None:
        sys.exit("pack_sprites: pngquant is missing (scripts/web.sh build installs it)")
    os.makedirs(args.out, exist_ok=True)
    before = after = 0
    for src in args.sprites:
        dst = os.path.join(args.out, os.path.basename(src))
        pack(src, dst)
        before += os.path.getsize(src)
        after += os.path.getsize(dst)
    with open(args.stamp, "w") as f:
        f.write("%d sprites, %d bytes packed from %d\n" % (len(args.sprites), after, before))
    print("pack_sprites: %d sprites, %d KB from %d KB" % (len(args.sprites), after // 1024,
                                                          before // 1024))


if __name__ == "__main__":
    main()
