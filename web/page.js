// The kit's own page: the choice of the two programs, or the program its address names
// (?program=vorn or ?program=vorntst) as a <vorn-program> filling the page (embed.js).
// window.vornPage is the running element's state, for the page's tests and measurements.
'use strict';

(() => {
  // The service worker of the page's folder (service_worker.js) keeps the kit for use offline.
  // It is asked for once `shown` is kept, so that none of its fetches comes before what the
  // first frame needs.
  const keepOffline = (shown) => {
    if (!('serviceWorker' in navigator)) return;  // an old browser, or a host without https
    shown.then(() => navigator.serviceWorker.register('service_worker.js'))
      .catch((error) => console.warn(`VORN is not kept for use offline: ${error.message}`));
  };

  const titles = { vorn: 'VORN', vorntst: 'VORNTST' };
  const wanted = new URLSearchParams(location.search).get('program');
  if (!(wanted in titles)) {
    keepOffline(new Promise((resolve) => window.addEventListener('load', resolve, { once: true })));
    return;
  }
  document.title = titles[wanted];
  document.getElementById('chooser').hidden = true;
  document.getElementById(`choose-${wanted}`).setAttribute('aria-current', 'page');
  const shown = window.Vorn.mount(document.querySelector('main'), { program: wanted });
  window.Vorn.ready.then(() => { window.vornPage = shown.state; });
  keepOffline(window.Vorn.ready.then(() => new Promise((resolve) => {
    const look = () => (shown.state.frames > 0 ? resolve() : setTimeout(look, 200));
    look();
  })));
  // Keys typed with the focus nowhere in particular go to the program, as on a DOS machine.
  document.addEventListener('keydown', (event) => {
    if (event.target === document.body && shown.keyDown) shown.keyDown(event);
  });
})();
