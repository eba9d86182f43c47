// The page in headless Chromium against the native editor. One session, written as an event
// script, runs twice: in the native binary under the event-script host (with shots) and on
// the page, as real mouse and key input through Playwright. The canvas must show the native
// shot pixel for pixel (the blinking marks aside, which depend on the clock), the download that
// Alt+S offers must hold the native saved file's bytes, the exported PNG the icon's pixels, and
// after a reload the icon must reopen from the browser's storage as the native editor opens
// the saved file. Idle, the program sleeps from blink to blink. It also gives the time from
// navigation to the first picture and the size of the program's files.
//
// The environment is webpage.mjs's.
import fs from 'node:fs';
import path from 'node:path';
import {gzipSync} from 'node:zlib';
import {SCREEN_W, SCREEN_H, check, driver, finish, launch, runnative, serve, site} from './webpage.mjs';

const ICON = 'WEB.ICO';

// The session. Positions are screen pixels: grid cells on the left, the palette bottom right.
// It goes through colours (C, the right button, a palette click), the modes (Alt+M), Paint by
// keyboard and mouse, a line, a clear (Alt+C), a rectangle, a filled circle, a flood, and saves.
const SESSION = `
move 60 40
click left
key c
move 90 60
click left
click right
key right
key right
key space
key alt+m
move 30 200
click left
move 300 130
click left
key alt+c
move 470 332
click left
key alt+m
move 50 50
click left
move 330 300
click left
move 470 345
click left
key alt+m
key alt+m
key alt+m
move 200 180
click left
move 260 240
click left
move 600 332
click left
key alt+m
move 70 280
click left
key alt+m
click right
move 120 100
key space
key c
key c
move 160 120
click left
key alt+s
`;

// Two shots a blink apart (the colour steps every other tick): their differences are the
// pixels that blink.
const SHOTS = 'shot a.png\nwait 2\nshot b.png\nkey alt+x\n';

const server = await serve(), base = server.base;

