// A small static server for the page: serves one folder on 127.0.0.1 only. A file with a gzip
// copy beside it (NAME.gz, as the web build writes them) is sent as that copy with
// Content-Encoding: gzip to a client whose Accept-Encoding takes gzip; a NAME.gz asked for by
// name is sent as it is (the page inflates those itself).
//
//   node web/serve.js FOLDER [PORT]     (PORT 0 or none: any free port; the URL is printed)
//
// It sends only regular files whose real path lies inside the folder (a link that leads out,
// a fifo or a device is refused), streamed from an open descriptor, with Content-Length, ETag
// and Last-Modified, and 304 for a request whose If-None-Match or If-Modified-Since the file
// meets. GET and HEAD are answered; any other method gets 405. No request can end it: one it
// cannot read gets 400, an error while sending ends that response alone.
//
// Also used by the browser tests: serve(folder, port, mounts) resolves to the running server;
// each of `mounts`, { prefix: '/some/path/', folder, headers }, serves its folder under that
// address (the longest prefix wins) with its extra response headers, e.g. a page's policy.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const { pipeline } = require('stream');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.bmp': 'image/bmp',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.gz': 'application/gzip',
};

const kMethods = 'GET, HEAD';

// Whether an Accept-Encoding header takes gzip: named with a weight above 0, or `*` above 0
// where gzip is not named at all.
function takesGzip(accept = '') {
  const weights = new Map();
  for (const part of accept.split(',')) {
    const [coding, ...parameters] = part.trim().toLowerCase().split(';');
    if (!coding) continue;
    const q = parameters.map((p) => p.trim()).find((p) => p.startsWith('q='));
    const weight = q === undefined ? 1 : Number(q.slice(2));
    weights.set(coding.trim(), Number.isNaN(weight) ? 0 : weight);
  }
  if (weights.has('gzip')) return weights.get('gzip') > 0;
  return (weights.get('*') || 0) > 0;
}

// The regular file at `file` opened for reading as { fd, stat }, or null: missing, not a
// regular file, or its real path outside `root` (a real path). A fifo is told by its status
// before it is opened, and opened without waiting for a writer where it took the place of a
// file meanwhile; the descriptor's own status decides.
async function openInside(root, file) {
  let real;
  try {
    real = await fs.promises.realpath(file);
  } catch {
    return { refused: 404 };
  }
  if (real !== root && !real.startsWith(root + path.sep)) return { refused: 403 };
  try {
    if (!(await fs.promises.stat(real)).isFile()) return { refused: 403 };
  } catch {
    return { refused: 404 };
  }
  const { O_RDONLY, O_NONBLOCK, O_NOFOLLOW } = fs.constants;
  let handle;
  try {
    handle = await fs.promises.open(real, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
  } catch {
    return { refused: 404 };
  }
  try {
    const stat = await handle.stat();
    if (stat.isFile()) return { handle, stat };
  } catch { /* refused below */ }
  await handle.close().catch(() => {});
  return { refused: 403 };
}

// The validator of one representation of a file: its size and time, and whether it is the
// gzip copy, so that a cache never takes one for the other.
const entityTag = (stat, gzip) =>
  `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}${gzip ? '-gz' : ''}"`;

// Whether the request's conditions say the client's copy is current: If-None-Match when it is
// sent (a weak comparison), else If-Modified-Since (to the second, as HTTP dates go).
function isCurrent(request, tag, stat) {
  const match = request.headers['if-none-match'];
  if (match !== undefined) {
    const bare = (t) => t.trim().replace(/^W\//, '');
    return match.split(',').some((t) => t.trim() === '*' || bare(t) === bare(tag));
  }
  const since = Date.parse(request.headers['if-modified-since'] || '');
  return !Number.isNaN(since) && Math.floor(stat.mtimeMs / 1000) * 1000 <= since;
}

function refuse(response, status, extra = {}) {
  const body = `${http.STATUS_CODES[status]}\n`;
  response.writeHead(status, {
    'Content-Type': 'text/plain; charset=utf-8',
    'Content-Length': Buffer.byteLength(body),
    'X-Content-Type-Options': 'nosniff',
    ...extra,
  });
  response.end(response.req.method === 'HEAD' ? undefined : body);
}

// Answers one request for `name` (its decoded path) in the folder of `place`.
async function answer(place, name, request, response) {
  const refused = (status, extra = {}) => refuse(response, status, { ...place.headers, ...extra });
  if (request.method !== 'GET' && request.method !== 'HEAD') return refused(405, { Allow: kMethods });
  if (name === null || name.includes('\0')) return refused(400);
  name = `/${name.slice(place.prefix.length)}`;
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(place.folder, path.normalize(name));
  if (!file.startsWith(place.folder + path.sep)) return refused(403);

  // The gzip copy for a client that takes it, else the file itself.
  const gzip = !file.endsWith('.gz') && takesGzip(request.headers['accept-encoding']);
  let sent = gzip ? await openInside(place.root, `${file}.gz`) : { refused: 404 };
  const compressed = Boolean(sent.handle);
  if (!compressed) sent = await openInside(place.root, file);
  if (!sent.handle) return refused(sent.refused);
  const { handle, stat } = sent;

  const tag = entityTag(stat, compressed);
  const validators = {
    'Cache-Control': 'no-cache',
    ETag: tag,
    'Last-Modified': stat.mtime.toUTCString(),
    Vary: 'Accept-Encoding',
    'X-Content-Type-Options': 'nosniff',
    ...place.headers,
  };
  if (isCurrent(request, tag, stat)) {
    await handle.close();
    return response.writeHead(304, validators).end();
  }
  response.writeHead(200, {
    'Content-Type': types[path.extname(file).toLowerCase()] || 'application/octet-stream',
    'Content-Length': stat.size,
    ...(compressed ? { 'Content-Encoding': 'gzip' } : {}),
    ...validators,
  });
  if (request.method === 'HEAD' || stat.size === 0) {
    await handle.close();
    return response.end();
  }
  // No more than the size announced; a file that shrank meanwhile ends the connection rather
  // than let a short body pass for a whole one.
  const stream = handle.createReadStream({ start: 0, end: stat.size - 1 });
  pipeline(stream, response, () => {
    if (stream.bytesRead !== stat.size) response.destroy();
  });
  return undefined;
}

async function serve(folder, port = 0, mounts = []) {
  const places = await Promise.all([...mounts, { prefix: '/', folder, headers: {} }].map(async (m) =>
    ({ ...m, folder: path.resolve(m.folder), root: await fs.promises.realpath(m.folder) })));
  places.sort((a, b) => b.prefix.length - a.prefix.length);
  const server = http.createServer((request, response) => {
    request.on('error', () => {});  // a client gone mid-request ends its response alone
    let name = null;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch { /* answered with 400 */ }
    const place = places.find((p) => name !== null && name.startsWith(p.prefix)) || places[places.length - 1];
    answer(place, name, request, response).catch(() => {
      if (!response.headersSent) refuse(response, 500);
      else response.destroy();
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      // Past the start, a failure to take a connection (too many open files) loses that
      // connection, not the server.
      server.on('error', (error) => console.error(`serve.js: ${error.message}`));
      resolve(server);
    });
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
