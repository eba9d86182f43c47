// Measures the page's idle cost in headless Chromium, side by side with two bare pages that
// change an 8 x 9 rectangle of a canvas as often as the editor's cursor blinks: one from a
// JavaScript timer, one from a 20-line program that sleeps through Asyncify as the editor does.
// The figure is the renderer's task time over 10 s, in turns, ROUNDS times (3 by default).
//
//   node scripts/measurepage.mjs SITE [ANOTHER-SITE ...]
//
// SITE is a built page (build/web/site). Needs playwright-core (npm ci), chromium on PATH (or
// PIXOMAT_CHROMIUM) and em++ for the Asyncify page.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {servesite} from '../tests/siteserver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const {chromium} = await import(path.join(here, '..', 'node_modules', 'playwright-core', 'index.mjs'));
const BLINK = (2 * 65536 * 1000) / 1193182;  // two clock ticks, in ms

// With --first, the time from the navigation's start to the editor's first picture instead, for
// each SITE on a first visit (a fresh browser profile: nothing cached, no service worker) and
// on a second visit in the same profile, answered from the service worker's store (or, for a
// page without one, through the browser's cache), in turns,
// ROUNDS times (5 by default); with each SITE's files' size, plain and gzipped (level 9).
//
//   node scripts/measurepage.mjs --first SITE [ANOTHER-SITE ...]
if (process.argv[2] === '--first') {
  const {gzipSync} = await import('node:zlib');
  const sites = process.argv.slice(3);
  if (!sites.length) {
    console.error('usage: node scripts/measurepage.mjs --first SITE [ANOTHER-SITE ...]');
    process.exit(2);
  }
  const served = await Promise.all(sites.map((dir) => servesite(path.resolve(dir))));
  const onpath = (process.env.PATH || '').split(':').map((d) => path.join(d || '.', 'chromium')).find((p) => fs.existsSync(p));
  const browser = await chromium.launch({executablePath: process.env.PIXOMAT_CHROMIUM || onpath});
  const first = sites.map(() => []), again = sites.map(() => []);
  const address = '?new=32x32&name=FIRST.ICO';
  const picture = async (tab) => {
    await tab.waitForFunction(() => window.firstpicture, null, {timeout: 30000});
    return tab.evaluate(() => window.firstpicture);
  };
  for (let round = 0; round < +(process.env.ROUNDS || 5); round++) {
    for (let i = 0; i < sites.length; i++) {
      const context = await browser.newContext();
      const tab = await context.newPage();
      await tab.goto(served[i].base + address);
      first[i].push(await picture(tab));
      // The service worker has kept the files once it is active; a page without one is
      // visited again through the browser's own cache.
      const worker = fs.existsSync(path.join(sites[i], 'sw.js'));
      if (worker) await tab.evaluate(() => navigator.serviceWorker.ready);
      await tab.goto(served[i].base + address);
      again[i].push(await picture(tab));
      if (worker && !(await tab.evaluate(() => !!navigator.serviceWorker.controller)))
        console.error(`${sites[i]}: the second visit was not answered by the service worker`);
      await context.close();
    }
  }
  await browser.close();
  for (const s of served) s.close();
  const median = (v) => [...v].sort((a, b) => a - b)[Math.floor((v.length - 1) / 2)];
  const list = (v) => v.map((f) => f.toFixed(1)).join(', ');
  sites.forEach((site, i) => {
    const files = fs.readdirSync(site).map((f) => path.join(site, f)).filter((f) => fs.statSync(f).isFile());
    const plain = files.reduce((n, f) => n + fs.statSync(f).size, 0);
    const packed = files.reduce((n, f) => n + gzipSync(fs.readFileSync(f), {level: 9}).length, 0);
    console.log(`${site}: first picture, first visit median ${median(first[i]).toFixed(1)} ms (${list(first[i])}); ` +
      `from the service worker median ${median(again[i]).toFixed(1)} ms (${list(again[i])}); ` +
      `files ${(plain / 1000).toFixed(1)} kB, gzipped ${(packed / 1000).toFixed(1)} kB`);
  });
  process.exit(0);
}

