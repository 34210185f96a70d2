// The exported page (web/export_page.cmake) kept by its service worker, in headless Chromium
// or Firefox, under a sub-path and a strict Content-Security-Policy: after one visit, with the
// server gone and the browser offline, the chooser and both programs start again (VORN's
// title and the next picture, VORNTST's first question), a file the worker does not keep
// fails as the network does rather than as a 404, and (Chromium) the manifest makes the page
// installable. A new build (another file, its worker written anew) replaces the cache of the
// one before.
//
//   node tests/web/offline_test.js [PAGE-FOLDER]   (default build-web/page; exit 77 without it)
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const assert = require('node:assert/strict');
const { test, after } = require('node:test');

const {
  testedPageFolder, startBrowser, waitFor, readBitmap, expectPicture, pagePoint, questionScreen,
  expectScreen,
} = require('./browser.js');

const folder = testedPageFolder(process.argv[2]);

const root = path.join(__dirname, '../..');
const policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";
const pictures = path.join(folder, 'drive_c', 'VORN');
const [title, g] = ['VORN', 'G'].map((name) => readBitmap(path.join(pictures, `${name}.BMP`)));
const button = [492, 408];  // the title's button

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-offline-'));
after(() => fs.rmSync(work, { recursive: true, force: true }));

// The page exported into a folder of the test's own.
function exportPage(name) {
  const to = path.join(work, name);
  execFileSync('cmake', [`-DFROM=${folder}`, `-DTO=${to}`, '-P', path.join(root, 'web/export_page.cmake')],
               { stdio: ['ignore', 'pipe', 'pipe'] });
  return to;
}

// A page of `session` whose errors and policy violations are kept in `problems`.
async function watchedPage(session) {
  const page = await session.browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => {
    if (/Content.Security.Policy|Refused to/i.test(message.text())) problems.push(message.text());
  });
  await page.evaluateOnNewDocument(() => {
    document.addEventListener('securitypolicyviolation',
      (event) => console.error(`Refused to load ${event.blockedURI} (${event.violatedDirective})`));
  });
  return { page, problems };
}

async function firstFrame(page, address) {
  await page.goto(address);
  await waitFor('the first frame', () => page.evaluate(() => window.vornPage?.frames > 0), 20);
}

// The names of the kit's caches once the page's worker is active and has filled its own.
const activeCaches = (page) => waitFor('the service worker', () => page.evaluate(async () => {
  const registration = await navigator.serviceWorker.getRegistration();
  if (registration?.active?.state !== 'activated') return null;
  return (await caches.keys()).filter((name) => name.startsWith('vorn-kit-'));
}), 30);

test('after one visit both programs start with no network', async () => {
  const exported = exportPage('kit');
  const session = await startBrowser(folder, [{ prefix: '/kit/vorn/', folder: exported,
                                                headers: { 'Content-Security-Policy': policy } }],
                                     { serviceWorkers: true });
  try {
    const at = (query) => session.url(`kit/vorn/${query}`);
    const { page, problems } = await watchedPage(session);
    await firstFrame(page, at('?program=vorn'));
    assert.equal((await activeCaches(page)).length, 1, 'one cache of the kit');
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller), null,
                 'the first visit itself goes to the network');

    if (session.name === 'chrome') {
      // Installable: the manifest is read, with its icons, and the browser finds nothing missing.
      const cdp = await page.createCDPSession();
      const manifest = await cdp.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, []);
      const parsed = JSON.parse(manifest.data);
      assert.deepEqual(parsed.icons.map((i) => i.sizes), ['192x192', '512x512']);
      assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    }

    session.stopServing();
    await page.setOfflineMode(true);
    assert.equal(await page.evaluate(() => fetch('index.html', { cache: 'no-store' }).then(() => 'fetched', () => 'failed')),
                 'failed', 'the page itself is no longer served');

    await firstFrame(page, at('?program=vorn'));
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), 'the worker answers');
    await page.mouse.move(...await pagePoint(page, ...button));
    await expectPicture(page, title, ...button, 'the title picture offline', { slack: 1 });
    await page.mouse.down();
    await page.mouse.up();
    await expectPicture(page, g, ...button, 'G offline', { slack: 1 });
    await firstFrame(page, at('?program=vorntst'));
    await expectScreen(page, questionScreen(0, true), 'VORNTST\'s first question offline');

    await page.goto(at(''));
    assert.equal(await page.$eval('#chooser h1', (e) => e.textContent), 'VORN, a game-rating kit');
    assert.deepEqual(problems, []);
    // A file of the folder that the worker does not keep (the page fetches the WebAssembly's
    // gzip copy) fails as the network fails, not as a missing file.
    assert.equal(await page.evaluate(() => fetch('vorn.wasm').then((r) => `status ${r.status}`, () => 'failed')),
                 'failed');
  } finally {
    await session.close();
  }
});

test('a new build replaces the cache of the one before', async () => {
  const exported = exportPage('updated');
  const session = await startBrowser(folder, [{ prefix: '/kit/', folder: exported, headers: {} }],
                                     { serviceWorkers: true });
  try {
    const { page, problems } = await watchedPage(session);
    await firstFrame(page, session.url('kit/?program=vorntst'));
    const [before] = await activeCaches(page);

    // The next build: one file changed (with its gzip copy) and the worker written anew.
    const css = path.join(exported, 'page.css');
    fs.appendFileSync(css, '/* a later build */\n');
    execFileSync('cmake', [`-DFILES=${css}`, '-P', path.join(root, 'web/compress.cmake')], { stdio: 'ignore' });
    execFileSync('cmake', [`-DPAGE=${exported}`, `-DIN=${path.join(root, 'web/service_worker.js')}`,
                           `-DOUT=${path.join(exported, 'service_worker.js')}`, '-P',
                           path.join(root, 'web/service_worker.cmake')], { stdio: 'ignore' });

    await firstFrame(page, session.url('kit/?program=vorntst'));
    const now = await waitFor('the new cache alone', async () => {
      const names = await activeCaches(page);
      return names.length === 1 && names[0] !== before ? names : null;
    }, 30);
    assert.notEqual(now[0], before);
    const kept = await page.evaluate(() => caches.match('page.css').then((r) => r.text()));
    assert.match(kept, /a later build/);
    await firstFrame(page, session.url('kit/?program=vorntst'));
    assert.match(await page.evaluate(() => fetch('page.css').then((r) => r.text())), /a later build/);
    assert.deepEqual(problems, []);
  } finally {
    await session.close();
  }
});
