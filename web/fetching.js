// What an element fetches for its program, in which order, and how. The program's module,
// its WebAssembly and the pictures its first frame shows are asked for at once; the rest of
// drive C: once that frame is up. The WebAssembly and the pictures come as the build's gzip
// copies (NAME.gz), inflated by the browser's own DecompressionStream, so that any static
// host sends them compressed; the bytes that reach the program are the files themselves.
//
// The element (vorn_element.js) goes on as
//   const loading = startLoading(program, base, { signal, watch });
//   const factory = await loading.factory;  // the program's module, and the drive's listing
//   factory({ ...loading.moduleOptions(onFailure), preRun: [(m) => loading.mountDrive(m)] });
// mountDrive makes every file of the drive's listing in the program's file system at once,
// empty until its bytes arrive; the program's open of one waits for them (the web frontend's
// AwaitFile calls module.vornDrive.arrived). Each call of startLoading fetches anew, so two
// elements of one program share nothing; `signal` (an AbortSignal) stops every fetch.
//
// A bad link is not a broken file. A fetch that fails for the network (no answer, a cut
// connection, no byte for kStallMs, or an answer of the host's trouble such as 503) is tried
// again, kTries times in all with growing waits; only a file the host answers 404 or 410 for
// is missing, and reaches the program as a file that is not there. A drive file still failing
// after its last try is given up for now: it is asked for again when the program opens it,
// and while the program waits for it the element may ask again (watch.failed's retry). A
// failure before the program runs rejects `factory` with a NetworkFailure, or reaches
// moduleOptions' onFailure (the WebAssembly).
//
// `watch` (all optional) hears of it, by the file's name as the page fetches it:
//   bytes(name, received, total)   bytes of `name` so far (total: its size, or null)
//   waiting(name) / arrived(name)  the program waits for drive file `name`; it is in, or missing
//   retrying(name, tries, of, ms)  `name` failed for the network; try `tries` of `of` in `ms`
//   failed(name, error, retry)     the program waits for `name`, which failed its last try;
//                                  retry() asks for it anew

// Each program, and the files of drive C: its first frame shows (null: it reads no files).
const kPrograms = {
  vorn: { first: ['VORN/VORN.BMP'] },
  vorntst: { first: null },
};
const kDriveFolder = '/drive_c';  // where the program finds drive C: (host/web_program.h)

const kTries = 4;         // fetches of one file before it is given up for now
const kFirstWait = 500;   // ms before the second try; each wait after it twice the one before
const kStallMs = 15000;   // a fetch with no byte for this long has failed

const canInflate = typeof DecompressionStream === 'function';

// A fetch that failed for the network or the host's trouble, not for a file that is not there.
export class NetworkFailure extends Error {
  constructor(file, why) {
    super(`${file}: ${why}`);
    this.name = 'NetworkFailure';
    this.file = file;
    this.why = why;
  }
}

// Resolves after `ms`; rejects when `signal` stops the fetches first.
const pause = (ms, signal) => new Promise((resolve, reject) => {
  const stop = () => {
    clearTimeout(timer);
    reject(signal.reason);
  };
  const timer = setTimeout(() => {
    signal?.removeEventListener('abort', stop);
    resolve();
  }, ms);
  signal?.addEventListener('abort', stop, { once: true });
});

// One fetch of `url` that fails (NetworkFailure) when no byte comes for kStallMs, and stops
// with `signal`. Its body reports its bytes to onBytes(received, total) as they arrive.
// Resolves to the response when it is ok, null when the host lacks the file.
async function fetchOnce(url, name, signal, onBytes) {
  const cut = new AbortController();
  const stop = () => cut.abort(signal.reason);
  if (signal) {
    if (signal.aborted) throw signal.reason;
    signal.addEventListener('abort', stop, { once: true });
  }
  // Armed while the page waits for the host: for the answer, then for each part of the body.
  let stalled = false;
  let timer = 0;
  const arm = () => { timer = setTimeout(() => { stalled = true; cut.abort(); }, kStallMs); };
  const disarm = () => clearTimeout(timer);
  const done = () => {
    disarm();
    signal?.removeEventListener('abort', stop);
  };
  const failure = (error) => {
    done();
    if (signal?.aborted) return signal.reason;
    return new NetworkFailure(name, stalled ? 'no answer for a long time' : error.message);
  };
  let response;
  arm();
  try {
    response = await fetch(url, { signal: cut.signal });
  } catch (error) {
    throw failure(error);
  }
  disarm();
  if (response.status === 404 || response.status === 410) {
    done();
    return null;
  }
  if (!response.ok) {
    done();
    throw new NetworkFailure(name, `the host answered ${response.status}`);
  }
  const length = Number(response.headers.get('Content-Length'));
  const total = Number.isFinite(length) && length > 0 ? length : null;
  const reader = response.body.getReader();
  let received = 0;
  const body = new ReadableStream({
    async pull(controller) {
      arm();
      let chunk;
      try {
        chunk = await reader.read();
      } catch (error) {
        throw failure(error);
      }
      disarm();
      if (chunk.done) {
        done();
        controller.close();
        return;
      }
      received += chunk.value.length;
      // A host that undid the compression counts other bytes than it announced.
      onBytes?.(received, total !== null && received <= total ? total : null);
      controller.enqueue(chunk.value);
    },
    cancel(reason) {
      done();
      return reader.cancel(reason);
    },
  });
  return new Response(body, { headers: response.headers });
}

