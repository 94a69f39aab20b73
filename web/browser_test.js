// Plays the page in headless Chromium as a player's finger would, twice: with WebGL and without.
//   node web/browser_test.js PAGE_FOLDER [--shots DIR]
// Each run loads the page from a server on 127.0.0.1 on a tall phone, waits for the home screen,
// looks at the letterbox above and below the game and taps it (the first tap, which must start
// the sound under Chromium's own autoplay rule, and reach nothing), opens the statistics over
// the home screen to look at the dimmed backdrop, presses start, drags pieces onto the board in
// small touch moves (each drop chosen from what the screen shows, with a fixed seed), checks the
// score, turns the phone sideways and back, reloads mid-game and resumes it, plays the game to
// its end, reloads and checks the best score, then opens the page again with the server gone
// (the offline copy). A third run refuses the browser's storage; a fourth does too in a browser
// that asks for Korean. It prints the time to the first
// frame and the busiest frames (measurements, not checks: a loaded machine slows them), and ends
// with "N passed, N failed".
"use strict";
const fs = require("fs");
const path = require("path");
const {Browser} = require("./devtools.js");
const {serve} = require("./serve.js");

// A tall phone held upright, in CSS pixels (9:19.5): the game's 9:16 rectangle has a letterbox
// above and below it. Turned, the same phone letterboxes the game at its sides.
const PHONE = {width: 390, height: 844, scale: 3};
const TURNED = {width: 844, height: 390, scale: 3};
const SEED = 7;
const MOVES = 4;
const MOST_MOVES = 120;  // a game with this seed ends long before

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(what, fn, timeoutMs = 20000, everyMs = 100) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    last = await fn();
    if (last) return last;
    await sleep(everyMs);
  }
  throw new Error("timed out waiting for " + what);
}

const scene = (page) => page.eval("Module.tessScene ? Module.tessScene() : []");
const find = (entries, re) => entries.find((e) => re.test(e.path));
const textOf = (entries, name) => {
  const e = find(entries, new RegExp("/" + name + "$"));
  return e ? e.text : undefined;
};

// The home screen: its start button, with the intro gone.
// The start button, or while a game waits the new game's pill that stands in for it.
const atHome = (e) =>
  find(e, /\/(UI_Button_start|UI_Button_new_game)$/) && !find(e, /\/Intro(\/|$)/) ? e : [];

// Waits until the entries `pick` chooses stop moving (the screens slide and settle).
async function settled(page, what, pick, timeoutMs = 20000) {
  let before = null;
  return waitFor(what, async () => {
    const entries = await scene(page);
    // Whole pixels: a sub-pixel drift is no movement.
    const now = JSON.stringify(pick(entries), (k, v) => typeof v === "number" ? Math.round(v) : v);
    const same = now !== "[]" && now !== "null" && now === before;
    before = now;
    return same ? entries : null;
  }, timeoutMs, 250);
}

async function tap(page, x, y) {
  await page.touch("touchStart", x, y);
  await sleep(60);
  await page.touch("touchEnd", x, y);
}

// The board as rows of cells: {x, y, filled} by "Block_<row>_<column>".
function board(entries) {
  const cells = [];
  for (const e of entries) {
    const m = /\/Board\/Block_(\d)_(\d)$/.exec(e.path);
    if (!m) continue;
    const [r, c] = [Number(m[1]), Number(m[2])];
    (cells[r] = cells[r] || [])[c] = {x: e.x, y: e.y, filled: e.alpha > 0.5};
  }
  return cells.length === 8 && cells.every((row) => row && row.filter(Boolean).length === 8)
    ? cells : null;
}

// The pieces waiting in the tray: slot number, where to press, and the blocks' centres.
function trayPieces(entries) {
  const slots = new Map();
  for (const e of entries) {
    const m = /\/objcontainer_(\d)(\/.*)?$/.exec(e.path);
    if (!m) continue;
    const s = Number(m[1]);
    const slot = slots.get(s) || {slot: s, press: null, blocks: []};
    if (!m[2]) slot.press = {x: e.x, y: e.y};
    else if (e.sprite && e.alpha > 0.5 && e.w > 4) slot.blocks.push({x: e.x, y: e.y});
    slots.set(s, slot);
  }
  return [...slots.values()].filter((s) => s.press && s.blocks.length).sort((a, b) => a.slot - b.slot);
}

// Where the finger must go so that every block of the held piece lands on an empty cell: the
// first such place in reading order, or null.
function chooseDrop(cells, blocks, finger) {
  const pitch = Math.hypot(cells[0][1].x - cells[0][0].x, cells[0][1].y - cells[0][0].y);
  const first = blocks[0];
  const shape = blocks.map((b) => ({
    dr: Math.round((b.y - first.y) / pitch),
    dc: Math.round((b.x - first.x) / pitch),
  }));
  for (let r = 0; r < 8; r++) {
    for (let c = 0; c < 8; c++) {
      const fits = shape.every(({dr, dc}) => {
        const row = cells[r + dr];
        const cell = row && row[c + dc];
        return cell && !cell.filled;
      });
      if (!fits) continue;
      const target = cells[r][c];
      return {row: r, column: c, x: target.x + (finger.x - first.x), y: target.y + (finger.y - first.y),
              cells: shape.length};
    }
  }
  return null;
}

