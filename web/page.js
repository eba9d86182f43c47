// The page around the editor: starts it on a new or a stored icon (the address says which:
// ?new=WxH&name=NAME or ?open=NAME; once the editor runs the address names the open icon, so
// that a reload reopens it), shows its screen on the canvas and its pointer above it, keeps
// the icons in the browser's storage, downloads what the editor saves, exports the icon as PNG
// and keeps recovery copies of unsaved changes. The editor itself runs in pixomat-web.js,
// which calls the Module procedures below.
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
let started = null;      // the run's start: {name, newsize ([w, h] of a new icon) or null}

function say(text, refused) {
  messages.textContent = text;
  messages.classList.toggle('refused', !!refused);
}

// What the address asks for: the editor's arguments, or null. A new icon that a reload finds
// still unsaved starts new again (the history entry remembers its size).
function startarguments() {
  const q = new URLSearchParams(location.search);
  if (q.has('open')) {
    const name = q.get('open'), was = history.state;
    if (was && was.name === name && was.newsize && !isstored(name)) return [name, ...was.newsize];
    return [name];
  }
  if (q.has('new')) {
    const size = q.get('new'), x = size.indexOf('x');
    const name = q.get('name') || 'NEW.ICO';
    return x < 0 ? [name, size, ''] : [name, size.slice(0, x), size.slice(x + 1)];
  }
  return null;
}

const ICON_MAX_W = 192, ICON_MAX_H = 174;

// The form's size fields: a whole number within the editor's limits, or the reason.
function sizeproblem(what, text, most) {
  if (!/^\d+$/.test(text) || +text < 1 || +text > most)
    return 'The ' + what + ' must be a whole number from 1 to ' + most + ' (not "' + text + '").';
  return '';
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
  // A hidden frame has no room to fit; it is fitted as it is shown. Measuring it would lay out
  // the page while its start has the browser's attention (the program's code arriving).
  if (frame.hidden) return;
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
  // Where the canvas lies in the frame and its scale, measured once here rather than at every
  // move of the pointer, which would lay the page out again each time.
  screenbox = {left: screenel.offsetLeft, top: screenel.offsetTop,
               sw: screenel.clientWidth / SCREEN_W, sh: screenel.clientHeight / SCREEN_H};
  placepointer();
}

let pointerstate = {visible: false, x: 0, y: 0};
let screenbox = null;

function placepointer() {
  const p = pointerstate;
  pointer.hidden = !p.visible || !screenbox;
  if (pointer.hidden) return;
  const {left, top, sw, sh} = screenbox;
  pointer.style.left = (left + p.x * sw) + 'px';
  pointer.style.top = (top + p.y * sh) + 'px';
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
  const name = running ? iconname : '';
  document.title = (unsaved ? '*' : '') + (name ? name + ' - Pixomat' : 'Pixomat');
}

function isstored(name) {
  return !!Module['storedicons'] && Module['storedicons']().includes(name);
}

function replacequestion(name) {
  return name + ' is kept in this browser. Start a new icon under that name? ' +
    'Saving it replaces the kept one.';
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

// What the converter made: its bytes (null when it refused) and its words.
function converted(ok) {
  const message = Module['UTF8ToString'](Module['_webmessage']());
  if (!ok) return {bytes: null, message};
  const at = Module['_webresult']();
  return {bytes: Module['HEAPU8'].slice(at, at + Module['_webresultlength']()), message};
}

// Export PNG: the converter's picture of the icon file, which converts back to the same bytes.
function exportpng() {
  const made = converted(Module['_webexportpng']());
  if (!made.bytes) return say('Cannot export ' + iconname + ' as PNG: ' + made.message, true);
  download(pngname(iconname), new Blob([made.bytes], {type: 'image/png'}));
}

// The converter's reading of a PNG through convert (_webimportpng or _webpngtoclip); colours
// other than the 16 are mapped to the nearest only when the user agrees.
function readpng(convert, filename, bytes) {
  const at = Module['_malloc'](bytes.length);
  Module['HEAPU8'].set(bytes, at);
  let made = converted(Module[convert](at, bytes.length, 0));
  if (!made.bytes) {
    const reason = filename + ': ' + made.message.replace(/ \(--nearest[^)]*\)/, '');
    const mapped = converted(Module[convert](at, bytes.length, 1));
    if (mapped.bytes && confirm(reason + '.\nMap such pixels to the nearest of the 16 colours? (' +
                                mapped.message + ')'))
      made = mapped;
    else made = {bytes: null, message: reason};
  }
  Module['_free'](at);
  return made;
}

