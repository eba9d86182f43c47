// The page around the editor: starts it on a new or a stored icon (the address says which:
// ?new=WxH&name=NAME or ?open=NAME), shows its screen on the canvas and its pointer above it,
// keeps the icons in the browser's storage, downloads what the editor saves and exports the
// icon as PNG. The editor itself runs in pixomat-web.js, which calls the Module procedures
// below.
'use strict';

const SCREEN_W = 640, SCREEN_H = 350;
// The pointer, its tip at the top left: '#' black outline, 'o' white body (as in the window).
const ARROW = ['#        ', '##       ', '#o#      ', '#oo#     ', '#ooo#    ', '#oooo#   ',
  '#ooooo#  ', '#oooooo# ', '#ooooooo#', '#oooo####', '#o##oo#  ', '##  #oo# ', '     #oo#',
  '      ###'];

const $ = (id) => document.getElementById(id);
const screenel = $('screen'), pointer = $('pointer'), frame = $('frame'), messages = $('messages');
const context = screenel.getContext('2d', {desynchronized: true});

let running = false;     // the editor runs on an icon
let iconname = '';
let unsaved = false;
let image = null;        // an ImageData over the editor's RGBA copy of the screen

function say(text, refused) {
  messages.textContent = text;
  messages.classList.toggle('refused', !!refused);
}

// What the address asks for: the editor's arguments, or null.
function startarguments() {
  const q = new URLSearchParams(location.search);
  if (q.has('open')) return [q.get('open')];
  if (q.has('new')) {
    const size = q.get('new'), x = size.indexOf('x');
    const name = q.get('name') || 'NEW.ICO';
    return x < 0 ? [name, size, ''] : [name, size.slice(0, x), size.slice(x + 1)];
  }
  return null;
}

// A name for a file in storage: one file name, no folders.
function nameproblem(name) {
  if (!name) return 'The icon needs a name.';
  if (name.includes('/') || name === '.' || name === '..') return 'The name "' + name + '" cannot be a file name here.';
  if (name.charAt(0) === '.') return 'A name may not begin with a dot.';
  return '';
}

// Sizing: the canvas fills the room it has, in the shape of the 4:3 monitor or with square
// pixels; CSS scales it with sharp pixels.
function square() {
  return $('square').checked;
}

function fit() {
  const full = document.fullscreenElement === frame;
  const shape = (square() ? SCREEN_H : 480) / SCREEN_W;
  const top = full ? 0 : frame.getBoundingClientRect().top + window.scrollY;
  const availw = full ? window.innerWidth : document.documentElement.clientWidth - 26;
  const availh = full ? window.innerHeight : Math.max(200, window.innerHeight - top - 40);
  let w = Math.min(availw, availh / shape);
  w = Math.max(160, Math.floor(w));
  const h = Math.round(w * shape);
  screenel.style.width = w + 'px';
  screenel.style.height = h + 'px';
  frame.style.width = full ? '100%' : w + 'px';
  frame.style.height = full ? '100%' : h + 'px';
  placepointer();
}

let pointerstate = {visible: false, x: 0, y: 0};

function placepointer() {
  const p = pointerstate;
  pointer.hidden = !p.visible;
  if (!p.visible) return;
  const sw = screenel.clientWidth / SCREEN_W, sh = screenel.clientHeight / SCREEN_H;
  pointer.style.left = (screenel.offsetLeft + p.x * sw) + 'px';
  pointer.style.top = (screenel.offsetTop + p.y * sh) + 'px';
  pointer.style.width = (9 * sw) + 'px';
  pointer.style.height = (14 * sh) + 'px';
}

function drawarrow() {
  const c = pointer.getContext('2d', {desynchronized: true});
  ARROW.forEach((row, y) => {
    for (let x = 0; x < row.length; x++) {
      if (row[x] === ' ') continue;
      c.fillStyle = row[x] === '#' ? '#000' : '#fff';
      c.fillRect(x, y, 1, 1);
    }
  });
}

function settitle() {
  document.title = (unsaved ? '*' : '') + (iconname ? iconname + ' - Pixomat' : 'Pixomat');
}

function download(name, blob) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

function pngname(name) {
  const dot = name.lastIndexOf('.');
  return (dot > 0 ? name.slice(0, dot) : name) + '.png';
}

function exportpng() {
  const at = Module['_webiconbox']();
  if (!at) return;
  const get = (i) => Module['getValue'](at + 4 * i, 'i32');
  const x = get(0), y = get(1), w = get(2), h = get(3);
  const out = document.createElement('canvas');
  out.width = w;
  out.height = h;
  out.getContext('2d').putImageData(context.getImageData(x, y, w, h), 0, 0);
  out.toBlob((blob) => download(pngname(iconname), blob), 'image/png');
}

function listicons() {
  const list = $('icons');
  list.textContent = '';
  const names = Module['storedicons'] ? Module['storedicons']() : [];
  $('noicons').hidden = names.length > 0;
  for (const name of names) {
    const li = document.createElement('li');
    const a = document.createElement('a');
    a.href = '?open=' + encodeURIComponent(name);
    a.textContent = name;
    const get = document.createElement('button');
    get.type = 'button';
    get.textContent = 'Download';
    get.onclick = () => download(name, new Blob([Module['FS'].readFile('/icons/' + name)]));
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = 'Delete';
    remove.disabled = running && name === iconname;
    remove.onclick = () => {
      if (!confirm('Delete ' + name + ' from this browser?')) return;
      Module['removeicon'](name, listicons);
    };
    li.append(a, get, remove);
    list.appendChild(li);
  }
}

