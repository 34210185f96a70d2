// The page's half of the web frontend (host/web_frontend.*): it starts the program the
// address names (?program=vorn or ?program=vorntst) with what fetching.js fetches, draws the frames the program presents, places the canvas where the
// program's layout says, hands pointer and key events to the program in its waits, and shows
// its last message and exit status.
'use strict';

const programs = {
  vorn: { title: 'VORN' },
  vorntst: { title: 'VORNTST' },
};

// What the page has seen, for its tests and measurements.
const vornPage = window.vornPage = {
  program: null,
  frames: 0,
  firstFrameAt: null,   // performance.now() of the first frame drawn
  lastFrameAt: null,
  status: null,         // the exit status, once the program has ended
  message: '',          // the last line the program echoed
  screenshots: 0,
  onFrame: null,        // for measurements: called with (time, rgba, width) after each frame
};

const stage = document.getElementById('stage');
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const statusLine = document.getElementById('status');
const screenText = document.getElementById('screen-text');

let module = null;  // the running program
let wake = null;    // resolves the program's wait for input
let wakeTimer = 0;

function wakeProgram() {
  if (!wake) return;
  const resolve = wake;
  wake = null;
  clearTimeout(wakeTimer);
  resolve();
}

// What the program calls (EM_JS in web_frontend.cpp).
const page = {
  attached() { reportStageSize(); },
  present(rgba, width, height, text) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
    const now = performance.now();
    if (vornPage.firstFrameAt === null) vornPage.firstFrameAt = now;
    vornPage.lastFrameAt = now;
    vornPage.frames++;
    if (vornPage.onFrame) vornPage.onFrame(now, rgba, width);
    if (screenText.textContent !== text) screenText.textContent = text;
    screenText.hidden = text === '';
  },
  layout(x, y, width, height) {
    const ratio = window.devicePixelRatio || 1;
    Object.assign(canvas.style, {
      left: `${x / ratio}px`, top: `${y / ratio}px`,
      width: `${width / ratio}px`, height: `${height / ratio}px`,
    });
  },
  echo(line) { vornPage.message = line; },
  ended(status) {
    vornPage.status = status;
    const message = vornPage.message ? ` Its last message: ${vornPage.message}` : '';
    showStatus(`${programs[vornPage.program].title} ended with status ${status}.${message}`,
               status !== 0);
  },
  // The program waits: resolved by the next input event, or after `ms` (negative: never).
  nextInput(ms) {
    return new Promise((resolve) => {
      wake = resolve;
      if (ms >= 0) wakeTimer = setTimeout(wakeProgram, ms);
    });
  },
};

function showStatus(text, failed = false) {
  statusLine.hidden = false;
  statusLine.textContent = text;
  statusLine.classList.toggle('failed', failed);
}

function reportStageSize() {
  if (!module) return;
  const ratio = window.devicePixelRatio || 1;
  module._vorn_page_resized(Math.floor(stage.clientWidth * ratio),
                            Math.floor(stage.clientHeight * ratio));
}

// A pointer event's place on the stage, in device pixels.
function stagePoint(event) {
  const box = stage.getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  return [Math.floor((event.clientX - box.left) * ratio),
          Math.floor((event.clientY - box.top) * ratio)];
}

function running() { return module && vornPage.status === null; }

stage.addEventListener('pointermove', (event) => {
  if (!running()) return;
  module._vorn_page_pointer(...stagePoint(event));
  wakeProgram();
});
stage.addEventListener('pointerdown', (event) => {
  if (!running()) return;
  stage.focus();
  stage.setPointerCapture(event.pointerId);
  module._vorn_page_button(...stagePoint(event), event.button, 1);
  wakeProgram();
  event.preventDefault();
});
stage.addEventListener('pointerup', (event) => {
  if (!running()) return;
  module._vorn_page_button(...stagePoint(event), event.button, 0);
  wakeProgram();
});
stage.addEventListener('contextmenu', (event) => event.preventDefault());

document.addEventListener('keydown', (event) => {
  if (event.key === 'F12') {
    event.preventDefault();
    saveScreenshot();
    return;
  }
  if (!running()) return;
  const bytes = module.lengthBytesUTF8(event.key) + 1;
  const name = module._malloc(bytes);
  module.stringToUTF8(event.key, name, bytes);
  const taken = module._vorn_page_key(name, event.ctrlKey ? 1 : 0,
                                      event.altKey || event.metaKey ? 1 : 0);
  module._free(name);
  if (taken) {
    event.preventDefault();
    wakeProgram();
  }
});

new ResizeObserver(reportStageSize).observe(stage);

function saveScreenshot() {
  if (!vornPage.program) return;
  canvas.toBlob((blob) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = `vorn-${++vornPage.screenshots}.png`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }, 'image/png');
}
document.getElementById('save').addEventListener('click', saveScreenshot);
document.getElementById('fullscreen').addEventListener('click', () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else stage.requestFullscreen();
});

async function start(name) {
  vornPage.program = name;
  document.title = programs[name].title;
  document.getElementById('chooser').hidden = true;
  document.getElementById(`choose-${name}`).setAttribute('aria-current', 'page');
  document.querySelector('header .tools').hidden = false;
  stage.hidden = false;
  showStatus(`Starting ${programs[name].title}...`);
  // What is fetched when, and drive C: (fetching.js).
  const loading = window.vornFetching.start(name);
  await loading.ready;
  const stopped = (what) => showStatus(`${programs[name].title} stopped: ${what}`, true);
  await window.VornProgram({
    page,
    ...loading.moduleOptions(stopped),
    preRun: [(m) => {
      module = m;  // the program calls the page before the module's promise is kept
      loading.mountDrive(m);
    }],
    onAbort: stopped,
  });
  reportStageSize();
  stage.focus();
  showStatus(`${programs[name].title} is running.`);
}

const wanted = new URLSearchParams(location.search).get('program');
if (wanted in programs) {
  start(wanted).catch((error) => showStatus(String(error), true));
}
