// Serves the page from a folder, gzipped where the browser takes it, on one address only. Each
// file carries a validator, so a browser that has it already (the offline copy filling itself
// after the page's own fetches) is answered "not modified" instead of being sent it again.
//   node web/serve.js FOLDER [PORT] [HOST]      (PORT 0 picks a free one; it is printed)
// A test may set `server.onSent` to hear of each answer: {path, bytes (of the body), at (ms)}.
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".json": "application/json",
};

function serve(folder, port, host, onListening) {
  const root = path.resolve(folder);
  const packed = new Map();  // path -> {mtime, gz}
  const server = http.createServer((req, res) => {
    // A test can take the server away, as a plane takes the network.
    if (server.unplugged) {
      req.socket.destroy();
      return;
    }
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, "http://page").pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith("/")) name += "index.html";
    const file = path.join(root, path.normalize(name));
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, {"Content-Type": "text/plain"}).end("not found\n");
        return;
      }
      const wantsGzip = /\bgzip\b/.test(req.headers["accept-encoding"] || "");
      const gzipped = wantsGzip && path.extname(file) !== ".png";
      const tag = '"' + st.size.toString(36) + "-" + Math.round(st.mtimeMs).toString(36) +
                  (gzipped ? "-gz" : "") + '"';
      const headers = {
        "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
        "Cache-Control": "no-cache",
        "ETag": tag,
      };
      const sent = (bytes) => {
        if (server.onSent) server.onSent({path: name, bytes, at: Date.now()});
      };
      if ((req.headers["if-none-match"] || "").split(/\s*,\s*/).includes(tag)) {
        res.writeHead(304, headers).end();
        sent(0);
        return;
      }
      const body = fs.readFileSync(file);
      if (!gzipped) {
        res.writeHead(200, headers).end(req.method === "HEAD" ? undefined : body);
        sent(req.method === "HEAD" ? 0 : body.length);
        return;
      }
      let entry = packed.get(file);
      if (!entry || entry.mtime !== st.mtimeMs) {
        entry = {mtime: st.mtimeMs, gz: zlib.gzipSync(body, {level: 9})};
        packed.set(file, entry);
      }
      headers["Content-Encoding"] = "gzip";
      headers["Vary"] = "Accept-Encoding";
      res.writeHead(200, headers).end(req.method === "HEAD" ? undefined : entry.gz);
      sent(req.method === "HEAD" ? 0 : entry.gz.length);
    });
  });
  server.listen(port, host, () => onListening(server.address().port));
  return server;
}

module.exports = {serve};

if (require.main === module) {
  const [folder, port = "8080", host = "127.0.0.1"] = process.argv.slice(2);
  if (!folder) {
    console.error("usage: node web/serve.js FOLDER [PORT] [HOST]");
    process.exit(2);
  }
  const number = /^\d{1,5}$/.test(port) ? Number(port) : -1;
  if (number < 0 || number > 65535) {
    console.error("web: the port is a number from 0 to 65535, not '" + port + "'");
    process.exit(2);
  }
  const server = serve(folder, number, host, (p) => {
    console.log("web: serving " + folder + " on http://" + host + ":" + p + "/");
  });
  // One line for a port that cannot be had, with one that can where the port was taken.
  server.on("error", (err) => {
    const where = host + ":" + number;
    if (err.code !== "EADDRINUSE") {
      console.error("web: cannot serve on " + where + " (" + (err.code || err.message) + ")");
      process.exit(1);
    }
    const probe = require("net").createServer();
    probe.on("error", () => {
      console.error("web: port " + number + " on " + host + " is in use; try another");
      process.exit(1);
    });
    probe.listen(0, host, () => {
      const free = probe.address().port;
      probe.close(() => {
        console.error("web: port " + number + " on " + host + " is in use; " + free +
                      " is free: scripts/web.sh serve " + free);
        process.exit(1);
      });
    });
  });
}