// Opens a file from the user's disk: it is kept in storage, then the editor opens it there.
async function openfile(file) {
  const problem = nameproblem(file.name);
  if (problem) return say(problem, true);
  if (!Module['storeicon']) return say('The editor is still loading; try again.', true);
  const bytes = new Uint8Array(await file.arrayBuffer());
  Module['storeicon'](file.name, bytes, (error) => {
    if (error) return say('Cannot keep ' + file.name + ' in this browser: ' + error, true);
    location.search = '?open=' + encodeURIComponent(file.name);
  });
}

// The editor's side.
let printed = [];
let over = false;

// The run is over: the page offers a new start. The editor's own words, after its banner, are
// a refusal (the reason and the syntax text) or the notice of a failed start.
function ended() {
  if (over) return;
  over = true;
  running = false;
  frame.hidden = true;
  const text = printed.join('\n');
  const words = printed.filter((line) => !line.startsWith('Pixomat '));
  printed = [];
  if (words.length) say(text, true);
  else say('The editor has ended. Start a new icon or open one.');
  listicons();
}

var Module = {
  canvas: screenel,
  print: (text) => printed.push(text),
  printErr: (text) => printed.push(text),
  showrows(heap, pixels, top, rows) {
    if (!image) {
      image = new ImageData(new Uint8ClampedArray(heap.buffer, pixels, SCREEN_W * SCREEN_H * 4),
                            SCREEN_W, SCREEN_H);
    }
    context.putImageData(image, 0, 0, 0, top, SCREEN_W, rows);
    if (!window.firstpicture) window.firstpicture = performance.now();
  },
  showpointer(visible, x, y) {
    pointerstate = {visible: !!visible, x, y};
    placepointer();
  },
  settitle(name) {
    iconname = name;
    settitle();
  },
  // The editor tells whether the icon has changes that are not saved.
  setunsaved(flag) {
    unsaved = !!flag;
    settitle();
  },
  // The program sleeps, having taken every input event so far: the counts let a test wait
  // until the editor has reacted to what it sent.
  sleeps: 0,
  inputevents: 0,
  idleafter: -1,
  onsleep() {
    Module.sleeps++;
    Module.idleafter = Module.inputevents;
  },
  fullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else frame.requestFullscreen().catch(() => {});
  },
  // Graphics closed: the run ends once the editor has printed its last words.
  editorclosed() {
    running = false;
    unsaved = false;
    settitle();
    $('exportpng').disabled = true;
    setTimeout(ended, 0);
  },
  onsaved(name, bytes, error) {
    if (error) say('Saved ' + name + ', but the browser could not store it: ' + error, true);
    else say('Saved ' + name + ' in this browser.');
    download(name, new Blob([bytes], {type: 'application/octet-stream'}));
    listicons();
  },
  onExit() {
    ended();
  },
  onRuntimeInitialized() {
    listicons();
    const args = startarguments();
    if (!args) {
      say('Start a new icon, or open an icon file (or drop one on the page).');
      return;
    }
    const problem = nameproblem(args[0]);
    if (problem) return say(problem, true);
    running = true;
    $('exportpng').disabled = false;
    say('');
    frame.hidden = false;
    fit();
    screenel.focus();
    Module['callMain'](args);
  },
};

// Page controls.
$('newform').addEventListener('submit', (e) => {
  e.preventDefault();
  const name = $('name').value.trim();
  const problem = nameproblem(name);
  if (problem) return say(problem, true);
  const q = new URLSearchParams({new: $('width').value.trim() + 'x' + $('height').value.trim(), name});
  location.search = '?' + q.toString();
});
$('file').addEventListener('change', (e) => {
  if (e.target.files.length) openfile(e.target.files[0]);
});
$('exportpng').addEventListener('click', exportpng);
$('square').addEventListener('change', () => {
  localStorage.setItem('pixomat-square', square() ? '1' : '');
  fit();
});
screenel.addEventListener('contextmenu', (e) => e.preventDefault());
screenel.addEventListener('mousedown', () => screenel.focus());
document.addEventListener('dragover', (e) => {
  e.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (e) => {
  e.preventDefault();
  document.body.classList.remove('dragging');
  if (e.dataTransfer.files.length) openfile(e.dataTransfer.files[0]);
});
window.addEventListener('beforeunload', (e) => {
  if (!running || !unsaved) return;
  e.preventDefault();
  e.returnValue = '';
});
for (const type of ['keydown', 'keyup', 'mousedown', 'mouseup', 'mousemove'])
  document.addEventListener(type, () => Module.inputevents++, true);
window.addEventListener('resize', fit);
document.addEventListener('fullscreenchange', fit);

(function () {
  const q = new URLSearchParams(location.search);
  if (q.has('name')) $('name').value = q.get('name');
  if (q.has('new')) {
    const [w, h] = q.get('new').split('x');
    $('width').value = w || '';
    $('height').value = h || '';
  }
  $('square').checked = localStorage.getItem('pixomat-square') === '1';
  drawarrow();
  fit();
})();
