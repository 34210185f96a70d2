// The kit's own page: the choice of the two programs, or the program its address names
// (?program=vorn or ?program=vorntst) as a <vorn-program> filling the page (embed.js).
// window.vornPage is the running element's state, for the page's tests and measurements.
'use strict';

(() => {
  const titles = { vorn: 'VORN', vorntst: 'VORNTST' };
  const wanted = new URLSearchParams(location.search).get('program');
  if (!(wanted in titles)) return;
  document.title = titles[wanted];
  document.getElementById('chooser').hidden = true;
  document.getElementById(`choose-${wanted}`).setAttribute('aria-current', 'page');
  const shown = window.Vorn.mount(document.querySelector('main'), { program: wanted });
  window.Vorn.ready.then(() => { window.vornPage = shown.state; });
  // Keys typed with the focus nowhere in particular go to the program, as on a DOS machine.
  document.addEventListener('keydown', (event) => {
    if (event.target === document.body && shown.keyDown) shown.keyDown(event);
  });
})();
