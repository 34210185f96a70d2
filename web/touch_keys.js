// The on-screen keys of a program that reads the keyboard (VORNTST): real buttons, each
// labelled with the key it sends and what it does, that send exactly that key, as typing it
// would. Shown where there is no keyboard (a touch screen first); a desktop can hide them.
const programKeys = {
  vorntst: [
    { key: '8', does: 'Move mark' },
    { key: '2', does: 'Move mark' },
    { key: 'Enter', does: 'Answer' },
  ],
};

// Whether the device's main pointer is a finger: no keyboard to count on.
export function touchFirst() {
  return window.matchMedia('(pointer: coarse)').matches;
}

// The keys of `program` (null when it takes no keys) as a group of buttons; `send(key)`
// gets the key's name as a keyboard event names it. The group's `finished()` relabels the
// keys for the closing screen, where any key continues.
export function makeTouchKeys(program, title, send) {
  const keys = programKeys[program];
  if (!keys) return null;
  const group = document.createElement('div');
  group.className = 'vorn-keys';
  group.setAttribute('role', 'group');
  group.setAttribute('aria-label', `${title} keys`);
  const labels = [];
  for (const { key, does } of keys) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'vorn-key';
    button.dataset.key = key;
    const cap = document.createElement('span');
    cap.className = 'vorn-key-cap';
    cap.textContent = key;
    const label = document.createElement('span');
    label.className = 'vorn-key-does';
    label.textContent = does;
    labels.push(label);
    button.append(cap, ' ', label);
    button.addEventListener('click', () => send(key));
    group.append(button);
  }
  group.finished = () => { for (const label of labels) label.textContent = 'Continue'; };
  return group;
}
