// VORNTST's screen is legible at every size, in headless Chromium: on phones upright (touch,
// their device pixel ratios), on its side, on a tablet, and in a 500 CSS pixel wide element at
// ratio 1 (the part of the screen with text, and the whole screen, shrunk); in Firefox
// (VORN_BROWSER=firefox), in the element. At each, on the
// first question and on the third (the longest line), the text rows' height is measured from a
// screenshot of the stage, and tesseract reads that screenshot as it reads a crisp rendering of
// the same frame at whole steps. The screen stays put from the first question to the third,
// and on a phone upright the text copy of the screen is in view, at 14 CSS pixels or more.
//
//   node tests/web/legibility_test.js [PAGE-FOLDER]   (default build-web/page; exit 77 without it)
//
// The screenshots go to VORN_SCREENSHOTS when it is set (legible_SIZE_qN.png), else to a
// folder of their own that is removed at the end. The row heights found are printed.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const assert = require('node:assert/strict');
const { test, before, after } = require('node:test');

const {
  testedPageFolder, startBrowser, waitFor, canvasPixels, readPng, writeGreyPng, cropPicture,
  resample, readText, questionScreen, expectScreen,
} = require('./browser.js');

const folder = testedPageFolder(process.argv[2]);
// Firefox has no phone emulation: there, the element at ratio 1 only.
const firefox = process.env.VORN_BROWSER === 'firefox';

const phone = (width, height, deviceScaleFactor) =>
  ({ width, height, deviceScaleFactor, isMobile: true, hasTouch: true });
// The least row height each size must give, in CSS pixels.
const sizes = [
  { name: '320x568', viewport: phone(320, 568, 2), rows: 10, upright: true },
  { name: '360x640', viewport: phone(360, 640, 3), rows: 11.5, upright: true },
  { name: '375x667', viewport: phone(375, 667, 2), rows: 12, upright: true },
  { name: '390x844', viewport: phone(390, 844, 3), rows: 12.5, upright: true },
  { name: '412x915', viewport: phone(412, 915, 2.625), rows: 13, upright: true },
  { name: '844x390', viewport: { ...phone(844, 390, 3), isLandscape: true }, rows: 14 },
  { name: '768x1024', viewport: phone(768, 1024, 2), rows: 14 },
  { name: '500 px element', viewport: { width: 1000, height: 800, deviceScaleFactor: 1 }, rows: 14, element: true },
  { name: '500 px element, whole screen', viewport: { width: 1000, height: 800, deviceScaleFactor: 1 },
    rows: 12, element: true, whole: true },
];

const shots = process.env.VORN_SCREENSHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-legible-'));
const site = fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-legible-site-'));
let session;
before(async () => {
  fs.mkdirSync(shots, { recursive: true });
  // A host page with the program in an element 500 CSS pixels wide.
  fs.writeFileSync(path.join(site, 'narrow.html'), '<!doctype html><meta charset="utf-8">' +
    '<script src="/embed.js"></script><h1>Rate your game</h1>' +
    '<vorn-program program="vorntst" style="width: 500px; height: 640px"></vorn-program>');
  session = await startBrowser(folder, [{ prefix: '/site/', folder: site, headers: {} }]);
});
after(async () => {
  console.log(table.join('\n'));
  if (session) await session.close();
  if (!process.env.VORN_SCREENSHOTS) fs.rmSync(shots, { recursive: true, force: true });
  fs.rmSync(site, { recursive: true, force: true });
});

// The page at `size`, on its first question, the focus on the program.
async function openAt(size) {
  const page = await session.browser.newPage();
  await page.setViewport(size.viewport);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(session.url(size.element ? 'site/narrow.html' : '?program=vorntst'));
  await waitFor('the first frame', () => page.evaluate(() =>
    document.querySelector('vorn-program')?.state?.frames > 0));
  await expectScreen(page, questionScreen(0, true), `${size.name}: question 1`);
  if (size.whole) {
    await page.click('vorn-program .vorn-whole');
    await waitFor('the whole screen', () => page.$eval('vorn-program .vorn-screen',
      (c) => c.dataset.shown === `0 0 ${c.width} ${c.height}`));
  }
  await settle(page);
  await page.focus('vorn-program .vorn-stage');
  return { page, errors };
}

