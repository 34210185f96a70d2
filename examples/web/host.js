// Lists what the two programs report: each start, the rating, each slide, each program's end,
// and a mistake of the page's own (vorn-error).
const reports = document.getElementById('reports');
const slides = Vorn.mount(document.getElementById('slides'), { program: 'vorn' });
for (const program of [document.querySelector('vorn-program[program="vorntst"]'), slides]) {
  for (const event of ['vorn-start', 'vorn-result', 'vorn-slide', 'vorn-end', 'vorn-error']) {
    program.addEventListener(event, (e) => {
      const item = document.createElement('li');
      item.textContent = `${program.getAttribute('program')} ${event} ${JSON.stringify(e.detail)}`;
      reports.append(item);
    });
  }
}
