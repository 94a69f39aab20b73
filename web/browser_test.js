// Plays the page in headless Chromium as a player's finger would, twice: with WebGL and without.
//   node web/browser_test.js PAGE_FOLDER [--shots DIR]
// Each run loads the page from a server on 127.0.0.1, waits for the home screen, presses start,
// drags pieces onto the board in small touch moves (each drop chosen from what the screen shows,
// with a fixed seed), checks the score, reloads mid-game and resumes it, plays the game to its
// end, reloads and checks the best score, then opens the page again with the server gone (the
// offline copy). A third run refuses the browser's storage; a fourth does too in a browser that
// asks for Korean. It prints the time to the first
// frame and the busiest frames (measurements, not checks: a loaded machine slows them), and ends
// with "N passed, N failed".
"use strict";
const fs = require("fs");
const path = require("path");
const {Browser} = require("./devtools.js");
const {serve} = require("./serve.js");

// A phone held upright, in CSS pixels, at the 9:16 shape of the game's canvas.
const PHONE = {width: 360, height: 640, scale: 2};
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
    "const have = FS.readdir('/assets/sprites');" +
    "return [names.length, names.filter((e) => have.includes(e[0] + '.png')).length]; })()");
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

async function run(url, options, check, shots, server) {
  const browser = await Browser.launch({webgl: options.webgl, size: PHONE});
  const page = await browser.newPage();
  const label = options.webgl ? "webgl" : "no-webgl";
  try {
    await page.start(PHONE);
    await page.navigate(url);
    await waitFor("the first frame",
      () => page.eval("Module.tessFrames && Module.tessFrames.first !== null && Module.tessFrames"));
    const renderer = await page.eval("!!document.createElement('canvas').getContext('webgl')");
    check(label + ": WebGL " + (options.webgl ? "present" : "absent"), renderer === options.webgl);

    // The home screen is up once nothing on it moves any more (the intro slides away first).
    const home = await settled(page, "the home screen", atHome);
    await darkWoodArrives(page, label, check, "after the first frame");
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
      "'sprites.pack', 'sprites_later.pack', 'sprites_ko.pack', 'sprites_later_ko.pack', " +
      "'texts.js', 'shell.js']" +
      ".map((f) => caches.match(f)))).every(Boolean))()");
    check(label + ": the page runs from its offline copy", offline);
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
    await browser.close();
  }
}

// A browser that refuses its storage (a private window): the page still plays, in memory, and
// says so once.
async function runWithoutStorage(url, check) {
  const browser = await Browser.launch({webgl: false, size: PHONE});
  const page = await browser.newPage();
  const label = "no storage";
  try {
    await page.send("Page.addScriptToEvaluateOnNewDocument", {source:
      "IDBFactory.prototype.open = function () {" +
      "  throw new DOMException('The user denied permission', 'SecurityError'); };"});
    await page.start(PHONE);
    await page.navigate(url);
    const toast = await waitFor("the storage toast", async () => {
      const t = (await scene(page)).find((e) => /not keeping your progress/.test(e.text || ""));
      return t && t.text;
    }, 20000, 50);
    check(label + ": one toast says so (" + toast + ")", true);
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
    await page.send("Page.addScriptToEvaluateOnNewDocument", {source:
      "IDBFactory.prototype.open = function () {" +
      "  throw new DOMException('The user denied permission', 'SecurityError'); };"});
    await page.start(PHONE);
    await page.navigate(url);
    const toast = await waitFor("the storage toast", async () => {
      const t = (await scene(page)).find((e) => /기록을 남기지 않습니다/.test(e.text || ""));
      return t && t.text;
    }, 20000, 50);
    check(label + ": the game's toast is in Korean (" + toast + ")", true);
    check(label + ": the page says it is in Korean",
          await page.eval("document.documentElement.lang") === "ko");
    const lettered = await page.eval("FS.analyzePath('/assets/sprites/plate_best.ko.png').exists && " +
                                     "FS.analyzePath('/assets/sprites/plate_best.png').exists");
    check(label + ": the Korean sprites came with the rest", lettered);
    await settled(page, "the home screen", atHome);
    if (shots) await page.screenshot(path.join(shots, "web-home-ko.png"));
  } catch (e) {
    check(label + ": " + e.message, false);
    console.log(page.console.slice(-30).join("\n"));
  } finally {
    await browser.close();
  }
}

async function main() {
  const args = process.argv.slice(2);
  const folder = args[0];
  const shotsAt = args.indexOf("--shots");
  const shots = shotsAt >= 0 ? args[shotsAt + 1] : null;
  if (!folder || !fs.existsSync(path.join(folder, "index.html"))) {
    console.error("usage: node web/browser_test.js PAGE_FOLDER [--shots DIR]");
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
