// Keeps the page's files so that the editor opens with no network. The files are kept under
// the build's version (made from their contents when the page is built); a new version is
// fetched whole when it installs and replaces the old one. Every request of the page's own
// files is answered from what is kept, whatever its query (the address names the icon).
'use strict';

const VERSION = 'pixomat-@VERSION@';
const FILES = ['./', 'page.js', 'style.css', 'manifest.webmanifest', 'pixomat-web.js',
  'pixomat-web.wasm', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(VERSION)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, {cache: 'reload'}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== VERSION).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (e) => {
  const request = e.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  e.respondWith(caches.open(VERSION).then(async (cache) => {
    const url = new URL(request.url);
    const kept = await cache.match(url.pathname.endsWith('/index.html') ? './' : request, {ignoreSearch: true});
    return kept || fetch(request);
  }));
});
