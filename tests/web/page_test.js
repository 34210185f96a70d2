// The web page in a real browser (headless Chromium, or Firefox with VORN_BROWSER=firefox):
// vorn's title frame is VORN.BMP pixel for pixel, a press on each of the five buttons shows
// G, B, A and F, one slide per press, F12 saves the frame as a PNG, and a key ends the closing
// wait with status 0; the canvas is scaled by whole steps, centred, in the page and in full
// screen; vorntst answers 8, 2 and Enter with the exact screens and rating line; a missing
// picture shows its message and status 1; the programs and pictures come as their gzip
// copies, the title's before the first frame and the others after it, and a press before its
// picture has arrived waits for it; without the copies the page fetches the files themselves.
//
//   node tests/web/page_test.js [PAGE-FOLDER]   (default build-web/page; exit 77 without it)
//
// With VORN_SCREENSHOTS set, the page on the title picture is saved there as web_page.png.
'use strict';

const fs = require('fs');
const path = require('path');
const assert = require('node:assert/strict');
const { test, before, after } = require('node:test');

const {
  testedPageFolder, startBrowser, waitFor, canvasPixels, readBitmap, readPng,
  differingPixels, pagePoint, kCursor, expectPicture, title, questionScreen, expectScreen,
  saveScreenshot,
} = require('./browser.js');

const folder = testedPageFolder(process.argv[2]);

const pictures = path.join(folder, 'drive_c', 'VORN');
const slides = ['VORN', 'G', 'B', 'A', 'F'].map((name) => readBitmap(path.join(pictures, `${name}.BMP`)));
// The middle of each stage's button (the hot-spots of the presenter's slide table).
const buttons = [[492, 408], [446, 425], [355, 357], [337, 412], [451, 364]];

let session;
before(async () => { session = await startBrowser(folder); });
after(async () => { if (session) await session.close(); });

async function openPage(query, prepare) {
  const page = await session.browser.newPage();
  await page.setViewport({ width: 1400, height: 1100 });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (prepare) await prepare(page);
  await page.goto(session.url(query));
  await waitFor('the first frame', () => page.evaluate(() => window.vornPage?.frames > 0));
  return { page, errors };
}

const vornPage = (page) => page.evaluate(() => window.vornPage);

async function pointAt(page, x, y) {
  await page.mouse.move(...await pagePoint(page, x, y));
}

test('vorn: the title is VORN.BMP, one slide per press, F12 saves it, a key ends with status 0', async () => {
  const { page, errors } = await openPage('?program=vorn');
  await session.allowDownloads(page);

  // The pointer at a known place, away from the button: the cursor's square is the only
  // part of the frame that may differ from the bitmap.
  await pointAt(page, 40, 40);
  const under = await expectPicture(page, slides[0], 40, 40, 'the title picture');
  assert.ok(under > 0, 'the software cursor is drawn');
  if (process.env.VORN_SCREENSHOTS) {
    await pointAt(page, 470, 400);
    await new Promise((resolve) => setTimeout(resolve, 300));
    await saveScreenshot(page, 'web_page.png');
  }

  for (let stage = 0; stage < 4; ++stage) {
    const [x, y] = buttons[stage];
    await pointAt(page, x, y);
    await page.mouse.down();
    await expectPicture(page, slides[stage + 1], x, y, `stage ${stage + 1}: ${'GBAF'[stage]}`);
    // Held down over the next stage's button too (the hot-spots overlap), the press has
    // shown its one slide: the next comes only with the next press.
    await new Promise((resolve) => setTimeout(resolve, 300));
    await expectPicture(page, slides[stage + 1], x, y, `stage ${stage + 1} after the held press`);
    await page.mouse.up();
  }

  // F12: the frame as a PNG, the same picture.
  await page.keyboard.press('F12');
  const saved = path.join(session.downloads, 'vorn-1.png');
  // Complete once it reads as a whole PNG (a browser may write it in pieces).
  const png = await waitFor('the screenshot', () => {
    try {
      return readPng(saved);
    } catch {
      return null;
    }
  });
  const [fx, fy] = buttons[3];
  const differ = differingPixels(png, slides[4]);
  assert.ok(differ.every(([x, y]) => x >= fx && x < fx + kCursor && y >= fy && y < fy + kCursor),
            `the screenshot differs from F.BMP in ${differ.length} pixels`);

  // The fifth press begins the closing wait, which clicks do not end and a key does.
  const [x, y] = buttons[4];
  await pointAt(page, x, y);
  await page.mouse.down();
  await page.mouse.up();
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await page.mouse.down();
  await page.mouse.up();
  assert.equal((await vornPage(page)).status, null, 'the closing wait is still on');
  await page.keyboard.press(' ');
  await waitFor('the end', async () => (await vornPage(page)).status !== null, 3);
  assert.equal((await vornPage(page)).status, 0);
  assert.match(await page.$eval('vorn-program .vorn-status', (e) => e.textContent), /VORN ended with status 0\./);
  assert.deepEqual(errors, []);
  await page.close();
});