// The reference pages, in a temporary folder.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'pixomat-measurepage-'));
process.on('exit', () => fs.rmSync(work, {recursive: true, force: true}));
const CANVAS = `<canvas id=c width=640 height=350 style="width:1280px;height:700px;image-rendering:pixelated"></canvas>
<script>const ctx = document.getElementById('c').getContext('2d', {desynchronized: true});</script>`;
function page(name, body) {
  fs.mkdirSync(path.join(work, name));
  fs.writeFileSync(path.join(work, name, 'index.html'), `<!doctype html><title>${name}</title>${CANVAS}${body}`);
  return path.join(work, name);
}
const timerpage = page('timer', `<script>
var Module = {sleeps: 0};
const cell = new ImageData(8, 9);
window.firstpicture = performance.now();
function blink(on) {
  for (let i = 0; i < cell.data.length; i += 4) cell.data.fill(on ? 255 : 0, i, i + 3), cell.data[i + 3] = 255;
  ctx.putImageData(cell, 200, 100);
  Module.sleeps++;
  setTimeout(() => blink(!on), ${BLINK});
}
blink(true);
</script>`);
const asyncifypage = page('asyncify', `<script>
var Module = {sleeps: 0, show(heap, p) {
  if (!window.firstpicture) window.firstpicture = performance.now();
  ctx.putImageData(new ImageData(new Uint8ClampedArray(heap.buffer, p, 8 * 9 * 4), 8, 9), 200, 100);
}};
</script><script src="blink.js"></script>`);
fs.writeFileSync(path.join(work, 'blink.cpp'), `#include <emscripten.h>
#include <cstdint>
EM_JS(void, show, (const uint32_t *p), { Module.show(HEAPU8, p); });
EM_ASYNC_JS(void, nap, (double ms), { await new Promise((r) => setTimeout(r, ms)); Module.sleeps++; });
uint32_t cell[8 * 9];
int main() {
    for (int on = 1;; on ^= 1) {
        for (auto &c : cell) c = on ? 0xFFFFFFFFu : 0xFF000000u;
        show(cell);
        nap(${BLINK});
    }
}
`);
execFileSync('em++', ['-Os', '-sASYNCIFY=1', '-sENVIRONMENT=web', path.join(work, 'blink.cpp'), '-o',
  path.join(asyncifypage, 'blink.js')], {stdio: ['ignore', 'ignore', 'inherit'],
  env: {...process.env, NODE_PATH: [process.env.NODE_PATH, '/usr/share/nodejs'].filter(Boolean).join(':')}});

const sites = [...process.argv.slice(2).map((s) => [s, path.resolve(s)]),
  ['a bare page blinking from a timer', timerpage], ['a bare program blinking through Asyncify', asyncifypage]];
if (sites.length === 2) {
  console.error('usage: node scripts/measurepage.mjs SITE [ANOTHER-SITE ...]');
  process.exit(2);
}
const served = await Promise.all(sites.map(([, dir]) => servesite(dir)));
const onpath = (process.env.PATH || '').split(':').map((d) => path.join(d || '.', 'chromium')).find((p) => fs.existsSync(p));
const browser = await chromium.launch({executablePath: process.env.PIXOMAT_CHROMIUM || onpath});
const figures = sites.map(() => []);
for (let round = 0; round < +(process.env.ROUNDS || 3); round++) {
  for (let i = 0; i < sites.length; i++) {
    const context = await browser.newContext();
    const tab = await context.newPage();
    await tab.goto(served[i].base + '?new=32x32&name=IDLE.ICO');
    await tab.waitForFunction(() => window.firstpicture && Module.sleeps > 0);
    await new Promise((r) => setTimeout(r, 2000));
    const cdp = await context.newCDPSession(tab);
    await cdp.send('Performance.enable');
    const tasktime = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const t0 = await tasktime(), w0 = Date.now();
    await new Promise((r) => setTimeout(r, 10000));
    const t1 = await tasktime(), w1 = Date.now();
    figures[i].push((100 * (t1 - t0)) / ((w1 - w0) / 1000));
    await context.close();
  }
}
await browser.close();
for (const s of served) s.close();
sites.forEach(([name], i) => console.log(`${name}: idle ${figures[i].map((f) => f.toFixed(2)).join(', ')}% of a core`));
