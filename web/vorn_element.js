// The element <vorn-program program="vorn|vorntst">: one program in a page, the page's half of
// the web frontend (host/web_frontend.*). Each element runs its own instance of the program's
// module, so two of them on one page share nothing. It fetches its program and the pictures of
// drive C: (fetching.js), draws
// the frames the program presents into its canvas where the program's layout says, hands its
// own pointer and key events (and its on-screen keys) to the program in its waits, shows the
// program's last message and exit status, and keeps the text screen as text for screen readers.
// Until the first frame it shows the bytes on their way, while the program waits for a picture
// it says so, and where the network fails it says that and offers Retry (notice.js). Once the
// program has ended, "Run again" starts it anew.
//
// Events, on the element (they bubble):
//   vorn-start   the program starts, the first time or again: detail { program, run } (run 1, 2...)
//   vorn-result  VORNTST's rating is on screen: detail { letter, yes, answers, rating }
//   vorn-slide   a slide of VORN is on screen: detail { index, picture }
//   vorn-end     the program ended: detail { status, message }
//   vorn-error   the element cannot run what its page asked for (no or a bad `program`):
//                detail { message }; also written to the console as an error
import { startLoading, NetworkFailure } from './fetching.js';
import { makeNotice, runNotices, shortName } from './notice.js';
import { makeTouchKeys, touchFirst } from './touch_keys.js';

// `pointer`: the program reads the mouse, so a click is a click; where it does not, a click on
// its screen is a key, like a tap, while it waits for one.
const programs = {
  vorn: { title: 'VORN', pointer: true },
  vorntst: { title: 'VORNTST', pointer: false },
};
const kKeptKeys = 16;        // on-screen keys tapped before the program runs, kept for it

let base = '';      // the folder of the programs and their pictures
let instances = 0;  // for the ids that tie an element's parts together

function part(tag, className, attributes = {}) {
  const element = document.createElement(tag);
  element.className = className;
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
  return element;
}

function toolButton(className, text, action) {
  const button = part('button', `vorn-tool ${className}`, { type: 'button' });
  button.textContent = text;
  button.addEventListener('click', action);
  return button;
}

class VornProgramElement extends HTMLElement {
  constructor() {
    super();
    // What the element has seen, for the page around it, its tests and measurements.
    this.state = {
      program: null,
      frames: 0,
      firstFrameAt: null,   // performance.now() of the first frame drawn
      lastFrameAt: null,
      status: null,         // the exit status, once the program has ended
      message: '',          // the last line the program echoed
      screenshots: 0,
      onFrame: null,        // for measurements: called with (time, rgba, width) after each frame
    };
    this.module = null;  // the running program
    this.wake = null;    // resolves the program's wait for input
    this.wakeTimer = 0;
    this.keyWait = false;  // the program sleeps in a wait for a key press
    this.run = null;       // the run being started or running: { number, controller }
    this.runs = 0;
    this.keptKeys = [];    // on-screen keys tapped before the program runs
    this.told = null;      // the last mistake of the page told (vorn-error)
  }

  static get observedAttributes() { return ['program']; }

  connectedCallback() { this.whenSettled(); }

  // Setting `program` after insertion starts the program (once; a running one keeps running).
  attributeChangedCallback() { if (this.isConnected) this.whenSettled(); }

  // Removed before its program runs, the element stops its fetches; moved in the page (taken
  // out and put back in one go), it goes on.
  disconnectedCallback() {
    queueMicrotask(() => {
      if (this.isConnected || this.module || !this.run) return;
      this.run.controller.abort();
      this.run = null;
    });
  }

  // The attribute as the page leaves it once its script has run on: set at once after the
  // element was made and inserted, it is no mistake.
  whenSettled() {
    if (this.settling) return;
    this.settling = true;
    queueMicrotask(() => {
      this.settling = false;
      if (this.isConnected && !this.run) this.begin();
    });
  }

  begin() {
    const name = this.getAttribute('program');
    if (!Object.hasOwn(programs, name ?? '')) {
      this.tellMistake(name === null
        ? 'it has no program attribute: program="vorn" or program="vorntst"'
        : `no such program "${name}": program="vorn" or program="vorntst"`);
      return;
    }
    if (!this.area) {
      this.replaceChildren();  // a mistake told before
      this.build(name);
    }
    this.startRun(name);
  }