// Drags the piece in `slot` onto the board; the number of cells it covered, or 0 if none fitted.
async function dropPiece(page, slot) {
  let finger = {...slot.press};
  await page.touch("touchStart", finger.x, finger.y);
  // Lift it: the piece grows to board size above the finger.
  for (let i = 0; i < 6; i++) {
    finger = {x: finger.x, y: finger.y - 6};
    await page.touch("touchMove", finger.x, finger.y);
    await sleep(20);
  }
  await sleep(150);
  const entries = await scene(page);
  const cells = board(entries);
  const held = trayPieces(entries).find((p) => p.slot === slot.slot);
  const drop = cells && held ? chooseDrop(cells, held.blocks, finger) : null;
  if (!drop) {
    if (process.env.TESS_WEB_DEBUG)
      console.log("no drop for slot " + slot.slot + ": board " + !!cells + ", held " + JSON.stringify(held) +
                  " finger " + JSON.stringify(finger));
    await page.touch("touchMove", slot.press.x, slot.press.y);
    await page.touch("touchEnd", slot.press.x, slot.press.y);
    return 0;
  }
  const steps = 12;
  const from = finger;
  for (let i = 1; i <= steps; i++) {
    finger = {x: from.x + (drop.x - from.x) * i / steps, y: from.y + (drop.y - from.y) * i / steps};
    await page.touch("touchMove", finger.x, finger.y);
    await sleep(16);
  }
  await sleep(50);
  await page.touch("touchEnd", finger.x, finger.y);
  return drop.cells;
}

function filledCount(cells) {
  return cells.flat().filter((c) => c.filled).length;
}

async function storageSettled(page) {
  await page.eval("Module.tessSyncNow && Module.tessSyncNow()");
  return waitFor("the data to reach IndexedDB", () => page.eval(
    "Module.tessStorage && Module.tessStorage.persistent && !Module.tessStorage.dirty && " +
    "!Module.tessStorage.syncing"), 10000);
}

// The dark wood's pictures come after the first frame, and every one of them lands.
async function darkWoodArrives(page, label, check, how) {
  const state = await waitFor("the dark wood", () => page.eval(
    "Module.tessSprites && Module.tessSprites.later !== 'waiting' && " +
    "Module.tessSprites.later !== 'loading' && Module.tessSprites.later"), 10000);
  const [named, landed] = await page.eval("(async () => {" +
    "const all = new Uint8Array(await (await fetch('sprites_later.pack')).arrayBuffer());" +
    "const n = new DataView(all.buffer).getUint32(0, true);" +
    "const names = JSON.parse(new TextDecoder().decode(all.subarray(4, 4 + n)));" +
    "return [names.length, names.filter((e) => Module.tessSprites.given[e[0]]).length]; })()");
  check(label + ": the dark wood arrived " + how + " (" + landed + " of " + named + " pictures)",
        state === "done" && named > 0 && landed === named);
}

// Reloads in the middle of a game: the home screen offers it back, and it comes back as it was.
async function resumeAfterReload(page, label, check, entries, loads) {
  const cellsOf = (e) => JSON.stringify(board(e).map((r) => r.map((c) => c.filled)));
  const was = {board: cellsOf(entries), score: textOf(entries, "txtScore")};
  loads.push(await page.eval("Module.tessFrames"));
  await storageSettled(page);
  await page.reload();
  const home = await settled(page, "the home screen after a reload mid-game", atHome);
  const resume = find(home, /\/UI_Button_resume$/);
  check(label + ": the home screen offers the stored game after a reload", !!resume);
  if (!resume) return entries;
  check(label + ": the home plate shows the stored game's score (" +
        textOf(home, "txtScore_Main_Layer") + ")", textOf(home, "txtScore_Main_Layer") === was.score);
  await tap(page, resume.x, resume.y);
  const back = await settled(page, "the stored game", (e) => trayPieces(e));
  check(label + ": the stored game came back whole (score " + textOf(back, "txtScore") + ")",
        cellsOf(back) === was.board && textOf(back, "txtScore") === was.score);
  return back;
}

// The game's 9:16 rectangle on a page of that size, in CSS pixels: the largest one, centred, in
// whole pixels of the canvas (`perCss` of them to a CSS pixel), as the game rounds it.
function gameRect(size, perCss = 1) {
  const W = Math.round(size.width * perCss), H = Math.round(size.height * perCss);
  let r;
  if (W * 16 > H * 9) {
    const w = Math.round(H * 9 / 16);
    r = {x: Math.floor((W - w) / 2), y: 0, w, h: H};
  } else {
    const h = Math.round(W * 16 / 9);
    r = {x: 0, y: Math.floor((H - h) / 2), w: W, h};
  }
  return {x: r.x / perCss, y: r.y / perCss, w: r.w / perCss, h: r.h / perCss};
}

// Canvas pixels to a CSS pixel: the device's pixel ratio with WebGL, one without.
const canvasScale = (page) =>
  page.eval("document.getElementById('canvas').width / innerWidth");

