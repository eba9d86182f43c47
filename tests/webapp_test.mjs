// The page as an app that keeps the user's drawings: the address follows the open icon so that
// a reload reopens it, a new icon over a stored one asks first, unsaved changes come back from
// a recovery copy on the next visit, "Download all" gives every stored icon in one zip, the
// form says what is wrong with its fields in its own words, and the page installs, opens the
// icon files handed to the installed app, and works with no network. Drawings are compared with the native editor's saved files.
//
// The environment is webpage.mjs's; python3's zipfile reads the archive.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {check, driver, finish, launch, runnative, serve} from './webpage.mjs';

// A few strokes by mouse and keyboard, in three colours: a colour from the palette, then the
// next ones (C).
const DRAWING = `
move 520 332
click left
move 60 40
click left
key c
key right
key space
move 90 60
click left
key c
key down
key space
`;
const STROKES = DRAWING.trim().split('\n');

const convertbinary = process.env.PIXOMAT_CONVERT;
if (!convertbinary) {
  console.error('PIXOMAT_CONVERT must name the converter');
  process.exit(2);
}
// Runs the converter in the folder; its status and standard error.
function runconvert(dir, args) {
  const r = spawnSync(convertbinary, args, {cwd: dir, encoding: 'utf8'});
  return {status: r.status, err: r.stderr};
}

// A picture in the 16 colours as a PPM, some pixels moved off them when off is set.
const EGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];
function ppm(w, h, colours, off) {
  const pixels = Buffer.alloc(w * h * 3);
  for (let i = 0; i < w * h; i++) {
    const rgb = EGA[colours[(i % w + 2 * Math.floor(i / w)) % colours.length]];
    const shift = off && i % 5 === 0 ? 23 : 0;
    pixels[3 * i] = Math.min(255, (rgb >> 16) + shift);
    pixels[3 * i + 1] = Math.max(0, ((rgb >> 8) & 255) - shift);
    pixels[3 * i + 2] = rgb & 255;
  }
  return Buffer.concat([Buffer.from(`P6\n${w} ${h}\n255\n`), pixels]);
}

// The native editor's file after the drawing on a new icon of that size.
function nativefile(name, w, h) {
  const dir = runnative([name, String(w), String(h)], DRAWING.trim() + '\nkey alt+s\nkey alt+x\n');
  return fs.readFileSync(`${dir}/${name}`);
}