  // A mistake of the page: in the element, on the console, and as a vorn-error event.
  tellMistake(why) {
    const message = `<vorn-program>: ${why}.`;
    if (this.told === message) return;
    this.told = message;
    this.textContent = message;
    console.error(message);
    this.dispatchEvent(new CustomEvent('vorn-error', { detail: { message }, bubbles: true }));
  }

  build(name) {
    const { title } = programs[name];
    const id = `vorn-${++instances}`;
    this.area = part('div', 'vorn-area');
    this.stage = part('div', 'vorn-stage', {
      tabindex: '0', role: 'application', 'aria-label': `${title}: the program's screen`,
      'aria-describedby': `${id}-text ${id}-about`,
    });
    this.canvas = part('canvas', 'vorn-screen', { width: '640', height: '480' });
    this.context = this.canvas.getContext('2d');
    this.stage.append(this.canvas);
    const side = part('div', 'vorn-side');
    this.keys = makeTouchKeys(name, title, (key) => this.pressKey(key));
    const tools = part('div', 'vorn-tools');
    this.fullscreenButton = toolButton('vorn-fullscreen', 'Full screen', () => this.toggleFullscreen());
    // Its key is named only where there is a keyboard (vorn.css hides it on touch screens).
    const save = toolButton('vorn-save', 'Save PNG', () => this.saveScreenshot());
    const shortcut = part('span', 'vorn-shortcut');
    shortcut.textContent = ' (F12)';
    save.append(shortcut);
    this.wholeButton = toolButton('vorn-whole', 'Whole screen', () => this.toggleWholeScreen());
    this.wholeButton.hidden = true;
    tools.append(this.fullscreenButton, save, this.wholeButton);
    if (this.keys) {
      const wanted = this.getAttribute('keys');
      this.keysToggle = toolButton('vorn-keys-toggle', 'Keys', () => this.showKeys(this.keys.hidden));
      tools.append(this.keysToggle);
      side.append(this.keys);
      this.showKeys(wanted === 'on' || (wanted !== 'off' && touchFirst()));
    }
    this.againButton = toolButton('vorn-again', 'Run again', () => this.runAgain());
    this.againButton.hidden = true;
    tools.append(this.againButton);
    this.notice = makeNotice(title);
    this.stage.append(this.notice.element);
    this.statusLine = part('p', 'vorn-status', { role: 'status' });
    side.append(tools, this.statusLine);
    this.area.append(this.stage, side);
    this.screenText = part('pre', 'vorn-text', { id: `${id}-text`, 'aria-live': 'polite' });
    this.screenText.hidden = true;
    // What a graphics screen shows, in words: the picture, or the program's message.
    this.about = part('p', 'vorn-about', { id: `${id}-about`, 'aria-live': 'polite' });
    this.append(this.area, this.screenText, this.about);

    new ResizeObserver(() => this.arrange()).observe(this);
    new ResizeObserver(() => this.reportStageSize()).observe(this.stage);
    this.listen();
  }

  showKeys(shown) {
    this.keys.hidden = !shown;
    this.keysToggle.setAttribute('aria-pressed', String(shown));
    this.arrange();
  }

  // The keys beside the screen where the element is wider than tall, below it otherwise.
  // Without keys the tools and status line make a row below, unless the element is short
  // (a phone on its side), where every row below would take from the screen.
  arrange() {
    const keys = Boolean(this.keys && !this.keys.hidden);
    this.classList.toggle('vorn-keyed', keys);
    const wide = this.clientWidth > this.clientHeight;
    this.classList.toggle('vorn-wide', wide && (keys || this.clientHeight < 600));
  }

