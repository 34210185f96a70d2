// web/serve.js as ./run.sh web starts it (its command line, on 127.0.0.1 and a free port), on a
// folder of its own: requests that ended it before (a NUL byte, bad escapes, a broken request
// line) get 400 and it goes on; links that lead out of the folder, fifos and folders are
// refused, and four requests to a fifo hold up no later one; gzip goes only to clients that
// take it; HEAD, other methods, conditional requests; a large file is streamed, not read into
// memory.
//
//   node tests/web/serve_test.js
'use strict';

const fs = require('fs');
const os = require('os');
const net = require('net');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const { spawn, execFileSync } = require('child_process');
const assert = require('node:assert/strict');
const { test, before, after } = require('node:test');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-serve-'));
const site = path.join(work, 'site');
const outside = path.join(work, 'outside');
const script = 'export const answer = 42;\n'.repeat(40);
const kBig = 512 * 1024 * 1024;  // a sparse file: no disk, but reading it whole fills memory

let server, port;

before(async () => {
  fs.mkdirSync(path.join(site, 'sub'), { recursive: true });
  fs.mkdirSync(outside);
  fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>t</title>\n');
  fs.writeFileSync(path.join(site, 'page.js'), script);
  fs.writeFileSync(path.join(site, 'page.js.gz'), zlib.gzipSync(script));
  fs.writeFileSync(path.join(site, 'sub', 'inner.txt'), 'inner\n');
  fs.writeFileSync(path.join(outside, 'secret.txt'), 'secret\n');
  fs.symlinkSync('sub/inner.txt', path.join(site, 'in.txt'));
  fs.symlinkSync('../outside/secret.txt', path.join(site, 'out.txt'));
  fs.symlinkSync('../outside', path.join(site, 'outdir'));
  fs.writeFileSync(path.join(site, 'held.js'), script);
  fs.writeFileSync(path.join(site, 'big.bin'), '');
  execFileSync('mkfifo', [path.join(site, 'fifo'), path.join(site, 'held.js.gz')], { stdio: 'ignore' });
  fs.truncateSync(path.join(site, 'big.bin'), kBig);

  server = spawn(process.execPath, [path.join(__dirname, '../../web/serve.js'), site, '0'],
                 { stdio: ['ignore', 'pipe', 'inherit'] });
  port = await new Promise((resolve, reject) => {
    let said = '';
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const found = said.match(/at http:\/\/127\.0\.0\.1:(\d+)\//);
      if (found) resolve(Number(found[1]));
    });
    server.once('exit', (code) => reject(new Error(`serve.js ended with ${code}: ${said}`)));
  });
});
after(() => {
  if (server) server.kill();
  fs.rmSync(work, { recursive: true, force: true });
});

// One request on a connection of its own: { status, headers, body }; an error when no whole
// answer comes within 5 s.
function request(target, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const r = http.request({ host: '127.0.0.1', port, path: target, method, headers, agent: false });
    r.setTimeout(5000, () => r.destroy(new Error(`${method} ${target}: no answer within 5 s`)));
    r.on('error', reject);
    r.on('response', (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('error', reject);
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
                                         body: Buffer.concat(chunks) }));
    });
    r.end();
  });
}

async function expectServing(what) {
  assert.equal(server.exitCode, null, `serve.js still runs after ${what}`);
  const { status, body } = await request('/');
  assert.equal(status, 200, `the page after ${what}`);
  assert.match(body.toString(), /<title>t<\/title>/);
}

test('requests it cannot read get 400 and the server goes on', async () => {
  for (const target of ['/x%00', '/sub/%00', '/in.txt%00.png', '/%E0%A4%A', '/%zz']) {
    const { status, headers } = await request(target);
    assert.equal(status, 400, target);
    assert.equal(headers['x-content-type-options'], 'nosniff', target);
  }
  // A request line no HTTP parser takes.
  const said = await new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.end('GET /\0 HTTP/1.1\r\nHost: x\r\n\r\n'));
    let text = '';
    socket.setTimeout(5000, () => socket.destroy(new Error('no answer to a broken request line')));
    socket.on('data', (chunk) => { text += chunk; });
    socket.on('end', () => resolve(text));
    socket.on('error', reject);
  });
  assert.match(said, /^HTTP\/1\.1 400 /);
  await expectServing('requests it cannot read');
});

test('only regular files whose real path lies inside the folder', async () => {
  const cases = [
    ['/in.txt', 200, 'inner\n'],  // a link that stays inside
    ['/sub/inner.txt', 200, 'inner\n'],
    ['/out.txt', 403],
    ['/outdir/secret.txt', 403],
    ['/..%2foutside%2fsecret.txt', null],  // 403 or 404: either way not the file
    ['/sub/%2e%2e/%2e%2e/outside/secret.txt', null],
    ['/sub', 403],
    ['/sub/', 404],
    ['/missing.js', 404],
  ];
  for (const [target, status, body] of cases) {
    const answer = await request(target);
    if (status) assert.equal(answer.status, status, target);
    else assert.ok([403, 404].includes(answer.status), `${target}: ${answer.status}`);
    if (body) assert.equal(answer.body.toString(), body, target);
    else assert.doesNotMatch(answer.body.toString(), /secret/, target);
  }
  // Opening a fifo for reading waits for a writer: four at once held every worker of the
  // file system before, and nothing was answered after them.
  const fifos = await Promise.all([1, 2, 3, 4, 5].map(() => request('/fifo')));
  assert.deepEqual(fifos.map((a) => a.status), [403, 403, 403, 403, 403]);
  // A fifo in the place of a gzip copy: the file itself is sent.
  const held = await request('/held.js', { headers: { 'Accept-Encoding': 'gzip' } });
  assert.equal(held.status, 200);
  assert.equal(held.headers['content-encoding'], undefined);
  assert.equal(held.body.toString(), script);
  await expectServing('requests to a fifo');
});

