// The kit's own page asks, while it is still being read, for what the program its address
// names (?program=...) fetches first: its module, its WebAssembly and, for VORN, the title
// picture and the drive's listing. The page loads it first in its head, so these requests go
// out as soon as it arrives, beside the page's own files, rather than once the element has
// started; the element's fetches of the same addresses (fetching.js) are answered by them.
'use strict';

(() => {
  const first = {
    vorn: ['drive_c/VORN/VORN.BMP.gz', 'drive_c.txt'],
    vorntst: [],
  };
  const wanted = new URLSearchParams(location.search).get('program');
  if (!Object.hasOwn(first, wanted)) return;
  const ahead = [['modulepreload', `${wanted}.js`], ['preload', `${wanted}.wasm.gz`],
    ...first[wanted].map((name) => ['preload', name])];
  for (const [rel, href] of ahead) {
    const link = document.createElement('link');
    link.rel = rel;
    link.href = href;
    if (rel === 'preload') {
      link.as = 'fetch';
      link.crossOrigin = 'anonymous';  // as fetch() asks: same-origin credentials
    }
    document.head.append(link);
  }
})();
