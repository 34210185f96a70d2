// What the browser tests and measurements of the page share: the page served on 127.0.0.1,
// headless Chromium or Firefox through puppeteer-core, the canvas's pixels, and the readers
// of the slide bitmaps and of the page's PNG screenshots.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const assert = require('node:assert/strict');

const { serve } = require('../../web/serve.js');
// The slide pictures' reader, and the resampler by area, of the icons' maker.
const { readBitmap, resample } = require('../../web/make_icons.js');

// The folder of the web build's page (build-web/page), or null when there is none.
function pageFolder(given) {
  const folder = path.resolve(given || path.join(__dirname, '../../build-web/page'));
  return fs.existsSync(path.join(folder, 'vorn.wasm')) ? folder : null;
}

// Saves what `page` shows as NAME in the folder VORN_SCREENSHOTS names, made when it is
// missing; nothing when it is unset.
async function saveScreenshot(page, name) {
  const folder = process.env.VORN_SCREENSHOTS;
  if (!folder) return;
  fs.mkdirSync(folder, { recursive: true });
  await page.screenshot({ path: path.join(folder, name) });
}

// The browser the tests drive: VORN_BROWSER=firefox for Firefox, else Chromium.
const browserName = process.env.VORN_BROWSER === 'firefox' ? 'firefox' : 'chrome';
const browserCandidates = {
  chrome: ['/usr/bin/chromium', '/usr/bin/chromium-browser'],
  firefox: ['/usr/bin/firefox-esr', '/usr/bin/firefox'],
};

function browserPath() {
  return browserCandidates[browserName].find((candidate) => fs.existsSync(candidate)) || null;
}

// Serves `folder` (and `mounts`, as serve() takes them) and starts the browser headless, its
// downloads going to a folder of its own (`downloads`); stopServing() ends the server alone
// (the network is gone), close() ends both.
//
// The kit's own page registers a service worker that keeps it for use offline. Unless
// `serviceWorkers` is set, the browser's pages go past it to the network (Chromium), or have
// none (Firefox), so that what a test holds back or fails is what the page meets.
async function startBrowser(folder, mounts = [], { serviceWorkers = false } = {}) {
  let puppeteer;
  try {
    puppeteer = require('puppeteer-core');
  } catch {
    throw new Error('puppeteer-core is missing: run scripts/install-deps.sh test');
  }
  const server = await serve(folder, 0, mounts);
  const { port } = server.address();
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-page-'));
  const browser = await puppeteer.launch({
    browser: browserName,
    executablePath: browserPath(),
    headless: true,
    // Chromium refuses to run as root inside its sandbox.
    args: browserName === 'chrome' && process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
    extraPrefsFirefox: {
      'browser.download.dir': downloads,
      'browser.download.folderList': 2,
      'browser.download.useDownloadDir': true,
      'dom.serviceWorkers.enabled': serviceWorkers,
    },
  });
  if (!serviceWorkers && browserName === 'chrome') {
    const newPage = browser.newPage.bind(browser);
    browser.newPage = async (...options) => {
      const page = await newPage(...options);
      await page.setBypassServiceWorker(true);
      return page;
    };
  }
  return {
    browser,
    name: browserName,
    downloads,
    url: (query) => `http://127.0.0.1:${port}/${query}`,
    // Lets the page save files into `downloads` (Firefox does from its preferences).
    async allowDownloads(page) {
      if (browserName !== 'chrome') return;
      const cdp = await page.createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    },
    stopServing() {
      server.close();
      server.closeAllConnections();
    },
    async close() {
      await browser.close();
      server.close();
      fs.rmSync(downloads, { recursive: true, force: true });
    },
  };
}

// Polls `condition` (an async function) until it returns a true value; returns that value.
async function waitFor(what, condition, seconds = 10) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

