// The sprites come as WebP, which the browser decodes; the game takes the pixels as they are into
// its sprite registry (src/host/web/browser.cpp), with no file in between. They come in three
// steps: what the first frame draws (the intro, and the wood of the letterbox) before the game
// starts; the rest of the light wood once that frame is up, while the intro covers the home
// screen; then the dark wood. The pictures are decoded on a worker where the browser has one, so
// the frames go on meanwhile.
"use strict";
(function () {
  // The sprites lettered in Korean, for a Korean game only (web/shell.js says which it is). Each
  // ("pop_quit.ko") takes the place of its English one ("pop_quit").
  const ko = (file) => Module.tessKorean ? [file + "_ko.pack", file + ".pack"] : [file + ".pack"];
  const STEPS = [["sprites_first.pack"], ko("sprites"), ko("sprites_later")];
  const KOREAN = ".ko";

  // Runs on the worker, or here without one: fetches a pack and decodes its pictures, handing
  // each to `give(name, width, height, rgba)` as it is done. `gently`: one picture at a time.
  const UNPACK = `async function unpack(url, gently, give) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ": HTTP " + response.status);
    const all = new Uint8Array(await response.arrayBuffer());
    const indexLength = new DataView(all.buffer).getUint32(0, true);
    const index = JSON.parse(new TextDecoder().decode(all.subarray(4, 4 + indexLength)));
    let at = 4 + indexLength;
    const work = [];
    for (let i = 0; i < index.length; i++) {
      const name = index[i][0], length = index[i][1];
      const bytes = all.subarray(at, at + length);
      at += length;
      if (at > all.length) throw new Error(url + " is cut short at " + name);
      const one = createImageBitmap(new Blob([bytes], {type: "image/webp"}),
                                    {premultiplyAlpha: "none", colorSpaceConversion: "none"})
        .then((bitmap) => {
          const c = new OffscreenCanvas(bitmap.width, bitmap.height);
          const g = c.getContext("2d", {willReadFrequently: true});
          g.drawImage(bitmap, 0, 0);
          const pixels = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
          give(name, bitmap.width, bitmap.height, pixels);
          bitmap.close();
        }, (e) => console.warn("sprite " + name + " could not be decoded: " + e));
      if (gently) await one;
      work.push(one);
    }
    await Promise.all(work);
  }`;
  const WORKER = UNPACK + `
  onmessage = (e) => {
    const {id, url, gently} = e.data;
    unpack(url, gently, (name, width, height, pixels) => {
      postMessage({id, name, width, height, pixels}, [pixels.buffer]);
    }).then(() => postMessage({id, done: true}), (e) => postMessage({id, error: String(e)}));
  };`;

  let worker = null;
  try {
    if (typeof Worker !== "undefined" && typeof OffscreenCanvas !== "undefined")
      worker = new Worker(URL.createObjectURL(new Blob([WORKER], {type: "text/javascript"})));
  } catch (e) {
    worker = null;  // a page that may not start one decodes here
  }
  const here = worker ? null : new Function(UNPACK + "; return unpack;")();
  const waiting = new Map();  // request id -> {give, resolve, reject}
  let nextId = 1;
  if (worker) {
    worker.onmessage = (e) => {
      const m = e.data, w = waiting.get(m.id);
      if (!w) return;
      if (m.name !== undefined) {
        w.give(m.name, m.width, m.height, m.pixels);
      } else {
        waiting.delete(m.id);
        if (m.error) w.reject(new Error(m.error));
        else w.resolve();
      }
    };
    worker.onerror = (e) => console.warn("the sprites' worker: " + (e.message || e));
  }
  function unpack(file, gently, give) {
    // A worker from a blob reads addresses from the blob's: it gets whole ones.
    const url = new URL(file, location.href).href;
    if (!worker) return here(url, gently, give);
    return new Promise((resolve, reject) => {
      const id = nextId++;
      waiting.set(id, {give, resolve, reject});
      worker.postMessage({id, url, gently});
    });
  }

  // What the game has not taken yet, in the order it is to take it, and what it took.
  const state = (Module.tessSprites = {later: "waiting", queue: [], given: {}});
  // A step's pictures go to the game together once all of them are decoded, the Korean ones in
  // place of their English twins, so that nothing is drawn in English first.
  function step(files, gently) {
    const got = new Map();
    const give = (name, width, height, pixels) => {
      const korean = name.endsWith(KOREAN);
      const base = korean ? name.slice(0, -KOREAN.length) : name;
      if (!korean && got.has(base) && got.get(base).korean) return;
      got.set(base, {name: base, width, height, pixels, korean});
    };
    return Promise.all(files.map((file) => unpack(file, gently, give))).finally(() => {
      for (const sprite of got.values()) state.queue.push(sprite);
      if (got.size && Module.tessResting && Module._tess_web_wake) Module._tess_web_wake(0);
    });
  }

  // The first frame's pictures are fetched at once, beside the game's own files.
  const first = step(STEPS[0], false);

  // The rest once the first frame is up: the light wood, then the dark. Nothing draws the dark
  // wood before the pause screen's switch, and the intro covers the home screen meanwhile.
  Module.tessAfterFirstFrame = function () {
    if (state.later !== "waiting") return;
    state.later = "loading";
    step(STEPS[1], true)
      .catch((e) => console.warn("the sprites could not be loaded: " + e))
      .then(() => step(STEPS[2], true))
      .then(() => {
        state.later = "done";
      }, (e) => {
        state.later = "failed";
        console.warn("the dark wood could not be loaded: " + e);
      })
      .finally(() => {
        if (Module.tessSpritesLanded) Module.tessSpritesLanded();
      });
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    addRunDependency("tess-sprites");
    // Without its pictures the game still runs (and draws each one's tint).
    first.catch((e) => console.warn("the first sprites could not be loaded: " + e))
      .finally(() => removeRunDependency("tess-sprites"));
  });
})();