// Waits until the screen's place has stayed the same for a tenth of a second.
async function settle(page) {
  let last = null;
  await waitFor('the screen to settle', async () => {
    const now = JSON.stringify(await shownPart(page));
    const still = now === last;
    last = now;
    if (!still) await new Promise((resolve) => setTimeout(resolve, 100));
    return still;
  });
}

// Where the part of the frame to be seen is, in CSS pixels of the viewport, and in mode
// pixels of the frame; the device pixel ratio.
async function shownPart(page) {
  return page.evaluate(() => {
    const canvas = document.querySelector('vorn-program .vorn-screen');
    const stage = document.querySelector('vorn-program .vorn-stage').getBoundingClientRect();
    const r = canvas.getBoundingClientRect();
    const [x, y, w, h] = canvas.dataset.shown.split(' ').map(Number);
    const scale = r.width / canvas.width;
    const left = Math.max(r.left + x * scale, stage.left), top = Math.max(r.top + y * scale, stage.top);
    return {
      clip: { x: left, y: top, width: Math.min(r.left + (x + w) * scale, stage.right) - left,
              height: Math.min(r.top + (y + h) * scale, stage.bottom) - top },
      canvas: { left: r.left, top: r.top, width: r.width, height: r.height },
      mode: [x, y, w, h], ratio: devicePixelRatio,
    };
  });
}

// The text rows' height in CSS pixels, from the picture (device pixels): the bands of rows
// with a lit pixel are the lines of text; every glyph of the BIOS font that the screens use
// starts on the third scan line of its cell, so the bands' tops are one text row apart.
function rowHeight(picture, ratio) {
  const lit = [];
  for (let y = 0; y < picture.height; ++y) {
    let any = false;
    for (let x = 0; x < picture.width && !any; ++x) {
      const at = (y * picture.width + x) * 4;
      any = Math.max(picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2]) > 80;
    }
    lit.push(any);
  }
  const tops = lit.map((on, y) => on && (y === 0 || !lit[y - 1]) ? y : -1).filter((y) => y >= 0);
  assert.ok(tops.length >= 3, `${tops.length} lines of text in the screenshot`);
  return (tops[tops.length - 1] - tops[0]) / (tops.length - 1) / ratio;
}

// Reads the screenshot `shot` and a crisp rendering of the same part of the frame, three
// device pixels a mode pixel, each as dark on white; the screenshot first resampled to the
// crisp rendering's size, so that the two differ only where the page's drawing does.
async function readBoth(page, part, shot, name) {
  const crisp = cropPicture(await canvasPixels(page), part.mode);
  const crispFile = path.join(shots, `${name}_crisp_ocr.png`);
  writeGreyPng(crispFile, crisp, kCrisp, kBorder);
  const shown = resample(readPng(shot), crisp.width * kCrisp, crisp.height * kCrisp);
  const shotFile = path.join(shots, `${name}_ocr.png`);
  writeGreyPng(shotFile, shown, 1, kBorder);
  return { crisp: readText(crispFile), shown: readText(shotFile) };
}
const kCrisp = 3, kBorder = 24;

// The edit distance between two texts: the fewest characters put in, taken out or changed.
function distance(a, b) {
  let row = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; ++i) {
    const next = [i];
    for (let j = 1; j <= b.length; ++j) {
      next.push(Math.min(row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1)));
    }
    row = next;
  }
  return row[b.length];
}

const table = [];

