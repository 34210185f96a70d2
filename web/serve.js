// A small static server for the page: serves one folder on 127.0.0.1 only. A file with a gzip
// copy beside it (NAME.gz, as the web build writes them) is sent as that copy with
// Content-Encoding: gzip to a browser that takes it; a NAME.gz asked for by name is sent as
// it is (the page inflates those itself).
//
//   node web/serve.js FOLDER [PORT]     (PORT 0 or none: any free port; the URL is printed)
//
// Also used by the browser tests: serve(folder, port, mounts) resolves to the running server;
// each of `mounts`, { prefix: '/some/path/', folder, headers }, serves its folder under that
// address (the longest prefix wins) with its extra response headers, e.g. a page's policy.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.bmp': 'image/bmp',
  '.gz': 'application/gzip',
};

function serve(folder, port = 0, mounts = []) {
  const places = [...mounts, { prefix: '/', folder, headers: {} }]
    .map((m) => ({ ...m, root: path.resolve(m.folder) }))
    .sort((a, b) => b.prefix.length - a.prefix.length);
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    const place = places.find((p) => name.startsWith(p.prefix));
    const { root } = place;
    name = `/${name.slice(place.prefix.length)}`;
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (file !== root && !file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    const headers = {
      'Content-Type': types[path.extname(file).toLowerCase()] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      Vary: 'Accept-Encoding',
      ...place.headers,
    };
    const send = (data) => response.writeHead(200, headers).end(data);
    const plain = () => fs.readFile(file, (error, data) => {
      if (error) response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      else send(data);
    });
    const takesGzip = /\bgzip\b/.test(request.headers['accept-encoding'] || '');
    if (!takesGzip || file.endsWith('.gz')) return plain();
    fs.readFile(`${file}.gz`, (error, data) => {
      if (error) return plain();
      headers['Content-Encoding'] = 'gzip';
      return send(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  const [folder, port] = process.argv.slice(2);
  if (!folder || !fs.existsSync(path.join(folder, 'index.html'))) {
    console.error('usage: node web/serve.js FOLDER [PORT]   (FOLDER holds index.html)');
    process.exit(2);
  }
  serve(folder, Number(port || 0)).then((server) => {
    const url = `http://127.0.0.1:${server.address().port}/`;
    console.log(`Serving ${path.resolve(folder)} at ${url}`);
    console.log(`  VORN:    ${url}?program=vorn`);
    console.log(`  VORNTST: ${url}?program=vorntst`);
    console.log('Press Ctrl-C to stop.');
  }, (error) => {
    console.error(`cannot serve on 127.0.0.1:${port}: ${error.message}`);
    process.exit(1);
  });
}