// The canvas of the <vorn-program> that `program` selects (the page's only one by default) as
// { width, height, rgba } (4 bytes a pixel).
async function canvasPixels(page, program = 'vorn-program') {
  const [width, height, base64] = await page.evaluate((selector) => {
    const canvas = document.querySelector(`${selector} .vorn-screen`);
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return [canvas.width, canvas.height, btoa(binary)];
  }, program);
  return { width, height, rgba: Buffer.from(base64, 'base64') };
}

// An 8-bit RGB or RGBA PNG without interlace (what a canvas saves) as { width, height, rgba }.
function readPng(file) {
  const b = fs.readFileSync(file);
  if (b.readUInt32BE(0) !== 0x89504e47) throw new Error(`${file}: not a PNG`);
  let width = 0, height = 0, channels = 0;
  const data = [];
  for (let at = 8; at < b.length;) {
    const length = b.readUInt32BE(at), type = b.toString('latin1', at + 4, at + 8);
    const body = b.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8], colour = body[9], interlace = body[12];
      channels = colour === 6 ? 4 : colour === 2 ? 3 : 0;
      if (depth !== 8 || !channels || interlace) throw new Error(`${file}: unexpected PNG kind`);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rgba = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? line[i - channels] : 0, up = previous[i];
      const corner = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = left;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner, pa = Math.abs(p - left), pb = Math.abs(p - up);
        const pc = Math.abs(p - corner);
        add = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      line[i] = (line[i] + add) & 0xff;
    }
    for (let x = 0; x < width; ++x) {
      for (let c = 0; c < 3; ++c) rgba[(y * width + x) * 4 + c] = line[x * channels + c];
      rgba[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    previous = line;
  }
  return { width, height, rgba };
}

// Writes `picture` ({ width, height, rgba }) as an 8-bit grey PNG, dark text on white: each
// pixel's brightest channel, stretched so the brightest pixel is black, every pixel a
// `scale` x `scale` square, with a white border of `border` pixels.
function writeGreyPng(file, picture, scale = 1, border = 0) {
  const value = (at) => Math.max(picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2]);
  let top = 1;
  for (let at = 0; at < picture.rgba.length; at += 4) top = Math.max(top, value(at));
  const width = picture.width * scale + 2 * border, height = picture.height * scale + 2 * border;
  const raw = Buffer.alloc((width + 1) * height, 255);
  for (let y = 0; y < height; ++y) {
    raw[y * (width + 1)] = 0;  // no filter
    const sy = Math.floor((y - border) / scale);
    if (sy < 0 || sy >= picture.height) continue;
    for (let x = border; x < width - border; ++x) {
      const at = (sy * picture.width + Math.floor((x - border) / scale)) * 4;
      raw[y * (width + 1) + 1 + x] = 255 - Math.round(value(at) * 255 / top);
    }
  }
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bits per sample; colour type 0 (grey), no interlace
  fs.writeFileSync(file, Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]));
}

// The part [x, y, width, height] of `picture`, black where it reaches past the edges.
function cropPicture(picture, [x0, y0, width, height]) {
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const sx = x0 + x, sy = y0 + y, at = (y * width + x) * 4;
      rgba[at + 3] = 255;
      if (sx < 0 || sy < 0 || sx >= picture.width || sy >= picture.height) continue;
      picture.rgba.copy(rgba, at, (sy * picture.width + sx) * 4, (sy * picture.width + sx) * 4 + 3);
    }
  }
  return { width, height, rgba };
}

// The lines tesseract reads from the image `file` (one block of text), trimmed, blanks
// collapsed, empty ones left out.
function readText(file) {
  const out = execFileSync('tesseract', [file, 'stdout', '--psm', '6'], {
    stdio: ['ignore', 'pipe', 'pipe'], timeout: 60000, encoding: 'utf8',
  });
  return out.split('\n').map((line) => line.replace(/\s+/g, ' ').trim()).filter((line) => line);
}