// Runs in the page on a screenshot (PNG in base64): its pixels as RGBA, and the device pixels
// per CSS pixel.
const DECODE = `async (shot) => {
  const bytes = Uint8Array.from(atob(shot), (c) => c.charCodeAt(0));
  const picture = await createImageBitmap(new Blob([bytes], {type: "image/png"}));
  const c = new OffscreenCanvas(picture.width, picture.height);
  const g = c.getContext("2d");
  g.drawImage(picture, 0, 0);
  return {w: c.width, h: c.height, k: c.width / innerWidth,
          px: g.getImageData(0, 0, c.width, c.height).data};
}`;

// Runs in the page: the letterbox of a screenshot against the background's picture laid past the
// game's rectangle as the game lays it (720 x 1560 canvas units about the canvas centre, copies
// mirrored at its edges), in blocks of 8 device pixels. The worst block's mean difference per
// channel, where it is, and how many blocks there were.
// It is drawn at the canvas's own resolution (`perCss` canvas pixels to a CSS pixel), then
// scaled to the screen's as the browser shows the canvas.
const LETTERBOX = `async (shot, rect, perCss, sprite) => {
  const s = await (${DECODE})(shot);
  // The sprite as the page has it: its WebP from the first frame's pack.
  const all = new Uint8Array(await (await fetch("sprites_first.pack")).arrayBuffer());
  const n = new DataView(all.buffer).getUint32(0, true);
  let at = 4 + n, bytes = null;
  for (const [name, length] of JSON.parse(new TextDecoder().decode(all.subarray(4, 4 + n)))) {
    if (name === sprite) bytes = all.subarray(at, at + length);
    at += length;
  }
  const wood = await createImageBitmap(new Blob([bytes], {type: "image/webp"}));
  const qw = rect.w * perCss, qh = rect.w * 1560 / 720 * perCss;
  const qx = rect.x * perCss, qy = (rect.y + rect.h / 2) * perCss - qh / 2;
  const own = new OffscreenCanvas(Math.round(innerWidth * perCss),
                                  Math.round(innerHeight * perCss));
  const o = own.getContext("2d");
  o.imageSmoothingQuality = "high";
  for (let j = -4; j <= 4; j++) {
    for (let i = -8; i <= 8; i++) {
      o.save();
      o.translate(qx + (i + (i & 1)) * qw, qy + (j + (j & 1)) * qh);
      o.scale(i & 1 ? -1 : 1, j & 1 ? -1 : 1);
      o.drawImage(wood, 0, 0, qw, qh);
      o.restore();
    }
  }
  const c = new OffscreenCanvas(s.w, s.h);
  const g = c.getContext("2d");
  g.drawImage(own, 0, 0, s.w, s.h);
  const want = g.getImageData(0, 0, s.w, s.h).data;
  const k = s.k;
  // A few device pixels next to the game's edge are left out: the game rounds its rectangle to
  // whole pixels of its canvas.
  const x0 = rect.x * k - 3, x1 = (rect.x + rect.w) * k + 3;
  const y0 = rect.y * k - 3, y1 = (rect.y + rect.h) * k + 3;
  let worst = 0, where = null, blocks = 0;
  for (let by = 0; by < s.h; by += 8) {
    for (let bx = 0; bx < s.w; bx += 8) {
      let diff = 0, n = 0;
      for (let y = by; y < Math.min(by + 8, s.h); y++) {
        for (let x = bx; x < Math.min(bx + 8, s.w); x++) {
          if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
          const i = (y * s.w + x) * 4;
          diff += Math.abs(s.px[i] - want[i]) + Math.abs(s.px[i + 1] - want[i + 1]) +
                  Math.abs(s.px[i + 2] - want[i + 2]);
          n += 3;
        }
      }
      if (n < 48) continue;
      blocks++;
      if (diff / n > worst) {
        worst = diff / n;
        where = [Math.round(bx / k), Math.round(by / k)];
      }
    }
  }
  return {worst, where, blocks};
}`;

// Runs in the page: the mean lightness of a box of a screenshot (CSS pixels), and the share of
// its pixels that are black.
const LIGHTNESS = `async (shot, box) => {
  const s = await (${DECODE})(shot);
  let sum = 0, black = 0, n = 0;
  for (let y = Math.round(box.y0 * s.k); y < Math.round(box.y1 * s.k); y++) {
    for (let x = Math.round(box.x0 * s.k); x < Math.round(box.x1 * s.k); x++) {
      const i = (y * s.w + x) * 4;
      const l = (s.px[i] + s.px[i + 1] + s.px[i + 2]) / 3;
      sum += l;
      if (l < 3) black++;
      n++;
    }
  }
  return {mean: sum / n, black: black / n};
}`;

const inPage = (fn, ...args) =>
  "(" + fn + ")(" + args.map((a) => JSON.stringify(a)).join(", ") + ")";

// The letterbox on a page of that size shows the background's wood, and nothing else.
async function letterboxIsWood(page, label, check, size, what) {
  const perCss = await canvasScale(page);
  const result = await page.eval(inPage(LETTERBOX, await page.picture(), gameRect(size, perCss),
                                        perCss, "background"));
  check(label + ": " + what + ", the letterbox shows the wood (worst block " +
        result.worst.toFixed(1) + " off at " + JSON.stringify(result.where) + ", of " +
        result.blocks + ")", result.blocks > 100 && result.worst < 12);
}

