// The page around the game: the canvas, touch without scrolling or zoom, sound from the first
// touch, the back gesture as the game's back key, and the offline copy.
"use strict";
var Module = (function () {
  const canvas = document.getElementById("canvas");
  const note = document.getElementById("note");

  // Nothing on the page scrolls, zooms or selects: a drag belongs to the game.
  for (const type of ["touchstart", "touchmove", "touchend", "gesturestart", "dblclick"]) {
    document.addEventListener(type, (e) => {
      if (e.cancelable) e.preventDefault();
    }, {passive: false});
  }
  document.addEventListener("wheel", (e) => e.preventDefault(), {passive: false});

  // The browser lets sound start only from a user activation: the end of a touch, a click or a
  // key, never a touch's start. SDL's own wait listens for touchstart, and for the mouse events a
  // cancelled touch never brings. Every activation tries, so a context the system suspended later
  // (a call, another app's sound) comes back with the next touch too.
  const startSound = () => {
    const audio = Module.SDL2 && Module.SDL2.audioContext;
    if (audio && audio.state !== "running" && audio.state !== "closed") {
      audio.resume().catch((e) => console.warn("sound: " + e));
    }
  };
  for (const type of ["touchend", "click", "keydown"]) {
    document.addEventListener(type, startSound, {capture: true, passive: true});
  }

  // The browser's back goes to the game's back key; the page itself stays.
  history.replaceState({tessaroo: "base"}, "");
  history.pushState({tessaroo: "game"}, "");
  window.addEventListener("popstate", () => {
    history.pushState({tessaroo: "game"}, "");
    if (Module._tess_web_back) Module._tess_web_back();
  });

  // The offline copy once the page has fetched what it fetches (its last sprites landed, after
  // the first frame): its files then come from the browser's cache, not the network a second
  // time, and nothing it fetches competes with what the first frame waits for.
  let offline = false;
  const keepOffline = () => {
    if (offline || !("serviceWorker" in navigator) || location.protocol === "file:") return;
    offline = true;
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn("offline copy: " + e));
  };

  // The game's language as the game picks it (src/game/text): ?lang= (--lang), else the one the
  // browser asks pages for first. The page's own lines come from the game's text table (texts.js).
  const lang = new URLSearchParams(location.search).get("lang") ||
               (navigator.languages && navigator.languages[0]) || navigator.language || "";
  const korean = /^ko([-_.@]|$)/i.test(lang);
  const texts = typeof TessTexts === "object" ? TessTexts[korean ? "ko" : "en"] : null;
  if (texts) note.textContent = texts.page_loading;
  document.documentElement.lang = korean ? "ko" : "en";

  // The page's address carries the game's options: ?seed=7&no-ads is --seed 7 --no-ads.
  const args = [];
  for (const [key, value] of new URLSearchParams(location.search)) {
    args.push("--" + key);
    if (value !== "") args.push(value);
  }

  return {
    canvas: canvas,
    arguments: args,
    tessKorean: korean,
    // What is on screen, for scripts that look at the game (its browser test does).
    tessScene: () => Module.calledRun ? JSON.parse(Module.UTF8ToString(Module._tess_web_scene())) : [],
    // The game's plain lines come on its stdout, its warnings on stderr marked "warning: ".
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text.startsWith("warning: ") ? text.slice(9) : text),
    onRuntimeInitialized: () => note.remove(),
    tessSpritesLanded: keepOffline,
    onAbort: (what) => {
      document.body.appendChild(note);
      note.textContent = texts ? texts.page_stopped.replace("{0}", what)
                               : "The game stopped: " + what + ". Reload the page to play again.";
    },
  };
})();
