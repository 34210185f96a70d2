// The page on phones and tablets, in headless Chromium emulating them (touch, device pixel
// ratio): VORNTST answered by taps on its on-screen keys upright and on its side, with the
// exact rating line of each answer set and the question and marked answer in the
// accessibility tree after each key; VORN's five pictures by taps on the button, one per
// tap, and its full screen; the stage's size at five viewports against the scale rule.
//
//   node tests/web/phone_test.js [PAGE-FOLDER]   (default build-web/page; exit 77 without it)
//
// With VORN_SCREENSHOTS set, each program on the upright phone is saved there
// (phone_vorntst.png, phone_vorn.png). The stage and canvas found at each viewport are printed.
'use strict';

const path = require('path');
const assert = require('node:assert/strict');
const { test, before, after } = require('node:test');

const {
  testedPageFolder, startBrowser, waitFor, readBitmap, expectPicture, title, questions,
  questionScreen, expectScreen, saveScreenshot,
} = require('./browser.js');

const folder = testedPageFolder(process.argv[2], 'the phone emulation needs Chromium');

const portrait = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const landscape = { ...portrait, width: 844, height: 390, isLandscape: true };
const viewports = [
  { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  portrait,
  landscape,
  { width: 768, height: 1024, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  { width: 1400, height: 1100, deviceScaleFactor: 1 },
];
const frames = { vorn: [640, 480], vorntst: [640, 400] };

let session;
before(async () => { session = await startBrowser(folder); });
after(async () => { if (session) await session.close(); });

async function openPage(program, viewport, prepare) {
  const page = await session.browser.newPage();
  await page.setViewport(viewport);
  if (prepare) await prepare(page);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(session.url(`?program=${program}`));
  await waitFor('the first frame', () => page.evaluate(() => window.vornPage?.frames > 0));
  return { page, errors };
}

// The boxes of the page's parts, in CSS pixels of the viewport.
async function boxes(page) {
  return page.evaluate(() => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    const canvas = document.querySelector('vorn-program .vorn-screen');
    // The part of the frame to be seen (on a text screen, the part with text), and its box.
    const [x, y, w, h] = canvas.dataset.shown.split(' ').map(Number);
    const c = canvas.getBoundingClientRect(), scale = c.width / canvas.width;
    return {
      stage: box(document.querySelector('vorn-program .vorn-stage')),
      canvas: box(canvas),
      frame: [canvas.width, canvas.height],
      part: [w, h],
      copy: box(document.querySelector('vorn-program .vorn-text')),
      screen: { left: c.left + x * scale, top: c.top + y * scale, right: c.left + (x + w) * scale,
                bottom: c.top + (y + h) * scale, width: w * scale, height: h * scale },
      keys: [...document.querySelectorAll('vorn-program .vorn-key')]
        .filter((k) => k.offsetParent !== null).map((k) => ({ name: k.dataset.key, ...box(k) })),
      ratio: window.devicePixelRatio,
      viewport: [innerWidth, innerHeight],
    };
  });
}

const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

// The scale rule, for the part of the frame to be seen (the whole frame, or the part of a text
// screen with text): where it fits on the stage at one mode pixel per CSS pixel, whole steps of
// device pixels, the largest that fits; where it does not, the largest size that fits, filling
// the narrow side but for a thin border. Centred either way, never under a key.
function checkFit(b, what) {
  const [fw, fh] = b.part;
  const { stage, screen: canvas, ratio } = b;
  const near = (x, y, within = 1) => Math.abs(x - y) <= within;
  assert.ok(near(canvas.width / fw, canvas.height / fh, 0.01), `${what}: square pixels`);
  assert.ok(canvas.left >= stage.left - 0.5 && canvas.right <= stage.right + 0.5 &&
            canvas.top >= stage.top - 0.5 && canvas.bottom <= stage.bottom + 0.5,
            `${what}: the canvas inside the stage`);
  assert.ok(near(canvas.left - stage.left, stage.right - canvas.right) &&
            near(canvas.top - stage.top, stage.bottom - canvas.bottom), `${what}: centred`);
  const devicePerMode = canvas.width * ratio / fw;
  if (stage.width >= fw && stage.height >= fh) {
    assert.ok(near(devicePerMode, Math.round(devicePerMode), 0.01), `${what}: whole steps, ${devicePerMode}`);
    const next = Math.round(devicePerMode) + 1;
    assert.ok(fw * next > stage.width * ratio || fh * next > stage.height * ratio,
              `${what}: the largest whole step (${devicePerMode})`);
  } else {
    const border = Math.min(stage.width - canvas.width, stage.height - canvas.height);
    assert.ok(border <= 2, `${what}: a thin border on the narrow side, ${border} px`);
  }
  for (const key of b.keys) {
    assert.ok(!overlaps(key, canvas), `${what}: key ${key.name} off the screen`);
    assert.ok(key.width >= 44 && key.height >= 44, `${what}: key ${key.name} ${key.width}x${key.height}`);
  }
}

// The boxes once the layout has settled to one that keeps the rule (`extra` too, if given),
// else the rule's first failure as the test's.
async function settledFit(page, what, extra = () => true) {
  let b;
  try {
    await waitFor(what, async () => {
      b = await boxes(page);
      try {
        checkFit(b, what);
        return extra(b);
      } catch {
        return false;
      }
    });
  } catch {
    checkFit(b, what);
    assert.fail(`${what}: stage ${b.stage.width}x${b.stage.height}, screen ${b.screen.width}x${b.screen.height}`);
  }
  return b;
}

test('the stage at five viewports: whole steps where the frame fits, else the largest fit', async () => {
  for (const viewport of viewports) {
    for (const program of ['vorn', 'vorntst']) {
      const { page, errors } = await openPage(program, viewport);
      const what = `${program} at ${viewport.width}x${viewport.height}`;
      const b = await settledFit(page, what, (found) => found.frame.join('x') === frames[program].join('x'));
      const touch = Boolean(viewport.hasTouch);
      assert.equal(b.keys.length, program === 'vorntst' && touch ? 3 : 0, `${what}: on-screen keys`);
      // vorntst shows the part of its text screen that its screens use (61 columns and 4 rows,
      // half a cell around them), vorn its whole frame.
      assert.deepEqual(b.part, program === 'vorntst' ? [496, 72] : frames[program], `${what}: the part shown`);
      // Readable: on a phone upright the screen is as wide as the phone; where it fits, at
      // least one CSS pixel per mode pixel.
      const [vw] = b.viewport;
      const [pw, ph] = b.part;
      if (vw < pw) assert.ok(b.screen.width >= vw - 2, `${what}: ${b.screen.width} wide`);
      if (b.stage.width >= pw && b.stage.height >= ph) {
        assert.ok(b.screen.width >= pw, `${what}: ${b.screen.width} wide`);
      }
      console.log(`# ${what} at ratio ${b.ratio}: stage ${b.stage.width}x${b.stage.height}, ` +
                  `screen ${b.screen.width.toFixed(1)}x${b.screen.height.toFixed(1)} at ` +
                  `${(b.screen.width / pw).toFixed(3)} CSS px per mode pixel`);
      assert.deepEqual(errors, []);
      await page.close();
    }
  }
});

test('turning the phone fits the stage again, the keys below and then beside the screen; Keys hides them', async () => {
  const { page, errors } = await openPage('vorntst', portrait);
  for (const [viewport, where] of [[landscape, 'beside'], [portrait, 'below']]) {
    await page.setViewport(viewport);
    const what = `vorntst turned to ${viewport.width}x${viewport.height}`;
    const b = await settledFit(page, what, (found) => found.viewport[0] === viewport.width &&
      found.keys.every((k) => (where === 'below' ? k.top >= found.screen.bottom : k.left >= found.screen.right)));
    assert.equal(b.keys.length, 3, `${what}: the keys`);
  }
  // "Keys" hides them; the screen, as wide as the phone already, stays so, and the text copy
  // moves up into their room. Pressed again, it shows them.
  const before = await boxes(page);
  await page.tap('vorn-program .vorn-keys-toggle');
  const hidden = await settledFit(page, 'the keys hidden', (b) => b.keys.length === 0);
  assert.ok(hidden.screen.width >= before.screen.width && hidden.screen.width >= portrait.width - 2,
            `the screen as wide as the phone, ${hidden.screen.width}`);
  assert.ok(hidden.copy.top < before.copy.top, 'the text copy takes the keys\' room');
  assert.equal(await page.$eval('vorn-program .vorn-keys-toggle', (t) => t.getAttribute('aria-pressed')), 'false');
  await page.tap('vorn-program .vorn-keys-toggle');
  await settledFit(page, 'the keys shown again', (b) => b.keys.length === 3);
  assert.deepEqual(errors, []);
  await page.close();
});

// A tap on the middle of the on-screen key `name`.
async function tapKey(page, name) {
  const at = await page.$eval(`vorn-program .vorn-key[data-key="${name}"]`, (k) => {
    const r = k.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  await page.touchscreen.tap(...at);
}

// The accessibility tree as one list of its nodes' names and roles.
async function accessibleNames(page) {
  const names = [];
  const walk = (node) => {
    if (node.name) names.push({ role: node.role, name: node.name });
    for (const child of node.children || []) walk(child);
  };
  walk(await page.accessibility.snapshot());
  return names;
}

// After a key: the question and its marked answer are in the accessibility tree.
async function expectAccessible(page, k, yes, what) {
  const names = await accessibleNames(page);
  const text = names.map((n) => n.name).join('\n');
  assert.ok(text.includes(questions[k]), `${what}: the question in the accessibility tree`);
  assert.ok(text.includes(yes ? '(X) Yes' : '(X) No'), `${what}: the marked answer in the accessibility tree`);
}

// Answer sets and the rating line each gives; the mark starts on Yes, 8 or 2 moves it.
const answerSets = [
  { answers: 'YYYYY', rating: 'GAME IS RATED: F FOR FRICKEN AWESOME' },
  { answers: 'NNNNN', rating: 'GAME IS RATED: G FOR GAY' },
  { answers: 'YNNYN', rating: 'GAME IS RATED: B FOR BLAND' },
  { answers: 'NYYNY', rating: 'GAME IS RATED: A FOR AWESOME' },
  { answers: 'YYNYY', rating: 'GAME IS RATED: F FOR FRICKEN AWESOME' },
  { answers: 'NNNYN', rating: 'GAME IS RATED: G FOR GAY' },
];

for (const [orientation, viewport] of [['upright', portrait], ['on its side', landscape]]) {
  test(`vorntst on a phone ${orientation}: the on-screen keys answer, with the exact rating`, async () => {
    for (const [n, { answers, rating }] of answerSets.entries()) {
      const { page, errors } = await openPage('vorntst', viewport);
      const what = `${answers} ${orientation}`;
      const b = await boxes(page);
      const canvas = b.screen;
      for (const key of b.keys) {
        if (viewport === portrait) assert.ok(key.top >= canvas.bottom, `${what}: ${key.name} below the screen`);
        else assert.ok(key.left >= canvas.right, `${what}: ${key.name} beside the screen`);
      }
      if (n === 0) {
        // The keys are buttons named by the key and what it does; the focus is on the program.
        const buttons = (await accessibleNames(page)).filter((x) => x.role === 'button').map((x) => x.name);
        for (const name of ['8 Move mark', '2 Move mark', 'Enter Answer']) {
          assert.ok(buttons.includes(name), `${what}: a button "${name}" in ${JSON.stringify(buttons)}`);
        }
        assert.equal(await page.evaluate(() => document.activeElement.className), 'vorn-stage',
                     `${what}: the focus on the program's screen`);
      }
      for (let k = 0; k < 5; ++k) {
        await expectScreen(page, questionScreen(k, true), `${what}: question ${k + 1}`);
        if (answers[k] === 'N') {
          await tapKey(page, k % 2 ? '2' : '8');
          await expectScreen(page, questionScreen(k, false), `${what}: question ${k + 1} marked No`);
          if (n === 0 || n === 3) await expectAccessible(page, k, false, `${what}: question ${k + 1}`);
        } else if (n === 0 || n === 3) {
          await expectAccessible(page, k, true, `${what}: question ${k + 1}`);
        }
        await tapKey(page, 'Enter');
      }
      const result = [title, rating, 'PRESS ANY KEY TO CONTINUE...'].join('\n');
      await expectScreen(page, result, `${what}: the rating`);
      if (n === 0 && viewport === portrait) await saveScreenshot(page, 'phone_vorntst.png');
      assert.equal(await page.evaluate(() => window.vornPage.status), null, `${what}: it waits for a key`);
      // Any key ends it: a tap on the screen, or one of the keys.
      if (n % 2) {
        await page.touchscreen.tap(b.stage.left + b.stage.width / 2, b.stage.top + 10);
      } else {
        await tapKey(page, '2');
      }
      await waitFor(`${what}: the end`, () => page.evaluate(() => window.vornPage.status !== null), 3);
      assert.equal(await page.evaluate(() => window.vornPage.status), 0);
      assert.deepEqual(errors, []);
      await page.close();
    }
  });
}

const pictures = path.join(folder, 'drive_c', 'VORN');
const slides = ['VORN', 'G', 'B', 'A', 'F'].map((name) => readBitmap(path.join(pictures, `${name}.BMP`)));
const buttons = [[492, 408], [446, 425], [355, 357], [337, 412], [451, 364]];

// Viewport coordinates of the middle of mode pixel (x, y) and that mode pixel as the driver
// gets it back through the page's scale (the cursor's square starts there).
async function tapPoint(page, x, y) {
  const b = await boxes(page);
  const [fw, fh] = b.frame;
  const px = b.canvas.left + (x + 0.5) * b.canvas.width / fw;
  const py = b.canvas.top + (y + 0.5) * b.canvas.height / fh;
  return [px, py];
}

test('vorn on a phone: one picture per tap on the button, and full screen', async () => {
  for (const viewport of [portrait, landscape]) {
    // The slide events, as they reach the document. On its side, the phone's browser is one
    // without the Fullscreen API (as a phone's often is): the screen fills the viewport instead.
    const withoutApi = viewport === landscape;
    const { page, errors } = await openPage('vorn', viewport, (p) => p.evaluateOnNewDocument((refuse) => {
      window.slides = [];
      document.addEventListener('vorn-slide', (e) => window.slides.push(e.detail.index));
      if (refuse) Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false });
    }, withoutApi));
    const shown = [];
    await expectPicture(page, slides[0], 0, 0, 'the title picture');
    for (let stage = 0; stage < 4; ++stage) {
      const [x, y] = buttons[stage];
      await page.touchscreen.tap(...await tapPoint(page, x, y));
      // The cursor follows the finger: its square starts within a mode pixel of the tap.
      await expectPicture(page, slides[stage + 1], x, y, `tap ${stage + 1}: ${'GBAF'[stage]}`, { slack: 1 });
      await new Promise((resolve) => setTimeout(resolve, 300));
      await expectPicture(page, slides[stage + 1], x, y, `tap ${stage + 1}, a moment later`, { slack: 1 });
      shown.push(stage + 1);
    }
    assert.deepEqual(await page.evaluate(() => window.slides), [0, ...shown], 'a slide event per picture');
    if (viewport === portrait) await saveScreenshot(page, 'phone_vorn.png');
    // Full screen: the screen fills the viewport, its picture the narrow side.
    const tapFullscreen = async () => page.touchscreen.tap(...await page.$eval('vorn-program .vorn-fullscreen', (t) => {
      const r = t.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    }));
    await tapFullscreen();
    const what = `full screen at ${viewport.width}x${viewport.height}${withoutApi ? ' without the API' : ''}`;
    await settledFit(page, what, (b) => b.stage.width === viewport.width &&
      b.stage.height === viewport.height &&
      Math.min(viewport.width - b.canvas.width, viewport.height - b.canvas.height) <= 2);
    assert.equal(await page.evaluate(() => document.fullscreenElement !== null), !withoutApi,
                 `${what}: ${withoutApi ? 'the viewport filled' : 'the Fullscreen API'}`);
    // Its button, now "Leave full screen", puts the page back.
    assert.equal(await page.$eval('vorn-program .vorn-fullscreen', (t) => t.textContent), 'Leave full screen');
    await tapFullscreen();
    await settledFit(page, `${what}, left`, (found) => found.stage.height < viewport.height);
    assert.equal(await page.evaluate(() => document.fullscreenElement), null);
    assert.deepEqual(errors, []);
    await page.close();
  }
});