// Where the entries `pick` chooses sit, as shares of the game's rectangle, by path.
function placesIn(entries, size, pick) {
  const r = gameRect(size);
  const out = new Map();
  for (const e of entries.filter(pick))
    out.set(e.path, {x: (e.x - r.x) / r.w, y: (e.y - r.y) / r.h});
  return out;
}

function largestShift(a, b) {
  let most = a.size === b.size ? 0 : Infinity;
  for (const [key, p] of a) {
    const q = b.get(key);
    most = Math.max(most, q ? Math.max(Math.abs(p.x - q.x), Math.abs(p.y - q.y)) : Infinity);
  }
  return most;
}

// The home screen after the intro: the sound waits for a user activation, and the first tap, on
// the letterbox below the game where the pause panel's Resume lies parked, starts it; neither
// it nor a tap on the letterbox above moves anything. Then the statistics popup dims the home
// screen behind it (to about 65 %), never blacks it out.
async function homeScreenChecks(page, label, check, home) {
  await waitFor("the audio context",
    () => page.eval("!!(Module.SDL2 && Module.SDL2.audioContext)"));
  const before = await page.eval("Module.SDL2.audioContext.state");
  await letterboxIsWood(page, label, check, PHONE, "upright on the home screen");
  // What is drawn, in drawing order, and where: a press that reached a parked button would move
  // something or bring it forward.
  const drawn = (entries) => entries.filter((e) => e.alpha === undefined || e.alpha > 0)
    .map((e) => e.path + " " + Math.round(e.x) + "," + Math.round(e.y));
  const was = drawn(home);
  await tap(page, PHONE.width / 2, PHONE.height - 12);
  const state = await waitFor("the sound to start",
    () => page.eval("Module.SDL2.audioContext.state === 'running' && 'running'"), 3000)
    .catch(() => page.eval("Module.SDL2.audioContext.state"));
  check(label + ": the sound waited for a tap (" + before + "), and one tap started it (" + state +
        ")", before !== "running" && state === "running");
  await tap(page, PHONE.width / 2, 12);
  await sleep(1500);
  const now = await settled(page, "the home screen after the taps", atHome);
  const after = drawn(now);
  const changed = after.filter((line, i) => line !== was[i]);
  check(label + ": taps on the letterbox changed nothing on the screen (" +
        (changed.length ? changed.length + " changes, the first " + changed[0] : "none") + ")",
        after.length === was.length && changed.length === 0);

  const stats = find(now, /\/btn_stats$/);
  const r = gameRect(PHONE);
  const plain = await page.picture();
  await tap(page, stats.x, stats.y);
  const open = await settled(page, "the statistics popup",
    (e) => [find(e, /\/UI_pop_stats\/in_layer$/), find(e, /\/UI_pop_stats\/bg$/)]);
  const panel = find(open, /\/UI_pop_stats\/in_layer$/);
  // The band between the game's top and the panel: the title board, dimmed.
  const box = {x0: r.x + r.w * 0.1, x1: r.x + r.w * 0.9, y0: r.y + r.h * 0.02,
               y1: panel.y - panel.h / 2 - r.h * 0.02};
  const lit = await page.eval(inPage(LIGHTNESS, plain, box));
  const dim = await page.eval(inPage(LIGHTNESS, await page.picture(), box));
  const ratio = dim.mean / lit.mean;
  check(label + ": the popup's backdrop dims the screen (" + lit.mean.toFixed(0) + " -> " +
        dim.mean.toFixed(0) + ", " + (dim.black * 100).toFixed(1) + " % black)",
        box.y1 - box.y0 > 10 && ratio > 0.55 && ratio < 0.75 && dim.black < 0.01);
  const close = find(open, /\/UI_pop_stats\/.*btn_close_stats$/);
  await tap(page, close.x, close.y);
  await waitFor("the statistics popup to close",
    async () => !find(await scene(page), /\/UI_pop_stats\/in_layer$/));
  return settled(page, "the home screen again", atHome);
}

// Turning the phone mid-game lays the game out as a fresh load at that size would: the same
// places in the game's rectangle, letterboxed in the wood. Turning it back restores it.
async function turnThePhone(page, label, check, entries) {
  const laidOut = (e) => /\/Board\/Block_\d_\d$|\/objcontainer_\d$|\/txtScore$|\/txtBestScore$/
    .test(e.path) || /\/UI_Button_puase$/.test(e.path);
  const upright = placesIn(entries, PHONE, laidOut);
  const cell = (e) => find(e, /\/Board\/Block_0_0$/);
  for (const [size, how] of [[TURNED, "turned sideways"], [PHONE, "turned back upright"]]) {
    await page.resize(size);
    const r = gameRect(size);
    await waitFor("the game to follow the page", async () => {
      const c = cell(await scene(page));
      return c && c.x > r.x && c.x < r.x + r.w && c.y > r.y && c.y < r.y + r.h &&
             Math.abs(c.x - cell(entries).x) + Math.abs(c.y - cell(entries).y) > 2;
    }, 10000).catch(() => null);
    entries = await settled(page, "the game " + how, (e) => [...placesIn(e, size, laidOut)]);
    const shift = largestShift(upright, placesIn(entries, size, laidOut));
    const pieces = trayPieces(entries).flatMap((p) => p.blocks);
    const inside =
      pieces.every((b) => b.x > r.x && b.x < r.x + r.w && b.y > r.y && b.y < r.y + r.h);
    check(label + ": " + how + ", the game keeps its layout (largest shift " + shift.toFixed(3) +
          ") and its tray in view",
          upright.size > 60 && shift < 0.01 && inside && pieces.length > 0);
    await letterboxIsWood(page, label, check, size, how);
  }
  return entries;
}