  // What the program calls (EM_JS in web_frontend.cpp).
  pageCalls() {
    const element = this;
    const { state } = this;
    return {
      attached() {
        element.reportStageSize();
        element.dispatchEvent(new CustomEvent('vorn-start', {
          detail: { program: state.program, run: element.run.number }, bubbles: true,
        }));
      },
      present(rgba, width, height, text, graphics) {
        const { canvas } = element;
        if (canvas.width !== width || canvas.height !== height) {
          canvas.width = width;
          canvas.height = height;
        }
        element.context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
        const now = performance.now();
        if (state.firstFrameAt === null) state.firstFrameAt = now;
        if (!element.run.framed) element.firstFrame();
        state.lastFrameAt = now;
        state.frames++;
        if (state.onFrame) state.onFrame(now, rgba, width);
        element.showText(text, graphics);
      },
      layout(...place) { element.placeScreen(...place); },
      echo(line) {
        state.message = line;
        element.describeMessage(line);
      },
      event(name, detail) {
        if (name === 'slide') element.describePicture(detail);
        element.dispatchEvent(new CustomEvent(`vorn-${name}`, { detail, bubbles: true }));
      },
      ended(status) { element.programEnded(status); },
      // The program waits: resolved by the next input event, or after `ms` (negative: never).
      // `keyWait`: it waits for a key press, which a tap on its screen then is.
      nextInput(ms, keyWait) {
        element.keyWait = keyWait;
        if (keyWait && element.keys) element.keys.finished();
        if (element.keptKeys.length > 0) queueMicrotask(() => element.sendKeptKeys());
        return new Promise((resolve) => {
          element.wake = resolve;
          if (ms >= 0) element.wakeTimer = setTimeout(() => element.wakeProgram(), ms);
        });
      },
    };
  }

  // The canvas where the program placed it (device pixels of the stage), its scaling smoothed
  // where it is shrunk below a device pixel per mode pixel, so no stroke of a letter is
  // dropped. `shown` is the part of the frame to be seen (mode pixels; it may reach past the
  // frame): the stage takes its shape where the keys and tools are below it. `part` 1: a part
  // of the text screen is shown, 2: the whole screen is, by choice (the Whole screen button).
  placeScreen(x, y, width, height, smooth, shownX, shownY, shownWidth, shownHeight, part) {
    const ratio = window.devicePixelRatio || 1;
    Object.assign(this.canvas.style, {
      left: `${x / ratio}px`, top: `${y / ratio}px`,
      width: `${width / ratio}px`, height: `${height / ratio}px`,
    });
    this.canvas.classList.toggle('vorn-smooth', smooth);
    this.canvas.dataset.shown = [shownX, shownY, shownWidth, shownHeight].join(' ');
    // Two mode pixels taller than the part, so that the stage's whole pixels never make its
    // height the limit of the fit.
    this.style.setProperty('--vorn-shown', `${shownWidth} / ${shownHeight + 2}`);
    this.classList.toggle('vorn-part', part === 1);
    this.wholeButton.hidden = part === 0 || this.state.status !== null;
    this.wholeButton.setAttribute('aria-pressed', String(part === 2));
  }

  toggleWholeScreen() {
    if (!this.running()) return;
    this.module._vorn_page_whole_screen(this.classList.contains('vorn-part') ? 1 : 0);
  }

  // The text copy of a text screen, which is also the screen's description; a graphics
  // screen's description is `about`, from the picture or message it shows. Each row without
  // its leading blanks: they only place it on the 80 columns (the title's 31 would wrap it on
  // a phone, and a screen reader or a copy has no use for them).
  showText(text, graphics) {
    const copy = text.replace(/^ +/gm, '');
    if (this.screenText.textContent !== copy) this.screenText.textContent = copy;
    this.screenText.hidden = copy === '';
    this.showsGraphics = graphics;
    if (!graphics) this.about.textContent = '';
  }

  describePicture({ index, picture }) {
    this.about.textContent = `${programs[this.state.program].title} shows picture ${index + 1}, ${picture}.`;
  }

  describeMessage(line) {
    if (this.showsGraphics) this.about.textContent = line;
  }

  wakeProgram() {
    if (!this.wake) return;
    const resolve = this.wake;
    this.wake = null;
    this.keyWait = false;
    clearTimeout(this.wakeTimer);
    resolve();
  }

  showStatus(text, failed = false) {
    this.statusLine.textContent = text;
    this.statusLine.classList.toggle('vorn-failed', failed);
  }

  reportStageSize() {
    if (!this.module) return;
    const ratio = window.devicePixelRatio || 1;
    const width = this.stage.clientWidth, height = this.stage.clientHeight;
    this.module._vorn_page_resized(Math.floor(width * ratio), Math.floor(height * ratio),
                                   width, height);
  }