const server = await serve(), base = server.base;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pixomat-profile-'));
let pngdir = null;
const context = await launch(profile, {viewport: {width: 1200, height: 1000}, acceptDownloads: true});
try {
  const page = context.pages()[0] || await context.newPage();
  page.on('pageerror', (e) => console.log('page error: ' + e.message));
  const {open, started, playall, settle} = driver(page);
  const message = () => page.textContent('#messages');
  const stored = (name) => page.evaluate((n) => Array.from(Module.FS.readFile('/icons/' + n)), name).then(Buffer.from);
  const same = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;
  let dialogs = [];
  // Every question the page asks is answered by answer (true: accept); the browser's own
  // question before leaving a page with unsaved changes by leave.
  let answer = true, leave = false;
  page.on('dialog', (d) => {
    dialogs.push(d.message());
    if (d.type() === 'beforeunload' ? !leave : !answer) d.dismiss();
    else d.accept();
  });

  // A new icon: drawn, saved, reloaded. The address names the icon, so the reload reopens the
  // drawing, and Alt+S keeps it.
  const KEEP = 'KEEP.ICO', keepfile = nativefile(KEEP, 16, 12);
  await open(base + `?new=16x12&name=${KEEP}`);
  check(new URL(page.url()).search === `?open=${KEEP}`, `a started icon's address names it (${new URL(page.url()).search})`);
  await playall(DRAWING);
  await page.keyboard.press('Alt+KeyS');
  await page.waitForFunction(() => /^Saved/.test(document.getElementById('messages').textContent));
  check(same(await stored(KEEP), keepfile), 'Alt+S stores the native editor\'s file');
  await page.reload();
  await started();
  check(await page.title() === `${KEEP} - Pixomat`, `the reload reopens ${KEEP}, saved (${await page.title()})`);
  const reopened = await page.evaluate(() => Array.from(Module.HEAPU8.slice(...(() => {
    const at = Module._webiconfile(), v = (i) => Module.getValue(at + 4 * i, 'i32');
    return [v(0), v(0) + v(1)];
  })())));
  check(same(reopened, keepfile), 'the editor holds the drawing after the reload');
  const download = page.waitForEvent('download');
  await page.keyboard.press('Alt+KeyS');
  check(same(fs.readFileSync(await (await download).path()), keepfile), 'Alt+S after the reload keeps the drawing');

  // Export PNG is the converter's picture: converted back, it is the icon file again.
  const exported = page.waitForEvent('download');
  await page.click('#exportpng');
  pngdir = fs.mkdtempSync(path.join(os.tmpdir(), 'pixomat-png-'));
  fs.copyFileSync(await (await exported).path(), path.join(pngdir, 'KEEP.png'));
  fs.writeFileSync(path.join(pngdir, 'KEEP.ICO'), keepfile);
  const back = runconvert(pngdir, ['KEEP.png', 'BACK.ICO']);
  check(back.status === 0 && same(fs.readFileSync(path.join(pngdir, 'BACK.ICO')), keepfile),
    `Export PNG converts back to the icon's bytes ${back.err}`);
  check(await page.inputValue('#name') === KEEP && await page.inputValue('#width') === '16' &&
    await page.inputValue('#height') === '12', 'the form shows the open icon');

  // A new icon not saved yet starts new again on a reload, though the address names it.
  await open(base + '?new=9x7&name=FRESH.ICO');
  await page.reload();
  await started();
  check(await page.title() === 'FRESH.ICO - Pixomat' && await page.inputValue('#width') === '9' &&
    new URL(page.url()).search === '?open=FRESH.ICO', `a reload restarts a new icon not saved yet (${await page.title()})`);

  // A PNG dropped on the page becomes what the converter makes of it; colours off the 16 are
  // mapped only when the user agrees, as --nearest maps them, else refused with its reason.
  const drop = (name, bytes) => page.evaluate(([name, bytes]) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], name));
    document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));
  }, [name, Array.from(bytes)]);
  const PATTERN = [...Array(16).keys()], THREE = [0, 4, 14];
  const PNGS = [
    // name, colours, off the 16, how the picture is made (converter arguments or ImageMagick's), agree to map
    ['ENLARGED', null, false, ['KEEP.ICO', '--scale', '4', '--aspect', '4:3', '--force', 'ENLARGED.png'], null],
    ['TWOBITS', THREE, false, '-define png:color-type=3 -define png:bit-depth=2', null],
    ['INTERLACED', PATTERN, false, '-interlace PNG -define png:color-type=2', null],
    ['TRANSPARENT', PATTERN, false, "-transparent '#FF55FF' -define png:color-type=6 -define png:bit-depth=16", null],
    ['GREY', PATTERN, false, '-colorspace Gray -alpha on -define png:color-type=4 -define png:bit-depth=16', true],
    ['MAPPED', PATTERN, true, '-define png:color-type=2', true],
    ['REFUSED', PATTERN, true, '-define png:color-type=2', false],
  ];
  for (const [name, colours, off, make, agree] of PNGS) {
    let made;
    if (colours) {
      fs.writeFileSync(path.join(pngdir, 'in.ppm'), ppm(21, 9, colours, off));
      made = spawnSync('sh', ['-c', `convert in.ppm ${make} ${name}.png`], {cwd: pngdir, encoding: 'utf8'});
    } else {
      made = spawnSync(convertbinary, make, {cwd: pngdir, encoding: 'utf8'});
    }
    if (made.status !== 0) throw new Error(`cannot make ${name}.png: ${made.stderr}`);
    const exact = runconvert(pngdir, [`${name}.png`, `${name}.ICO`, '--force']);
    const nearest = runconvert(pngdir, [`${name}.png`, `${name}-N.ICO`, '--nearest', '--force']);
    answer = agree !== false;
    dialogs = [];
    await drop(`${name}.png`, fs.readFileSync(path.join(pngdir, `${name}.png`)));
    if (agree === false) {
      await page.waitForFunction(() => /^Cannot open/.test(document.getElementById('messages').textContent));
      const why = /pixel \(\d+, \d+\) is #[0-9A-F]{6}[^,]*, not one of the 16 EGA colours/;
      const said = (await message()).match(why), converter = exact.err.match(why);
      check(exact.status !== 0 && dialogs.length === 1 && said && converter && said[0] === converter[0],
        `${name}: refused as the converter refuses (${await message()})`);
      continue;
    }
    await page.waitForURL(new RegExp(`open=${name}.ICO`));
    await started();
    const want = fs.readFileSync(path.join(pngdir, agree ? `${name}-N.ICO` : `${name}.ICO`));
    check((agree ? exact.status !== 0 && dialogs.length === 1 : exact.status === 0 && dialogs.length === 0) &&
      nearest.status === 0 && same(await stored(`${name}.ICO`), want),
      `${name}: the page's icon is the converter's${agree ? ', mapped to the nearest after a question' : ''} (${dialogs.join(' | ').replace(/\n/g, ' ')})`);
  }
  answer = true;

  // A new icon under a stored name asks first, from the form and from an address; refused,
  // nothing starts and the stored icon stays.
  answer = false;
  dialogs = [];
  const before = page.url();
  await page.fill('#name', KEEP);
  await page.click('#newform button[type=submit]');
  await page.waitForTimeout(100);
  check(dialogs.length === 1 && dialogs[0].startsWith(`${KEEP} is kept in this browser`) && page.url() === before,
    `the form asks before a new icon replaces ${KEEP} (${dialogs})`);
  dialogs = [];
  await page.goto(base + `?new=8x8&name=${KEEP}`);
  await page.waitForFunction(() => Module.calledRun);
  await page.waitForTimeout(100);
  check(dialogs.length === 1 && await page.isHidden('#frame'), 'an address for a new icon over a stored one asks, and refused starts nothing');
  check(same(await stored(KEEP), keepfile), `${KEEP} stays as it was`);
  answer = true;

  // The form's own words for its fields; the editor's refusals without the command line's syntax.
  const FORM = [
    [['NEW.ICO', '193', '20'], 'The width must be a whole number from 1 to 192 (not "193").'],
    [['NEW.ICO', '32', '0'], 'The height must be a whole number from 1 to 174 (not "0").'],
    [['NEW.ICO', 'x', '8'], 'The width must be a whole number from 1 to 192 (not "x").'],
    [['', '8', '8'], 'The icon needs a name.'],
    [['A/B.ICO', '8', '8'], 'The name "A/B.ICO" cannot be a file name here.'],
  ];
  for (const [[name, w, h], want] of FORM) {
    await page.fill('#name', name);
    await page.fill('#width', w);
    await page.fill('#height', h);
    await page.click('#newform button[type=submit]');
    check(await message() === want, `the form says: ${want} (${await message()})`);
  }
  await page.goto(base + '?new=200x20&name=WIDE.ICO');
  await page.waitForFunction(() => /Size too large/.test(document.getElementById('messages').textContent));
  check(!/Syntax|PIXOMAT/.test(await message()), `a refusal comes without the command line's syntax (${await message()})`);

  await page.goto(base + '?open=ABSENT.ICO');
  await page.waitForFunction(() => Module.calledRun);
  check(await message() === 'ABSENT.ICO is not kept in this browser. Start a new icon, or open an icon file.',
    `an address for an icon not kept says so (${await message()})`);

  // Unsaved changes: a recovery copy follows the drawing while it goes on; Alt+X keeps the
  // last state; the next visit offers the copy, and restoring it gives the drawing back.
  const LOST = 'LOST.ICO', lostfile = nativefile(LOST, 12, 10);
  await open(base + `?new=12x10&name=${LOST}`);
  await playall(STROKES.slice(0, 4).join('\n'));
  const copy = () => page.evaluate(() => recoverycopies().then((c) => c.length ? Array.from(c[0].bytes) : null));
  let first = null;
  for (let tries = 0; tries < 50 && !first; tries++) {
    await page.waitForTimeout(100);
    first = await copy();
  }
  check(first && !same(first, lostfile), 'a copy is kept a moment after the first change');
  await playall(STROKES.slice(4).join('\n'));
  await page.keyboard.press('Alt+KeyX');
  await page.waitForFunction(() => document.getElementById('frame').hidden);
  check(/unsaved changes to LOST.ICO are kept/.test(await message()), `Alt+X says the changes are kept (${await message()})`);
  check(await page.title() === 'Pixomat', `the title leaves the icon when the editor ends (${await page.title()})`);
  await page.goto(base);
  await page.waitForSelector('#recovery:not([hidden]) li');
  check(/Unsaved changes to LOST.ICO/.test(await page.textContent('#copies')), 'the next visit offers the recovery copy');
  await page.click('#copies button:text("Restore")');
  await page.waitForURL(/open=LOST/);
  await started();
  check(same(await stored(LOST), lostfile), 'the restored icon is the drawing as Alt+X left it');
  check(await page.evaluate(() => recoverycopies().then((c) => c.length)) === 0, 'a restored copy is no longer offered');

  // Leaving the page with unsaved changes (the browser's question answered: leave) keeps them
  // too; a discarded copy is no longer offered.
  await open(base + '?new=8x8&name=LEFT.ICO');
  await playall(STROKES.slice(0, 4).join('\n'));
  leave = true;
  await page.goto(base);
  leave = false;
  await page.waitForSelector('#recovery:not([hidden]) li');
  check(/Unsaved changes to LEFT.ICO/.test(await page.textContent('#copies')), 'leaving the page keeps a recovery copy');

  // A reload shows the drawing as it was, unsaved changes and their mark included, at once;
  // the other copies are still offered, and a save afterwards keeps the drawing and drops its
  // copy. Once saved and changed again, a reload brings back the changes over the saved icon.
  const BACK = 'BACK.ICO', backfile = nativefile(BACK, 12, 10);
  const editorfile = () => page.evaluate(() => Array.from(Module.HEAPU8.slice(...(() => {
    const at = Module._webiconfile(), v = (i) => Module.getValue(at + 4 * i, 'i32');
    return [v(0), v(0) + v(1)];
  })())));
  for (const saved of [false, true]) {
    const what = saved ? 'over the saved icon' : 'of a new icon';
    await open(base + `?new=12x10&name=${BACK}`);
    if (saved) {
      await page.keyboard.press('Alt+KeyS');
      await page.waitForFunction(() => /^Saved/.test(document.getElementById('messages').textContent));
    }
    await playall(DRAWING);
    check(await page.title() === `*${BACK} - Pixomat`, `the drawing is unsaved before the reload (${await page.title()})`);
    leave = true;
    await page.reload();
    leave = false;
    await started();
    check(await page.title() === `*${BACK} - Pixomat`, `${what}: the reload shows the unsaved mark (${await page.title()})`);
    check(same(await editorfile(), backfile), `${what}: the editor holds the drawing after the reload`);
    check(!/BACK.ICO/.test(await page.textContent('#copies')) && /LEFT.ICO/.test(await page.textContent('#copies')) &&
      await page.isVisible('#recovery'), `${what}: the reload's copy is not offered, the older one is (${await page.textContent('#copies')})`);
    if (saved) check(!same(await stored(BACK), backfile), `${what}: the stored icon is still the one saved before`);
    const backdownload = page.waitForEvent('download');
    await page.keyboard.press('Alt+KeyS');
    check(same(fs.readFileSync(await (await backdownload).path()), backfile), `${what}: Alt+S after the reload saves the drawing`);
    await page.waitForFunction(() => document.title === 'BACK.ICO - Pixomat');
    const left = await page.evaluate(() => recoverycopies().then((c) => c.map((x) => x.name)));
    check(left.length === 1 && left[0] === 'LEFT.ICO', `${what}: the save drops the reload's copy (${left})`);
  }
  await page.goto(base);
  await page.waitForSelector('#recovery:not([hidden]) li');
  await page.click('#copies button:text("Discard")');
  await page.waitForSelector('#recovery[hidden]', {state: 'attached'});
  check(await page.evaluate(() => recoverycopies().then((c) => c.length)) === 0, 'a discarded copy is no longer offered');

  // Download all: a zip of every stored icon, byte for byte.
  const names = await page.$$eval('#icons a', (as) => as.map((a) => a.textContent));
  const zipdownload = page.waitForEvent('download');
  await page.click('#downloadall');
  const zip = await zipdownload;
  const listing = spawnSync('python3', ['-c', `import base64, json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
print(json.dumps({n: base64.b64encode(z.read(n)).decode() for n in z.namelist()}))`, await zip.path()]);
  const inzip = listing.status === 0 ? JSON.parse(listing.stdout) : {};
  let equal = Object.keys(inzip).sort().join() === names.join();
  for (const name of names) equal = equal && same(Buffer.from(inzip[name] || '', 'base64'), await stored(name));
  check(/\.zip$/.test(zip.suggestedFilename()) && names.length >= 2 && equal,
    `"Download all" gives a zip of the stored icons (${names.join(', ')}) ${listing.stderr}`);

  // Deleting asks; refused, the icon stays.
  answer = false;
  await page.click(`#icons li:has(a:text("${KEEP}")) button:text("Delete")`);
  check((await page.$$eval('#icons a', (as) => as.map((a) => a.textContent))).includes(KEEP), 'a refused deletion keeps the icon');
  answer = true;
  await page.click(`#icons li:has(a:text("${KEEP}")) button:text("Delete")`);
  await page.waitForFunction((n) => !Module.storedicons().includes(n), KEEP);
  check(true, 'an accepted deletion removes the icon');

  // The page says whether the browser keeps its storage, as the browser tells.
  const persisted = await page.evaluate(() => navigator.storage.persisted());
  await page.waitForFunction(() => document.getElementById('persistence').textContent);
  check(await page.getAttribute('#persistence', 'data-kept') === (persisted ? '1' : ''),
    `the page says whether storage is kept (${persisted}: ${await page.textContent('#persistence')})`);

  // Installable: Chromium finds no fault in the manifest and nothing missing to install.
  const cdp = await context.newCDPSession(page);
  await page.evaluate(() => navigator.serviceWorker.ready);
  const manifest = await cdp.send('Page.getAppManifest');
  check(manifest.errors.length === 0 && /standalone/.test(manifest.data), `the manifest is valid (${JSON.stringify(manifest.errors)})`);
  const installability = await cdp.send('Page.getInstallabilityErrors');
  check(installability.installabilityErrors.length === 0,
    `the page is installable (${JSON.stringify(installability.installabilityErrors)})`);
  // Installed, the app opens an icon file that the system hands it (its file handler, through
  // the launch queue), as it opens one from "Open...": kept in storage and in the editor.
  const browsercdp = await context.browser().newBrowserCDPSession();
  const manifestid = new URL(JSON.parse(manifest.data).id, manifest.url).href;
  await browsercdp.send('PWA.install', {manifestId: manifestid, installUrlOrBundleUrl: base});
  const HANDED = 'HANDED.ICO', handeddir = runnative([HANDED, '10', '8'], DRAWING.trim() + '\nkey alt+s\nkey alt+x\n');
  const appopened = context.waitForEvent('page');
  await browsercdp.send('PWA.launchFilesInApp', {manifestId: manifestid, files: [path.join(handeddir, HANDED)]});
  const app = await appopened;
  await app.waitForFunction((n) => document.title === `${n} - Pixomat` && Module.sleeps > 0, HANDED);
  const handedbytes = await app.evaluate((n) => Array.from(Module.FS.readFile('/icons/' + n)), HANDED);
  check(new URL(app.url()).search === `?open=${HANDED}` && same(handedbytes, fs.readFileSync(path.join(handeddir, HANDED))),
    `the installed app opens the icon file it is handed (${new URL(app.url()).search})`);
  await app.close();
  const iconsizes = await page.evaluate(() => Promise.all(['icon-192.png', 'icon-512.png'].map((f) =>
    fetch(f).then((r) => r.blob()).then(createImageBitmap).then((b) => b.width + 'x' + b.height))));
  check(iconsizes.join() === '192x192,512x512', `the application icons are 192 and 512 pixels (${iconsizes})`);

  // Offline: once the files are kept, a reload with the network cut opens the editor and draws.
  await open(base + '?new=8x8&name=TRAIN.ICO');
  await page.waitForFunction(() => navigator.serviceWorker.controller);
  await context.setOffline(true);
  const cut = await page.evaluate(() => fetch('no-such-file').then(() => false, () => true));
  await page.reload();
  await started();
  await page.keyboard.press('Space');
  await settle();
  check(cut && await page.title() === '*TRAIN.ICO - Pixomat', `with no network the page reloads and draws (${await page.title()})`);
  await context.setOffline(false);
} finally {
  await context.close();
  server.close();
  fs.rmSync(profile, {recursive: true, force: true});
  if (pngdir) fs.rmSync(pngdir, {recursive: true, force: true});
}
finish();