// The game's plain log lines are the console's plain logs, its warnings its warnings.
function consoleKinds(page, label, check) {
  const plain = page.console.find((l) => /Ads: switched off/.test(l));
  check(label + ": a plain line reached the console as a plain log (" + plain + ")",
        !!plain && plain.startsWith("log: "));
  const marked = page.console.filter((l) => /^(log|warning): warning: /.test(l));
  check(label + ": no line keeps its warning mark (" + marked.length + ")", marked.length === 0);
}

async function run(url, options, check, shots, server) {
  const browser = await Browser.launch({webgl: options.webgl, size: PHONE});
  const page = await browser.newPage();
  const label = options.webgl ? "webgl" : "no-webgl";
  // Every answer the server gives this run: the offline copy must not fetch again what the page
  // already has.
  const sent = [];
  server.onSent = (x) => sent.push(x);
  try {
    // Which writes happen inside an animation frame: the stores' must wait for the storage sync.
    await page.send("Page.addScriptToEvaluateOnNewDocument", {source:
      "const raf = window.requestAnimationFrame.bind(window);" +
      "window.requestAnimationFrame = (cb) => raf((t) => {" +
      "  window.tessInFrame = true; try { cb(t); } finally { window.tessInFrame = false; } });"});
    await page.start(PHONE);
    await page.navigate(url);
    await waitFor("the first frame",
      () => page.eval("Module.tessFrames && Module.tessFrames.first !== null && Module.tessFrames"));
    const renderer = await page.eval("!!document.createElement('canvas').getContext('webgl')");
    check(label + ": WebGL " + (options.webgl ? "present" : "absent"), renderer === options.webgl);

    // The home screen is up once nothing on it moves any more (the intro slides away first).
    let home = await settled(page, "the home screen", atHome);
    await page.eval("(() => { const write = FS.write; Module.tessFrameWrites = [];" +
      "FS.write = function (stream) {" +
      "  if (window.tessInFrame && stream && String(stream.path).startsWith(Module.tessStorage.dir))" +
      "    Module.tessFrameWrites.push(stream.path);" +
      "  return write.apply(this, arguments); }; })()");
    home = await homeScreenChecks(page, label, check, home);
    await darkWoodArrives(page, label, check, "after the first frame");
    // At rest the loop sleeps: a frame now and then for a routine due, not sixty a second.
    const before = await page.eval("Module.tessFrames.count");
    await sleep(3000);
    const drawn = await page.eval("Module.tessFrames.count") - before;
    check(label + ": at rest on the home screen the frames stop (" + drawn + " in 3 s)",
          drawn < 60);
    const start = find(home, /\/UI_Button_start$/);
    if (shots) await page.screenshot(path.join(shots, "web-home.png"));
    await tap(page, start.x, start.y);

    let entries = await settled(page, "the first deal", (e) => trayPieces(e));
    const scoreBefore = Number(textOf(entries, "txtScore"));
    let placed = 0, moves = 0;
    const loads = [];
    for (; moves < MOST_MOVES; moves++) {
      const pieces = trayPieces(entries);
      const before = filledCount(board(entries));
      let covered = 0;
      for (const piece of pieces) {
        covered = await dropPiece(page, piece);
        if (covered) break;
      }
      if (!covered) break;
      // Settled, with pieces in the tray again (after the third, a new deal slides in); a tray
      // that stays empty is a game that ended with that drop.
      const next = await settled(page, "the board after a drop",
        (e) => trayPieces(e).length ? [board(e), trayPieces(e), textOf(e, "txtScore")] : [],
        6000).catch(() => null);
      if (!next) {
        moves++;
        break;
      }
      entries = next;
      const after = filledCount(board(entries));
      // Cells fill, or a full line clears: either way the board changed.
      if (after !== before) placed++;
      if (moves + 1 === MOVES) {
        check(label + ": " + MOVES + " pieces dropped by touch", placed === MOVES);
        const score = Number(textOf(entries, "txtScore"));
        check(label + ": the score went up (" + scoreBefore + " -> " + score + ")",
              score > scoreBefore);
        if (shots) await page.screenshot(path.join(shots, "web-game.png"));
        const inFrame = await page.eval("Module.tessFrameWrites");
        check(label + ": the scores and moves reached the stores, and no frame wrote a file (" +
              (inFrame.length ? inFrame.length + ", the first " + inFrame[0] : "none") + ")",
              inFrame.length === 0);
        entries = await turnThePhone(page, label, check, entries);
        consoleKinds(page, label, check);
        entries = await resumeAfterReload(page, label, check, entries, loads);
      }
    }
    // Played on until nothing fits: the game is over, and its score is the best so far.
    const final = Number(textOf(await scene(page), "txtScore"));
    console.log(label + ": the game ended after " + moves + " drops with " + final + " points");
    const decline = find(await scene(page), /\/btn_no_thanks$/);
    if (decline) await tap(page, decline.x, decline.y);
    await waitFor("the best score on the end screen",
      async () => Number(textOf(await scene(page), "txtBestScore_Main_Layer")) === final, 30000, 250);

    loads.push(await page.eval("Module.tessFrames"));
    // The first visit, and the visit after the reload (the page then comes from its offline copy).
    loads.forEach((f, i) => {
      console.log(label + ", " + (i ? "after the reload" : "first visit") + ": first frame " +
                  f.first.toFixed(0) + " ms after navigation, busiest frame " +
                  f.busiest.toFixed(1) + " ms over " + f.count + " frames (slowest: " +
                  f.slowest.map((s) => s.ms.toFixed(1) + " ms at " + s.at).join(", ") + ")");
    });

    await storageSettled(page);
    await page.reload();
    await waitFor("the first frame after the reload",
      () => page.eval("Module.tessFrames && Module.tessFrames.first !== null"));
    entries = await settled(page, "the home screen after the reload", atHome);
    const best = Number(textOf(entries, "txtBestScore_Main_Layer"));
    check(label + ": the best score survived the reload (" + best + ")", best === final && best > 0);
    // The service worker took the page over, and its copy holds every file the page needs.
    const offline = await page.eval("(async () => navigator.serviceWorker.controller !== null && " +
      "(await Promise.all(['./', 'tessaroo.js', 'tessaroo.wasm', 'tessaroo.data', " +
      "'sprites_first.pack', 'sprites.pack', 'sprites_later.pack', 'sprites_ko.pack', 'sprites_later_ko.pack', " +
      "'texts.js', 'shell.js']" +
      ".map((f) => caches.match(f)))).every(Boolean))()");
    check(label + ": the page runs from its offline copy", offline);
    // The page's own address (it carries the game's options) and the worker's script (the
    // browser checks it for updates) aside.
    const twice = [...new Set(sent.filter((x) => x.bytes > 0).map((x) => x.path))]
      .filter((p) => p !== "/index.html" && p !== "/sw.js")
      .filter((p) => sent.filter((x) => x.path === p && x.bytes > 0).length > 1);
    check(label + ": the offline copy fetched nothing the page had fetched (" +
          (twice.length ? "sent again: " + twice.join(" ") : "each file sent once") + ")",
          twice.length === 0);
    server.unplugged = true;
    try {
      await page.reload();
      const back = await settled(page, "the home screen with the server gone", atHome);
      check(label + ": with the server gone the page still opens, best " +
            textOf(back, "txtBestScore_Main_Layer"), Number(textOf(back, "txtBestScore_Main_Layer")) === final);
      await darkWoodArrives(page, label, check, "from the offline copy");
    } finally {
      server.unplugged = false;
    }
    const stored = await page.eval(
      "FS.readdir(Module.tessStorage.dir).filter((n) => n !== '.' && n !== '..')");
    check(label + ": the data folder came back from IndexedDB (" + stored.join(" ") + ")",
          stored.includes("prefs.txt") && stored.includes("profile.txt"));
  } catch (e) {
    check(label + ": " + e.message, false);
    console.log(page.console.slice(-30).join("\n"));
    const picture = path.join(require("os").tmpdir(), "tessaroo-web-" + label + ".png");
    await page.screenshot(picture).catch(() => {});
    console.log("the page as it was: " + picture);
    console.log(JSON.stringify((await scene(page).catch(() => [])).filter((x) => x.text)));
  } finally {
    server.onSent = null;
    await browser.close();
  }
}

