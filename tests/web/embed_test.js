// Both programs inside a page of someone else's, in headless Chromium: the host page of
// docs/web-page.md (examples/web/, as that page quotes it) served from a sub-path with the kit exported
// beside it (web/export_page.cmake, what ./run.sh web --export runs), once as it is and once
// under a strict Content-Security-Policy. VORNTST is answered by its on-screen keys and the
// page gets its result and end; VORN advances by clicks and reports each slide; neither
// disturbs the other; the page gains no global name but Vorn. The exported folder, served
// under /some/path/, loads both programs on its own page.
//
//   node tests/web/embed_test.js [PAGE-FOLDER]   (default build-web/page; exit 77 without it)
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const assert = require('node:assert/strict');
const { test, before, after } = require('node:test');

const {
  testedPageFolder, startBrowser, waitFor, readBitmap, expectPicture, pagePoint, title,
  questionScreen, expectScreen,
} = require('./browser.js');

const folder = testedPageFolder(process.argv[2], 'the host page test runs in Chromium');

const root = path.join(__dirname, '../..');
const policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; " +
               "object-src 'none'; base-uri 'none'";

// The web page guide's block of the file `name`, which must be the example as it is in examples/.
function guideBlock(name) {
  const readme = fs.readFileSync(path.join(root, 'docs/web-page.md'), 'utf8');
  const marker = `<!-- ${name} -->\n`;
  const at = readme.indexOf(marker);
  assert.ok(at >= 0, `docs/web-page.md quotes ${name}`);
  const block = readme.slice(at + marker.length).match(/^```[a-z]*\n([\s\S]*?)^```$/m);
  assert.ok(block, `a code block after docs/web-page.md's marker of ${name}`);
  assert.equal(block[1], fs.readFileSync(path.join(root, name), 'utf8'),
               `docs/web-page.md's ${name} is the example's`);
  return block[1];
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-embed-'));
const site = path.join(work, 'site');
const exported = path.join(work, 'exported');
let session;

before(async () => {
  fs.mkdirSync(site);
  fs.writeFileSync(path.join(site, 'host.html'), guideBlock('examples/web/host.html'));
  fs.writeFileSync(path.join(site, 'host.js'), guideBlock('examples/web/host.js'));
  execFileSync('cmake', [`-DFROM=${folder}`, `-DTO=${exported}`, '-P',
                         path.join(root, 'web/export_page.cmake')], { stdio: 'pipe' });
  const strict = { 'Content-Security-Policy': policy };
  session = await startBrowser(folder, [
    { prefix: '/games/', folder: site, headers: {} },
    { prefix: '/games/vorn/', folder: exported, headers: {} },
    { prefix: '/strict/games/', folder: site, headers: strict },
    { prefix: '/strict/games/vorn/', folder: exported, headers: strict },
    { prefix: '/some/path/', folder: exported, headers: {} },
  ]);
});
after(async () => {
  if (session) await session.close();
  fs.rmSync(work, { recursive: true, force: true });
});

const pictures = path.join(folder, 'drive_c', 'VORN');
const slides = ['VORN', 'G', 'B', 'A', 'F'].map((name) => readBitmap(path.join(pictures, `${name}.BMP`)));
const buttons = [[492, 408], [446, 425], [355, 357], [337, 412], [451, 364]];
const vorntst = 'vorn-program[program="vorntst"]';
const vorn = '#slides vorn-program';

// What the host page lists, but its two starts, whose order between the programs is the
// network's; `starts` are those, in the programs' order.
const listed = (page) => page.$$eval('#reports li', (items) => items.map((i) => i.textContent));
const reports = async (page) => (await listed(page)).filter((item) => !/^\w+ vorn-start /.test(item));
const starts = async (page) => (await listed(page)).filter((item) => /^\w+ vorn-start /.test(item)).sort();

async function clickKey(page, name) {
  await page.click(`${vorntst} .vorn-key[data-key="${name}"]`);
}

for (const [kind, prefix] of [['as it is', 'games/'], ['under a strict policy', 'strict/games/']]) {
  test(`a host page ${kind} embeds both programs, which report to it and keep apart`, async () => {
    const page = await session.browser.newPage();
    await page.setViewport({ width: 1400, height: 1100 });
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    page.on('console', (message) => {
      if (/Content.Security.Policy|Refused to/i.test(message.text())) problems.push(message.text());
    });
    // The names a page has of itself, to tell the ones the programs add.
    await page.goto(session.url(`${prefix}vorn/drive_c.txt`));
    const own = await page.evaluate(() => Object.keys(window));
    const response = await page.goto(session.url(`${prefix}host.html`));
    assert.equal(response.headers()['content-security-policy'], kind.includes('strict') ? policy : undefined);
    await waitFor('both first frames', () => page.evaluate((a, b) =>
      [a, b].every((s) => document.querySelector(s)?.state?.frames > 0), vorntst, vorn));

    assert.deepEqual((await page.evaluate(() => Object.keys(window))).filter((n) => !own.includes(n)),
                     ['Vorn'], 'no global name but Vorn');
    await expectPicture(page, slides[0], 0, 0, 'the title picture', { program: vorn });

    // VORNTST by its keys: No, Yes, Yes, No, Yes; a key typed into VORN does not reach it.
    await expectScreen(page, questionScreen(0, true), 'question 1', vorntst);
    await clickKey(page, '8');
    await expectScreen(page, questionScreen(0, false), 'question 1 marked No', vorntst);
    await page.focus(`${vorn} .vorn-stage`);
    await page.keyboard.press('2');
    await page.keyboard.press('Enter');
    await new Promise((resolve) => setTimeout(resolve, 200));
    await expectScreen(page, questionScreen(0, false), 'question 1 after keys typed into VORN', vorntst);
    await clickKey(page, 'Enter');
    await clickKey(page, 'Enter');
    await clickKey(page, 'Enter');
    await clickKey(page, '2');
    await clickKey(page, 'Enter');
    await expectScreen(page, questionScreen(4, true), 'question 5', vorntst);
    await clickKey(page, 'Enter');
    const rating = 'GAME IS RATED: A FOR AWESOME';
    await expectScreen(page, [title, rating, 'PRESS ANY KEY TO CONTINUE...'].join('\n'), 'the rating', vorntst);
    const result = { letter: 'A', yes: 3, answers: ['No', 'Yes', 'Yes', 'No', 'Yes'], rating };
    await waitFor('the result event', async () => (await reports(page)).length >= 2);
    assert.deepEqual(await reports(page), [
      `vorn vorn-slide ${JSON.stringify({ index: 0, picture: 'C:\\VORN\\VORN.BMP' })}`,
      `vorntst vorn-result ${JSON.stringify(result)}`,
    ]);
    // VORN kept its title picture, whatever the keys did beside it.
    await expectPicture(page, slides[0], 0, 0, 'the title picture after VORNTST', { program: vorn });

    // VORN by clicks, each slide reported; VORNTST still waits on its rating.
    await page.$eval(vorn, (e) => e.scrollIntoView());
    for (let stage = 0; stage < 4; ++stage) {
      const [x, y] = buttons[stage];
      await page.mouse.move(...await pagePoint(page, x, y, vorn));
      await page.mouse.down();
      await expectPicture(page, slides[stage + 1], x, y, `VORN's slide ${stage + 1}`, { program: vorn });
      await page.mouse.up();
    }
    await expectScreen(page, [title, rating, 'PRESS ANY KEY TO CONTINUE...'].join('\n'),
                       'the rating after VORN\'s clicks', vorntst);
    assert.equal(await page.$eval(vorntst, (e) => e.state.status), null, 'VORNTST still waits');

    // Each program's end, with its status and last message.
    await clickKey(page, '8');
    await waitFor('VORNTST\'s end', async () => (await reports(page)).length >= 7);
    await page.mouse.move(...await pagePoint(page, ...buttons[4], vorn));
    await page.mouse.down();
    await page.mouse.up();
    await page.focus(`${vorn} .vorn-stage`);
    await new Promise((resolve) => setTimeout(resolve, 300));
    await page.keyboard.press(' ');
    await waitFor('VORN\'s end', async () => (await reports(page)).length >= 8);
    const picture = (k) => `C:\\VORN\\${['VORN', 'G', 'B', 'A', 'F'][k]}.BMP`;
    assert.deepEqual(await reports(page), [
      `vorn vorn-slide ${JSON.stringify({ index: 0, picture: picture(0) })}`,
      `vorntst vorn-result ${JSON.stringify(result)}`,
      ...[1, 2, 3, 4].map((k) => `vorn vorn-slide ${JSON.stringify({ index: k, picture: picture(k) })}`),
      `vorntst vorn-end ${JSON.stringify({ status: 0, message: 'PRESS ANY KEY TO CONTINUE...' })}`,
      `vorn vorn-end ${JSON.stringify({ status: 0, message: '' })}`,
    ]);
    assert.deepEqual(await starts(page), ['vorn', 'vorntst'].map((program) =>
      `${program} vorn-start ${JSON.stringify({ program, run: 1 })}`), 'one start of each');
    assert.deepEqual(problems, []);
    await page.close();
  });
}

test('answers typed ahead in one go give the result event, and a key after it the end', async () => {
  const page = await session.browser.newPage();
  await page.evaluateOnNewDocument(() => {
    window.events = [];
    for (const name of ['vorn-result', 'vorn-end']) {
      document.addEventListener(name, (e) => window.events.push([name, e.detail]));
    }
  });
  await page.goto(session.url('some/path/?program=vorntst'));
  await waitFor('the first question', () => page.evaluate(() => window.vornPage?.frames > 0));
  await expectScreen(page, questionScreen(0, true), 'question 1');
  // Seven presses in one task: the program takes them all in its next turn, one question
  // after another without a wait between, and waits on its rating for a key pressed after it.
  const press = (names) => page.evaluate((keys) => {
    for (const name of keys) document.querySelector(`vorn-program .vorn-key[data-key="${name}"]`).click();
  }, names);
  await press(['8', 'Enter', 'Enter', '2', 'Enter', 'Enter', 'Enter']);
  const rating = 'GAME IS RATED: A FOR AWESOME';
  await expectScreen(page, [title, rating, 'PRESS ANY KEY TO CONTINUE...'].join('\n'), 'the rating');
  await waitFor('the result', () => page.evaluate(() => window.events.length > 0));
  await press(['Enter']);
  await waitFor('the end', () => page.evaluate(() => window.vornPage.status !== null), 3);
  assert.deepEqual(await page.evaluate(() => window.events), [
    ['vorn-result', { letter: 'A', yes: 3, answers: ['No', 'Yes', 'No', 'Yes', 'Yes'], rating }],
    ['vorn-end', { status: 0, message: 'PRESS ANY KEY TO CONTINUE...' }],
  ]);
  await page.close();
});

test('the exported folder, served under /some/path/, loads both programs', async () => {
  for (const [program, frame] of [['vorn', '640x480'], ['vorntst', '640x400']]) {
    const page = await session.browser.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    page.on('requestfailed', (request) => problems.push(`${request.url()} failed`));
    page.on('response', (r) => { if (r.status() >= 400) problems.push(`${r.url()}: ${r.status()}`); });
    await page.goto(session.url(`some/path/?program=${program}`));
    await waitFor(`${program}'s first frame`, () => page.evaluate(() => window.vornPage?.frames > 0));
    assert.equal(await page.$eval('vorn-program .vorn-screen', (c) => `${c.width}x${c.height}`), frame);
    if (program === 'vorn') await expectPicture(page, slides[0], 0, 0, 'the title picture');
    else await expectScreen(page, questionScreen(0, true), 'question 1');
    assert.deepEqual(problems, []);
    await page.close();
  }
});
