// The page on a phone (headless Chromium emulating one: touch, device pixel ratio 3) where the
// link is bad and nobody can get stuck: taps while G.BMP is held back count for the picture on
// the screen, and a press held through its load fires the next stage at once; a fetch that
// fails for the network (a picture, or the program's own WebAssembly) is tried again, said so
// in words, and recovers by Retry once the link is back; a tap ends every key wait of both
// programs; after the end, "Run again" starts the program anew; until the first frame a bar
// shows the bytes on their way, and keys tapped meanwhile are kept. In Firefox, which has no
// such emulation, the first four run with the mouse in a desktop's window.
//
//   node tests/web/flow_test.js [PAGE-FOLDER]   (default build-web/page; exit 77 without it)
'use strict';

const path = require('path');
const assert = require('node:assert/strict');
const { test, before, after } = require('node:test');

const {
  testedPageFolder, startBrowser, waitFor, readBitmap, expectPicture, expectScreen,
  questionScreen, title,
} = require('./browser.js');

const folder = testedPageFolder(process.argv[2]);

const touch = process.env.VORN_BROWSER !== 'firefox';
const onlyTouch = { skip: touch ? false : 'a phone\'s touch and network: Chromium\'s emulation' };
const phone = touch ? { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }
  : { width: 1000, height: 800 };
const pictures = path.join(folder, 'drive_c', 'VORN');
const slides = ['VORN', 'G', 'B', 'A', 'F'].map((name) => readBitmap(path.join(pictures, `${name}.BMP`)));
// The middle of each stage's button (the hot-spots of the presenter's slide table); the
// title's lies in G's hot-spot too.
const buttons = [[492, 408], [446, 425], [355, 357], [337, 412], [451, 364]];
const gPicture = /\/drive_c\/VORN\/G\.BMP\.gz$/;

let session;
before(async () => { session = await startBrowser(folder); });
after(async () => { if (session) await session.close(); });

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Opens `program` on the phone with the events of the element kept in window.events
// ([type, detail]); `route(request)`, if given, answers a request itself (returning true).
async function openPhone(program, route, { firstFrame = true } = {}) {
  const page = await session.browser.newPage();
  await page.setViewport(phone);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.evaluateOnNewDocument(() => {
    window.events = [];
    for (const type of ['vorn-start', 'vorn-slide', 'vorn-result', 'vorn-end', 'vorn-error']) {
      document.addEventListener(type, (e) => window.events.push([type, e.detail]));
    }
  });
  await page.setCacheEnabled(false);  // every file from the host, as the test routes it
  if (route) {
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (!route(request)) request.continue();
    });
  }
  await page.goto(session.url(`?program=${program}`));
  if (firstFrame) await waitFor('the first frame', () => page.evaluate(() => window.vornPage?.frames > 0));
  return { page, errors };
}

const events = (page, type) =>
  page.evaluate((t) => window.events.filter(([name]) => name === t).map(([, detail]) => detail), type);
const status = (page) => page.evaluate(() => window.vornPage.status);

// Viewport coordinates of the middle of mode pixel (x, y) of the canvas.
async function pointOf(page, x, y) {
  return page.evaluate(([mx, my]) => {
    const canvas = document.querySelector('vorn-program .vorn-screen');
    const r = canvas.getBoundingClientRect();
    return [r.left + (mx + 0.5) * r.width / canvas.width, r.top + (my + 0.5) * r.height / canvas.height];
  }, [x, y]);
}

// A tap at viewport point (x, y), or a click where there is no touch.
async function tap(page, x, y) {
  if (touch) await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
}

async function tapAt(page, x, y) {
  await tap(page, ...await pointOf(page, x, y));
}

async function tapSelector(page, selector) {
  const at = await page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  await tap(page, ...at);
}

// Answers vorntst's five questions Yes by its on-screen Enter, each once its screen is up.
async function answerYes(page) {
  for (let k = 0; k < 5; ++k) {
    await expectScreen(page, questionScreen(k, true), `question ${k + 1}`);
    await tapSelector(page, 'vorn-program .vorn-key[data-key="Enter"]');
  }
}

