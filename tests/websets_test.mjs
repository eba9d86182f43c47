// The page's stored icons are its set: two icons stored from the page, one opened by its
// address, Ctrl+PgDn to the other, the set view showing both, the onion skin showing the first
// through the second's grid, and playback showing each in turn in the preview, in headless
// Chromium with real key presses and clicks.
//
// The environment is webpage.mjs's.
import {check, driver, finish, launch, serve} from './webpage.mjs';

// The 16 colours as the page shows them.
const EGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];

// On an 8 x 8 icon: the centre of grid cell (col, row), a pixel in its corner, and where the preview shows pixel (x, y).
const cell = (col, row) => [Math.floor(47 + col * 43.5 + 21.75), Math.floor(1 + row * 43.5 + 21.75)];
const corner = (col, row) => [Math.floor(47 + col * 43.5 + 3), Math.floor(1 + row * 43.5 + 3)];
const preview = (x, y) => [448 + (192 - 8) / 2 + x, 144 + y];
// The set view's first places: each picture's top-left pixel.
const place = (i, x, y) => [16 + 104 * i + 4 + 4 + x, 28 + 3 + y];

const server = await serve(), base = server.base;
const browser = await launch();
try {
  const page = await browser.newPage({viewport: {width: 1200, height: 1000}});
  page.on('pageerror', (e) => console.log('page error: ' + e.message));
  page.on('dialog', (d) => d.accept());
  const {open, settle, playall} = driver(page);
  // The colour number the canvas shows at each screen pixel asked for.
  const colours = (points) => page.evaluate(([points, ega]) => {
    const context = document.getElementById('screen').getContext('2d');
    return points.map(([x, y]) => {
      const [r, g, b] = context.getImageData(x, y, 1, 1).data;
      return ega.indexOf((r << 16) | (g << 8) | b);
    });
  }, [points, EGA]);
  const press = async (key) => {
    await page.keyboard.press(key);
    await settle();
  };
  const saved = async () => {
    await page.keyboard.press('Alt+KeyS');
    await page.waitForFunction(() => /^Saved/.test(document.getElementById('messages').textContent));
  };

  // Two frames, each with one pixel of its own: WALK-1.ICO at (1, 1), WALK-2.ICO at (2, 2).
  for (const k of [1, 2]) {
    await open(base + `?new=8x8&name=WALK-${k}.ICO`);
    const [x, y] = cell(k, k);
    await playall(`move ${x} ${y}\nclick left`);
    await saved();
  }
  const stored = await page.evaluate(() => Module.storedicons());
  check(stored.includes('WALK-1.ICO') && stored.includes('WALK-2.ICO'), `both frames are stored (${stored})`);

  await open(base + '?open=WALK-1.ICO');
  check(await page.title() === 'WALK-1.ICO - Pixomat', `the address opens WALK-1.ICO (${await page.title()})`);
  await press('Control+PageDown');
  check(await page.title() === 'WALK-2.ICO - Pixomat', `Ctrl+PgDn goes to WALK-2.ICO (${await page.title()})`);
  check((await colours([preview(2, 2), preview(1, 1)])).join() === '15,0', 'the preview shows WALK-2.ICO');

  await press('Shift+F1');
  const view = await colours([place(0, 1, 1), place(0, 2, 2), place(1, 2, 2), place(1, 1, 1)]);
  check(view.join() === '15,0,15,0', `the set view shows both stored icons in order (${view})`);
  await press('Escape');
  await press('Control+PageUp');
  check(await page.title() === 'WALK-1.ICO - Pixomat', `Ctrl+PgUp goes back to WALK-1.ICO (${await page.title()})`);
  await press('Control+PageDown');

  await press('Shift+F2');
  // Inside the cells where the frames differ, WALK-1.ICO's colour; the cell's own around it.
  const onion = await colours([cell(1, 1), preview(1, 1), cell(2, 2), corner(2, 2)]);
  check(onion.join() === '15,0,0,15', `the onion skin shows WALK-1.ICO through the grid, not the preview (${onion})`);
  await press('Shift+F2');

  // Playback at 8 frames a second: within a second the preview shows each frame alone.
  await page.keyboard.press('Shift+F4');
  const seen = new Set();
  const until = Date.now() + 3000;
  while (Date.now() < until && seen.size < 2) {
    const [one, two] = await colours([preview(1, 1), preview(2, 2)]);
    if (one !== two) seen.add(one === 15 ? 1 : 2);
    await page.waitForTimeout(20);
  }
  const notice = await page.evaluate(() => {
    const data = document.getElementById('screen').getContext('2d').getImageData(448, 136, 192, 8).data;
    let n = 0;
    for (let i = 0; i < data.length; i += 4) n += data[i] === 0x55 && data[i + 1] === 0xFF && data[i + 2] === 0xFF;
    return n;
  });
  check(seen.size === 2, `playback shows each frame in turn (${[...seen]})`);
  check(notice > 20, `the notice row tells the frame and the rate (${notice} pixels)`);
  await press('Escape');
  check((await colours([preview(2, 2), preview(1, 1)])).join() === '15,0', 'after playback the preview is WALK-2.ICO again');
} finally {
  await browser.close();
  server.close();
}
finish();