test('gzip bytes only to a client whose Accept-Encoding takes them', async () => {
  const cases = [
    [undefined, false], ['gzip', true], ['gzip, deflate, br', true], ['*', true],
    ['br, gzip;q=0.5', true], ['gzip;q=0', false], ['*, gzip;q=0', false], ['deflate, br', false],
    ['identity', false], ['x-gzip-not', false],
  ];
  for (const [accept, gzip] of cases) {
    const { status, headers, body } = await request('/page.js',
      { headers: accept === undefined ? {} : { 'Accept-Encoding': accept } });
    const what = `Accept-Encoding: ${accept}`;
    assert.equal(status, 200, what);
    assert.equal(headers['content-encoding'], gzip ? 'gzip' : undefined, what);
    assert.match(headers.vary, /Accept-Encoding/, what);
    assert.equal(headers['content-type'], 'text/javascript; charset=utf-8', what);
    assert.equal(Number(headers['content-length']), body.length, what);
    assert.equal((gzip ? zlib.gunzipSync(body) : body).toString(), script, what);
  }
  // The copy asked for by name is sent as it is, for the page to inflate.
  const { headers, body } = await request('/page.js.gz', { headers: { 'Accept-Encoding': 'gzip' } });
  assert.equal(headers['content-encoding'], undefined);
  assert.equal(headers['content-type'], 'application/gzip');
  assert.equal(zlib.gunzipSync(body).toString(), script);
});

test('HEAD is answered without a body; other methods get 405', async () => {
  const get = await request('/page.js');
  const head = await request('/page.js', { method: 'HEAD' });
  assert.equal(head.status, 200);
  assert.equal(head.body.length, 0);
  for (const name of ['content-type', 'content-length', 'etag', 'last-modified', 'x-content-type-options']) {
    assert.ok(get.headers[name], `GET sends ${name}`);
    assert.equal(head.headers[name], get.headers[name], `HEAD sends GET's ${name}`);
  }
  assert.equal(get.headers['x-content-type-options'], 'nosniff');
  assert.equal((await request('/missing.js', { method: 'HEAD' })).status, 404);
  for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS', 'PATCH']) {
    const { status, headers } = await request('/page.js', { method });
    assert.equal(status, 405, method);
    assert.equal(headers.allow, 'GET, HEAD', method);
  }
  await expectServing('other methods');
});

test('conditional requests get 304 while the file is the one the client has', async () => {
  const first = await request('/page.js');
  const { etag, 'last-modified': modified } = first.headers;
  assert.match(etag, /^"[^"]+"$/);
  assert.ok(!Number.isNaN(Date.parse(modified)));
  const gzip = await request('/page.js', { headers: { 'Accept-Encoding': 'gzip' } });
  assert.notEqual(gzip.headers.etag, etag, 'the gzip copy has a tag of its own');
  const long = new Date(Date.parse(modified) - 86400000).toUTCString();
  const cases = [
    [{ 'If-None-Match': etag }, 304],
    [{ 'If-None-Match': `"other", W/${etag}` }, 304],
    [{ 'If-None-Match': '*' }, 304],
    [{ 'If-None-Match': '"other"' }, 200],
    [{ 'If-None-Match': gzip.headers.etag }, 200],
    [{ 'If-Modified-Since': modified }, 304],
    [{ 'If-Modified-Since': long }, 200],
    [{ 'If-Modified-Since': 'not a date' }, 200],
    [{ 'If-None-Match': '"other"', 'If-Modified-Since': modified }, 200],  // the tag decides
  ];
  for (const [headers, status] of cases) {
    const answer = await request('/page.js', { headers });
    const what = JSON.stringify(headers);
    assert.equal(answer.status, status, what);
    if (status === 304) {
      assert.equal(answer.body.length, 0, what);
      assert.equal(answer.headers.etag, etag, what);
    } else {
      assert.equal(answer.body.toString(), script, what);
    }
  }
  // A new file under the same name is not the client's any more.
  fs.utimesSync(path.join(site, 'page.js'), new Date(), new Date(Date.now() + 5000));
  const changed = await request('/page.js', { headers: { 'If-None-Match': etag, 'If-Modified-Since': modified } });
  assert.equal(changed.status, 200);
  assert.notEqual(changed.headers.etag, etag);
});

// The server's resident memory, in bytes.
function residentBytes(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(status.match(/^VmRSS:\s+(\d+) kB/m)[1]) * 1024;
}

test('a large file is streamed, not read into memory', async () => {
  const before = residentBytes(server.pid);
  const { status, length, received } = await new Promise((resolve, reject) => {
    const r = http.get({ host: '127.0.0.1', port, path: '/big.bin', agent: false });
    r.setTimeout(5000, () => r.destroy(new Error('no answer for big.bin')));
    r.on('error', reject);
    r.on('response', (response) => {
      let got = 0;
      response.on('data', (chunk) => {
        got += chunk.length;
        // A client that reads slowly: the first megabyte, then nothing for a while.
        if (got >= 1 << 20 && !response.isPaused()) {
          response.pause();
          setTimeout(() => {
            resolve({ status: response.statusCode, length: Number(response.headers['content-length']), received: got });
            r.destroy();
          }, 1500);
        }
      });
    });
  });
  assert.equal(status, 200);
  assert.equal(length, kBig);
  assert.ok(received < kBig);
  const grown = residentBytes(server.pid) - before;
  assert.ok(grown < 64 * 1024 * 1024, `the server grew by ${(grown / 1048576).toFixed(0)} MiB while sending`);
  await expectServing('a client that left mid-file');
});