// The notice over the screen as a person sees it (null when it is out of sight) and as the
// accessibility tree has it: its words in a live region, its bar and its button.
async function notice(page) {
  const seen = await page.evaluate(() => {
    const box = document.querySelector('vorn-program .vorn-notice');
    const r = box ? box.getBoundingClientRect() : { width: 0, height: 0 };
    if (r.width < 100 || r.height < 10) return null;
    const bar = box.querySelector('progress');
    return {
      words: box.querySelector('[role="status"]').textContent,
      bar: bar.hidden ? null : { value: bar.value, max: bar.max, text: bar.getAttribute('aria-valuetext') },
      retry: !box.querySelector('.vorn-retry').hidden,
    };
  });
  if (!seen) return null;
  if (!touch) {
    // Firefox's puppeteer shows no accessibility tree: the words are those of the live region
    // (role status) above, and Retry is a button of the page's.
    seen.heard = true;
    seen.button = seen.retry;
    return seen;
  }
  const nodes = [];
  const walk = (node) => {
    nodes.push(node);
    for (const child of node.children || []) walk(child);
  };
  walk(await page.accessibility.snapshot({ interestingOnly: false }));
  seen.heard = nodes.some((n) => (n.role === 'status' || n.role === 'StaticText') && n.name === seen.words);
  seen.button = nodes.some((n) => n.role === 'button' && n.name === 'Retry');
  return seen;
}

async function expectNotice(page, pattern, what) {
  return waitFor(what, async () => {
    const n = await notice(page);
    return n && pattern.test(n.words) && n.heard ? n : null;
  }, 15);
}

// The slide the canvas shows, with the finger's cursor at the button it tapped.
async function expectSlide(page, k, at, what) {
  await expectPicture(page, slides[k], at[0], at[1], what, { slack: 1 });
}

test('taps while G.BMP is held back count for the picture on the screen', async () => {
  let held = [];
  const { page, errors } = await openPhone('vorn', (request) => gPicture.test(request.url()) && held.push(request));
  await waitFor('G.BMP asked for', () => held.length > 0);
  const [x, y] = buttons[0];
  await tapAt(page, x, y);
  // The program waits for G: the page says so, in words that the accessibility tree has.
  const waiting = await expectNotice(page, /VORN waits for G\.BMP to arrive/, 'the notice of the wait');
  assert.ok(waiting.bar, 'with a bar');
  await tapAt(page, x, y);
  await tapAt(page, x, y);
  await pause(300);
  held.forEach((request) => request.continue());
  held = [];
  await expectSlide(page, 1, buttons[0], 'G after the quick taps');
  await pause(700);
  await expectSlide(page, 1, buttons[0], 'G a moment later: the taps were over before it came');
  assert.deepEqual((await events(page, 'vorn-slide')).map((e) => e.index), [0, 1], 'a slide event for G');
  assert.equal(await notice(page), null, 'the notice gone');
  await tapAt(page, ...buttons[1]);
  await expectSlide(page, 2, buttons[1], 'B after the next tap');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a press held through the load of G fires its stage at once', async () => {
  let held = null;
  const { page, errors } = await openPhone('vorn', (request) => gPicture.test(request.url()) && (held = request));
  await waitFor('G.BMP asked for', () => held !== null);
  const at = await pointOf(page, ...buttons[0]);  // in the title's hot-spot and G's
  await tap(page, ...at);
  if (touch) await page.touchscreen.touchStart(...at);
  else await page.mouse.down();
  await pause(300);
  held.continue();
  await expectSlide(page, 2, buttons[0], 'B: the held press fired G\'s stage');
  await pause(500);
  await expectSlide(page, 2, buttons[0], 'B still: one press, one stage');
  if (touch) await page.touchscreen.touchEnd();
  else await page.mouse.up();
  assert.deepEqual((await events(page, 'vorn-slide')).map((e) => e.index), [0, 1, 2], 'G was told too');
  assert.deepEqual(errors, []);
  await page.close();
});

