// Keeps the page's files for offline play. The cache is named by the build's
// version, and every file is fetched by its name and content hash from that
// version's list (files.json): an update fills a new cache and drops the old
// one whole, and a file whose bytes are not the list's is never kept.
'use strict';
const VERSION = '@VERSION@';
const CACHE = 'crittermath-' + VERSION;
// The page itself, kept at install: enough to start offline.
const SHELL = ['./', 'index.html', 'page.js', 'files.json', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];
let listPromise = null;

function list() {
  if (!listPromise)
    listPromise = caches.open(CACHE).then((c) => c.match('files.json')).then((r) => r || fetch('files.json', { cache: 'no-store' }))
      .then((r) => r.json()).then((l) => {
        if (l.version !== VERSION) throw new Error('files.json is of version ' + l.version + ', not ' + VERSION);
        const byPath = new Map();
        for (const f of l.files) byPath.set(f.path, f);
        return byPath;
      });
  return listPromise;
}

async function hex(buf) {
  const d = new Uint8Array(await crypto.subtle.digest('SHA-256', buf));
  return Array.from(d, (b) => b.toString(16).padStart(2, '0')).join('');
}

// Fetches one file of the list from the network and keeps it, checking its bytes.
async function fetchAndKeep(cache, path, hash, request) {
  const files = await list();
  const f = files.get(path);
  if (!f || f.hash !== hash) return new Response('not of version ' + VERSION, { status: 404 });
  const r = await fetch(request || (path + '?h=' + hash), { cache: 'no-store' });
  if (!r.ok) return r;
  const body = await r.clone().arrayBuffer();
  if ((await hex(body)).slice(0, 16) !== hash) return new Response('changed on the server', { status: 409 });
  await cache.put(path + '?h=' + hash, r.clone());
  return r;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    const l = await (await fetch('files.json', { cache: 'no-store' })).json();
    if (l.version !== VERSION) throw new Error('the server has another version');
    await cache.put('files.json', new Response(JSON.stringify(l), { headers: { 'Content-Type': 'application/json' } }));
    for (const p of SHELL) if (p !== 'files.json') await cache.add(new Request(p, { cache: 'no-store' }));
    // The module itself, by its versioned name.
    for (const f of l.files)
      if (f.path === 'crittermath.js' || f.path === 'crittermath.wasm')
        await fetchAndKeep(cache, f.path, f.hash);
    // The first install takes over at once; an update waits for the page to
    // ask (it does so only before the app starts).
    if (!self.registration.active) await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const k of await caches.keys()) if (k.startsWith('crittermath-') && k !== CACHE) await caches.delete(k);
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  const d = event.data || {};
  if (d.type === 'activate') self.skipWaiting();
  if (d.type === 'keep') {
    const port = event.ports[0];
    event.waitUntil((async () => {
      const cache = await caches.open(CACHE);
      let failed = 0, kept = 0;
      for (const p of d.paths) {
        if (await cache.match(p)) { kept++; continue; }
        const q = p.indexOf('?h=');
        try {
          const r = await fetchAndKeep(cache, p.slice(0, q), p.slice(q + 3));
          if (r.ok) kept++; else failed++;
        } catch (e) { failed++; }
      }
      if (port) port.postMessage({ done: true, kept, failed });
    })());
  }
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET') return;
  const url = new URL(req.url);
  if (url.origin !== location.origin) return;
  const scope = new URL(self.registration.scope);
  if (!url.pathname.startsWith(scope.pathname)) return;
  const path = url.pathname.slice(scope.pathname.length) || './';
  const hash = url.searchParams.get('h');
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    if (hash) {
      const hit = await cache.match(path + '?h=' + hash);
      if (hit) return hit;
      return fetchAndKeep(cache, path, hash);
    }
    if (SHELL.includes(path) && !url.search) {
      const hit = await cache.match(path === './' || req.mode === 'navigate' ? './' : path);
      if (hit) return hit;
    } else if (req.mode === 'navigate') {
      // The page with a query (a script to run, a seed): the same page.
      const hit = await cache.match('./');
      if (hit) {
        try { return await fetch(req); } catch (e) { return hit; }
      }
    }
    return fetch(req);
  })());
});
