// Lists what the two programs report: the rating, each slide, each program's end.
const reports = document.getElementById('reports');
const slides = Vorn.mount(document.getElementById('slides'), { program: 'vorn' });
for (const program of [document.querySelector('vorn-program[program="vorntst"]'), slides]) {
  for (const event of ['vorn-result', 'vorn-slide', 'vorn-end']) {
    program.addEventListener(event, (e) => {
      const item = document.createElement('li');
      item.textContent = `${program.getAttribute('program')} ${event} ${JSON.stringify(e.detail)}`;
      reports.append(item);
    });
  }
}