// The editor's clip on the browser's clipboard: its text form and, when the converter made
// one, its PNG.
function putclip(text, png) {
  const item = {'text/plain': new Blob([text], {type: 'text/plain'})};
  if (png.length) item['image/png'] = new Blob([png], {type: 'image/png'});
  navigator.clipboard.write([new ClipboardItem(item)])
    .catch((e) => say('Cannot copy to the clipboard: ' + e.message, true));
}

// The clipboard's text for the editor's paste: its text, else the text form of its PNG; null
// when it holds neither, or the PNG is refused.
async function takeclip() {
  try {
    for (const item of await navigator.clipboard.read()) {
      if (item.types.includes('text/plain')) return (await item.getType('text/plain')).text();
      if (!item.types.includes('image/png')) continue;
      const png = new Uint8Array(await (await item.getType('image/png')).arrayBuffer());
      const made = readpng('_webpngtoclip', 'The clipboard\'s picture', png);
      if (made.bytes) return new TextDecoder().decode(made.bytes);
      say('Cannot paste ' + made.message, true);
    }
  } catch (e) {
    say('Cannot read the clipboard: ' + e.message, true);
  }
  return null;
}

// A PNG brought to the page becomes the icon file the converter makes of it, under the
// picture's name with .ICO. Colours other than the 16 are mapped to the nearest only when the
// user agrees.
function importpng(filename, bytes) {
  const dot = filename.lastIndexOf('.');
  const name = (dot > 0 ? filename.slice(0, dot) : filename) + '.ICO';
  const problem = nameproblem(name);
  if (problem) return say(problem, true);
  const made = readpng('_webimportpng', filename, bytes);
  if (!made.bytes) return say('Cannot open ' + made.message, true);
  if (isstored(name) && !confirm(name + ' is kept in this browser. Replace it with the icon made of ' + filename + '?'))
    return;
  Module['storeicon'](name, made.bytes, (error) => {
    if (error) return say('Cannot keep ' + name + ' in this browser: ' + error, true);
    location.search = '?open=' + encodeURIComponent(name);
  });
}