// The canvas's place on the page: its size a whole multiple of the frame's, centred on the
// stage.
async function canvasPlace(page) {
  return page.evaluate(() => {
    const stage = document.querySelector('vorn-program .vorn-stage').getBoundingClientRect();
    const canvas = document.querySelector('vorn-program .vorn-screen');
    const box = canvas.getBoundingClientRect();
    return { scale: box.width / canvas.width, tall: box.height / canvas.height,
             left: box.left - stage.left, right: stage.right - box.right,
             top: box.top - stage.top, bottom: stage.bottom - box.bottom };
  });
}

test('vorn: the canvas is scaled by whole steps, centred, in the page and in full screen', async () => {
  const { page, errors } = await openPage('?program=vorn');
  for (const [width, height, scale] of [[1400, 1100, 2], [1000, 800, 1], [2200, 1600, 3]]) {
    await page.setViewport({ width, height });
    const place = await waitFor(`the layout at ${width}x${height}`, async () => {
      const p = await canvasPlace(page);
      return p.scale === scale ? p : null;
    });
    assert.equal(place.tall, scale, 'square pixels');
    assert.ok(Math.abs(place.left - place.right) <= 1 && Math.abs(place.top - place.bottom) <= 1,
              `centred: ${JSON.stringify(place)}`);
  }
  // A click through that scale: the title's button at 3x.
  const [x, y] = buttons[0];
  await pointAt(page, x, y);
  await page.mouse.down();
  await expectPicture(page, slides[1], x, y, 'G after a click at 3x');
  await page.mouse.up();

  await page.setViewport({ width: 1400, height: 1100 });
  await page.click('vorn-program .vorn-fullscreen');
  await waitFor('full screen', () => page.evaluate(() => document.fullscreenElement?.classList.contains('vorn-area')));
  // The stage fills the screen (the viewport in Chromium, the screen's size in Firefox).
  const [w, h] = await page.evaluate(() => [innerWidth, innerHeight]);
  const scale = Math.max(1, Math.min(Math.floor(w / 640), Math.floor(h / 480)));
  const [left, top] = [Math.floor((w - 640 * scale) / 2), Math.floor((h - 480 * scale) / 2)];
  const expected = { scale, tall: scale, left, right: w - 640 * scale - left,
                     top, bottom: h - 480 * scale - top };
  let place;
  try {
    await waitFor('the full-screen layout', async () => {
      place = await canvasPlace(page);
      return JSON.stringify(place) === JSON.stringify(expected);
    });
  } catch {
    assert.deepEqual(place, expected, `full screen of ${w}x${h}`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// Every 8x16 cell of the canvas holds lit pixels exactly where the text has a character; the
// text as its copy has it, whose title the screen centres on its 80 columns.
async function expectCanvasText(page, text) {
  const shown = await canvasPixels(page);
  assert.equal(`${shown.width}x${shown.height}`, '640x400', 'the 80x25 text screen');
  const rows = text.split('\n').map((row) => (row === title ? title.padStart(47) : row));
  for (let row = 0; row < 25; ++row) {
    for (let column = 0; column < 80; ++column) {
      const ch = (rows[row] || '')[column] || ' ';
      let lit = false;
      for (let y = row * 16; y < row * 16 + 16 && !lit; ++y) {
        for (let x = column * 8; x < column * 8 + 8; ++x) {
          const at = (y * 640 + x) * 4;
          if (shown.rgba[at] | shown.rgba[at + 1] | shown.rgba[at + 2]) { lit = true; break; }
        }
      }
      assert.equal(lit, ch !== ' ', `row ${row + 1}, column ${column + 1} ("${ch}")`);
    }
  }
}

test('vorntst: 8, 2 and Enter give the exact screens and the rating line', async () => {
  const { page, errors } = await openPage('?program=vorntst');
  await expectScreen(page, questionScreen(0, true), 'question 1');
  await expectCanvasText(page, questionScreen(0, true));
  await page.keyboard.press('8');
  await expectScreen(page, questionScreen(0, false), 'question 1 after 8');
  await page.keyboard.press('ArrowUp');   // an extended key: nothing
  await page.keyboard.press('2');
  await expectScreen(page, questionScreen(0, true), 'question 1 after 8, ArrowUp, 2');
  await page.keyboard.press('Enter');     // 1: Yes
  // 2: No, 3: Yes, 4: No, 5: Yes; three Yes in all.
  for (const [k, keys] of [[1, ['2', 'Enter']], [2, ['Enter']], [3, ['8', 'Enter']], [4, ['Enter']]]) {
    await expectScreen(page, questionScreen(k, true), `question ${k + 1}`);
    for (const key of keys) await page.keyboard.press(key);
  }
  const result = [title, 'GAME IS RATED: A FOR AWESOME', 'PRESS ANY KEY TO CONTINUE...'].join('\n');
  await expectScreen(page, result, 'the rating');
  await expectCanvasText(page, result);
  assert.equal((await vornPage(page)).status, null, 'it waits for a key');
  await page.keyboard.press('x');
  await waitFor('the end', async () => (await vornPage(page)).status !== null, 3);
  assert.equal((await vornPage(page)).status, 0);
  assert.match(await page.$eval('vorn-program .vorn-status', (e) => e.textContent), /VORNTST ended with status 0\./);
  await expectScreen(page, result, 'the screen keeps its content');
  assert.deepEqual(errors, []);
  await page.close();
});

test('vorn: a missing picture shows its message and ends with status 1', async () => {
  // The page's fetches of G.BMP fail (its gzip copy and the file itself): drive C: has no G.BMP.
  const { page, errors } = await openPage('?program=vorn', async (p) => {
    await p.setRequestInterception(true);
    p.on('request', (request) => {
      if (/\/drive_c\/VORN\/G\.BMP(\.gz)?$/.test(request.url())) request.respond({ status: 404, body: '' });
      else request.continue();
    });
  });
  const [x, y] = buttons[0];
  await pointAt(page, x, y);
  await expectPicture(page, slides[0], x, y, 'the title picture');
  await page.mouse.down();
  await page.mouse.up();
  await waitFor('the message', async () => (await vornPage(page)).message === 'Unknown type.');
  // The message at the top left of the graphics screen, white on black, and the key wait.
  const shown = await canvasPixels(page);
  const white = differingPixels(shown, { ...shown, rgba: Buffer.alloc(shown.rgba.length) })
    .filter(([px, py]) => py < 16 && px < 13 * 8);
  assert.ok(white.length > 50, `the message's pixels: ${white.length}`);
  assert.equal((await vornPage(page)).status, null, 'it waits for a key');
  await page.keyboard.press('Enter');
  await waitFor('the end', async () => (await vornPage(page)).status !== null, 3);
  assert.equal((await vornPage(page)).status, 1);
  assert.match(await page.$eval('vorn-program .vorn-status', (e) => e.textContent),
               /VORN ended with status 1\. Its last message: Unknown type\./);
  assert.deepEqual(errors, []);
  await page.close();
});

// Opens vorn with the path of every request (from the page's folder) kept in `asked`;
// `answer` may answer a request itself (returning true), else it goes on. Waits for the title
// picture with the pointer on its button and checks that each of `fetched` was asked for.
async function openVornWatchingFetches(fetched, answer) {
  const asked = [];
  const opened = await openPage('?program=vorn', async (p) => {
    await p.setRequestInterception(true);
    p.on('request', (request) => {
      const name = new URL(request.url()).pathname.replace(/^\//, '');
      asked.push(name);
      if (!answer(request, name)) request.continue();
    });
  });
  const [x, y] = buttons[0];
  await pointAt(opened.page, x, y);
  await expectPicture(opened.page, slides[0], x, y, 'the title picture');
  for (const name of fetched) assert.ok(asked.includes(name), `${name} is fetched: ${asked.join(' ')}`);
  return { ...opened, asked };
}

test('vorn: gzip copies, the title before the first frame, the rest after; a press waits for its picture', async () => {
  // G.BMP is held back until after the press on the title's button.
  let held = null;
  const { page, errors, asked } = await openVornWatchingFetches(
    ['vorn.js', 'vorn.wasm.gz', 'drive_c/VORN/VORN.BMP.gz'],
    (request, name) => name === 'drive_c/VORN/G.BMP.gz' && Boolean(held = request));
  const [x, y] = buttons[0];
  // The scripts are modules the browser fetches itself: the host compresses them (serve.js
  // sends their .gz with Content-Encoding); the WebAssembly and the pictures the page inflates.
  assert.deepEqual(asked.filter((n) => /\.(BMP|wasm)$/.test(n)), [],
                   'nothing of the program or the drive uncompressed');
  await waitFor('the later pictures asked for', () => held !== null);

  await page.mouse.down();
  await page.mouse.up();
  await new Promise((resolve) => setTimeout(resolve, 500));
  await expectPicture(page, slides[0], x, y, 'the title while G.BMP is on its way');
  assert.equal((await vornPage(page)).status, null);
  held.continue();
  await expectPicture(page, slides[1], x, y, 'G after it arrived');

  // The title's picture was asked for before the first frame, every other one after it.
  const [first, starts] = await page.evaluate(() => [window.vornPage.firstFrameAt,
    Object.fromEntries(performance.getEntriesByType('resource')
      .map((e) => [new URL(e.name).pathname.replace(/^\//, ''), e.startTime]))]);
  assert.ok(starts['drive_c/VORN/VORN.BMP.gz'] < first);
  for (const name of ['G', 'B', 'A', 'F']) {
    assert.ok(starts[`drive_c/VORN/${name}.BMP.gz`] >= first, `${name}.BMP asked for after the first frame`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('vorn: on a host without the gzip copies the page fetches the files themselves', async () => {
  const { page, errors } = await openVornWatchingFetches(
    ['vorn.js', 'vorn.wasm', 'drive_c/VORN/VORN.BMP'],
    (request, name) => name.endsWith('.gz') && (request.respond({ status: 404, body: '' }), true));
  const [x, y] = buttons[0];
  await page.mouse.down();
  await page.mouse.up();
  await expectPicture(page, slides[1], x, y, 'G');
  assert.deepEqual(errors, []);
  await page.close();
});