  // A pointer event's place on the stage, in device pixels.
  stagePoint(event) {
    const box = this.stage.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    return [Math.floor((event.clientX - box.left) * ratio),
            Math.floor((event.clientY - box.top) * ratio)];
  }

  running() { return this.module && this.state.status === null; }

  // A key by its keyboard-event name into the program's keyboard buffer; whether it took it.
  sendKey(name, ctrl = false, altOrMeta = false) {
    if (!this.running()) return false;
    const { module } = this;
    const bytes = module.lengthBytesUTF8(name) + 1;
    const text = module._malloc(bytes);
    module.stringToUTF8(name, text, bytes);
    const taken = module._vorn_page_key(text, ctrl ? 1 : 0, altOrMeta ? 1 : 0);
    module._free(text);
    if (taken) this.wakeProgram();
    return taken !== 0;
  }

  listen() {
    const { stage } = this;
    stage.addEventListener('pointermove', (event) => {
      if (!this.running()) return;
      this.module._vorn_page_pointer(...this.stagePoint(event));
      this.wakeProgram();
    });
    stage.addEventListener('pointerdown', (event) => {
      if (!this.running()) return;
      stage.focus();
      stage.setPointerCapture(event.pointerId);
      // While the program waits for a key press (a closing screen, a failure message), a tap
      // on the screen is that key; a mouse's click too where the program reads no mouse.
      if (this.keyWait && (event.pointerType !== 'mouse' || !programs[this.state.program].pointer)) {
        this.sendKey(' ');
      }
      this.module._vorn_page_button(...this.stagePoint(event), event.button, 1);
      this.wakeProgram();
      event.preventDefault();
    });
    stage.addEventListener('pointerup', (event) => {
      if (!this.running()) return;
      this.module._vorn_page_button(...this.stagePoint(event), event.button, 0);
      this.wakeProgram();
    });
    stage.addEventListener('contextmenu', (event) => event.preventDefault());
    this.addEventListener('keydown', (event) => this.keyDown(event));
    this.area.addEventListener('fullscreenchange', () => this.fullscreenChanged());
  }

  // A key typed while the focus is in the element. Enter and Space on one of its buttons
  // press that button, as they do anywhere.
  keyDown(event) {
    if (event.key === 'F12') {
      event.preventDefault();
      this.saveScreenshot();
      return;
    }
    if (event.key === 'Escape' && this.area.classList.contains('vorn-filled')) {
      this.toggleFullscreen();
      return;
    }
    if (event.target.closest('button') && (event.key === 'Enter' || event.key === ' ')) return;
    if (this.sendKey(event.key, event.ctrlKey, event.altKey || event.metaKey)) event.preventDefault();
  }