function listicons() {
  const list = $('icons');
  list.textContent = '';
  const names = Module['storedicons'] ? Module['storedicons']() : [];
  $('noicons').hidden = names.length > 0;
  $('downloadall').disabled = names.length === 0;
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

// Every stored icon in one zip archive. The icons are a few kilobytes each: they are stored
// as they are, which every unzip program reads.
function crc32(bytes) {
  let crc = -1;
  for (let i = 0; i < bytes.length; i++) {
    crc ^= bytes[i];
    for (let k = 0; k < 8; k++) crc = crc & 1 ? 0xEDB88320 ^ (crc >>> 1) : crc >>> 1;
  }
  return ~crc >>> 0;
}

function ziparchive(files, when) {
  const parts = [], directory = [];
  let offset = 0;
  const dostime = (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1);
  const dosdate = ((when.getFullYear() - 1980) << 9) | ((when.getMonth() + 1) << 5) | when.getDate();
  const record = (size, fill) => {
    const b = new Uint8Array(size), v = new DataView(b.buffer);
    fill(v);
    return b;
  };
  for (const {name, bytes} of files) {
    const utf8 = new TextEncoder().encode(name), crc = crc32(bytes);
    // Version 2.0, UTF-8 names, stored, time, date, CRC, sizes, name length.
    const common = (v, at) => {
      v.setUint16(at, 20, true);
      v.setUint16(at + 2, 0x0800, true);
      v.setUint16(at + 4, 0, true);
      v.setUint16(at + 6, dostime, true);
      v.setUint16(at + 8, dosdate, true);
      v.setUint32(at + 10, crc, true);
      v.setUint32(at + 14, bytes.length, true);
      v.setUint32(at + 18, bytes.length, true);
      v.setUint16(at + 22, utf8.length, true);
    };
    parts.push(record(30, (v) => {
      v.setUint32(0, 0x04034b50, true);
      common(v, 4);
    }), utf8, bytes);
    directory.push(record(46, (v) => {
      v.setUint32(0, 0x02014b50, true);
      v.setUint16(4, 20, true);
      common(v, 6);
      v.setUint32(42, offset, true);
    }), utf8);
    offset += 30 + utf8.length + bytes.length;
  }
  const size = directory.reduce((n, b) => n + b.length, 0);
  const end = record(22, (v) => {
    v.setUint32(0, 0x06054b50, true);
    v.setUint16(8, files.length, true);
    v.setUint16(10, files.length, true);
    v.setUint32(12, size, true);
    v.setUint32(16, offset, true);
  });
  return new Blob([...parts, ...directory, end], {type: 'application/zip'});
}

function downloadall() {
  const names = Module['storedicons'] ? Module['storedicons']() : [];
  if (!names.length) return;
  const files = names.map((name) => ({name, bytes: Module['FS'].readFile('/icons/' + name)}));
  const now = new Date(), day = now.toISOString().slice(0, 10);
  download('pixomat-icons-' + day + '.zip', ziparchive(files, now));
  say('Downloaded ' + names.length + (names.length === 1 ? ' icon' : ' icons') + ' in one archive.');
}

// Recovery copies: while the icon has unsaved changes, a copy of its file as the editor holds
// it is kept in IndexedDB, a second after the first change and then at most a second apart,
// and once more when the editor ends or the page is left; saving (or undoing back to the saved
// icon) removes it. A reload opens the icon with its copy in its place, unsaved, at once, and
// goes on keeping that copy; the next visit offers each other copy to restore or discard.
const RECOVERY_KEPT = 50;
let recoverydb = null;

function recoverystore(mode) {
  if (!recoverydb) {
    recoverydb = new Promise((resolve, reject) => {
      const open = indexedDB.open('pixomat-recovery', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('copies', {keyPath: 'key'});
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
  }
  return recoverydb.then((db) => db.transaction('copies', mode).objectStore('copies'));
}

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

async function recoverycopies() {
  const copies = await request((await recoverystore('readonly')).getAll());
  return copies.sort((a, b) => b.time - a.time);
}

// The editor's icon file, copied out of its memory; null while none is loaded.
function iconfile() {
  const at = Module['_webiconfile'] && Module['_webiconfile']();
  if (!at) return null;
  const get = (i) => Module['getValue'](at + 4 * i, 'i32');
  return Module['HEAPU8'].slice(get(0), get(0) + get(1));
}

let recovery = {key: '', kept: null, timer: 0, failed: false};

function samebytes(a, b) {
  return !!a && !!b && a.length === b.length && a.every((v, i) => v === b[i]);
}

function keeprecovery() {
  const bytes = iconfile();
  if (!bytes || !recovery.key || samebytes(bytes, recovery.kept)) return;
  recovery.kept = bytes;
  const copy = {key: recovery.key, name: iconname, time: Date.now(), bytes};
  recoverystore('readwrite').then((store) => request(store.put(copy))).catch((error) => {
    if (!recovery.failed) say('The recovery copy of ' + copy.name + ' cannot be kept: ' + error, true);
    recovery.failed = true;
  });
}

function droprecovery() {
  clearInterval(recovery.timer);
  recovery.timer = 0;
  if (!recovery.kept) return;
  recovery.kept = null;
  const key = recovery.key;
  recoverystore('readwrite').then((store) => request(store.delete(key))).catch(() => {});
}

function unsavedchanged() {
  if (!running) return;
  if (!unsaved) return droprecovery();
  if (!recovery.timer) recovery.timer = setInterval(keeprecovery, 1000);
}

// A page being left cannot count on finishing a write to IndexedDB: its last copy goes to
// localStorage, which is written at once, and the next visit moves it to the others.
const LEAVING = 'pixomat-leaving';

function keepleaving() {
  const bytes = iconfile();
  if (!bytes || (!recovery.failed && samebytes(bytes, recovery.kept))) return;
  const copy = {key: recovery.key, name: iconname, time: Date.now(), data: btoa(String.fromCharCode(...bytes))};
  try {
    localStorage.setItem(LEAVING, JSON.stringify(copy));
  } catch (error) {}
}

// The copy a reload of this tab brings back: its key and icon, noted as the page is left.
const RELOADING = 'pixomat-reload';

async function takeleaving() {
  const left = localStorage.getItem(LEAVING);
  if (!left) return;
  const {key, name, time, data} = JSON.parse(left);
  const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
  await request((await recoverystore('readwrite')).put({key, name, time, bytes}));
  localStorage.removeItem(LEAVING);
}

// The copy of the icon the page showed before it was reloaded, or null.
async function reloadedcopy(name) {
  const noted = sessionStorage.getItem(RELOADING);
  sessionStorage.removeItem(RELOADING);
  if (!noted) return null;
  const {key, name: was} = JSON.parse(noted);
  if (was !== name) return null;
  try {
    await takeleaving();
    const copy = await request((await recoverystore('readonly')).get(key));
    return copy && copy.name === name ? copy : null;
  } catch (error) {
    return null;
  }
}

// The oldest copies beyond the number kept are removed as a visit begins.
async function offerrecovery() {
  let copies = [];
  try {
    await takeleaving();
    copies = await recoverycopies();
  } catch (error) {
    return;
  }
  if (copies.length > RECOVERY_KEPT) {
    const store = await recoverystore('readwrite');
    for (const old of copies.splice(RECOVERY_KEPT)) store.delete(old.key);
  }
  const list = $('copies');
  list.textContent = '';
  for (const copy of copies) {
    if (copy.key === recovery.key) continue;
    const li = document.createElement('li');
    li.textContent = 'Unsaved changes to ' + copy.name + ' from ' + new Date(copy.time).toLocaleString() + ' ';
    const restore = document.createElement('button');
    restore.type = 'button';
    restore.textContent = 'Restore';
    restore.onclick = () => restorecopy(copy);
    const discard = document.createElement('button');
    discard.type = 'button';
    discard.textContent = 'Discard';
    discard.onclick = async () => {
      if (!confirm('Discard the recovery copy of ' + copy.name + '? Its changes are lost.')) return;
      await request((await recoverystore('readwrite')).delete(copy.key));
      offerrecovery();
    };
    li.append(restore, discard);
    list.appendChild(li);
  }
  $('recovery').hidden = list.children.length === 0;
  fit();
}

// Restoring keeps the copy as the icon in storage and opens it.
async function restorecopy(copy) {
  if (isstored(copy.name) && !samebytes(Module['FS'].readFile('/icons/' + copy.name), copy.bytes) &&
      !confirm('Restoring replaces ' + copy.name + ' as kept in this browser with the recovery copy.'))
    return;
  Module['storeicon'](copy.name, copy.bytes, async (error) => {
    if (error) return say('Cannot keep ' + copy.name + ' in this browser: ' + error, true);
    await request((await recoverystore('readwrite')).delete(copy.key));
    location.search = '?open=' + encodeURIComponent(copy.name);
  });
}

// Asks the browser to keep the storage, and says whether it does.
async function askpersistence() {
  let kept = false;
  try {
    kept = await navigator.storage.persisted() || await navigator.storage.persist();
  } catch (error) {}
  $('persistence').textContent = kept ? 'This browser keeps these icons until you delete them.'
    : 'This browser may clear these icons when it runs short of space: "Download all" keeps a copy of them.';
  $('persistence').dataset.kept = kept ? '1' : '';
}

// Opens a file from the user's disk: it is kept in storage, then the editor opens it there.
let loaded;
const whenloaded = new Promise((resolve) => (loaded = resolve));

const PNG_SIGNATURE = [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A];

async function openfile(file) {
  await whenloaded;
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (PNG_SIGNATURE.every((b, i) => bytes[i] === b)) return importpng(file.name, bytes);
  const problem = nameproblem(file.name);
  if (problem) return say(problem, true);
  Module['storeicon'](file.name, bytes, (error) => {
    if (error) return say('Cannot keep ' + file.name + ' in this browser: ' + error, true);
    location.search = '?open=' + encodeURIComponent(file.name);
  });
}

// The editor's side.
let printed = [];
let over = false;

// The run is over: the page offers a new start. The editor's own words, after its banner, are
// a refusal (the reason, then the command line's syntax, which the page's form replaces) or the
// notice of a failed start.
let keptatend = '';

function ended() {
  if (over) return;
  over = true;
  running = false;
  frame.hidden = true;
  const words = printed.filter((line) => !line.startsWith('Pixomat ') &&
                                         !/^\s*(Syntax:|or)\s+PIXOMAT\b/.test(line) && line.trim());
  printed = [];
  if (words.length) say(words.join('\n'), true);
  else if (keptatend) say('The editor has ended. The unsaved changes to ' + keptatend +
                          ' are kept as a recovery copy, which the next visit offers.');
  else say('The editor has ended. Start a new icon or open one.');
  settitle();
  listicons();
}

var Module = {
  canvas: screenel,
  // The program's code as the page's start compiled it; compiled here when that failed (a
  // server that does not name it application/wasm, say).
  instantiateWasm(imports, receive) {
    const fetched = () => fetch('pixomat-web.wasm', {credentials: 'same-origin'})
      .then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b));
    (window.wasmcode || Promise.reject()).catch(fetched)
      .then((code) => WebAssembly.instantiate(code, imports).then((instance) => receive(instance, code)))
      .catch((e) => say('The editor could not be loaded: ' + e, true));
    return {};
  },
  print: (text) => printed.push(text),
  printErr: (text) => printed.push(text),
  putclip,
  takeclip,
  showrows(heap, pixels, top, rows) {
    if (!image) {
      image = new ImageData(new Uint8ClampedArray(heap.buffer, pixels, SCREEN_W * SCREEN_H * 4),
                            SCREEN_W, SCREEN_H);
    }
    context.putImageData(image, 0, 0, 0, top, SCREEN_W, rows);
    if (!window.firstpicture) {
      window.firstpicture = performance.now();
      editorstarted();
    }
  },
  showpointer(visible, x, y) {
    pointerstate = {visible: !!visible, x, y};
    placepointer();
  },
  settitle(name) {
    iconname = name;
    if (name) $('name').value = name;
    settitle();
  },
  // What the editor is at (the icon's size, the cursor's cell and colour, the mode and the
  // states that are on), shown under the canvas as the window shows it in its title.
  setstatus(text) {
    $('status').textContent = text;
  },
  // Ctrl+Q's picture, which the page hands over as a download; 0 when it cannot.
  downloadpicture(name, bytes) {
    try {
      download(name, new Blob([bytes], {type: 'image/png'}));
    } catch (e) {
      return 0;
    }
    say('Exported ' + name + ' as a download.');
    return 1;
  },
  // The editor tells whether the icon has changes that are not saved.
  setunsaved(flag) {
    unsaved = !!flag;
    settitle();
    unsavedchanged();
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
    if (unsaved) {
      keeprecovery();
      keptatend = iconname;
    }
    clearInterval(recovery.timer);
    running = false;
    unsaved = false;
    settitle();
    $('status').textContent = '';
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
    loaded();
    const args = startarguments();
    if (!args) {
      sessionStorage.removeItem(RELOADING);
      offerrecovery();
      say('Start a new icon, or open an icon file (or drop one on the page).');
      return;
    }
    const problem = nameproblem(args[0]);
    if (problem) {
      offerrecovery();
      return say(problem, true);
    }
    reloadedcopy(args[0]).then((copy) => {
      offerrecovery();
      startediting(args, copy);
    });
  },
};

// Starts the editor with its arguments; a copy that a reload brings back is put in the icon's
// place, unsaved, and the session goes on keeping it under its key.
function startediting(args, copy) {
  if (copy) {
    const path = '/tmp/' + args[0];
    Module['FS'].writeFile(path, copy.bytes);
    started = {name: args[0], newsize: args.length > 1 ? args.slice(1) : null};
    recovery = {key: copy.key, kept: copy.bytes, timer: 0, failed: false};
    args = ['--restore', path, args[0]];
  } else {
    if (args.length === 1 && !isstored(args[0]))
      return say(args[0] + ' is not kept in this browser. Start a new icon, or open an icon file.', true);
    // A new icon over a stored one asks first, unless the form has asked.
    const asked = sessionStorage.getItem('pixomat-replace') === args[0];
    sessionStorage.removeItem('pixomat-replace');
    if (args.length > 1 && isstored(args[0]) && !asked && !confirm(replacequestion(args[0]))) {
      history.replaceState(null, '', location.pathname);
      say('Start a new icon, or open an icon file (or drop one on the page).');
      return;
    }
    started = {name: args[0], newsize: args.length > 1 ? args.slice(1) : null};
    recovery = {key: args[0] + ' ' + Date.now(), kept: null, timer: 0, failed: false};
  }
  running = true;
  $('exportpng').disabled = false;
  say('');
  frame.hidden = false;
  fit();
  screenel.focus();
  Module['callMain'](args);
}

// The editor runs: the address names the open icon, and the form shows it.
function editorstarted() {
  if (!started) return;
  const {name, newsize} = started;
  history.replaceState(newsize ? {name, newsize} : null, '', '?open=' + encodeURIComponent(name));
  const at = Module['_webiconbox']();
  if (at) {
    $('width').value = Module['getValue'](at + 8, 'i32');
    $('height').value = Module['getValue'](at + 12, 'i32');
  }
}

// Page controls.
$('newform').addEventListener('submit', (e) => {
  e.preventDefault();
  const name = $('name').value.trim(), w = $('width').value.trim(), h = $('height').value.trim();
  const problem = nameproblem(name) || sizeproblem('width', w, ICON_MAX_W) || sizeproblem('height', h, ICON_MAX_H);
  if (problem) return say(problem, true);
  if (isstored(name)) {
    if (!confirm(replacequestion(name))) return;
    sessionStorage.setItem('pixomat-replace', name);
  }
  location.search = '?' + new URLSearchParams({new: w + 'x' + h, name}).toString();
});
$('downloadall').addEventListener('click', downloadall);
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
// Leaving the page keeps the unsaved changes as they are now; a reload brings them back.
window.addEventListener('pagehide', () => {
  if (!running || !unsaved) return;
  keepleaving();
  sessionStorage.setItem(RELOADING, JSON.stringify({key: recovery.key, name: iconname}));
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
  if (navigator.storage && navigator.storage.persist) askpersistence();
  // Installed, the page opens the icon files the system hands it.
  if ('launchQueue' in window) {
    window.launchQueue.setConsumer(async (params) => {
      if (params.files && params.files.length) openfile(await params.files[0].getFile());
    });
  }
  // The files are kept for use with no network once the page has shown itself.
  if ('serviceWorker' in navigator) {
    window.addEventListener('load', () => navigator.serviceWorker.register('sw.js').catch(() => {}));
  }
})();