// The pixels of two pictures of one size that differ, as a list of [x, y] (at most `limit`).
function differingPixels(a, b, limit = Infinity) {
  if (a.width !== b.width || a.height !== b.height) {
    throw new Error(`sizes differ: ${a.width}x${a.height} and ${b.width}x${b.height}`);
  }
  const found = [];
  for (let y = 0; y < a.height && found.length < limit; ++y) {
    for (let x = 0; x < a.width; ++x) {
      const at = (y * a.width + x) * 4;
      if (a.rgba[at] !== b.rgba[at] || a.rgba[at + 1] !== b.rgba[at + 1] ||
          a.rgba[at + 2] !== b.rgba[at + 2]) {
        found.push([x, y]);
        if (found.length >= limit) break;
      }
    }
  }
  return found;
}

// Page coordinates of the middle of mode pixel (x, y) of the canvas as the page shows it.
async function pagePoint(page, x, y, program = 'vorn-program') {
  const box = await page.evaluate((selector) => {
    const canvas = document.querySelector(`${selector} .vorn-screen`);
    const r = canvas.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height,
             modeWidth: canvas.width, modeHeight: canvas.height };
  }, program);
  return [box.left + (x + 0.5) * box.width / box.modeWidth,
          box.top + (y + 0.5) * box.height / box.modeHeight];
}

const kCursor = 16;  // the software cursor's square, drawn at the pointer position

// Waits until the canvas shows `picture` everywhere outside the cursor's square at (cx, cy),
// widened by `slack` mode pixels each way (a touch lands within a pixel of its mode pixel).
async function expectPicture(page, picture, cx, cy, what, { program = 'vorn-program', slack = 0 } = {}) {
  const [x0, y0, size] = [cx - slack, cy - slack, kCursor + 2 * slack];
  const under = ([x, y]) => x >= x0 && x < x0 + size && y >= y0 && y < y0 + size;
  let differing = [];
  try {
    await waitFor(what, async () => {
      const shown = await canvasPixels(page, program);
      if (shown.width !== picture.width || shown.height !== picture.height) return false;
      differing = differingPixels(shown, picture);
      return differing.every(under);
    });
  } catch (error) {
    const outside = differing.filter((p) => !under(p));
    assert.fail(`${what}: ${outside.length} pixels outside the cursor differ, e.g. ${outside.slice(0, 3).join(' ')}`);
  }
  return differing.length;
}

// The rows of the text screen as the page keeps them for screen readers, without the blanks
// that place them on the screen.
const title = 'VORN RATING TEST';
const questions = [
  'Is there fighting in your game?',
  'Is there blood or in your game?',
  "Is there an odd, strange or whimsical storyline in your game?",
  'Is there profane language in your game?',
  "Is there 'mature content' in your game?",
];
const questionScreen = (k, yes) =>
  [title, questions[k], yes ? '(X) Yes' : '( ) Yes', yes ? '( ) No' : '(X) No'].join('\n');

async function expectScreen(page, expected, what, program = 'vorn-program') {
  let shown = '';
  try {
    await waitFor(what, async () => {
      shown = await page.$eval(`${program} .vorn-text`, (e) => e.textContent);
      return shown === expected;
    });
  } catch {
    assert.equal(shown, expected, what);
  }
}

// The page folder a test runs on (its command line's, else build-web/page), or the end of the
// test with status 77 (skipped) and the reason: no web build, or no browser to run it in;
// `chromiumOnly`, when given, says why a test needs Chromium.
function testedPageFolder(given, chromiumOnly) {
  const folder = pageFolder(given);
  let why = null;
  if (!folder) why = 'no web build (build it with emcmake cmake -S . -B build-web)';
  else if (chromiumOnly && browserName !== 'chrome') why = chromiumOnly;
  else if (!browserPath()) why = `no ${browserName === 'chrome' ? 'chromium' : 'firefox'} to run the page in`;
  if (why) {
    console.log(`skip: ${why}`);
    process.exit(77);
  }
  return folder;
}

module.exports = {
  pageFolder, testedPageFolder, browserPath, saveScreenshot, startBrowser, waitFor, canvasPixels, readBitmap, readPng,
  writeGreyPng, cropPicture, resample, readText,
  differingPixels, pagePoint, kCursor, expectPicture, title, questions, questionScreen,
  expectScreen,
};