for (const size of sizes.filter((s) => !firefox || !s.viewport.hasTouch)) {
  test(`${size.name}: rows of ${size.rows} CSS px or more, read as a crisp rendering reads`, async () => {
    const { page, errors } = await openAt(size);
    const name = `legible_${size.name.replace(/[^0-9a-z]+/g, '_')}`;
    const found = [], ocr = [];
    let place = null;
    for (const k of [0, 2]) {
      if (k === 2) {
        await page.focus('vorn-program .vorn-stage');
        for (let answered = 0; answered < 2; ++answered) await page.keyboard.press('Enter');
        await expectScreen(page, questionScreen(2, true), `${size.name}: question 3`);
      }
      const what = `${size.name}, question ${k + 1}`;
      await settle(page);
      const part = await shownPart(page);
      // The screen stays where it was from one question to the next.
      if (place) assert.deepEqual(part, place, `${what}: the screen moved`);
      place = part;
      // Without the focus ring, which would light every row of the stage's edges.
      await page.evaluate(() => document.activeElement.blur());
      const shot = path.join(shots, `${name}_q${k + 1}.png`);
      await page.screenshot({ path: shot, clip: part.clip });
      const rows = rowHeight(readPng(shot), part.ratio);
      found.push(rows);
      assert.ok(rows >= size.rows, `${what}: rows ${rows.toFixed(2)} CSS px, fewer than ${size.rows}`);
      const { crisp, shown } = await readBoth(page, part, shot, `${name}_q${k + 1}`);
      const truth = questionScreen(k, true).split('\n').map((line) => line.trim());
      // Tesseract misreads some of the font's letters even there (V as U or Y, the blank
      // between parentheses), and a letter or two more or less from one scale to another;
      // a glyph that lost its strokes costs far more ("VIIRN HATING TEST", "[X) Yes").
      const misread = (lines) => truth.map((line, i) => distance(lines[i] || '', line));
      const [crispMisread, shownMisread] = [misread(crisp), misread(shown)];
      const sum = (list) => list.reduce((a, b) => a + b, 0);
      const reading = `crisp ${JSON.stringify(crisp)}, screenshot ${JSON.stringify(shown)}`;
      assert.equal(crisp.length, 4, `${what}: four lines in the crisp rendering, ${reading}`);
      assert.ok(crispMisread.every((n, i) => n <= 2 + truth[i].length / 10),
                `${what}: tesseract reads the crisp rendering, ${reading}`);
      assert.ok(shownMisread.every((n, i) => n <= crispMisread[i] + 2) &&
                sum(shownMisread) <= sum(crispMisread) + 2,
                `${what}: the screenshot reads as the crisp rendering, misread ` +
                `${shownMisread} against ${crispMisread}: ${reading}`);
      ocr.push(`${sum(shownMisread)}/${sum(crispMisread)}`);
      if (size.upright) {
        // The text copy in view, whole and at 14 CSS pixels or more, with no scrolling.
        const copy = await page.$eval('vorn-program .vorn-text', (e) => {
          const r = e.getBoundingClientRect();
          return { top: r.top, bottom: r.bottom, width: r.width, scrolled: scrollY,
                   font: parseFloat(getComputedStyle(e).fontSize), view: innerHeight,
                   whole: e.scrollHeight <= e.clientHeight + 1, text: e.textContent };
        });
        assert.equal(copy.text, questionScreen(k, true), `${what}: the text copy`);
        assert.ok(copy.top >= 0 && copy.bottom <= copy.view && copy.width > 100 && copy.whole &&
                  copy.scrolled === 0, `${what}: the text copy in view, ${JSON.stringify(copy)}`);
        assert.ok(copy.font >= 14, `${what}: the text copy at ${copy.font} CSS px`);
      }
    }
    table.push(`# ${size.name.padEnd(30)} ratio ${String(place.ratio).padEnd(5)} rows ` +
               `${found.map((r) => r.toFixed(2)).join(' and ')} CSS px; characters misread ` +
               `(screenshot/crisp) ${ocr.join(' and ')}`);
    assert.deepEqual(errors, []);
    await page.close();
  });
}