// Run before the page's own scripts: every IndexedDB open throws, as a private window's may.
const REFUSE_STORAGE =
  "IDBFactory.prototype.open = function () {" +
  "  throw new DOMException('The user denied permission', 'SecurityError'); };";

// A browser that refuses its storage (a private window): the page still plays, in memory, and
// says so once.
async function runWithoutStorage(url, check) {
  const browser = await Browser.launch({webgl: false, size: PHONE});
  const page = await browser.newPage();
  const label = "no storage";
  try {
    await page.send("Page.addScriptToEvaluateOnNewDocument", {source: REFUSE_STORAGE});
    await page.start(PHONE);
    await page.navigate(url);
    const toast = await waitFor("the storage toast", async () => {
      const t = (await scene(page)).find((e) => /not keeping your progress/.test(e.text || ""));
      return t && t.text;
    }, 20000, 50);
    check(label + ": one toast says so (" + toast + ")", true);
    const warned = page.console.find((l) => /storage: /.test(l));
    check(label + ": the game's warning reached the console as a warning (" + warned + ")",
          !!warned && warned.startsWith("warning: storage: "));
    const home = await settled(page, "the home screen", atHome);
    const start = find(home, /\/UI_Button_start$/);
    await tap(page, start.x, start.y);
    const entries = await settled(page, "the first deal", (e) => trayPieces(e));
    let covered = 0;
    for (const piece of trayPieces(entries)) {
      covered = await dropPiece(page, piece);
      if (covered) break;
    }
    check(label + ": a piece dropped all the same", covered > 0);
    const memory = await page.eval("Module.tessStorage.persistent === false");
    check(label + ": the data folder is a memory store", memory);
  } catch (e) {
    check(label + ": " + e.message, false);
    console.log(page.console.slice(-30).join("\n"));
  } finally {
    await browser.close();
  }
}

