// The kit's own page as ./run.sh web --export writes it (web/export_page.cmake), served under a
// sub-path with the strict Content-Security-Policy a careful host sends, in headless Chromium:
// the chooser and both programs reach their first frame (each a first visit), the service
// worker and the manifest load, and no policy is violated (no securitypolicyviolation event, no console error of it).
//
//   node tests/web/export_test.js [PAGE-FOLDER]   (default build-web/page; exit 77 without it)
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const assert = require('node:assert/strict');
const { test, before, after } = require('node:test');

const { testedPageFolder, startBrowser, waitFor } = require('./browser.js');

const folder = testedPageFolder(process.argv[2], 'the exported page test runs in Chromium');

const root = path.join(__dirname, '../..');
const policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-export-'));
let session;

before(async () => {
  const exported = path.join(work, 'exported');
  execFileSync('cmake', [`-DFROM=${folder}`, `-DTO=${exported}`, '-P', path.join(root, 'web/export_page.cmake')],
               { stdio: ['ignore', 'pipe', 'pipe'] });
  session = await startBrowser(folder, [{ prefix: '/site/vorn/', folder: exported,
                                          headers: { 'Content-Security-Policy': policy } }],
                               { serviceWorkers: true });
});
after(async () => {
  if (session) await session.close();
  fs.rmSync(work, { recursive: true, force: true });
});

for (const [what, query] of [['the chooser', ''], ['VORN', '?program=vorn'], ['VORNTST', '?program=vorntst']]) {
  test(`the exported page, ${what}, under the strict policy: no violation`, async () => {
    const context = await session.browser.createBrowserContext();  // a first visit each time
    try {
      const page = await context.newPage();
      const problems = [];
      page.on('pageerror', (error) => problems.push(error.message));
      page.on('console', (message) => {
        if (message.type() === 'error' || /Content.Security.Policy|Refused to/i.test(message.text())) {
          problems.push(message.text());
        }
      });
      await page.evaluateOnNewDocument(() => {
        window.violations = [];
        document.addEventListener('securitypolicyviolation',
          (event) => window.violations.push(`${event.violatedDirective} ${event.blockedURI}`));
      });
      const response = await page.goto(session.url(`site/vorn/${query}`));
      assert.equal(response.headers()['content-security-policy'], policy);
      if (query) {
        await waitFor('the first frame', () => page.evaluate(() => window.vornPage?.frames > 0), 20);
      } else {
        assert.equal(await page.$eval('#chooser h1', (e) => e.textContent), 'VORN, a game-rating kit');
      }
      // What the page asks for later: its service worker, and the manifest (read as an
      // installing browser reads it).
      await waitFor('the service worker', () => page.evaluate(async () =>
        (await navigator.serviceWorker.getRegistration())?.active?.state === 'activated'), 30);
      const manifest = await (await page.createCDPSession()).send('Page.getAppManifest');
      assert.deepEqual(await page.evaluate(() => window.violations), []);
      assert.deepEqual(problems, []);
      assert.deepEqual(manifest.errors, []);
      assert.equal(JSON.parse(manifest.data).short_name, 'VORN');
    } finally {
      await context.close();
    }
  });
}
