// The editor's clip on the browser's clipboard: Ctrl+C puts it there as the text form and as
// the converter's PNG; Ctrl+V takes the text form, else the PNG as the converter reads it
// (colours off the 16 refused with its reason, or mapped to the nearest when the user agrees).
// Pictures are compared through the converter's text form of the saved icon.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {check, driver, finish, launch, serve} from './webpage.mjs';

const convertbinary = process.env.PIXOMAT_CONVERT;
if (!convertbinary) {
  console.error('PIXOMAT_CONVERT must name the converter');
  process.exit(2);
}
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pixomat-clip-'));
// The converter on files of dir: whether it converted, and its standard error.
function convert(...args) {
  const r = spawnSync(convertbinary, [...args, '--force'], {cwd: dir, encoding: 'utf8'});
  return {ok: r.status === 0, err: r.stderr};
}
const textof = (file) => {
  fs.writeFileSync(path.join(dir, 'in.ICO'), file);
  if (!convert('in.ICO', 'out.txt').ok) throw new Error('the converter cannot read the icon');
  return fs.readFileSync(path.join(dir, 'out.txt'), 'utf8');
};

const server = await serve();
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pixomat-profile-'));
const context = await launch(profile, {viewport: {width: 1200, height: 1000}});
await context.grantPermissions(['clipboard-read', 'clipboard-write'], {origin: server.base});
try {
  const page = context.pages()[0] || await context.newPage();
  page.on('pageerror', (e) => console.log('page error: ' + e.message));
  const {open, playall, settle} = driver(page);
  let answer = true, dialogs = [];
  page.on('dialog', (d) => {
    dialogs.push(d.message());
    answer ? d.accept() : d.dismiss();
  });
  const saved = async (name) => {
    await page.keyboard.press('Alt+KeyS');
    await page.waitForFunction(() => /^Saved/.test(document.getElementById('messages').textContent));
    return Buffer.from(await page.evaluate((n) => Array.from(Module.FS.readFile('/icons/' + n)), name));
  };

  // Copy: a drawing in three colours, the whole icon copied.
  await open(server.base + '?new=7x5&name=COPY.ICO');
  await playall('key right\nkey space\nmove 520 332\nclick left\nkey down\nkey space\nkey c\nkey right\nkey space');
  await page.keyboard.press('Control+KeyC');
  await settle();
  const want = textof(await saved('COPY.ICO'));
  let clip = {};
  for (let tries = 0; tries < 50 && !clip['image/png']; tries++) {
    await page.waitForTimeout(100);
    clip = await page.evaluate(async () => {
      const out = {};
      for (const item of await navigator.clipboard.read())
        for (const type of item.types) out[type] = Array.from(new Uint8Array(await (await item.getType(type)).arrayBuffer()));
      return out;
    });
  }
  check(new Set(want.replace(/\n/g, '')).size === 3 && Buffer.from(clip['text/plain'] || []).toString() === want,
    `Ctrl+C puts the text form on the clipboard (${JSON.stringify(want)})`);
  fs.writeFileSync(path.join(dir, 'clip.png'), Buffer.from(clip['image/png'] || []));
  const back = convert('clip.png', 'clip.txt');
  check(back.ok && fs.readFileSync(path.join(dir, 'clip.txt'), 'utf8') === want,
    `the clipboard's PNG converts back to the same pixels ${back.err}`);

  // Paste: what the clipboard offers, placed at the cursor by Space on a new icon.
  const ROWS = '0F1\nE2A\n', PLACED = '0F100\nE2A00\n00000\n';
  fs.writeFileSync(path.join(dir, 'rows.txt'), ROWS);
  convert('rows.txt', 'rows.png');
  // Colour 15 made a little off white: refused, or mapped back to 15.
  const exact = fs.readFileSync(path.join(dir, 'rows.png'));
  spawnSync('convert', ['rows.png', '-fill', '#F0FFFF', '-opaque', '#FFFFFF', '-define', 'png:color-type=2', 'off.png'], {cwd: dir});
  const PASTES = [
    // what, the clipboard's items (type: bytes), agree to map, pasted
    ['text form', {'text/plain': Buffer.from(ROWS.toLowerCase().replace(/\n/g, '\r\n'))}, null, ROWS],
    ['text form beside a PNG', {'text/plain': Buffer.from(ROWS), 'image/png': fs.readFileSync(path.join(dir, 'clip.png'))}, null, ROWS],
    ['PNG', {'image/png': exact}, null, ROWS],
    ['PNG off the 16, mapped', {'image/png': fs.readFileSync(path.join(dir, 'off.png'))}, true, ROWS],
    ['PNG off the 16, refused', {'image/png': fs.readFileSync(path.join(dir, 'off.png'))}, false, null],
  ];
  for (const [what, items, agree, pasted] of PASTES) {
    await open(server.base + '?new=5x3&name=PASTE.ICO');
    // The cursor to the top left corner, where the clip floats in.
    await playall('key left\n'.repeat(5) + 'key up\n'.repeat(3));
    await page.evaluate((items) => navigator.clipboard.write([new ClipboardItem(Object.fromEntries(
      Object.entries(items).map(([type, bytes]) => [type, new Blob([new Uint8Array(bytes)], {type})])))]),
      Object.fromEntries(Object.entries(items).map(([t, b]) => [t, Array.from(b)])));
    answer = agree !== false;
    dialogs = [];
    await page.keyboard.press('Control+KeyV');
    await settle();
    const said = await page.textContent('#messages');
    if (pasted) await page.keyboard.press('Space');
    await settle();
    const rows = textof(await saved('PASTE.ICO')).split('\n');
    const expect = pasted ? PLACED : '00000\n00000\n00000\n';
    const asked = agree === null ? dialogs.length === 0 : dialogs.length === 1 && /not one of the 16/.test(dialogs[0]);
    check(rows.join('\n') === expect && asked && (pasted || /^Cannot paste .*not one of the 16/.test(said)),
      `${what}: Ctrl+V then Space places ${JSON.stringify(pasted)} (${rows.join('/')}; ${dialogs.join(' | ').replace(/\n/g, ' ')})`);
  }
} finally {
  await context.close();
  server.close();
  fs.rmSync(profile, {recursive: true, force: true});
  fs.rmSync(dir, {recursive: true, force: true});
}
finish();
