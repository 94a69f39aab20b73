// The player's data folder in the browser: an in-memory file system that is filled from
// IndexedDB before the game starts and written back shortly after each change, and at once when
// the tab is hidden or closed. The game's stores write their files at that same moment, not in
// the frame that changed them (src/host/web/browser.cpp). Without usable storage (a private
// window, storage refused, a full disk) the folder stays in memory and the game is told once, so
// it can say so.
(function () {
  "use strict";
  const dir = "/home/web_user/.local/share/tessaroo";
  const settleMs = 250;  // a burst of writes goes back in one sync
  const state = (Module.tessStorage = {
    dir: dir,
    persistent: false,
    problem: null,
    told: false,
    dirty: false,
    syncing: false,
    syncs: 0,
  });

  function fail(why) {
    if (!state.problem) state.problem = why;
    state.persistent = false;
    console.warn("storage: " + why);
    // A resting game wakes to tell the player.
    if (Module.tessResting && Module._tess_web_wake) Module._tess_web_wake(0);
  }

  function under(p) {
    return typeof p === "string" && (p === dir || p.startsWith(dir + "/"));
  }

  let timer = null;
  let writing = false;
  function sync() {
    timer = null;
    // The stores' waiting writes first: what they write is in this sync, not the next.
    if (Module.calledRun && Module._tess_web_write_files) {
      writing = true;
      try {
        Module._tess_web_write_files();
      } finally {
        writing = false;
      }
    }
    if (!state.persistent || !state.dirty) return;
    if (state.syncing) {
      timer = setTimeout(sync, settleMs);
      return;
    }
    state.dirty = false;
    state.syncing = true;
    FS.syncfs(false, function (err) {
      state.syncing = false;
      if (err) {
        fail("the browser refused to keep the game's data (" + (err.message || err) + ")");
        return;
      }
      state.syncs++;
      if (state.dirty && !timer) timer = setTimeout(sync, settleMs);
    });
  }
  function changed() {
    state.dirty = true;
    if (!timer && !writing) timer = setTimeout(sync, settleMs);
  }
  // A store's write waits for the next sync (src/host/web/browser.cpp).
  Module.tessFilesWaiting = function () {
    if (!timer) timer = setTimeout(sync, settleMs);
  };
  Module.tessSyncNow = function () {
    if (timer) clearTimeout(timer);
    sync();
  };

  // Every change to the folder goes through one of these.
  function watch(name, pathOf) {
    const original = FS[name];
    if (typeof original !== "function") return;
    FS[name] = function () {
      const result = original.apply(this, arguments);
      if (pathOf.apply(null, arguments).some(under)) changed();
      return result;
    };
  }
  function streamPath(stream) {
    return [stream && stream.path];
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdirTree(dir);
    let hasDb = false;
    try {
      hasDb = typeof indexedDB !== "undefined" && indexedDB !== null;
    } catch (e) {
      hasDb = false;
    }
    if (!hasDb) {
      fail("this browser keeps no data for the page (no IndexedDB)");
      return;
    }
    try {
      FS.mount(IDBFS, {}, dir);
    } catch (e) {
      fail("the game's data folder could not be opened (" + e + ")");
      return;
    }
    addRunDependency("tess-storage");
    let settled = false;
    function done(err) {
      if (settled) return;
      settled = true;
      if (err) {
        try {
          FS.unmount(dir);
        } catch (e) {
          // already gone
        }
        FS.mkdirTree(dir);
        fail("the browser's storage cannot be used (" + (err.message || err) + ")");
      } else {
        state.persistent = true;
        watch("write", streamPath);
        watch("rename", (a, b) => [a, b]);
        watch("unlink", (p) => [p]);
        watch("rmdir", (p) => [p]);
        watch("mkdir", (p) => [p]);
        watch("truncate", (p) => [typeof p === "string" ? p : ""]);
        watch("ftruncate", (fd) => {
          const s = FS.getStream(fd);
          return [s && s.path];
        });
        watch("close", streamPath);
        const flush = () => Module.tessSyncNow();
        document.addEventListener("visibilitychange", () => {
          if (document.visibilityState === "hidden") flush();
        });
        window.addEventListener("pagehide", flush);
      }
      removeRunDependency("tess-storage");
    }
    // A storage that never answers (some private modes) counts as none.
    setTimeout(() => done(new Error("no answer from IndexedDB")), 5000);
    FS.syncfs(true, done);
  });
})();