  saveScreenshot() {
    if (!this.state.program) return;
    this.canvas.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = `vorn-${++this.state.screenshots}.png`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }, 'image/png');
  }

  // The screen (and its keys) over the whole screen: the Fullscreen API where the browser
  // grants it, else the area filling the viewport (a phone's browser without the API).
  toggleFullscreen() {
    const { area } = this;
    if (document.fullscreenElement === area) {
      document.exitFullscreen();
    } else if (area.classList.contains('vorn-filled')) {
      area.classList.remove('vorn-filled');
      this.fullscreenChanged();
    } else if (area.requestFullscreen && document.fullscreenEnabled) {
      area.requestFullscreen().catch(() => {
        area.classList.add('vorn-filled');
        this.fullscreenChanged();
      });
    } else {
      area.classList.add('vorn-filled');
      this.fullscreenChanged();
    }
    this.stage.focus({ preventScroll: true });
  }

  fullscreenChanged() {
    const full = document.fullscreenElement === this.area || this.area.classList.contains('vorn-filled');
    this.fullscreenButton.textContent = full ? 'Leave full screen' : 'Full screen';
    this.reportStageSize();
  }

  // An on-screen key: typed as the key is; tapped before the program runs, kept for it.
  pressKey(name) {
    if (this.running()) this.sendKey(name);
    else if (this.run && !this.module && this.keptKeys.length < kKeptKeys) this.keptKeys.push(name);
  }

  sendKeptKeys() {
    const keys = this.keptKeys;
    this.keptKeys = [];
    for (const key of keys) this.sendKey(key);
  }

  // Fetches and starts the program, a run of its own each time (Retry after a failure of the
  // network, Run again after the end). Its fetches stop when the run is dropped.
  async startRun(name) {
    const run = { number: ++this.runs, controller: new AbortController() };
    this.run = run;
    this.state.program = name;
    const { title } = programs[name];
    this.showStatus(`Starting ${title}...`);
    const watch = runNotices(this.notice, title, {
      current: () => this.run === run,
      framed: () => Boolean(run.framed),
      status: (text, failed) => this.showStatus(text, failed),
      mayFocus: () => this.contains(document.activeElement),
    });
    try {
      const loading = startLoading(name, base, { signal: run.controller.signal, watch });
      const factory = await loading.factory;
      let failed, started = false;
      const failure = new Promise((resolve, reject) => { failed = reject; });
      await Promise.race([failure, factory({
        page: this.pageCalls(),
        ...loading.moduleOptions((error) => failed(error)),
        preRun: [(module) => {
          this.module = module;  // the program calls the page before the module's promise is kept
          loading.mountDrive(module);
        }],
        onAbort: (what) => {
          failed(new Error(String(what)));
          if (started) this.showStatus(`${title} stopped: ${what}`, true);
        },
      })]);
      started = true;
    } catch (error) {
      if (this.run !== run || run.controller.signal.aborted) return;
      if (this.module) {  // it ran and broke off
        this.showStatus(`${title} stopped: ${error.message}`, true);
        return;
      }
      this.run = null;
      const why = error instanceof NetworkFailure
        ? `the network failed while fetching ${shortName(error.file)} (${error.why})`
        : error.message;
      this.showStatus(`${title} could not start: ${why}`, true);
      this.notice.show(`${title} could not start: ${why}.`, { onRetry: () => this.startRun(name) });
      if (this.contains(document.activeElement)) this.notice.focusRetry();
      return;
    }
    if (this.run !== run) return;
    this.reportStageSize();
    // The focus goes to the program, unless the page has put it somewhere else already.
    const focused = document.activeElement;
    if (!focused || focused === document.body || this.contains(focused)) {
      this.stage.focus({ preventScroll: true });
    }
    if (this.state.status === null) this.showStatus(`${title} is running.`);
  }

  // The first frame of a run is up: the notice of its fetches goes.
  firstFrame() {
    this.run.framed = true;
    this.notice.clear();
  }

  programEnded(status) {
    const { state } = this;
    state.status = status;
    this.keyWait = false;
    const { title } = programs[state.program];
    const message = state.message ? ` Its last message: ${state.message}` : '';
    this.showStatus(`${title} ended with status ${status}.${message}`, status !== 0);
    // Its keys do nothing now; Run again starts it anew.
    const hadFocus = this.contains(document.activeElement);
    if (this.keys) for (const key of this.keys.querySelectorAll('button')) key.disabled = true;
    this.wholeButton.hidden = true;  // the screen of an ended program is drawn no more
    this.againButton.hidden = false;
    if (hadFocus && document.activeElement !== this.stage) this.againButton.focus({ preventScroll: true });
    this.dispatchEvent(new CustomEvent('vorn-end', {
      detail: { status, message: state.message }, bubbles: true,
    }));
  }

  // The program anew, in a fresh instance, on the same element: its keys as they were.
  runAgain() {
    const { state } = this;
    if (state.status === null) return;
    Object.assign(state, { status: null, message: '' });
    this.module = null;
    this.againButton.hidden = true;
    if (this.keys) {
      const fresh = makeTouchKeys(state.program, programs[state.program].title,
                                  (key) => this.pressKey(key));
      fresh.hidden = this.keys.hidden;
      this.keys.replaceWith(fresh);
      this.keys = fresh;
    }
    this.stage.focus({ preventScroll: true });
    this.startRun(state.program);
  }
}

// Defines <vorn-program> with its programs and pictures in the folder `folder`; the element's
// look is vorn.css there, linked into the page unless the page links it already.
export function define(folder) {
  base = folder;
  if (customElements.get('vorn-program')) return;
  const sheet = new URL('vorn.css', base).href;
  if (![...document.querySelectorAll('link[rel="stylesheet"]')].some((l) => l.href === sheet)) {
    const style = document.createElement('link');
    style.rel = 'stylesheet';
    style.href = sheet;
    document.head.append(style);
  }
  customElements.define('vorn-program', VornProgramElement);
}
