// The one script a page loads to show VORN or VORNTST (see docs/web-page.md, "In any page"):
//
//   <script src="vorn/embed.js"></script>
//   <vorn-program program="vorntst"></vorn-program>
//
// It defines the element <vorn-program> (vorn_element.js, loaded from beside this script, as
// are the programs, their pictures and vorn.css) and one global name, `Vorn`:
//   Vorn.mount(element, { program })  puts a <vorn-program> into `element` and returns it;
//                                     throws (and writes to the console) when `program` is
//                                     not "vorn" or "vorntst", and puts nothing in;
//   Vorn.ready                        a promise kept once the element is defined.
// Every address is relative to this script, so the folder works under any path.
'use strict';

(() => {
  if (window.Vorn) return;  // loaded twice: the first one serves
  if (!document.currentScript) {
    throw new Error('embed.js finds its folder from its own address: load it with <script src>');
  }
  const base = new URL('.', document.currentScript.src).href;
  // The element's module and the two it imports, fetched at once rather than one after another.
  const modules = ['vorn_element.js', 'fetching.js', 'notice.js', 'touch_keys.js']
    .map((name) => import(new URL(name, base).href));
  const ready = Promise.all(modules).then(([element]) => element.define(base));
  window.Vorn = Object.freeze({
    ready,
    mount(element, { program } = {}) {
      if (program !== 'vorn' && program !== 'vorntst') {
        const message = `Vorn.mount: no such program ${JSON.stringify(program)}: ` +
                        '{ program: "vorn" } or { program: "vorntst" }.';
        console.error(message);
        throw new TypeError(message);
      }
      const shown = document.createElement('vorn-program');
      shown.setAttribute('program', program);
      element.append(shown);
      return shown;
    },
  });
})();