// A browser that asks pages for Korean: the page and the game speak it, and the sprites lettered
// in Korean arrive before the first frame. Its storage is refused, so the game has a toast to say.
async function runKorean(url, check, shots) {
  const browser = await Browser.launch({webgl: false, size: PHONE});
  const page = await browser.newPage();
  const label = "Korean";
  try {
    const {userAgent} = await browser.send("Browser.getVersion");
    await page.send("Emulation.setUserAgentOverride", {userAgent, acceptLanguage: "ko-KR,ko"});
    await page.send("Page.addScriptToEvaluateOnNewDocument", {source: REFUSE_STORAGE});
    await page.start(PHONE);
    await page.navigate(url);
    const toast = await waitFor("the storage toast", async () => {
      const t = (await scene(page)).find((e) => /기록을 남기지 않습니다/.test(e.text || ""));
      return t && t.text;
    }, 20000, 50);
    check(label + ": the game's toast is in Korean (" + toast + ")", true);
    check(label + ": the page says it is in Korean",
          await page.eval("document.documentElement.lang") === "ko");
    const lettered = await waitFor("the Korean lettering",
      () => page.eval("Module.tessSprites.given.plate_best"), 10000).catch(() => null);
    check(label + ": the Korean sprites came with the rest (plate_best in " + lettered + ")",
          lettered === "ko");
    await settled(page, "the home screen", atHome);
    if (shots) await page.screenshot(path.join(shots, "web-home-ko.png"));
  } catch (e) {
    check(label + ": " + e.message, false);
    console.log(page.console.slice(-30).join("\n"));
  } finally {
    await browser.close();
  }
}

// --- The page on a mid-range phone, beside its floor --------------------------------------------
// Chromium's CPU four times slower stands for a mid-range phone. The floor is a page built as the
// game's is, on the same SDL, that opens its canvas and presents one frame (web/floor): what
// the page takes beyond it is the game's. Each load is a first visit, in a browser of its own.
// Measurements, not checks: they are printed, as ratios to the floor where there is one.
const THROTTLE = 4;
const REST_MS = 10000;

// Starts a throttled browser on `url` and hears what the server sends it.
async function throttledLoad(url, server, frames) {
  const browser = await Browser.launch({webgl: true, size: PHONE});
  const page = await browser.newPage();
  const sent = [];
  server.onSent = (s) => sent.push(s);
  await page.start(PHONE);
  await page.send("Emulation.setCPUThrottlingRate", {rate: THROTTLE});
  await page.send("Performance.enable");
  await page.navigate(url);
  const first = await waitFor("the first frame at throttle " + THROTTLE,
    () => page.eval(frames + " && " + frames + ".first !== null && " + frames + ".first"), 60000);
  const origin = await page.eval("performance.timeOrigin");
  // The bytes the server sent before the first frame was up.
  const before = () => sent.filter((s) => s.at <= origin + first).reduce((n, s) => n + s.bytes, 0);
  return {browser, page, sent, first, before};
}

// The page's main-thread time over REST_MS at rest, and the frames it drew meanwhile.
async function atRest(page) {
  const taskTime = async () => (await page.send("Performance.getMetrics")).metrics
    .find((m) => m.name === "TaskDuration").value;
  const frames0 = await page.eval("Module.tessFrames.count");
  const blank0 = await page.eval("Module.tessFrames.blank");
  const t0 = await taskTime();
  await sleep(REST_MS);
  return {cpuMs: (await taskTime() - t0) * 1000,
          frames: await page.eval("Module.tessFrames.count") - frames0,
          blank: await page.eval("Module.tessFrames.blank") - blank0};
}

async function measureFloor(floorUrl, server) {
  const load = await throttledLoad(floorUrl, server, "Module.floorFrames");
  try {
    return {first: load.first, bytes: load.before(),
            busiest: await load.page.eval("Module.floorFrames.busiest")};
  } finally {
    server.onSent = null;
    await load.browser.close();
  }
}

