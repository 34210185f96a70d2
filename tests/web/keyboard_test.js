// The page with a keyboard and a screen reader, in headless Chromium (the keyboard in Firefox
// too, with VORN_BROWSER=firefox): Tab and Shift+Tab go
// through a page of two programs and a button of its own, both ways, and reach the program
// as no key; Enter and Space on a focused button do that button's action, never the program's
// key; the focused screen's accessible description is what it says (the question and its
// marked answer, VORN's picture, a failure message); on a touch screen every control is at
// least 44x44 CSS pixels, and no key of a keyboard is named there.
//
//   node tests/web/keyboard_test.js [PAGE-FOLDER]   (default build-web/page; exit 77 without it)
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const assert = require('node:assert/strict');
const { test, before, after } = require('node:test');

const {
  testedPageFolder, startBrowser, waitFor, questionScreen, expectScreen,
} = require('./browser.js');

const folder = testedPageFolder(process.argv[2]);
// Firefox (VORN_BROWSER=firefox) has neither the accessibility tree nor touch emulation here:
// there, the keyboard alone.
const onlyChromium = process.env.VORN_BROWSER === 'firefox' && 'the accessibility tree and touch emulation need Chromium';

const site = fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-keyboard-'));
let session;
before(async () => {
  fs.writeFileSync(path.join(site, 'two.html'), '<!doctype html><meta charset="utf-8">' +
    '<script src="/embed.js"></script><h1>Two programs</h1>' +
    '<vorn-program program="vorntst" keys="on" style="height: 420px"></vorn-program>' +
    '<vorn-program program="vorn" style="height: 420px"></vorn-program>' +
    '<button id="after" type="button">After</button>');
  session = await startBrowser(folder, [{ prefix: '/site/', folder: site, headers: {} }]);
});
after(async () => {
  if (session) await session.close();
  fs.rmSync(site, { recursive: true, force: true });
});

const vorntst = 'vorn-program[program="vorntst"]';
const vorn = 'vorn-program[program="vorn"]';

async function openPage(query, viewport = { width: 1200, height: 1000 }, prepare) {
  const page = await session.browser.newPage();
  await page.setViewport(viewport);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (prepare) await prepare(page);
  await page.goto(session.url(query));
  await waitFor('the first frames', () => page.evaluate(() =>
    [...document.querySelectorAll('vorn-program')].every((e) => e.state?.frames > 0)));
  return { page, errors };
}

// Where the focus is: "vorntst stage", "vorn vorn-fullscreen", "page after", ...
const focused = (page) => page.evaluate(() => {
  const e = document.activeElement;
  const program = e.closest('vorn-program');
  const what = e.id || e.className.split(' ').filter((c) => c !== 'vorn-tool').pop();
  return `${program ? program.getAttribute('program') : 'page'} ${what}${e.dataset.key ? ` ${e.dataset.key}` : ''}`;
});

// The accessible description of the focused node, its blanks collapsed as in the tree.
async function focusedDescription(page) {
  const find = (node) => {
    if (node.focused) return node;
    for (const child of node.children || []) {
      const found = find(child);
      if (found) return found;
    }
    return null;
  };
  const node = find(await page.accessibility.snapshot({ interestingOnly: false }));
  return node ? node.description || '' : null;
}
const described = (text) => text.replace(/\s+/g, ' ').trim();

test('Tab and Shift+Tab go through two programs and the page\'s button, both ways, as no key', async () => {
  const { page, errors } = await openPage('site/two.html');
  await page.focus(`${vorntst} .vorn-stage`);
  const stops = async (shift) => {
    const seen = [];
    if (shift) await page.keyboard.down('Shift');
    for (let n = 0; n < 20; ++n) {
      await page.keyboard.press('Tab');
      seen.push(await focused(page));
    }
    if (shift) await page.keyboard.up('Shift');
    return seen;
  };
  const forward = await stops(false);
  const wanted = ['vorntst vorn-key 8', 'vorntst vorn-save', 'vorn vorn-stage', 'vorn vorn-fullscreen', 'page after'];
  for (const stop of wanted) assert.ok(forward.includes(stop), `Tab reaches ${stop}: ${forward.join(', ')}`);
  assert.ok(forward.indexOf('vorn vorn-stage') < forward.indexOf('page after'), `in the page's order: ${forward}`);
  await page.focus('#after');
  const back = await stops(true);
  for (const stop of ['vorn vorn-fullscreen', 'vorn vorn-stage', 'vorntst vorn-key Enter', 'vorntst vorn-stage']) {
    assert.ok(back.includes(stop), `Shift+Tab reaches ${stop}: ${back.join(', ')}`);
  }
  assert.ok(back.indexOf('vorn vorn-stage') < back.indexOf('vorntst vorn-stage'), `backwards: ${back}`);
  // Forty presses of Tab with the focus in and out of the programs: none was a key to them.
  await expectScreen(page, questionScreen(0, true), 'vorntst still on question 1, Yes marked', vorntst);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('vorn-program')].map((e) => e.state.status)),
                   [null, null], 'both still running');
  assert.deepEqual(errors, []);
  await page.close();
});

