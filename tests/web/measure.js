// Measurements of the web page in headless Chromium (not a test):
//   - page load to first frame: from the start of navigation to the first frame drawn, in the
//     default window and on an emulated phone (390x844 at ratio 3, touch, the phone's layout);
//   - click to next frame: from the press the page received to the first frame that shows the
//     next picture, for vorn's four clicks that change the picture;
//   - the tab's processor time while a slide waits for a click: the renderer's task time over
//     10 s (Chrome's Performance.getMetrics), and the processor time of every Chromium process.
//
//   node tests/web/measure.js [PAGE-FOLDER]    (default build-web/page)
//
// With --throttled, only the first frame on a phone's link instead: puppeteer's 'Slow 4G'
// (180,000 bytes a second, 562.5 ms latency), the cache off, each load in a fresh browser
// context (no connection kept from the last one); per program the median of five loads of
// the time to the first frame (for vorn: the first frame showing the title picture) and the
// bytes received before it, counted as the browser received them from the network.
//
//   node tests/web/measure.js --throttled [PAGE-FOLDER]
'use strict';

const fs = require('fs');
const path = require('path');
const { pageFolder, startBrowser, waitFor, readBitmap, pagePoint } = require('./browser.js');

const args = process.argv.slice(2);
const throttled = args.includes('--throttled');
const folder = pageFolder(args.find((a) => !a.startsWith('--')));
if (!folder) {
  console.error('no web build: ./run.sh web, or emcmake cmake -S . -B build-web && cmake --build build-web');
  process.exit(2);
}
const kProbe = [10, 300];  // background of every slide, far from the buttons
const probes = ['VORN', 'G', 'B', 'A', 'F'].map((name) => {
  const b = readBitmap(path.join(folder, 'drive_c', 'VORN', `${name}.BMP`));
  const at = (kProbe[1] * b.width + kProbe[0]) * 4;
  return (b.rgba[at] << 16) | (b.rgba[at + 1] << 8) | b.rgba[at + 2];
});
const buttons = [[492, 408], [446, 425], [355, 357], [337, 412]];
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The processor time of the browser's processes so far, in seconds.
function browserCpuSeconds(pid) {
  const ticks = 100;  // USER_HZ
  const all = [pid];
  for (const child of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = fs.readFileSync(`/proc/${child}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (parent === pid) all.push(Number(child));
    } catch { /* gone meanwhile */ }
  }
  let total = 0;
  for (const p of all) {
    try {
      const fields = fs.readFileSync(`/proc/${p}/stat`, 'utf8').split(') ')[1].split(' ');
      total += (Number(fields[11]) + Number(fields[12])) / ticks;
    } catch { /* gone meanwhile */ }
  }
  return total;
}

// One load of `program` on the throttled link: [ms to the first frame, bytes received by then,
// bytes of the whole load by then].
async function throttledLoad(session, program) {
  const { PredefinedNetworkConditions } = require('puppeteer-core');
  const context = await session.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setCacheEnabled(false);
    await page.emulateNetworkConditions(PredefinedNetworkConditions['Slow 4G']);
    // The page's record is made by its script: the frame hook is set as it is made.
    await page.evaluateOnNewDocument((probe, want) => {
      let record;
      Object.defineProperty(window, 'vornPage', {
        configurable: true,
        get: () => record,
        set: (value) => {
          record = value;
          record.onFrame = (time, rgba, width) => {
            const at = (probe[1] * width + probe[0]) * 4;
            const colour = (rgba[at] << 16) | (rgba[at + 1] << 8) | rgba[at + 2];
            if (window.measuredFirst === undefined && (want === null || colour === want)) {
              window.measuredFirst = time;
            }
          };
        },
      });
    }, kProbe, program === 'vorn' ? probes[0] : null);
    // Bytes as they arrive, on the browser's monotonic clock; wall time = monotonic + offset.
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    const chunks = [];      // [monotonic seconds, bytes]
    const finished = new Map();  // request id -> [monotonic seconds, total bytes]
    const received = new Map();  // request id -> bytes seen in chunks
    let offset = null;
    cdp.on('Network.requestWillBeSent', (e) => { if (offset === null) offset = e.wallTime - e.timestamp; });
    cdp.on('Network.dataReceived', (e) => {
      chunks.push([e.timestamp, e.encodedDataLength, e.requestId]);
      received.set(e.requestId, (received.get(e.requestId) || 0) + e.encodedDataLength);
    });
    cdp.on('Network.loadingFinished', (e) => finished.set(e.requestId, [e.timestamp, e.encodedDataLength]));
    await page.goto(session.url(`?program=${program}`), { waitUntil: 'domcontentloaded', timeout: 60000 });
    await waitFor('the first frame', () => page.evaluate(() => window.measuredFirst !== undefined), 60);
    const [first, origin] = await page.evaluate(() => [window.measuredFirst, performance.timeOrigin]);
    const firstMono = (origin + first) / 1000 - offset;
    // A finished request counts its total (headers included, as on the wire); one still
    // arriving counts the chunks received by then.
    let bytes = 0;
    const ids = new Set([...chunks.map((c) => c[2]), ...finished.keys()]);
    for (const id of ids) {
      const done = finished.get(id);
      if (done && done[0] <= firstMono) bytes += done[1];
      else bytes += chunks.filter((c) => c[2] === id && c[0] <= firstMono).reduce((n, c) => n + c[1], 0);
    }
    await page.close();
    return [first, bytes];
  } finally {
    await context.close();
  }
}

async function measureThrottled(session) {
  console.log("first frame on 'Slow 4G' (180,000 B/s, 562.5 ms latency), cache off, median of 5:");
  console.log('| program | first frame | bytes before it | the five loads (ms) |');
  console.log('|---|---|---|---|');
  for (const program of ['vorn', 'vorntst']) {
    const loads = [];
    for (let i = 0; i < 5; ++i) loads.push(await throttledLoad(session, program));
    const ms = median(loads.map((l) => l[0])), bytes = median(loads.map((l) => l[1]));
    console.log(`| ${program} | ${(ms / 1000).toFixed(2)} s | ${bytes.toLocaleString('en')} | ` +
                `${loads.map((l) => l[0].toFixed(0)).join(', ')} |`);
  }
}

(async () => {
  const session = await startBrowser(folder);
  try {
    if (throttled) return await measureThrottled(session);
    const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
    for (const [device, viewport] of [['', null], [' on a phone', phone]]) {
      for (const program of ['vorn', 'vorntst']) {
        const times = [];
        for (let i = 0; i < 5; ++i) {
          const page = await session.browser.newPage();
          if (viewport) await page.setViewport(viewport);
          await page.goto(session.url(`?program=${program}`));
          await waitFor('the first frame', () => page.evaluate(() => window.vornPage?.frames > 0));
          times.push(await page.evaluate(() => window.vornPage.firstFrameAt));
          await page.close();
        }
        console.log(`page load to first frame${device}, ${program}: median ${median(times).toFixed(1)} ms ` +
                    `(${times.map((t) => t.toFixed(1)).join(', ')})`);
      }
    }

    const page = await session.browser.newPage();
    await page.setViewport({ width: 1400, height: 1100 });
    await page.goto(session.url('?program=vorn'));
    await waitFor('the element', () => page.evaluate(() => window.vornPage !== undefined));
    await page.evaluate((probe) => {
      window.measured = { presses: [], frames: [] };
      window.vornPage.onFrame = (time, rgba, width) => {
        const at = (probe[1] * width + probe[0]) * 4;
        window.measured.frames.push([time, (rgba[at] << 16) | (rgba[at + 1] << 8) | rgba[at + 2]]);
      };
      document.querySelector('vorn-program .vorn-stage').addEventListener('pointerdown',
        (event) => window.measured.presses.push(event.timeStamp), { capture: true });
    }, kProbe);
    await waitFor('the title', () => page.evaluate((p) => window.measured.frames.some((f) => f[1] === p) ||
                                                    window.vornPage?.frames > 0, probes[0]));

    // The tab while the title waits for its click, the pointer still.
    await page.mouse.move(...await pagePoint(page, 100, 100));
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const metric = async (name) => (await cdp.send('Performance.getMetrics')).metrics
      .find((m) => m.name === name).value;
    const pid = session.browser.process().pid;
    const [task0, script0, cpu0, start] = [await metric('TaskDuration'), await metric('ScriptDuration'),
                                           browserCpuSeconds(pid), Date.now()];
    await new Promise((resolve) => setTimeout(resolve, 10000));
    const seconds = (Date.now() - start) / 1000;
    const task = (await metric('TaskDuration')) - task0, script = (await metric('ScriptDuration')) - script0;
    const cpu = browserCpuSeconds(pid) - cpu0;
    console.log(`tab while a slide waits, ${seconds.toFixed(1)} s: renderer tasks ${(task * 1000).toFixed(1)} ms ` +
                `(${(100 * task / seconds).toFixed(3)} %), of it script ${(script * 1000).toFixed(1)} ms; ` +
                `all Chromium processes ${(cpu * 1000).toFixed(0)} ms (${(100 * cpu / seconds).toFixed(2)} % of a core)`);

    const latencies = [];
    for (let stage = 0; stage < 4; ++stage) {
      await page.mouse.move(...await pagePoint(page, ...buttons[stage]));
      await new Promise((resolve) => setTimeout(resolve, 200));
      await page.mouse.down();
      const shown = await waitFor(`picture ${stage + 2}`, () => page.evaluate((want) => {
        const press = window.measured.presses[window.measured.presses.length - 1];
        const frame = window.measured.frames.find((f) => f[0] >= press && f[1] === want);
        return frame ? frame[0] - press : null;
      }, probes[stage + 1]));
      latencies.push(shown);
      await page.mouse.up();
    }
    console.log(`click to next frame: ${latencies.map((l) => `${l.toFixed(1)} ms`).join(', ')}; ` +
                `median ${median(latencies).toFixed(1)} ms`);
    await page.close();
  } finally {
    await session.close();
  }
})().catch((error) => { console.error(error); process.exit(1); });
