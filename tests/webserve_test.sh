#!/usr/bin/env bash
# scripts/web.sh serve PORT: the page's files at http://127.0.0.1:PORT/, the program as
# application/wasm (which streaming compilation needs).
set -euo pipefail
builddir=$1
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
log=$(mktemp)
PIXOMAT_WEB_DIR=$builddir bash "$(dirname "$0")/../scripts/web.sh" serve "$port" >"$log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null || true; rm -f "$log"' EXIT
node - "$port" "$log" <<'JS'
const port = process.argv[2], base = `http://127.0.0.1:${port}/`;
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
let failed = 0;
const check = (ok, what) => { console.log((ok ? 'ok     ' : 'FAILED ') + what); if (!ok) failed++; };
(async () => {
  let page;
  for (let i = 0; i < 600 && !page; i++) {
    try { page = await fetch(base); } catch { await wait(100); }
  }
  if (!page) console.log(require('fs').readFileSync(process.argv[3], 'utf8'));
  check(page && page.ok && (await page.text()).includes('<canvas id="screen" width="640" height="350"'),
        'the page is served at ' + base);
  const wasm = await fetch(base + 'pixomat-web.wasm');
  check(wasm.ok && wasm.headers.get('content-type') === 'application/wasm', 'the program is served as application/wasm');
  // The installed app's files: the manifest, its icons, and the service worker with the build's
  // version in place.
  const manifest = await fetch(base + 'manifest.webmanifest').then((r) => r.json()).catch(() => null);
  const icons = manifest ? await Promise.all(manifest.icons.map((i) => fetch(base + i.src).then((r) => r.ok))) : [];
  check(manifest && manifest.display === 'standalone' && icons.length === 2 && icons.every(Boolean),
        'the manifest and its icons are served');
  const worker = await (await fetch(base + 'sw.js')).text();
  check(/const VERSION = 'pixomat-[0-9a-f]{16}'/.test(worker), 'the service worker names the build\'s version');
  process.exit(failed ? 1 : 0);
})();
JS
