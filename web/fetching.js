// What an element fetches for its program, in which order, and how. The program's module,
// its WebAssembly and the pictures its first frame shows are asked for at once; the rest of
// drive C: once that frame is up. The WebAssembly and the pictures come as the build's gzip
// copies (NAME.gz), inflated by the browser's own DecompressionStream, so that any static
// host sends them compressed; the bytes that reach the program are the files themselves.
//
// The element (vorn_element.js) goes on as
//   const loading = startLoading(program, base);
//   const factory = await loading.factory;  // the program's module, and the drive's listing
//   factory({ ...loading.moduleOptions(onFailure), preRun: [(m) => loading.mountDrive(m)] });
// mountDrive makes every file of the drive's listing in the program's file system at once,
// empty until its bytes arrive; the program's open of one waits for them (the web frontend's
// AwaitFile calls module.vornDrive.arrived). Each call of startLoading fetches anew, so two
// elements of one program share nothing.

// Each program, and the files of drive C: its first frame shows (null: it reads no files).
const kPrograms = {
  vorn: { first: ['VORN/VORN.BMP'] },
  vorntst: { first: null },
};
const kDriveFolder = '/drive_c';  // where the program finds drive C: (host/web_program.h)

const canInflate = typeof DecompressionStream === 'function';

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

// `name` as a response of `type` with the file's own bytes, or null when it cannot be
// fetched. Its .gz copy first; the file itself where the browser cannot inflate, or the
// host has no such copy.
async function fetchFile(at, name, type) {
  try {
    if (canInflate) {
      const packed = await fetch(at(`${name}.gz`));
      if (packed.ok) return new Response(await inflated(packed), { headers: { 'Content-Type': type } });
    }
    const plain = await fetch(at(name));
    return plain.ok ? plain : null;
  } catch {
    return null;
  }
}

// Drive C: as it arrives: path (relative to drive C:) -> its file.
function fetchDrive(at, first) {
  const files = new Map();
  let module = null;
  let listed = new Set();
  const file = (path) => {
    if (!files.has(path)) {
      let settle;
      const settled = new Promise((resolve) => { settle = resolve; });
      files.set(path, { path, bytes: undefined, asked: false, settled, settle });
    }
    return files.get(path);
  };
  // Writes an arrived file of the listing into the program's file system; one that cannot
  // be fetched is taken out, so that the program finds it missing, as on a disk without it.
  const place = (f) => {
    if (!module || f.bytes === undefined || !listed.has(f.path)) return;
    const where = `${kDriveFolder}/${f.path}`;
    if (f.bytes) module.FS.writeFile(where, f.bytes);
    else module.FS.unlink(where);
    f.settle();
  };
  const ask = (f) => {
    if (f.asked) return f.settled;
    f.asked = true;
    fetchFile(at, `drive_c/${f.path}`, 'application/octet-stream')
      .then(async (response) => response && new Uint8Array(await response.arrayBuffer()))
      .catch(() => null)
      .then((bytes) => {
        f.bytes = bytes || null;
        place(f);
      });
    return f.settled;
  };
  first.forEach((path) => ask(file(path)));
  let names = [];
  const listing = fetch(at('drive_c.txt'))
    .then((response) => (response.ok ? response.text() : ''))
    .catch(() => '')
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
      m.vornDrive = { arrived: (where) => (byPath.has(where) ? ask(byPath.get(where)) : undefined) };
      Promise.all(first.filter((path) => listed.has(path)).map((path) => file(path).settled))
        .then(() => setTimeout(() => names.forEach((path) => ask(file(path))), 0));
    },
  };
}

// Begins the fetches of `program`, whose files lie in the folder `base`; see the top of this
// file.
export function startLoading(program, base) {
  if (!Object.hasOwn(kPrograms, program)) throw new Error(`no program ${program}`);
  const at = (name) => new URL(name, base).href;
  const { first } = kPrograms[program];
  const wasm = fetchFile(at, `${program}.wasm`, 'application/wasm');
  const drive = first ? fetchDrive(at, first) : null;
  return {
    factory: Promise.all([import(at(`${program}.js`)), drive ? drive.listing : null])
      .then(([module]) => module.default),
    moduleOptions: (onFailure) => ({
      locateFile: (name) => at(name),
      instantiateWasm(imports, receive) {
        wasm.then((response) => {
          if (!response) throw new Error(`cannot load ${program}.wasm`);
          // Compiled as it arrives where the response says it is WebAssembly (the inflated
          // copy always does; a host may send the file itself as another type).
          const streaming = WebAssembly.instantiateStreaming &&
            response.headers.get('Content-Type') === 'application/wasm';
          return streaming
            ? WebAssembly.instantiateStreaming(response, imports)
            : response.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
        }).then((result) => receive(result.instance, result.module), (error) => onFailure(String(error)));
        return {};  // the exports come later, through receive
      },
    }),
    mountDrive(m) {
      if (drive) drive.mount(m);
    },
  };
}
