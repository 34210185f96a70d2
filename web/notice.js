// The notice over an element's screen: what the page is doing while the program cannot go on
// by itself, in words that screen readers hear too (a live region), with a bar for bytes on
// their way and a Retry button where the network failed (makeNotice); and what it says in one
// run of a program (runNotices): the fetches before the first frame, a picture the program
// waits for, a try again, a failure of the network.

const kShowWaitAfter = 300;  // ms the program waits for a picture before the page says so

// A file as the page names it (drive_c/VORN/G.BMP), as a person would: G.BMP.
export const shortName = (file) => file.split('/').pop();

// "120 KB of 480 KB", or "120 KB" when the size is not known.
function byteCount(received, total) {
  const kb = (n) => `${n === 0 ? 0 : Math.max(1, Math.round(n / 1024))} KB`;
  return total ? `${kb(received)} of ${kb(total)}` : kb(received);
}

export function makeNotice(title) {
  const box = document.createElement('div');
  box.className = 'vorn-notice';
  const words = document.createElement('p');
  words.className = 'vorn-notice-words';
  words.setAttribute('role', 'status');  // kept in the page, so that its changes are heard
  const bar = document.createElement('progress');
  bar.className = 'vorn-notice-bar';
  bar.setAttribute('aria-label', `${title}: bytes fetched`);
  const count = document.createElement('span');  // the bar's value in words, to be seen
  count.className = 'vorn-notice-count';
  count.setAttribute('aria-hidden', 'true');  // the bar's own value says it to screen readers
  const retry = document.createElement('button');
  retry.type = 'button';
  retry.className = 'vorn-retry';
  retry.textContent = 'Retry';
  box.append(words, bar, count, retry);
  // A finger or the mouse on the notice is none on the program's screen below it.
  for (const type of ['pointerdown', 'pointermove', 'pointerup']) {
    box.addEventListener(type, (event) => event.stopPropagation());
  }
  let action = null;
  retry.addEventListener('click', () => { if (action) action(); });

  const notice = {
    element: box,
    // Shows `text`; with `bytes` ({ received, total }) the bar, with `onRetry` the button.
    show(text, { bytes = null, onRetry = null } = {}) {
      box.classList.add('vorn-notice-shown');
      if (words.textContent !== text) words.textContent = text;
      notice.bytes(bytes);
      action = onRetry;
      retry.hidden = !onRetry;
    },
    // The bar alone, for bytes as they come; null hides it.
    bytes(counted) {
      bar.hidden = !counted;
      count.hidden = !counted;
      if (!counted) {
        count.textContent = '';
        return;
      }
      const { received, total } = counted;
      if (total) {
        bar.max = total;
        bar.value = Math.min(received, total);
      } else {
        bar.removeAttribute('value');  // no size: a bar that only says it goes on
      }
      const text = byteCount(received, total);
      bar.setAttribute('aria-valuetext', text);
      count.textContent = text;
    },
    clear() {
      box.classList.remove('vorn-notice-shown');
      words.textContent = '';
      notice.bytes(null);
      retry.hidden = true;
      action = null;
    },
    shown: () => box.classList.contains('vorn-notice-shown'),
    focusRetry() { if (!retry.hidden) retry.focus({ preventScroll: true }); },
  };
  notice.clear();
  return notice;
}

// The fetches' watch (fetching.js) for one run of the program `title`, told on `notice`.
// `current()`: the run is still the element's; `framed()`: its first frame is up; `status`
// shows the element's status line; `mayFocus()`: the focus may go to Retry.
export function runNotices(notice, title, { current, framed, status, mayFocus }) {
  const fetched = new Map();  // before the first frame: file -> { received, total }
  let waited = null;          // the picture the program waits for: { file, timer, bytes }
  const awaited = (file) => waited && waited.file === file;
  const leave = () => {
    if (!waited) return;
    clearTimeout(waited.timer);
    waited = null;
    notice.clear();
  };
  const tryAgain = (file, tries, of, ms) => notice.show(`${shortName(file)} did not arrive: ` +
    `the network failed. Trying again in ${Math.ceil(ms / 1000)} s (try ${tries} of ${of})...`);
  notice.show(`Fetching ${title}...`, { bytes: { received: 0, total: null } });
  return {
    bytes(file, received, total) {
      if (!current()) return;
      if (!framed()) {
        fetched.set(file, { received, total });
        let all = 0, size = 0;
        for (const f of fetched.values()) {
          all += f.received;
          size = size !== null && f.total !== null ? size + f.total : null;
        }
        notice.bytes({ received: all, total: size });
      } else if (awaited(file)) {
        waited.bytes = { received, total };
        if (notice.shown()) notice.bytes(waited.bytes);
      }
    },
    retrying(file, tries, of, ms) {
      if (!current()) return;
      if (!framed()) {
        tryAgain(file, tries, of, ms);
      } else if (awaited(file)) {
        clearTimeout(waited.timer);
        tryAgain(file, tries, of, ms);
      }
    },
    // Told after a moment, so that the quick ones pass unseen; before the first frame the
    // notice of all the run's fetches says it already.
    waiting(file) {
      leave();
      waited = { file, timer: 0, bytes: { received: 0, total: null } };
      if (!framed()) return;
      waited.timer = setTimeout(() => {
        notice.show(`${title} waits for ${shortName(file)} to arrive...`, { bytes: waited.bytes });
      }, kShowWaitAfter);
    },
    arrived(file) { if (awaited(file)) leave(); },
    failed(file, error, retry) {
      if (!current() || !awaited(file)) return;
      clearTimeout(waited.timer);
      status(`${title} waits: the network failed.`, true);
      notice.show(`The network failed: ${shortName(file)} did not arrive. Retry once the link is back.`, {
        onRetry: () => {
          status(`${title} is running.`, false);
          notice.show(`Fetching ${shortName(file)} again...`, { bytes: waited.bytes });
          retry();
        },
      });
      if (mayFocus()) notice.focusRetry();
    },
  };
}
