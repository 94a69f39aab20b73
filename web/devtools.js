// A small DevTools client for headless Chromium over --remote-debugging-pipe, with Node's
// built-ins only: the browser reads commands on fd 3 and writes answers and events on fd 4,
// each message JSON ending in a NUL byte.
"use strict";
const {spawn, execFileSync} = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

// The browser to drive: $TESS_CHROMIUM, else the first of the usual names on PATH.
function findChromium() {
  if (process.env.TESS_CHROMIUM) return process.env.TESS_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome", "chrome"]) {
    for (const dir of (process.env.PATH || "").split(path.delimiter)) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {
        // not here
      }
    }
  }
  throw new Error("no Chromium found: install Debian's chromium or set TESS_CHROMIUM");
}

class Browser {
  // options.webgl false starts it without WebGL; options.size = {width, height}.
  static async launch(options = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tess-chromium-"));
    const size = options.size || {width: 390, height: 844};
    const args = [
      "--headless",
      "--remote-debugging-pipe",
      "--user-data-dir=" + profile,
      "--no-first-run",
      "--no-default-browser-check",
      // This machine's network is closed: no background traffic to be refused.
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-quic",
      "--disable-features=Translate,MediaRouter,OptimizationHints",
      // Chromium's own rule, named so that a change of its default does not go unseen: sound
      // starts only after a user activation (a touch's end, a click, a key).
      "--autoplay-policy=document-user-activation-required",
      "--window-size=" + size.width + "," + size.height,
    ];
    if (options.webgl === false) {
      args.push("--disable-webgl", "--disable-3d-apis");
    } else {
      // No GPU here: WebGL on the CPU, which Chromium only offers when asked.
      args.push("--use-angle=swiftshader", "--enable-unsafe-swiftshader");
    }
    // Chromium refuses to start as root inside its sandbox; a user's run keeps it.
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
    const child = spawn(findChromium(), args, {stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"]});
    let stderr = "";
    child.stderr.on("data", (d) => {
      stderr = (stderr + d).slice(-4000);
    });
    const b = new Browser(child, profile, () => stderr);
    await b.send("Target.setDiscoverTargets", {discover: true});
    return b;
  }

  constructor(child, profile, stderr) {
    this.child = child;
    this.profile = profile;
    this.stderr = stderr;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.exited = new Promise((resolve) => child.on("exit", resolve));
    let buffer = Buffer.alloc(0);
    child.stdio[4].on("data", (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      for (let end; (end = buffer.indexOf(0)) >= 0;) {
        const message = JSON.parse(buffer.subarray(0, end).toString("utf8"));
        buffer = buffer.subarray(end + 1);
        this.dispatch(message);
      }
    });
    child.on("exit", () => {
      for (const {reject} of this.pending.values())
        reject(new Error("Chromium exited\n" + this.stderr()));
      this.pending.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiter = this.pending.get(message.id);
      if (!waiter) return;
      this.pending.delete(message.id);
      if (message.error) waiter.reject(new Error(waiter.method + ": " + message.error.message));
      else waiter.resolve(message.result);
      return;
    }
    for (const l of this.listeners.slice()) l(message);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = {id, method, params};
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, {resolve, reject, method});
      this.child.stdio[3].write(JSON.stringify(message) + "\0");
    });
  }

  on(listener) {
    this.listeners.push(listener);
  }

  async newPage() {
    const {targetId} = await this.send("Target.createTarget", {url: "about:blank"});
    const {sessionId} = await this.send("Target.attachToTarget", {targetId, flatten: true});
    return new Page(this, sessionId, targetId);
  }

  async close() {
    try {
      await Promise.race([this.send("Browser.close"), new Promise((r) => setTimeout(r, 3000))]);
    } catch (e) {
      // it went already
    }
    const gone = await Promise.race([this.exited.then(() => true),
                                     new Promise((r) => setTimeout(() => r(false), 5000))]);
    if (!gone) this.child.kill("SIGKILL");
    fs.rmSync(this.profile, {recursive: true, force: true});
  }
}

class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.console = [];
    browser.on((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === "Runtime.consoleAPICalled") {
        const text = m.params.args.map((a) => a.value !== undefined ? a.value : a.description)
          .join(" ");
        this.console.push(m.params.type + ": " + text);
      } else if (m.method === "Runtime.exceptionThrown") {
        const d = m.params.exceptionDetails;
        this.console.push("exception: " + (d.exception ? d.exception.description : d.text));
      }
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  async start(size) {
    await this.send("Page.enable");
    await this.send("Runtime.enable");
    await this.resize(size);
    await this.send("Emulation.setTouchEmulationEnabled", {enabled: true, maxTouchPoints: 1});
  }

  // The phone's screen, in CSS pixels: held upright when it is taller than wide, else turned.
  async resize(size) {
    const upright = size.height >= size.width;
    await this.send("Emulation.setDeviceMetricsOverride", {
      width: size.width, height: size.height, deviceScaleFactor: size.scale || 2, mobile: true,
      screenOrientation: upright ? {type: "portraitPrimary", angle: 0}
                                 : {type: "landscapePrimary", angle: 90},
    });
  }

  async navigate(url) {
    const loaded = this.waitForEvent("Page.loadEventFired", 30000);
    await this.send("Page.navigate", {url});
    await loaded;
  }

  async reload() {
    const loaded = this.waitForEvent("Page.loadEventFired", 30000);
    await this.send("Page.reload", {ignoreCache: false});
    await loaded;
  }

  waitForEvent(method, timeoutMs) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("no " + method + " in " + timeoutMs + " ms")),
                               timeoutMs);
      const listener = (m) => {
        if (m.sessionId === this.sessionId && m.method === method) {
          clearTimeout(timer);
          const i = this.browser.listeners.indexOf(listener);
          if (i >= 0) this.browser.listeners.splice(i, 1);
          resolve(m.params);
        }
      };
      this.browser.on(listener);
    });
  }

  // The value of a page expression (awaited when it is a promise).
  async eval(expression) {
    const r = await this.send("Runtime.evaluate", {expression, returnByValue: true, awaitPromise: true});
    if (r.exceptionDetails) {
      const d = r.exceptionDetails;
      throw new Error("page: " + (d.exception ? d.exception.description : d.text));
    }
    return r.result.value;
  }

  async touch(type, x, y) {
    const touchPoints = type === "touchEnd" ? [] : [{x, y, id: 1, radiusX: 8, radiusY: 8, force: 1}];
    await this.send("Input.dispatchTouchEvent", {type, touchPoints});
  }

  async screenshot(file) {
    fs.writeFileSync(file, Buffer.from(await this.picture(), "base64"));
  }

  // What the screen shows, as a PNG in base64.
  async picture() {
    const {data} = await this.send("Page.captureScreenshot", {format: "png"});
    return data;
  }
}

module.exports = {Browser, findChromium};