// A stream of `response`'s bytes, inflated when they are gzip (a host may already have
// undone the compression, sending NAME.gz with Content-Encoding: gzip).
async function inflated(response) {
  const reader = response.body.getReader();
  const head = [];
  let length = 0;
  for (;;) {  // the first two bytes tell
    const { done, value } = await reader.read();
    if (done) break;
    head.push(value);
    length += value.length;
    if (length >= 2) break;
  }
  const bytes = new Uint8Array(length);
  head.reduce((offset, chunk) => (bytes.set(chunk, offset), offset + chunk.length), 0);
  const stream = new ReadableStream({
    start(controller) { if (length > 0) controller.enqueue(bytes); },
    async pull(controller) {
      const { done, value } = await reader.read();
      if (done) controller.close();
      else controller.enqueue(value);
    },
    cancel(reason) { return reader.cancel(reason); },
  });
  const gzip = length >= 2 && bytes[0] === 0x1f && bytes[1] === 0x8b;
  return gzip ? stream.pipeThrough(new DecompressionStream('gzip')) : stream;
}

// `name` as a response of `type` with the file's own bytes, or null when the host lacks it.
// Its .gz copy first; the file itself where the browser cannot inflate, or the host has no
// such copy.
async function fetchFile(at, name, type, signal, onBytes) {
  if (canInflate) {
    const packed = await fetchOnce(at(`${name}.gz`), name, signal, onBytes);
    if (packed) return new Response(await inflated(packed), { headers: { 'Content-Type': type } });
  }
  return fetchOnce(at(name), name, signal, onBytes);
}

// Runs `attempt` until it has an answer: after a NetworkFailure it waits (kFirstWait, twice
// as long each time after) and tries again, kTries times in all; the last failure is thrown.
async function tried(name, attempt, signal, watch) {
  for (let tries = 1; ; ++tries) {
    try {
      return await attempt(tries);
    } catch (error) {
      if (!(error instanceof NetworkFailure) || tries >= kTries || signal?.aborted) throw error;
      const ms = kFirstWait * 2 ** (tries - 1);
      watch.retrying?.(name, tries + 1, kTries, ms);
      await pause(ms, signal);
    }
  }
}

