// What the page tests share: the browser and playwright-core (exit status 77 when either is
// missing), a static server for the built page, the native editor run on an event script,
// event-script commands played as real input on the page, and the checks' tally.
//
// Environment: PIXOMAT_BINARY (the native program), PIXOMAT_WEB_SITE (the built page),
// PIXOMAT_CHROMIUM (the browser; else chromium on PATH).
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {servesite} from './siteserver.mjs';

export const SCREEN_W = 640, SCREEN_H = 350;

export function skip(why) {
  console.log('skipped: ' + why);
  process.exit(77);
}

function findbrowser() {
  if (process.env.PIXOMAT_CHROMIUM) return process.env.PIXOMAT_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir || '.', name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {}
    }
  }
  return null;
}

export const binary = process.env.PIXOMAT_BINARY, site = process.env.PIXOMAT_WEB_SITE;
if (!binary || !site) {
  console.error('PIXOMAT_BINARY and PIXOMAT_WEB_SITE must name the program and the page');
  process.exit(2);
}

// The browser, launched; with a profile folder (options for the context), a browser context
// that keeps its profile there, as a user's browser does (Chromium installs no app from an
// incognito context).
export async function launch(profile = null, options = {}) {
  const browserpath = findbrowser();
  if (!browserpath) skip('no chromium on PATH and PIXOMAT_CHROMIUM not set');
  let chromium;
  try {
    ({chromium} = await import('playwright-core'));
  } catch {
    skip('playwright-core is not installed (npm ci)');
  }
  if (profile) return chromium.launchPersistentContext(profile, {...options, executablePath: browserpath});
  return chromium.launch({executablePath: browserpath});
}

// Runs the native editor in a fresh folder, removed when the test finishes; returns the folder.
const folders = [];
export function runnative(args, script, infiles = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pixomat-web-'));
  folders.push(dir);
  for (const [name, bytes] of Object.entries(infiles)) fs.writeFileSync(path.join(dir, name), bytes);
  fs.writeFileSync(path.join(dir, 'script.txt'), script);
  const r = spawnSync(binary, args, {cwd: dir, env: {...process.env, PIXOMAT_SCRIPT: 'script.txt'}});
  if (r.status !== 0) throw new Error(`native editor: status ${r.status}: ${r.stderr}`);
  return dir;
}

// A static server for the built page, on a free port; its address.
export function serve() {
  return servesite(site);
}

let failures = 0, checks = 0;
export function check(ok, what) {
  checks++;
  if (!ok) failures++;
  console.log((ok ? 'ok     ' : 'FAILED ') + what);
}

export function finish() {
  for (const dir of folders) fs.rmSync(dir, {recursive: true, force: true});
  console.log(`${checks - failures} passed, ${failures} failed`);
  process.exit(failures ? 1 : 0);
}

// The editor on a page, driven as a user drives it.
export function driver(page) {
  // Waits until the program has taken every input event and gone to sleep again.
  async function settle() {
    await page.waitForFunction(() => Module.idleafter === Module.inputevents);
  }
  // Goes to the address and waits for the editor's first picture; its time after navigation.
  async function open(url) {
    await page.goto(url);
    return started();
  }
  async function started() {
    await page.waitForFunction(() => window.firstpicture && Module.sleeps > 0);
    return page.evaluate(() => window.firstpicture);
  }
  // A whole page pixel on the canvas whose screen pixel is (x, y).
  async function pagepoint(x, y) {
    const box = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return {left: r.left, top: r.top, width: r.width, height: r.height};
    });
    const along = (p, start, length, count) => {
      for (let c = Math.ceil(start + (p * length) / count); ; c++)
        if (Math.floor(((c - start) * count) / length) >= p) return c;
    };
    return [along(x, box.left, box.width, SCREEN_W), along(y, box.top, box.height, SCREEN_H)];
  }
  const KEYS = {space: 'Space', enter: 'Enter', esc: 'Escape', tab: 'Tab', backspace: 'Backspace',
    up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight', home: 'Home',
    end: 'End', pgup: 'PageUp', pgdn: 'PageDown', ins: 'Insert', del: 'Delete'};
  function keyname(k) {
    if (k.startsWith('alt+')) return 'Alt+Key' + k.slice(4).toUpperCase();
    if (/^ctrl\+[a-z]$/.test(k)) return 'Control+Key' + k.slice(5).toUpperCase();
    return KEYS[k] || (/^f\d+$/.test(k) ? k.toUpperCase() : k);
  }
  const BUTTONS = {left: 'left', right: 'right', middle: 'middle'};
  // One event script command as page input.
  async function play(line) {
    const [verb, ...args] = line.trim().split(/\s+/);
    const steps = [];
    if (verb === 'move') {
      const [px, py] = await pagepoint(+args[0], +args[1]);
      steps.push(() => page.mouse.move(px, py));
    } else if (verb === 'click') {
      steps.push(() => page.mouse.down({button: BUTTONS[args[0]]}));
      steps.push(() => page.mouse.up({button: BUTTONS[args[0]]}));
    } else if (verb === 'key') {
      steps.push(() => page.keyboard.press(keyname(args[0])));
    } else {
      throw new Error('the page test cannot play "' + line + '"');
    }
    for (const step of steps) {
      await step();
      await settle();
    }
  }
  async function playall(script) {
    for (const line of script.trim().split('\n')) await play(line);
  }
  return {settle, open, started, pagepoint, play, playall};
}