async function measurePage(url, server) {
  const load = await throttledLoad(url, server, "Module.tessFrames");
  const {page} = load;
  try {
    const out = {first: load.first, bytes: load.before()};
    await settled(page, "the home screen at throttle " + THROTTLE, atHome, 60000);
    // The offline copy filled and the dark wood in: the first visit's bytes are all sent.
    await waitFor("the offline copy", () => page.eval(
      "(async () => { const r = await navigator.serviceWorker.getRegistration(); " +
      "return !!(r && r.active) && Module.tessSprites.later === 'done'; })()"), 60000);
    await sleep(1000);
    out.visitBytes = load.sent.reduce((n, s) => n + s.bytes, 0);
    out.homeRest = await atRest(page);
    const start = find(await scene(page), /\/UI_Button_start$/);
    await tap(page, start.x, start.y);
    const deal = await settled(page, "the first deal at throttle " + THROTTLE,
                               (e) => trayPieces(e), 30000);
    // The busiest frame of the first drop: the frames before it are forgotten.
    await page.eval("Module.tessFrames.busiest = 0, Module.tessFrames.slowest = []");
    let covered = 0;
    for (const piece of trayPieces(deal)) {
      covered = await dropPiece(page, piece);
      if (covered) break;
    }
    await settled(page, "the board after the first drop at throttle " + THROTTLE,
                  (e) => [board(e), trayPieces(e)], 30000);
    out.dropped = covered > 0;
    out.busiest = await page.eval("Module.tessFrames.busiest");
    out.slowest = await page.eval("Module.tessFrames.slowest");
    out.playRest = await atRest(page);
    return out;
  } finally {
    server.onSent = null;
    await load.browser.close();
  }
}

async function measure(url, floorUrl, server, floorServer, check) {
  const floor = await measureFloor(floorUrl, floorServer);
  const game = await measurePage(url, server);
  const kb = (n) => (n / 1024).toFixed(0) + " KB";
  const ratio = (a, b) => (a / b).toFixed(1) + "x";
  console.log("at throttle " + THROTTLE + " (the page / its floor):");
  console.log("  gzip bytes before the first frame: " + kb(game.bytes) + " / " + kb(floor.bytes) +
              " = " + ratio(game.bytes, floor.bytes));
  console.log("  first frame after navigation: " + game.first.toFixed(0) + " ms / " +
              floor.first.toFixed(0) + " ms = " + ratio(game.first, floor.first));
  console.log("  busiest frame of the first drop: " + game.busiest.toFixed(1) + " ms / " +
              floor.busiest.toFixed(1) + " ms = " + ratio(game.busiest, floor.busiest) +
              " (its slowest: " + game.slowest.map((f) => f.ms.toFixed(1) + " ms").join(", ") + ")");
  console.log("  the first visit's bytes, offline copy and dark wood included: " +
              kb(game.visitBytes));
  for (const [what, r] of [["home screen", game.homeRest], ["playing screen", game.playRest]])
    console.log("  at rest on the " + what + " for " + REST_MS / 1000 + " s: " +
                r.cpuMs.toFixed(0) + " ms of main-thread time, " + r.frames + " frames (" +
                r.blank + " of them drawing nothing)");
  check("throttled: the page loaded and a piece dropped at throttle " + THROTTLE, game.dropped);
  // A timer that changes nothing on screen (the banner ad's retries, while the page is young)
  // wakes no frame; only the first frame of each wiggle of the start button, whose motion
  // starts where it stands, draws nothing (one every three seconds).
  check("throttled: at rest on the home screen only a motion's first frame draws nothing (" +
        game.homeRest.blank + " in " + REST_MS / 1000 + " s)",
        game.homeRest.blank <= Math.ceil(REST_MS / 3000));
}

async function main() {
  const args = process.argv.slice(2);
  const folder = args[0];
  const shotsAt = args.indexOf("--shots");
  const shots = shotsAt >= 0 ? args[shotsAt + 1] : null;
  const floorAt = args.indexOf("--floor");
  const floor = floorAt >= 0 ? args[floorAt + 1] : path.join(folder, "..", "floor");
  const only = args.includes("--measure-only");
  if (!folder || !fs.existsSync(path.join(folder, "index.html"))) {
    console.error("usage: node web/browser_test.js PAGE_FOLDER [--shots DIR] [--floor DIR] " +
                  "[--measure-only]");
    process.exit(2);
  }
  if (shots) fs.mkdirSync(shots, {recursive: true});
  let passed = 0, failed = 0;
  const check = (what, ok) => {
    console.log((ok ? "ok   " : "FAIL ") + what);
    if (ok) passed++;
    else failed++;
  };
  const server = await new Promise((resolve) => {
    const s = serve(folder, 0, "127.0.0.1", (port) => resolve({s, port}));
  });
  const url = "http://127.0.0.1:" + server.port + "/?seed=" + SEED + "&no-ads";
  // The floor from a server of its own, so that the page's keeps only the page's files.
  if (fs.existsSync(path.join(floor, "index.html"))) {
    const floorServer = await new Promise((resolve) => {
      const s = serve(floor, 0, "127.0.0.1", (port) => resolve({s, port}));
    });
    try {
      await measure(url, "http://127.0.0.1:" + floorServer.port + "/", server.s, floorServer.s, check);
    } finally {
      floorServer.s.close();
    }
  } else {
    console.log("no floor page at " + floor + ": the throttled measurement is left out");
  }
  if (only) {
    server.s.close();
    console.log(passed + " passed, " + failed + " failed");
    process.exit(failed ? 1 : 0);
  }
  await run(url, {webgl: true}, check, shots, server.s);
  await run(url, {webgl: false}, check, null, server.s);
  await runWithoutStorage(url, check);
  await runKorean(url, check, shots);
  server.s.close();
  console.log(passed + " passed, " + failed + " failed");
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