// Drive C: as it arrives: path (relative to drive C:) -> its file.
function fetchDrive(at, first, signal, watch) {
  const files = new Map();
  let module = null;
  let listed = new Set();
  const file = (path) => {
    if (!files.has(path)) {
      let settle;
      const settled = new Promise((resolve) => { settle = resolve; });
      files.set(path, { path, bytes: undefined, asked: false, awaited: false, settled, settle });
    }
    return files.get(path);
  };
  // Writes an arrived file of the listing into the program's file system; one the host
  // lacks is taken out, so that the program finds it missing, as on a disk without it.
  const place = (f) => {
    if (!module || f.bytes === undefined || !listed.has(f.path)) return;
    const where = `${kDriveFolder}/${f.path}`;
    if (f.bytes) module.FS.writeFile(where, f.bytes);
    else module.FS.unlink(where);
    if (f.awaited) watch.arrived?.(f.path);
    f.settle();
  };
  const ask = (f) => {
    if (f.asked || f.bytes !== undefined) return f.settled;
    f.asked = true;
    const name = `drive_c/${f.path}`;
    tried(f.path, () => fetchFile(at, name, 'application/octet-stream', signal,
                                (received, total) => watch.bytes?.(f.path, received, total))
      .then(async (response) => response && new Uint8Array(await response.arrayBuffer())),
    signal, watch)
      .then((bytes) => {
        f.bytes = bytes;
        place(f);
      }, (error) => {
        if (signal?.aborted) return;
        if (error instanceof NetworkFailure) {
          // Given up for now: asked for anew when the program opens it, or when told to.
          f.asked = false;
          if (f.awaited) watch.failed?.(f.path, error, () => ask(f));
        } else {
          f.bytes = null;  // bytes that are no file (a gzip copy that does not inflate)
          place(f);
        }
      });
    return f.settled;
  };
  first.forEach((path) => ask(file(path)));
  let names = [];
  const listing = tried('drive_c.txt', () => fetchOnce(at('drive_c.txt'), 'drive_c.txt', signal)
    .then((response) => (response ? response.text() : '')), signal, watch)
    .then((text) => { names = text.split('\n').filter((name) => name !== ''); });

  return {
    listing,
    // Makes drive C: in the program's file system, before the program runs (the listing
    // has arrived): every listed file, empty until its bytes are in.
    mount(m) {
      module = m;
      listed = new Set(names);
      m.FS.mkdir(kDriveFolder);
      for (const path of names) {
        let folder = kDriveFolder;
        for (const part of path.split('/').slice(0, -1)) {
          folder += `/${part}`;
          if (!m.FS.analyzePath(folder).exists) m.FS.mkdir(folder);
        }
        m.FS.writeFile(`${kDriveFolder}/${path}`, new Uint8Array(0));
        place(file(path));
      }
      // The program's open of a listed file waits for it (and asks for it first, if it is
      // not on its way yet). The rest is asked for once the first files are in and the
      // program has drawn them: it does so as the last one is written, before the turn ends.
      const byPath = new Map(names.map((path) => [`${kDriveFolder}/${path}`, file(path)]));
      m.vornDrive = {
        arrived(where) {
          const f = byPath.get(where);
          if (!f) return undefined;
          if (f.bytes === undefined && !f.awaited) {
            f.awaited = true;
            watch.waiting?.(f.path);
          }
          return ask(f);
        },
      };
      Promise.all(first.filter((path) => listed.has(path)).map((path) => file(path).settled))
        .then(() => setTimeout(() => names.forEach((path) => ask(file(path))), 0));
    },
  };
}

// The program's module. A failed import is tried again under another address, since a
// browser may keep the failure of the first for its address.
function importModule(at, name, tries) {
  const address = tries === 1 ? at(name) : `${at(name)}?try=${tries}`;
  return import(address).catch((error) => { throw new NetworkFailure(name, error.message); });
}

// Begins the fetches of `program`, whose files lie in the folder `base`; see the top of this
// file.
export function startLoading(program, base, { signal, watch = {} } = {}) {
  if (!Object.hasOwn(kPrograms, program)) throw new Error(`no program ${program}`);
  const at = (name) => new URL(name, base).href;
  const { first } = kPrograms[program];
  const wasmName = `${program}.wasm`;
  const wasm = tried(wasmName, () => fetchFile(at, wasmName, 'application/wasm', signal,
    (received, total) => watch.bytes?.(wasmName, received, total)), signal, watch);
  wasm.catch(() => {});  // its failure is told where it is used (moduleOptions)
  const drive = first ? fetchDrive(at, first, signal, watch) : null;
  const script = `${program}.js`;
  return {
    factory: Promise.all([tried(script, (tries) => importModule(at, script, tries), signal, watch),
                          drive ? drive.listing : null])
      .then(([module]) => module.default),
    moduleOptions: (onFailure) => ({
      locateFile: (name) => at(name),
      instantiateWasm(imports, receive) {
        wasm.then((response) => {
          if (!response) throw new Error(`the host has no ${wasmName}`);
          // Compiled as it arrives where the response says it is WebAssembly (the inflated
          // copy always does; a host may send the file itself as another type).
          const streaming = WebAssembly.instantiateStreaming &&
            response.headers.get('Content-Type') === 'application/wasm';
          return streaming
            ? WebAssembly.instantiateStreaming(response, imports)
            : response.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
        }).then((result) => receive(result.instance, result.module), (error) => onFailure(error));
        return {};  // the exports come later, through receive
      },
    }),
    mountDrive(m) {
      if (drive) drive.mount(m);
    },
  };
}
