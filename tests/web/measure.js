// Measurements of the web page in headless Chromium (not a test):
//   - page load to first frame: from the start of navigation to the first frame drawn, in the
//     default window and on an emulated phone (390x844 at ratio 3, touch, the phone's layout);
//   - click to next frame: from the press the page received to the first frame that shows the
//     next picture, for vorn's four clicks that change the picture;
//   - the tab's processor time while a slide waits for a click: the renderer's task time over
//     10 s (Chrome's Performance.getMetrics), and the processor time of every Chromium process.
//
//   node tests/web/measure.js [PAGE-FOLDER]    (default build-web/page)
'use strict';

const fs = require('fs');
const path = require('path');
const { pageFolder, startBrowser, waitFor, readBitmap, pagePoint } = require('./browser.js');

const folder = pageFolder(process.argv[2]);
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

(async () => {
  const session = await startBrowser(folder);
  try {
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