test('G.BMP failing for the network is tried again, told, and recovers by Retry', async () => {
  let linked = false;
  const asked = [];
  const { page, errors } = await openPhone('vorn', (request) => {
    if (!gPicture.test(request.url()) || linked) return false;
    asked.push(Date.now());
    request.abort('internetdisconnected');
    return true;
  });
  await tapAt(page, ...buttons[0]);
  await expectNotice(page, /G\.BMP did not arrive: the network failed\. Trying again/, 'the try again told');
  const failed = await expectNotice(page, /^The network failed: G\.BMP did not arrive/, 'the failure told');
  assert.ok(failed.retry && failed.button, 'a Retry button, in the accessibility tree');
  assert.ok(asked.length >= 4, `fetched ${asked.length} times`);
  // The waits between the tries grow.
  const waits = asked.slice(1).map((t, i) => t - asked[i]);
  assert.ok(waits.every((w, i) => i === 0 || w > waits[i - 1]), `growing waits: ${waits.join(' ')} ms`);
  // The program still waits for G: no missing file, no "Unknown type.".
  assert.equal(await status(page), null);
  assert.equal(await page.evaluate(() => window.vornPage.message), '');
  await tapSelector(page, 'vorn-program .vorn-retry');  // the link is still down
  await expectNotice(page, /^The network failed: G\.BMP did not arrive/, 'the failure told again');
  linked = true;
  await tapSelector(page, 'vorn-program .vorn-retry');
  await expectSlide(page, 1, buttons[0], 'G once the link is back');
  assert.equal(await notice(page), null, 'the notice gone');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the program\'s own WebAssembly failing for the network: told, and Retry starts it', async () => {
  let linked = false;
  const { page, errors } = await openPhone('vorntst', (request) => {
    if (!/vorntst\.wasm\.gz$/.test(request.url()) || linked) return false;
    request.abort('internetdisconnected');
    return true;
  }, { firstFrame: false });
  const failed = await expectNotice(page, /^VORNTST could not start: the network failed while fetching vorntst\.wasm/,
                                    'the failure told');
  assert.ok(failed.retry && failed.button, 'a Retry button, in the accessibility tree');
  linked = true;
  await tapSelector(page, 'vorn-program .vorn-retry');
  await expectScreen(page, questionScreen(0, true), 'question 1 once the link is back');
  assert.equal(await notice(page), null, 'the notice gone');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a tap ends every key wait: the rating, a failure message, the closing wait (then Run again)', onlyTouch, async () => {
  // vorntst's rating screen.
  {
    const { page, errors } = await openPhone('vorntst');
    await answerYes(page);
    await expectScreen(page, [title, 'GAME IS RATED: F FOR FRICKEN AWESOME',
                              'PRESS ANY KEY TO CONTINUE...'].join('\n'), 'the rating');
    await tapSelector(page, 'vorn-program .vorn-stage');
    await waitFor('the end', async () => (await status(page)) === 0, 3);
    assert.deepEqual(errors, []);
    await page.close();
  }
  // vorn's message for a picture the host lacks.
  {
    const { page, errors } = await openPhone('vorn', (request) => /\/G\.BMP(\.gz)?$/.test(request.url()) &&
      (request.respond({ status: 404, body: '' }), true));
    await tapAt(page, ...buttons[0]);
    await waitFor('the message', async () => (await page.evaluate(() => window.vornPage.message)) === 'Unknown type.');
    await pause(300);
    assert.equal(await status(page), null, 'it waits for a key');
    await tapAt(page, 320, 240);
    await waitFor('the end', async () => (await status(page)) === 1, 3);
    assert.deepEqual(errors, []);
    await page.close();
  }
  // vorn's closing wait: the tap that begins it does not end it, the next one does.
  {
    const { page, errors } = await openPhone('vorn');
    for (let stage = 0; stage < 4; ++stage) {
      await tapAt(page, ...buttons[stage]);
      await expectSlide(page, stage + 1, buttons[stage], `${'GBAF'[stage]}`);
    }
    await tapAt(page, ...buttons[4]);
    await pause(500);
    assert.equal(await status(page), null, 'the closing wait is on');
    const tapped = Date.now();
    await tapAt(page, 320, 100);
    await waitFor('the end', async () => (await status(page)) === 0, 3);
    assert.ok(Date.now() - tapped < 3000, 'ended by the tap, not by its 10 s');
    // Run again: the presentation from its title, its drive anew.
    await tapSelector(page, 'vorn-program .vorn-again');
    await expectSlide(page, 0, [0, 0], 'the title of the second run, the pointer where it starts');
    await tapAt(page, ...buttons[0]);
    await expectSlide(page, 1, buttons[0], 'G of the second run');
    assert.deepEqual((await events(page, 'vorn-slide')).map((e) => e.index), [0, 1, 2, 3, 4, 0, 1]);
    assert.deepEqual(errors, []);
    await page.close();
  }
});

test('after the end, Run again starts the program anew and tells the page', onlyTouch, async () => {
  const { page, errors } = await openPhone('vorntst');
  await answerYes(page);
  await waitFor('the rating', async () => (await events(page, 'vorn-result')).length === 1);
  const whole = () => page.$eval('vorn-program .vorn-whole', (b) => !b.hidden);
  assert.equal(await whole(), true, 'Whole screen offered while it runs');
  await tapSelector(page, 'vorn-program .vorn-key[data-key="8"]');
  await waitFor('the end', async () => (await status(page)) === 0, 3);
  // The keys do nothing now, nor Whole screen, which goes; Run again is a button, and the one
  // way on.
  assert.equal(await page.$$eval('vorn-program .vorn-key', (keys) => keys.every((k) => k.disabled &&
    Number(getComputedStyle(k).opacity) < 0.5)), true, 'the keys disabled, and dimmed');
  assert.equal(await whole(), false, 'no Whole screen once it ended');
  const again = await page.$eval('vorn-program .vorn-again', (b) => ({ shown: !b.hidden, tag: b.tagName }));
  assert.deepEqual(again, { shown: true, tag: 'BUTTON' });
  await tapSelector(page, 'vorn-program .vorn-again');
  await expectScreen(page, questionScreen(0, true), 'question 1 of the second run');
  assert.deepEqual(await events(page, 'vorn-start'), [{ program: 'vorntst', run: 1 }, { program: 'vorntst', run: 2 }]);
  assert.equal(await status(page), null);
  assert.equal(await page.$eval('vorn-program .vorn-again', (b) => b.hidden), true);
  assert.equal(await whole(), true, 'Whole screen again in the second run');
  await tapSelector(page, 'vorn-program .vorn-key[data-key="2"]');
  await expectScreen(page, questionScreen(0, false), 'question 1 of the second run, marked No');
  for (let k = 0; k < 5; ++k) await tapSelector(page, 'vorn-program .vorn-key[data-key="Enter"]');
  await waitFor('the second rating', async () => (await events(page, 'vorn-result')).length === 2);
  assert.equal((await events(page, 'vorn-result'))[1].yes, 4);
  assert.deepEqual(errors, []);
  await page.close();
});

test('until the first frame a bar shows the bytes on their way; keys tapped meanwhile are kept', onlyTouch, async () => {
  // The program's WebAssembly is held back until the test has seen the bar and tapped 8.
  let held = null;
  const { page, errors } = await openPhone('vorntst', (request) => /vorntst\.wasm\.gz$/.test(request.url()) &&
    (held = request), { firstFrame: false });
  await waitFor('the WebAssembly asked for', () => held !== null);
  const shown = await expectNotice(page, /Fetching VORNTST/, 'the notice while it loads');
  assert.ok(shown.bar, 'a bar');
  await page.waitForSelector('vorn-program .vorn-key[data-key="8"]');
  await tapSelector(page, 'vorn-program .vorn-key[data-key="8"]');
  // Slowly, to see the bytes count.
  const cdp = await page.createCDPSession();
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 50, downloadThroughput: 100 * 1024, uploadThroughput: 100 * 1024,
  });
  held.continue();
  const counted = await waitFor('bytes counted', async () => {
    const n = await notice(page);
    return n && n.bar && n.bar.value > 0 && n.bar.max > 1 && n.bar.value < n.bar.max ? n : null;
  });
  assert.match(counted.bar.text, /^\d+ KB of \d+ KB$/, 'the bar says how much of how much');
  await waitFor('the first frame', () => page.evaluate(() => window.vornPage?.frames > 0), 60);
  await expectScreen(page, questionScreen(0, false), 'question 1 marked No by the kept 8');
  assert.equal(await notice(page), null, 'the notice gone');
  assert.deepEqual(errors, []);
  await page.close();
});
