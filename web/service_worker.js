// The kit's page keeps itself here for use without the network: the page, its scripts and
// styles, both programs and the pictures of drive C:, in a cache named after the build
// (`kit.version`, a hash of the files' contents), so that a second visit starts either
// program offline. page.js registers it once the program's first frame is up.
//
// The kit's own files are answered from that cache first; any other request, and a kit file
// the cache lacks, goes to the network as it would without this worker, so that a failure
// of the network stays a failure (fetching.js tries again) and a missing file stays a 404.
// A new build has another version: its worker fills a cache of its own, takes over at once
// and drops the caches of the builds before it.
'use strict';

// The build writes the version and the files here (service_worker.cmake); the file names are
// relative to the worker's folder, as the page asks for them.
const kit = { version: 'unbuilt', files: [] };

const kPrefix = 'vorn-kit-';
const kCache = `${kPrefix}${kit.version}`;
const at = (name) => new URL(name, self.registration.scope).href;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    // Fetched anew (revalidated), never taken from an older build's copies in the HTTP cache.
    const fresh = (name) => new Request(at(name), { cache: 'no-cache' });
    await cache.addAll(kit.files.filter((name) => name !== 'index.html').map(fresh));
    // The page answers its folder's address too, with any query (?program=vorn).
    const page = await fetch(fresh('index.html'));
    if (!page.ok) throw new Error(`index.html: ${page.status}`);
    await cache.put(at('index.html'), page.clone());
    await cache.put(at(''), page);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(names
    .filter((name) => name.startsWith(kPrefix) && name !== kCache)
    .map((name) => caches.delete(name)))));
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || !request.url.startsWith(self.registration.scope)) return;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    const kept = await cache.match(request, { ignoreSearch: request.mode === 'navigate', ignoreVary: true });
    return kept || fetch(request);
  })());
});
