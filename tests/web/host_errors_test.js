// A host page's mistakes, in headless Chromium (and Firefox, but for the removal): a <vorn-program> with a bad `program` and one
// with none each send a vorn-error event with a message and write it to the console;
// Vorn.mount with a bad program or none throws and puts nothing in; setting `program` after
// insertion starts the program; an element removed before its program runs stops its fetches
// and never runs it.
//
//   node tests/web/host_errors_test.js [PAGE-FOLDER]   (default build-web/page; exit 77 without it)
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const assert = require('node:assert/strict');
const { test, before, after } = require('node:test');

const { testedPageFolder, startBrowser, waitFor } = require('./browser.js');

const folder = testedPageFolder(process.argv[2]);

const site = fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-host-errors-'));
fs.writeFileSync(path.join(site, 'host.html'), `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>A host page</title>
<script>
  window.told = [];
  for (const type of ['vorn-error', 'vorn-start']) {
    document.addEventListener(type, (e) => told.push([type, e.target.id, e.detail]));
  }
</script>
<script src="/embed.js"></script>
</head><body>
<vorn-program id="bad" program="bogus"></vorn-program>
<vorn-program id="none"></vorn-program>
<div id="place"></div>
</body></html>
`);

let session;
before(async () => { session = await startBrowser(folder, [{ prefix: '/host/', folder: site, headers: {} }]); });
after(async () => {
  if (session) await session.close();
  fs.rmSync(site, { recursive: true, force: true });
});

async function openHost() {
  const page = await session.browser.newPage();
  await page.setCacheEnabled(false);
  const consoleErrors = [], pageErrors = [];
  page.on('console', (message) => { if (message.type() === 'error') consoleErrors.push(message.text()); });
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(session.url('host/host.html'));
  await page.evaluate(() => window.Vorn.ready);
  return { page, consoleErrors, pageErrors };
}

const told = (page, type) => page.evaluate((t) => window.told.filter(([name]) => name === t)
  .map(([, id, detail]) => [id, detail]), type);

test('a bad and a missing program attribute are told; setting it later starts the program', async () => {
  const { page, consoleErrors, pageErrors } = await openHost();
  const errors = await waitFor('two vorn-error events', async () => {
    const found = await told(page, 'vorn-error');
    return found.length >= 2 ? found : null;
  });
  const byId = Object.fromEntries(errors.map(([id, detail]) => [id, detail.message]));
  assert.equal(errors.length, 2, 'one event each');
  assert.match(byId.bad, /no such program "bogus"/);
  assert.match(byId.none, /no program attribute/);
  for (const message of Object.values(byId)) {
    assert.ok(consoleErrors.includes(message), `on the console: ${message} in ${JSON.stringify(consoleErrors)}`);
  }
  assert.equal(await page.$eval('#bad', (e) => e.textContent), byId.bad, 'the element shows it');

  await page.$eval('#none', (e) => e.setAttribute('program', 'vorntst'));
  await waitFor('the program started', async () => (await told(page, 'vorn-start')).length === 1);
  assert.deepEqual(await told(page, 'vorn-start'), [['none', { program: 'vorntst', run: 1 }]]);
  await waitFor('its first frame', () => page.$eval('#none', (e) => e.state.frames > 0));
  assert.equal((await told(page, 'vorn-error')).length, 2, 'no further error');
  assert.deepEqual(pageErrors, []);
  await page.close();
});

test('Vorn.mount with a bad program or none throws and puts nothing in', async () => {
  const { page, consoleErrors, pageErrors } = await openHost();
  for (const options of [{ program: 'vornn' }, {}, undefined]) {
    const thrown = await page.evaluate((o) => {
      try {
        window.Vorn.mount(document.getElementById('place'), o ?? undefined);
        return null;
      } catch (error) {
        return `${error.name}: ${error.message}`;
      }
    }, options);
    assert.match(thrown ?? 'nothing thrown', /^TypeError: Vorn\.mount: no such program/, JSON.stringify(options));
    assert.ok(consoleErrors.some((m) => thrown.endsWith(m)), `on the console: ${thrown}`);
  }
  assert.equal(await page.$eval('#place', (e) => e.children.length), 0);
  assert.deepEqual(pageErrors, []);
  await page.close();
});

// Chromium's network emulation keeps the fetches on their way for long enough.
test('an element removed before its program runs stops its fetches and never runs', {
  skip: process.env.VORN_BROWSER === 'firefox'
    ? 'the slow link is Chromium\'s network emulation' : false,
}, async () => {
  const { page, pageErrors } = await openHost();
  // A slow link, so that the element's fetches are still on their way when it goes.
  const cdp = await page.createCDPSession();
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 100, downloadThroughput: 20 * 1024, uploadThroughput: 20 * 1024,
  });
  const asked = [], stopped = [];
  page.on('request', (request) => asked.push(new URL(request.url()).pathname));
  page.on('requestfailed', (request) => stopped.push([new URL(request.url()).pathname, request.failure()?.errorText]));
  await page.evaluate(() => { window.mounted = window.Vorn.mount(document.getElementById('place'), { program: 'vorn' }); });
  await waitFor('its WebAssembly asked for', () => asked.includes('/vorn.wasm.gz'));
  await new Promise((resolve) => setTimeout(resolve, 300));
  await page.evaluate(() => window.mounted.remove());
  await waitFor('its fetches stopped', () => stopped.some(([name]) => name === '/vorn.wasm.gz'), 5);
  assert.ok(stopped.every(([, why]) => why === 'net::ERR_ABORTED'), JSON.stringify(stopped));
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.deepEqual(await told(page, 'vorn-start'), [], 'the program never ran');
  assert.ok(!asked.some((name) => /G\.BMP/.test(name)), `no later picture asked for: ${asked.join(' ')}`);
  assert.deepEqual(pageErrors, []);
  await page.close();
});