test('Enter and Space on a focused button do that button\'s action, never the program\'s key', async () => {
  const { page, errors } = await openPage('site/two.html');
  // The key "8" moves the mark, by Enter and by Space; neither answers the question.
  await page.focus(`${vorntst} .vorn-key[data-key="8"]`);
  await page.keyboard.press('Enter');
  await expectScreen(page, questionScreen(0, false), 'Enter on "8": the mark on No', vorntst);
  await page.keyboard.press(' ');
  await expectScreen(page, questionScreen(0, true), 'Space on "8": the mark on Yes', vorntst);
  // The key "Enter" answers, by Space too.
  await page.focus(`${vorntst} .vorn-key[data-key="Enter"]`);
  await page.keyboard.press(' ');
  await expectScreen(page, questionScreen(1, true), 'Space on "Enter": question 2', vorntst);
  // A tool: Enter on Keys hides the keys and answers nothing.
  await page.focus(`${vorntst} .vorn-keys-toggle`);
  await page.keyboard.press('Enter');
  await waitFor('the keys hidden', () => page.$eval(`${vorntst} .vorn-keys`, (k) => k.hidden));
  await new Promise((resolve) => setTimeout(resolve, 200));
  await expectScreen(page, questionScreen(1, true), 'Enter on Keys: still question 2', vorntst);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the focused screen is described by what it says: the question, the picture, a failure', { skip: onlyChromium }, async () => {
  // G.BMP is missing on this host: VORN's second picture fails with its message.
  const { page, errors } = await openPage('site/two.html', undefined, async (p) => {
    await p.setRequestInterception(true);
    p.on('request', (request) => {
      if (/\/drive_c\/VORN\/G\.BMP(\.gz)?$/.test(request.url())) request.respond({ status: 404, body: '' });
      else request.continue();
    });
  });
  await page.focus(`${vorntst} .vorn-stage`);
  assert.equal(await focusedDescription(page), described(questionScreen(0, true)), 'question 1, Yes marked');
  await page.keyboard.press('2');
  await expectScreen(page, questionScreen(0, false), 'question 1 marked No', vorntst);
  assert.equal(await focusedDescription(page), described(questionScreen(0, false)), 'question 1, No marked');
  await page.focus(`${vorn} .vorn-stage`);
  await waitFor('the title picture described', async () =>
    (await focusedDescription(page)) === 'VORN shows picture 1, C:\\VORN\\VORN.BMP.');
  // A press on the title's button: G.BMP fails.
  const at = await page.$eval(`${vorn} .vorn-screen`, (c) => {
    const r = c.getBoundingClientRect();
    return [r.left + 492.5 * r.width / c.width, r.top + 408.5 * r.height / c.height];
  });
  await page.mouse.move(...at);
  await page.mouse.down();
  await page.mouse.up();
  await waitFor('the failure described', async () => (await focusedDescription(page)) === 'Unknown type.');
  assert.deepEqual(errors, []);
  await page.close();
});

const phones = [
  { width: 320, height: 568, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true },
  { width: 768, height: 1024, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
];

test('on a touch screen every control is 44x44 CSS px or more, and names no key of a keyboard', { skip: onlyChromium }, async () => {
  for (const viewport of phones) {
    for (const program of ['vorntst', 'vorn', '']) {
      const { page, errors } = await openPage(program ? `?program=${program}` : '', viewport);
      const what = `${program || 'the choice of programs'} at ${viewport.width}x${viewport.height}`;
      const check = async (when, least) => {
        const controls = await page.evaluate(() => [...document.querySelectorAll('a[href], button, [tabindex]')]
          .filter((e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden')
          .map((e) => {
            const r = e.getBoundingClientRect();
            return { name: e.innerText.trim() || e.className, width: r.width, height: r.height };
          }));
        assert.ok(controls.length >= least, `${what} ${when}: ${controls.length} controls`);
        for (const c of controls) {
          assert.ok(c.width >= 44 && c.height >= 44, `${what} ${when}: "${c.name}" ${c.width}x${c.height}`);
          assert.doesNotMatch(c.name, /F\d+|Esc/, `${what} ${when}: "${c.name}" names a key`);
        }
      };
      // The programs' links, the screen, the tools (and VORNTST's three keys); without a
      // program, the links in the header and in the text.
      await check('in the page', { vorntst: 9, vorn: 5, '': 4 }[program]);
      if (!program) {
        assert.deepEqual(errors, []);
        await page.close();
        continue;
      }
      // In full screen only the button that leaves it stays, and it is as large.
      await page.tap('vorn-program .vorn-fullscreen');
      await waitFor('full screen', () => page.$eval('vorn-program .vorn-fullscreen', (b) => b.textContent === 'Leave full screen'));
      await check('in full screen', 2);
      assert.deepEqual(errors, []);
      await page.close();
    }
  }
});