const browser = await launch();
try {
  const context = await browser.newContext({viewport: {width: 1330, height: 1100}, acceptDownloads: true});
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log('page error: ' + e.message));

  async function sleeps() {
    return page.evaluate(() => Module.sleeps);
  }
  const {settle, open: openurl, play, pagepoint} = driver(page);
  const open = (query) => openurl(base + query);

  // Compares the canvas with a native shot pair, the blinking pixels aside. Shots are read
  // by the browser's own PNG decoder.
  async function comparescreen(dir, what, shot = 'a', later = 'b', quiet = false) {
    const a = fs.readFileSync(path.join(dir, shot + '.png')).toString('base64');
    const b = fs.readFileSync(path.join(dir, later + '.png')).toString('base64');
    const r = await page.evaluate(async ([a, b]) => {
      async function pixels(data) {
        const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
        const c = new OffscreenCanvas(bitmap.width, bitmap.height);
        c.getContext('2d').drawImage(bitmap, 0, 0);
        return c.getContext('2d').getImageData(0, 0, bitmap.width, bitmap.height).data;
      }
      const shot = await pixels(a), later = await pixels(b);
      const canvas = document.getElementById('screen');
      const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let blinking = 0, differing = 0, first = -1;
      for (let i = 0; i < shot.length; i += 4) {
        const blinks = shot[i] !== later[i] || shot[i + 1] !== later[i + 1] || shot[i + 2] !== later[i + 2];
        if (blinks) {
          blinking++;
          continue;
        }
        if (shown[i] !== shot[i] || shown[i + 1] !== shot[i + 1] || shown[i + 2] !== shot[i + 2]) {
          if (first < 0) first = i / 4;
          differing++;
        }
      }
      return {width: canvas.width, height: canvas.height, blinking, differing, first};
    }, [a, b]);
    if (r.differing) {
      // The canvas as it stood, beside the native shot, for a person to compare.
      const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
      const out = path.resolve('web-failures', what.replace(/\W+/g, '-'));
      fs.mkdirSync(out, {recursive: true});
      fs.writeFileSync(path.join(out, 'canvas.png'), Buffer.from(url.split(',')[1], 'base64'));
      fs.copyFileSync(path.join(dir, shot + '.png'), path.join(out, 'native.png'));
    }
    if (quiet) return r.differing === 0;
    check(r.width === SCREEN_W && r.height === SCREEN_H, `${what}: the canvas is 640 x 350`);
    check(r.blinking > 0 && r.blinking < 2000, `${what}: the blinking marks are a few cells (${r.blinking} pixels)`);
    check(r.differing === 0, `${what}: the canvas matches the native shot` +
      (r.differing ? ` (${r.differing} pixels differ, the first at ${r.first % SCREEN_W}, ${Math.floor(r.first / SCREEN_W)})` : ''));
  }

  // The native side: the session with shots before the save's effect on the screen is gone,
  // then the saved icon reopened.
  const session = SESSION.trim().split('\n');
  // After every command, two shots a blink apart.
  const stepshots = (i) => `shot s${i}.png\nwait 2\nshot t${i}.png\n`;
  // Then the title, and Ctrl+Q's export at twice the size.
  const EXPORT = 'key ctrl+q\nkey right\nkey e\n';
  const nativesession = runnative([ICON, '24', '20'],
    session.map((line, i) => line + '\n' + stepshots(i)).join('') + 'title title.txt\n' + EXPORT + SHOTS);
  const savedicon = fs.readFileSync(path.join(nativesession, ICON));
  // The pointer goes to the same place in both, so that the cursor cell is the same.
  const REOPENMOVE = 'move 300 200';
  const nativereopen = runnative([ICON], REOPENMOVE + '\n' + SHOTS, {[ICON]: savedicon});

  // The page: a new icon through the address, as the form makes it.
  const firstpicture = await open(`?new=24x20&name=${ICON}`);
  check(await page.title() === `${ICON} - Pixomat`, 'the title names the icon');
  const downloads = [];
  page.on('download', (d) => downloads.push(d));
  let firstdiverging = -1;
  for (const [i, line] of session.entries()) {
    await play(line);
    if (firstdiverging < 0 && !(await comparescreen(nativesession, `step ${i}`, `s${i}`, `t${i}`, true)))
      firstdiverging = i;
  }
  check(firstdiverging < 0, 'the canvas matches the native shot after every command' +
    (firstdiverging < 0 ? '' : ` (not after "${session[firstdiverging]}", command ${firstdiverging + 1})`));
  await page.waitForFunction(() => document.getElementById('messages').textContent.startsWith('Saved'));
  await comparescreen(nativesession, 'session');

  await page.waitForTimeout(200);
  check(downloads.length === 1, `Alt+S offers one download (${downloads.length})`);
  if (downloads.length) {
    const d = downloads[0];
    check(d.suggestedFilename() === ICON, `the download is named ${ICON}`);
    const got = fs.readFileSync(await d.path());
    check(Buffer.compare(got, savedicon) === 0, `the download holds the native saved file (${got.length} bytes, native ${savedicon.length})`);
  }

  // Export PNG: the icon's own pixels, as the preview shows them.
  const exported = page.waitForEvent('download');
  await page.click('#exportpng');
  const png = await exported;
  check(png.suggestedFilename() === 'WEB.png', 'the PNG is named after the icon');
  const pngdata = fs.readFileSync(await png.path()).toString('base64');
  const exportcheck = await page.evaluate(async (data) => {
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    c.getContext('2d').drawImage(bitmap, 0, 0);
    const got = c.getContext('2d').getImageData(0, 0, bitmap.width, bitmap.height).data;
    const box = Module._webiconbox(), v = (i) => Module.getValue(box + 4 * i, 'i32');
    const screen = document.getElementById('screen').getContext('2d');
    const want = screen.getImageData(v(0), v(1), v(2), v(3)).data;
    let colours = new Set(), same = got.length === want.length;
    for (let i = 0; i < got.length && same; i += 4) {
      same = got[i] === want[i] && got[i + 1] === want[i + 1] && got[i + 2] === want[i + 2];
      colours.add((got[i] << 16) | (got[i + 1] << 8) | got[i + 2]);
    }
    return {w: bitmap.width, h: bitmap.height, same, colours: colours.size};
  }, pngdata);
  check(exportcheck.w === 24 && exportcheck.h === 20, `the PNG is 24 x 20 (${exportcheck.w} x ${exportcheck.h})`);
  check(exportcheck.same, 'the PNG has the preview\'s pixels');
  check(exportcheck.colours >= 3, `the PNG shows the session's colours (${exportcheck.colours})`);

  // Beside the canvas, what the native window's title says after the icon's name.
  const nativetitle = fs.readFileSync(path.join(nativesession, 'title.txt'), 'utf8').trim();
  const status = await page.textContent('#status');
  check(nativetitle === `${ICON} ${status} - Pixomat`,
    `the page shows the status of the native title "${nativetitle}" beside the canvas ("${status}")`);
  check(/^\(24 x 20\) \d+, \d+ colour \d+ - [A-Z][a-z]+$/.test(status), `the status names the size, the cell, its colour and the mode ("${status}")`);

  // Ctrl+Q: the editor's export, handed to the page as a download of the native export's bytes.
  // The Export PNG button took the focus; the keys go to the canvas again.
  await page.focus('#screen');
  const keyed = page.waitForEvent('download', {timeout: 10000}).catch(() => null);
  for (const line of EXPORT.trim().split('\n')) await play(line);
  const keyedpng = await keyed;
  if (!keyedpng) throw new Error('Ctrl+Q offers no download: ' + await page.textContent('#messages'));
  check(keyedpng.suggestedFilename() === 'WEB.png', `Ctrl+Q downloads WEB.png (${keyedpng.suggestedFilename()})`);
  // The page's PNG writer stores its pixels uncompressed, so the pictures are compared, not
  // the bytes.
  const keyedbytes = fs.readFileSync(await keyedpng.path()).toString('base64');
  const nativepng = fs.readFileSync(path.join(nativesession, 'WEB.png')).toString('base64');
  const keyedcheck = await page.evaluate(async ([a, b]) => {
    async function pixels(data) {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
      const c = new OffscreenCanvas(bitmap.width, bitmap.height);
      c.getContext('2d').drawImage(bitmap, 0, 0);
      return {w: bitmap.width, h: bitmap.height, data: c.getContext('2d').getImageData(0, 0, bitmap.width, bitmap.height).data};
    }
    const got = await pixels(a), want = await pixels(b);
    return {w: got.w, h: got.h, same: got.data.length === want.data.length && got.data.every((v, i) => v === want.data[i])};
  }, [keyedbytes, nativepng]);
  check(keyedcheck.w === 48 && keyedcheck.h === 40, `Ctrl+Q's PNG is twice the size, 48 x 40 (${keyedcheck.w} x ${keyedcheck.h})`);
  check(keyedcheck.same, 'Ctrl+Q\'s PNG has the native export\'s pixels');
  check((await page.textContent('#messages')) === 'Exported WEB.png as a download.',
    `the page says the export is a download (${await page.textContent('#messages')})`);
  await comparescreen(nativesession, 'after the export');

  // Idle with the cursor blinking, the program wakes only for the blink: about 9.1 times a
  // second, where waking at every tick would be twice that. Twenty sleeps are counted as they
  // come; scripts/measurepage.mjs gives the processor time it costs.
  const sleepsbefore = await sleeps(), w0 = Date.now();
  await page.waitForFunction((n) => Module.sleeps >= n, sleepsbefore + 20, {polling: 100, timeout: 20000});
  const w1 = Date.now(), wakeups = (await sleeps()) - sleepsbefore;
  const awake = Math.ceil((9.2 * (w1 - w0)) / 1000) + 5;
  check(wakeups <= awake,
    `the program sleeps from blink to blink (${wakeups} sleeps in ${((w1 - w0) / 1000).toFixed(1)} s, at most ${awake})`);

  // The pointer is drawn where the mouse is, in either shape of the canvas (the square pixels
  // fit it anew).
  for (const shape of ['4:3', 'square', '4:3']) {
    if (shape !== '4:3' || (await page.isChecked('#square'))) await page.click('#square');
    const box = await page.locator('#screen').boundingBox();
    const mx = box.x + box.width * 0.3, my = box.y + box.height * 0.6;
    await page.mouse.move(mx, my);
    await settle();
    const at = await page.evaluate(() => {
      const r = document.getElementById('pointer').getBoundingClientRect();
      return {x: r.x, y: r.y, w: r.width};
    });
    // Within two of the editor's pixels: the mouse position is a whole pixel of the screen.
    const near = 2 * (box.width / 640);
    check(Math.abs(at.x - mx) <= near && Math.abs(at.y - my) <= near * (box.height / box.width) * (640 / 350) &&
          Math.abs(at.w - 9 * box.width / 640) < 0.5,
      `the pointer is drawn where the mouse is with ${shape} pixels (${at.x.toFixed(1)},${at.y.toFixed(1)} for ${mx.toFixed(1)},${my.toFixed(1)})`);
  }

  // The pointer follows the mouse over the canvas only, unless a button pressed there is held.
  const arrow = () => page.evaluate(() => {
    const p = document.getElementById('pointer');
    return p.hidden ? 'hidden' : p.style.left + ',' + p.style.top;
  });
  const onscreen = await arrow();
  const button = await page.locator('#exportpng').boundingBox();
  await page.mouse.move(button.x + 5, button.y + 5);
  await settle();
  check(await arrow() === onscreen, `the pointer stays put while the mouse is over the page's buttons (${onscreen})`);

  // Reload: the icon is in storage, listed, and opens as the native editor opens the file.
  await page.reload();
  await page.waitForFunction(() => document.querySelectorAll('#icons li').length > 0);
  const listed = await page.$$eval('#icons a', (as) => as.map((a) => a.textContent));
  check(listed.includes(ICON), `the stored icons list ${ICON} after a reload (${listed.join(', ')})`);
  await open(`?open=${ICON}`);
  await play(REOPENMOVE);
  await comparescreen(nativereopen, 'reopened from storage');
  const stored = await page.evaluate((name) => Array.from(Module.FS.readFile('/icons/' + name)), ICON);
  check(Buffer.compare(Buffer.from(stored), savedicon) === 0, 'the stored file holds the native saved bytes');

  // Opening a file from the disk keeps it in storage and opens it there: by the file picker
  // (compared with the native editor opening the same file under that name) and by a drop.
  const PICKED = 'PICK.ICO', DROPPED = 'DROP.ICO';
  const nativepicked = runnative([PICKED], REOPENMOVE + '\n' + SHOTS, {[PICKED]: savedicon});
  await page.setInputFiles('#file', {name: PICKED, mimeType: 'application/octet-stream', buffer: savedicon});
  await page.waitForURL(/open=PICK/);
  await page.waitForFunction(() => window.firstpicture && Module.sleeps > 0);
  await play(REOPENMOVE);
  await comparescreen(nativepicked, 'opened by the file picker');
  await page.evaluate(([name, bytes]) => {
    const drop = new DataTransfer();
    drop.items.add(new File([new Uint8Array(bytes)], name));
    document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: drop, bubbles: true, cancelable: true}));
  }, [DROPPED, Array.from(savedicon)]);
  await page.waitForURL(/open=DROP/);
  await page.waitForFunction(() => window.firstpicture && Module.sleeps > 0);
  check(await page.title() === `${DROPPED} - Pixomat`, 'a dropped icon file opens in the editor');
  const kept = await page.$$eval('#icons a', (as) => as.map((a) => a.textContent));
  check([ICON, PICKED, DROPPED].every((n) => kept.includes(n)), `storage lists every icon (${kept.join(', ')})`);

  // The shape: 4:3 by default, square pixels as an option, kept across loads.
  const shape = () => page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return r.height / r.width;
  });
  const fourthree = await shape();
  await page.check('#square');
  const squared = await shape();
  await page.reload();
  await page.waitForFunction(() => window.firstpicture);
  const reloaded = await shape();
  await page.uncheck('#square');
  check(Math.abs(fourthree - 0.75) < 0.01 && Math.abs(squared - 350 / 640) < 0.01 && Math.abs(reloaded - squared) < 0.01,
    `the canvas is 4:3 (${fourthree.toFixed(3)}), with square pixels 640:350 (${squared.toFixed(3)}), kept on reload`);

  // Unsaved changes, when the editor reports them, mark the title and guard leaving the page.
  await page.evaluate(() => Module.setunsaved(1));
  check(await page.title() === `*${DROPPED} - Pixomat`, 'unsaved changes mark the title');
  let asked = false;
  page.once('dialog', (d) => {
    asked = d.type() === 'beforeunload';
    d.dismiss();
  });
  await page.goto(base + '?new=8x8&name=LEAVE.ICO').catch(() => {});
  check(asked, 'leaving the page with unsaved changes asks first');
  await page.evaluate(() => Module.setunsaved(0));

  // The editor's own refusals reach the page.
  await page.goto(base + '?new=193x20&name=BIG.ICO');
  await page.waitForFunction(() => /Size too large/.test(document.getElementById('messages').textContent));
  check(true, 'a new icon too wide is refused with the editor\'s message');
  await page.goto(base + '?new=0x20&name=ZERO.ICO');
  await page.waitForFunction(() => /Invalid icon dimensions/.test(document.getElementById('messages').textContent));
  check(true, 'a new icon without a width is refused with the editor\'s message');

  // Load time on a fresh page, with the files in the cache as a returning user has them.
  const loads = [];
  for (let i = 0; i < 3; i++) loads.push(await open(`?new=32x32&name=T${i}.ICO`));

  // A quick drag: 26 cells of a row of the 32 x 32 icon open now in 4 mouse steps paints each
  // cell of the row it crossed, as the native editor does when it is shown every pixel of the
  // way. Cells are 10.875 pixels from x = 47: columns 2 to 27 of row 10 at y = 115.
  const DRAGROW = 10, FIRSTCOL = 2, LASTCOL = 27, DRAGY = 115, DRAGX0 = 74, DRAGX1 = 346;
  const walk = [];
  for (let x = DRAGX0 + 1; x <= DRAGX1; x++) walk.push(`move ${x} ${DRAGY}`);
  const nativedrag = runnative(['T2.ICO', '32', '32'],
    [`move ${DRAGX0} ${DRAGY}`, 'down left', ...walk, 'up left', SHOTS].join('\n'));
  const [dragx0, dragy] = await pagepoint(DRAGX0, DRAGY), [dragx1] = await pagepoint(DRAGX1, DRAGY);
  await page.mouse.move(dragx0, dragy);
  await settle();
  await page.mouse.down();
  await page.mouse.move(dragx1, dragy, {steps: 4});
  await page.mouse.up();
  await settle();
  const painted = await page.evaluate((row) => {
    const box = Module._webiconbox(), v = (i) => Module.getValue(box + 4 * i, 'i32');
    const line = document.getElementById('screen').getContext('2d').getImageData(v(0), v(1) + row, v(2), 1).data;
    const cols = [];
    for (let c = 0; c < v(2); c++) if (line[4 * c] || line[4 * c + 1] || line[4 * c + 2]) cols.push(c);
    return cols;
  }, DRAGROW);
  const wanted = Array.from({length: LASTCOL - FIRSTCOL + 1}, (_, i) => FIRSTCOL + i);
  check(painted.join() === wanted.join(), `a drag over 26 cells in 4 steps paints every cell of its path ` +
    `(columns ${painted.join(' ')})`);
  await comparescreen(nativedrag, 'a drag in 4 steps');

  // Alt+X ends the editor; the page offers a new start.
  await page.keyboard.press('Alt+KeyX');
  await page.waitForFunction(() => document.getElementById('frame').hidden);
  check(/has ended/.test(await page.textContent('#messages')), 'Alt+X ends the editor and the page says so');

  const bytes = ['pixomat-web.wasm', 'pixomat-web.js', 'page.js'].map((f) => fs.statSync(path.join(site, f)).size);
  const sitenames = fs.readdirSync(site).filter((f) => fs.statSync(path.join(site, f)).isFile());
  const sitefiles = sitenames.map((f) => fs.statSync(path.join(site, f)).size);
  const sitepacked = sitenames.reduce((n, f) => n + gzipSync(fs.readFileSync(path.join(site, f)), {level: 9}).length, 0);
  console.log(`figure: first picture ${firstpicture.toFixed(0)} ms after navigation on the first load, ` +
    `${loads.map((t) => t.toFixed(0)).join(', ')} ms on later loads`);
  console.log(`figure: wasm ${bytes[0]} + JS ${bytes[1]} + page JS ${bytes[2]} = ${bytes[0] + bytes[1] + bytes[2]} bytes`);
  const sitebytes = sitefiles.reduce((a, b) => a + b, 0);
  console.log(`figure: the page's ${sitefiles.length} files ${sitebytes} bytes in all, ${sitepacked} gzipped`);
  // A visit downloads all of them (the service worker keeps them all), compressed as a server
  // sends them; the page stays a small download.
  check(sitepacked < 155 * 1000, `the page's files are under 155 kB gzipped in all (${sitepacked} bytes)`);
} finally {
  await browser.close();
  server.close();
}
finish();
