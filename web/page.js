// The page around the app's module: the files the app opens (fetched when first
// opened, from the versioned list files.json), the saved tables in the
// browser's storage (IndexedDB under the documents directory), the window's
// size reaching the app, the back gesture, the service worker for offline
// play, and the automation driver (?script=NAME&seed=N&size=WxH) with
// window.cm to read what it wrote.
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const scriptName = params.get('script');
  const log = [];
  const cm = window.cm = {
    ready: false, done: false, rc: null, version: null, offlineReady: false, persisted: 0,
    fetched: { count: 0, bytes: 0 }, sceneFetches: [], log,
    files() { return cm.module ? listFiles(cm.module.FS, OUT) : []; },
    read(name) {
      const FS = cm.module.FS, path = name.startsWith('/') ? name : OUT + '/' + name;
      const data = FS.readFile(path);
      return /\.png$/i.test(name) ? 'data:image/png;base64,' + base64(data) : new TextDecoder().decode(data);
    },
    dump() {
      if (!cm.module) return null;
      const t = cm.module.UTF8ToString(cm.module._cm_web_dump());
      return t ? JSON.parse(t) : null;
    },
    back() { if (cm.module) cm.module.ccall('cm_web_key', null, ['string'], ['back']); },
    // The app's screen in pixels, as the engine lays it out.
    screen() { return cm.module ? cm.module.UTF8ToString(cm.module._cm_web_screen()) : null; },
  };
  const OUT = '/run', DOCS = '/libsdl', ASSETS = '/assets';

  function say(text) { document.getElementById('message').textContent = text; }
  function base64(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }
  function listFiles(FS, dir) {
    const out = [];
    const walk = (d, rel) => {
      for (const n of FS.readdir(d)) {
        if (n === '.' || n === '..') continue;
        const p = d + '/' + n, st = FS.stat(p);
        if (FS.isDir(st.mode)) { if (n !== 'docs') walk(p, rel + n + '/'); } else out.push(rel + n);
      }
    };
    try { walk(dir, ''); } catch (e) { /* nothing written yet */ }
    return out.sort();
  }

  // A file of the list read whole, synchronously, when the app first opens it.
  // The app reads its files through blocking calls, and the page has no
  // worker threads: a synchronous request on the page's thread is the one way.
  // The service worker answers it from its cache once the page is offline.
  function fetchNow(url) {
    const x = new XMLHttpRequest();
    x.open('GET', url, false);
    x.overrideMimeType('text/plain; charset=x-user-defined');
    x.send(null);
    if (x.status !== 200) throw new Error(url + ': ' + x.status);
    const t = x.responseText, a = new Uint8Array(t.length);
    for (let i = 0; i < t.length; ++i) a[i] = t.charCodeAt(i) & 0xff;
    cm.fetched.count += 1;
    cm.fetched.bytes += a.length;
    return a;
  }

  // Each file of the list becomes a file of the app's file system whose bytes
  // arrive on its first read; until then it reports the size the list gives.
  function mountAssets(M, list) {
    const FS = M.FS;
    let lazyNodeOps = null, lazyStreamOps = null;
    const load = (node) => {
      if (!node.cmUrl) return;
      let data = fromCache.get(node.cmUrl);
      fromCache.delete(node.cmUrl);
      opened.add(node.cmUrl);
      if (!data) {
        try { data = fetchNow(node.cmUrl); } catch (e) { log.push(String(e)); throw new FS.ErrnoError(29); }
      }
      node.contents = data;
      node.usedBytes = data.length;
      node.cmUrl = null;
    };
    const made = new Set();
    for (const f of list.files) {
      if (!f.path.startsWith('assets/')) continue;
      const rel = f.path.slice('assets/'.length), cut = rel.lastIndexOf('/');
      const dir = ASSETS + (cut < 0 ? '' : '/' + rel.slice(0, cut));
      if (!made.has(dir)) { FS.mkdirTree(dir); made.add(dir); }
      const node = FS.createFile(dir, rel.slice(cut + 1), {}, true, false);
      if (!lazyNodeOps) {
        const base = node.node_ops, stream = node.stream_ops;
        lazyNodeOps = Object.assign({}, base, {
          getattr(n) { const a = base.getattr(n); if (n.cmUrl) a.size = n.cmSize; return a; },
        });
        lazyStreamOps = {};
        for (const k of Object.keys(stream)) {
          lazyStreamOps[k] = function (s, ...rest) { load(s.node); return stream[k].call(this, s, ...rest); };
        }
      }
      node.node_ops = lazyNodeOps;
      node.stream_ops = lazyStreamOps;
      node.cmUrl = f.path + '?h=' + f.hash;
      node.cmSize = f.size;
    }
  }

  // Files kept by the service worker, read ahead from its cache: a
  // synchronous request does not pass through the service worker, so offline
  // the files come from here.
  const fromCache = new Map();
  const opened = new Set();  // files the app has read already
  const DENSITY_KEY = 'crittermath-kept';
  const densityFor = () => (Math.min(innerWidth * devicePixelRatio / 960, innerHeight * devicePixelRatio / 720) <= 1 ? 1 : 2);
  // The voice's language, by the app's own rule on the preference (start with
  // English; of es, en, fr, it, pt, ru, de the last one the preference holds).
  const voiceTag = (() => {
    const pref = params.get('lang') || navigator.language || '';
    let tag = 'en';
    for (const t of ['es', 'en', 'fr', 'it', 'pt', 'ru', 'de']) if (pref.includes(t) || pref.includes(t.toUpperCase())) tag = t;
    return tag;
  })();
  // A file this page uses: its density of pictures, its language of the voice.
  const ours = (f, density) => (f.density === 0 || f.density === density) && (!f.lang || f.lang === voiceTag);
  const keptPaths = (list, density) =>
    list.files.filter((f) => f.path.startsWith('assets/') && ours(f, density)).map((f) => f.path + '?h=' + f.hash);
  async function readKept(list) {
    let kept = null;
    try { kept = JSON.parse(localStorage.getItem(DENSITY_KEY) || 'null'); } catch (e) { /* none */ }
    if (!kept || kept.version !== list.version || !('caches' in window)) return;
    const cache = await caches.open('crittermath-' + list.version);
    const paths = keptPaths(list, kept.density);
    let next = 0;
    const worker = async () => {
      while (next < paths.length) {
        const p = paths[next++];
        if (opened.has(p)) continue;
        const r = await cache.match(p);
        if (r && !opened.has(p)) fromCache.set(p, new Uint8Array(await r.arrayBuffer()));
      }
    };
    await Promise.all([worker(), worker(), worker(), worker()]);
    cm.fromCache = fromCache.size;
  }

  // Before a scene is entered: its files (the build's list, this device's
  // density) not yet read are fetched together, through the service worker,
  // while the scene on screen stays; then the app is told to go on. Returns
  // 1 when it must wait.
  function sceneFiles(M, list, density) {
    const waiting = new Set();
    M.cmSceneFiles = (name) => {
      const wanted = ((list.scenes || {})[name] || []).map((i) => list.files[i])
        .filter((f) => ours(f, density)).map((f) => f.path + '?h=' + f.hash)
        .filter((u) => !opened.has(u) && !fromCache.has(u));
      if (!wanted.length) return 0;
      const t0 = performance.now();
      let next = 0, bytes = 0;
      const worker = async () => {
        while (next < wanted.length) {
          const u = wanted[next++];
          if (waiting.has(u)) continue;
          waiting.add(u);
          try {
            const r = await fetch(u);
            if (r.ok) { const a = new Uint8Array(await r.arrayBuffer()); bytes += a.length; if (!opened.has(u)) fromCache.set(u, a); }
          } catch (e) { /* opened later, synchronously, or reported missing then */ }
          waiting.delete(u);
        }
      };
      Promise.all([worker(), worker(), worker(), worker(), worker(), worker()]).then(() => {
        cm.sceneFetches.push({ scene: name, files: wanted.length, bytes, ms: Math.round(performance.now() - t0) });
        M._cm_web_files_ready();
      });
      return 1;
    };
  }

  // Saved tables: written through to IndexedDB after every save, one write at
  // a time, and one more after it when saves came meanwhile.
  function persistence(M) {
    let busy = false, again = false;
    M.cmPersist = () => {
      if (scriptName) return;  // a scripted run keeps its documents in memory
      if (busy) { again = true; return; }
      busy = true;
      M.FS.syncfs(false, (err) => {
        busy = false;
        if (err) log.push('saving to the browser storage failed: ' + err);
        else cm.persisted += 1;
        if (again) { again = false; M.cmPersist(); }
      });
    };
  }

  function backGesture() {
    // The browser's back (button or gesture) acts as the app's back key: a
    // history entry is kept above the page and put back each time it is used.
    let armed = false;
    const arm = () => { if (!armed) { history.pushState({ cm: 1 }, ''); armed = true; } };
    window.addEventListener('pointerdown', arm, { capture: true });
    window.addEventListener('touchstart', arm, { capture: true, passive: true });
    window.addEventListener('popstate', () => { armed = false; arm(); cm.back(); });
  }

  function noBrowserGestures(canvas) {
    for (const t of ['contextmenu', 'selectstart', 'dragstart', 'gesturestart'])
      document.addEventListener(t, (e) => e.preventDefault());
    // No pinch zoom, no scroll, no long-press menu on the page itself.
    document.addEventListener('touchmove', (e) => e.preventDefault(), { passive: false });
    document.addEventListener('wheel', (e) => { if (e.ctrlKey) e.preventDefault(); }, { passive: false });
    canvas.addEventListener('webglcontextlost', (e) => e.preventDefault());
  }

  async function serviceWorker(list) {
    if (!('serviceWorker' in navigator) || scriptName) return;
    try {
      const reg = await navigator.serviceWorker.register('sw.js');
      // A newer version waiting: take it now, before the app starts, so the
      // page and its files are of one version.
      if (reg.waiting && navigator.serviceWorker.controller) {
        reg.waiting.postMessage({ type: 'activate' });
        await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r, { once: true }));
        location.reload();
        return new Promise(() => {});
      }
    } catch (e) { log.push('service worker: ' + e); }
  }

  // Once the menu is up, the service worker keeps every file this device uses
  // (one density of pictures) for offline play.
  async function keepForOffline(list, density) {
    if (!('serviceWorker' in navigator) || scriptName) return;
    const reg = await navigator.serviceWorker.ready;
    const paths = list.files.filter((f) => ours(f, density)).map((f) => f.path + '?h=' + f.hash);
    const ch = new MessageChannel();
    ch.port1.onmessage = (e) => {
      if (!e.data || !e.data.done) return;
      if (e.data.failed === 0) {
        localStorage.setItem(DENSITY_KEY, JSON.stringify({ version: list.version, density }));
        // From now on the scenes not yet entered open their files from memory.
        readKept(list).catch((err) => log.push('reading the kept files: ' + err));
      }
      cm.offlineReady = e.data.failed === 0;
      cm.offlineFailed = e.data.failed;
    };
    reg.active.postMessage({ type: 'keep', paths }, [ch.port2]);
  }

  async function start() {
    const canvas = document.getElementById('canvas');
    noBrowserGestures(canvas);
    const list = await (await fetch('files.json', { cache: 'no-cache' })).json();
    cm.version = list.version;
    await serviceWorker(list);
    let script = null;
    if (!scriptName) {
      // Offline, every file must be in memory before the app opens it;
      // online they are read ahead while it starts.
      const reading = readKept(list).catch((e) => log.push('reading the kept files: ' + e));
      if (!navigator.onLine) await reading;
    }
    if (scriptName) {
      const r = await fetch(new URL(scriptName, location.href), { cache: 'no-store' });
      if (!r.ok) { say('script ' + scriptName + ': ' + r.status); cm.done = true; cm.rc = 2; return; }
      script = await r.text();
    }
    const dpr = window.devicePixelRatio || 1;
    const args = [];
    if (script !== null) {
      args.push('--headless', '--script', OUT + '/script.txt', '--docs', OUT + '/docs');
      if (params.get('seed')) args.push('--seed', params.get('seed'));
      if (params.get('size')) args.push('--size', params.get('size'));
    } else {
      args.push('--size', Math.max(64, Math.round(innerWidth)) + 'x' + Math.max(64, Math.round(innerHeight)));
      if (params.get('seed')) args.push('--seed', params.get('seed'));
    }
    for (const k of ['lang', 'platform']) if (params.get(k)) args.push('--' + k, params.get(k));
    const hashOf = (p) => ((list.files.find((f) => f.path === p) || {}).hash || '');
    await new Promise((resolve, reject) => {
      const tag = document.createElement('script');
      tag.src = 'crittermath.js?h=' + hashOf('crittermath.js');
      tag.onload = resolve;
      tag.onerror = () => reject(new Error('crittermath.js could not be loaded'));
      document.head.appendChild(tag);
    });
    const M = await CritterMath({
      canvas,
      print: (t) => { log.push(t); console.log(t); },
      printErr: (t) => { log.push(t); console.warn(t); },
      locateFile: (p) => p + '?h=' + hashOf(p),
    });
    cm.module = M;
    const FS = M.FS;
    M.ENV.CM_ASSETS = ASSETS;
    mountAssets(M, list);
    FS.mkdirTree(OUT);
    FS.chdir(OUT);
    FS.mkdirTree(DOCS);
    persistence(M);
    if (script !== null) {
      FS.writeFile(OUT + '/script.txt', script);
      M.cmScriptDone = (rc) => { cm.rc = rc; cm.done = true; };
      cm.ready = true;
      const rc = M.callMain(args);
      if (!cm.done) { cm.rc = rc; cm.done = true; }
      return;
    }
    FS.mount(M.IDBFS, {}, DOCS);
    await new Promise((r) => FS.syncfs(true, (err) => { if (err) log.push('reading the browser storage: ' + err); r(); }));
    backGesture();
    sceneFiles(M, list, densityFor());
    cm.ready = true;
    const t0 = performance.now();
    M.callMain(args);
    // The menu up: measure, then keep the rest for offline play.
    const waitMenu = () => {
      const d = cm.dump();
      if (d && d.scene === 'intro') {
        cm.menuMs = performance.now() - t0;
        keepForOffline(list, densityFor());
      } else setTimeout(waitMenu, 200);
    };
    setTimeout(waitMenu, 200);
  }

  start().catch((e) => { log.push(String(e && e.stack || e)); say(String(e)); cm.error = String(e); });
})();
