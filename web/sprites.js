// The sprites come as WebP, which the browser decodes itself; the game reads PNG. Before the game
// starts (the dark wood just after its first frame), each picture is decoded here and put where
// the game looks for it as a PNG whose image data is stored, not compressed: reading it back
// costs the game a copy and a checksum.
"use strict";
(function () {
  const PACK = "sprites.pack";
  const LATER = "sprites_later.pack";
  // The sprites lettered in Korean, for a Korean game only (web/shell.js says which it is). The
  // later ones land before the dark wood's own, so no dark sprite is first drawn in English.
  const FIRST = Module.tessKorean ? [PACK, "sprites_ko.pack"] : [PACK];
  const AFTER = Module.tessKorean ? ["sprites_later_ko.pack", LATER] : [LATER];
  const DIR = "/assets/sprites";

  // CRC-32 four bytes a step (slicing by 4): the pictures are tens of megabytes in all.
  const crcTable = new Int32Array(1024);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crcTable[n] = c;
  }
  for (let n = 0; n < 256; n++)
    for (let t = 1; t < 4; t++)
      crcTable[t * 256 + n] = crcTable[crcTable[(t - 1) * 256 + n] & 0xff] ^
                              (crcTable[(t - 1) * 256 + n] >>> 8);
  function crc32(bytes, from, to) {
    const t = crcTable;
    let c = -1, i = from;
    for (; i + 4 <= to; i += 4) {
      c ^= bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24);
      c = t[768 + (c & 0xff)] ^ t[512 + ((c >>> 8) & 0xff)] ^ t[256 + ((c >>> 16) & 0xff)] ^
          t[c >>> 24];
    }
    for (; i < to; i++) c = t[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return ~c >>> 0;
  }

  function adler32(bytes) {
    let a = 1, b = 0;
    for (let i = 0; i < bytes.length;) {
      // 5552 bytes is the most that cannot overflow before the modulo.
      const end = Math.min(bytes.length, i + 5552);
      for (; i < end; i++) {
        a += bytes[i];
        b += a;
      }
      a %= 65521;
      b %= 65521;
    }
    return ((b << 16) | a) >>> 0;
  }

  // width x height RGBA (not premultiplied) as a PNG with one IDAT of stored deflate blocks.
  function storedPng(width, height, rgba) {
    const row = width * 4 + 1;
    const raw = row * height;
    const blocks = Math.max(1, Math.ceil(raw / 65535));
    const zlen = 2 + raw + blocks * 5 + 4;
    const out = new Uint8Array(8 + 25 + 12 + zlen + 12);
    const view = new DataView(out.buffer);
    out.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    let at = 8;
    function chunk(type, length, fill) {
      view.setUint32(at, length);
      for (let i = 0; i < 4; i++) out[at + 4 + i] = type.charCodeAt(i);
      fill(at + 8);
      view.setUint32(at + 8 + length, crc32(out, at + 4, at + 8 + length));
      at += 12 + length;
    }
    chunk("IHDR", 13, (p) => {
      view.setUint32(p, width);
      view.setUint32(p + 4, height);
      out.set([8, 6, 0, 0, 0], p + 8);  // 8-bit RGBA, no interlace
    });
    // Rows with filter 0, cut into stored blocks of at most 65535 bytes.
    const lines = new Uint8Array(raw);
    for (let y = 0; y < height; y++)
      lines.set(rgba.subarray(y * width * 4, (y + 1) * width * 4), y * row + 1);
    chunk("IDAT", zlen, (p) => {
      out[p++] = 0x78;
      out[p++] = 0x01;
      for (let done = 0; done < raw;) {
        const n = Math.min(65535, raw - done);
        out[p] = done + n === raw ? 1 : 0;
        view.setUint16(p + 1, n, true);
        view.setUint16(p + 3, n ^ 0xffff, true);
        out.set(lines.subarray(done, done + n), p + 5);
        p += 5 + n;
        done += n;
      }
      view.setUint32(p, adler32(lines));
    });
    chunk("IEND", 0, () => {});
    return out;
  }

  function canvas(width, height) {
    if (typeof OffscreenCanvas !== "undefined") return new OffscreenCanvas(width, height);
    const c = document.createElement("canvas");
    c.width = width;
    c.height = height;
    return c;
  }

  async function decode(bytes) {
    const bitmap = await createImageBitmap(new Blob([bytes], {type: "image/webp"}),
                                           {premultiplyAlpha: "none", colorSpaceConversion: "none"});
    const c = canvas(bitmap.width, bitmap.height);
    const g = c.getContext("2d", {willReadFrequently: true});
    g.drawImage(bitmap, 0, 0);
    const pixels = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const png = storedPng(bitmap.width, bitmap.height, pixels);
    bitmap.close();
    return png;
  }

  // One picture at a time when `gently`: the game is running then, and a decode is a few
  // milliseconds of this thread.
  async function unpack(file, gently) {
    const response = await fetch(file);
    if (!response.ok) throw new Error(file + ": HTTP " + response.status);
    const all = new Uint8Array(await response.arrayBuffer());
    const indexLength = new DataView(all.buffer).getUint32(0, true);
    const index = JSON.parse(new TextDecoder().decode(all.subarray(4, 4 + indexLength)));
    let at = 4 + indexLength;
    const work = [];
    for (let i = 0; i < index.length; i++) {
      const name = index[i][0], length = index[i][1];
      const bytes = all.subarray(at, at + length);
      at += length;
      if (at > all.length) throw new Error(file + " is cut short at " + name);
      const one = decode(bytes).then((png) => {
        FS.writeFile(DIR + "/" + name + ".png", png, {canOwn: true});
      }, (e) => console.warn("sprite " + name + " could not be decoded: " + e));
      if (gently) await one;
      work.push(one);
    }
    await Promise.all(work);
  }

  // The dark wood, once the first frame is on the screen: the game draws its tint until the
  // pictures are in place, then loads them on their next draw.
  const state = (Module.tessSprites = {later: "waiting"});
  function unpackLater() {
    state.later = "loading";
    AFTER.reduce((done, file) => done.then(() => unpack(file, true)), Promise.resolve()).then(() => {
      state.later = "done";
    }, (e) => {
      state.later = "failed";
      console.warn("the dark wood could not be loaded: " + e);
    }).finally(() => {
      if (Module._tess_web_sprites_arrived) Module._tess_web_sprites_arrived();
    });
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdirTree(DIR);
    addRunDependency("tess-sprites");
    // Without its pictures the game still runs (and logs each one it misses).
    Promise.all(FIRST.map((file) => unpack(file, false)))
      .catch((e) => console.warn("the sprites could not be loaded: " + e))
      .finally(() => removeRunDependency("tess-sprites"));
  });
  Module.postRun = Module.postRun || [];
  Module.postRun.push(function () {
    requestAnimationFrame(() => setTimeout(unpackLater, 0));
  });
})();
