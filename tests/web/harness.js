// Shared pieces of the web tests: a server for the page (scripts served beside
// it), the system's Chromium, native runs of the same script, and dump helpers.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { spawnSync } = require('child_process');
const { chromium } = require('playwright-core');

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json',
  '.png': 'image/png', '.ogg': 'audio/ogg', '.ttf': 'font/ttf', '.webmanifest': 'application/manifest+json', '.txt': 'text/plain' };

// Serves `page` at /, and files of `scripts` beside it. Counts the bytes sent.
function serve(page, scripts) {
  const stats = { bytes: 0, requests: 0, paths: [] };
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    let rel = decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html';
    if (rel.includes('..')) { res.writeHead(400); return res.end(); }
    let file = path.join(page, rel);
    if (!fs.existsSync(file) && scripts) file = path.join(scripts, rel);
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); return res.end(); }
      const headers = { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
      // Code and lists travel compressed, as any web server sends them.
      if (/\.(wasm|js|json|html)$/.test(file) && /gzip/.test(req.headers['accept-encoding'] || '')) {
        data = zlib.gzipSync(data, { level: 6 });
        headers['Content-Encoding'] = 'gzip';
      }
      stats.bytes += data.length;
      stats.requests += 1;
      stats.paths.push(rel);
      res.writeHead(200, headers);
      res.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () =>
    resolve({ server, stats, url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) })));
}

function launch() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
      '--autoplay-policy=no-user-gesture-required'],
  });
}

// The native app on the same script, seed and size; its dumps and sound logs.
function runNative(native, scriptLines, { seed = 1, size = '1280x720' } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'cmweb-native-'));
  const lines = numberOutputs(scriptLines);
  fs.writeFileSync(path.join(dir, 'script.txt'), lines.join('\n') + '\n');
  const r = spawnSync(path.join(native, 'crittermath'), ['--headless', '--script', 'script.txt', '--seed', String(seed),
    '--size', size, '--docs', path.join(dir, 'docs'), '--lang', 'en-US', '--platform', 'Linux'],
  { cwd: dir, env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' }, encoding: 'utf8' });
  if (r.status !== 0) throw new Error('native run failed: ' + r.status + '\n' + (r.stderr || '').slice(0, 2000));
  return collect(lines, (f) => fs.readFileSync(path.join(dir, f), 'utf8'));
}

// "dump" and "sounds" lines get numbered files, as the test runner does natively.
function numberOutputs(lines) {
  let n = 0;
  return lines.map((l) => (l === 'dump' ? `dump d${n++}.json` : l === 'sounds' ? `sounds s${n++}.txt` : l));
}

function collect(lines, read) {
  const out = { dumps: [], sounds: [] };
  for (const l of lines) {
    const [cmd, file] = l.split(/\s+/);
    if (cmd === 'dump' && file) out.dumps.push(JSON.parse(read(file)));
    if (cmd === 'sounds' && file) out.sounds.push(read(file).split('\n').filter(Boolean));
  }
  return out;
}

// The page on the same script: written beside the page, run by ?script=.
async function runWeb(context, site, scriptsDir, name, scriptLines, { seed = 1, size = '1280x720' } = {}) {
  const lines = numberOutputs(scriptLines);
  fs.writeFileSync(path.join(scriptsDir, name), lines.join('\n') + '\n');
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${site.url}?script=${name}&seed=${seed}&size=${size}&lang=en-US&platform=Linux`);
  await page.waitForFunction(() => window.cm && (window.cm.done || window.cm.error), null, { timeout: 240000, polling: 250 });
  const st = await page.evaluate(() => ({ rc: window.cm.rc, error: window.cm.error, files: window.cm.files(), log: window.cm.log.slice(-30) }));
  if (st.error || st.rc !== 0) throw new Error('web run failed: ' + JSON.stringify(st) + errors.join('\n'));
  const texts = {};
  for (const f of st.files) if (!f.endsWith('.png')) texts[f] = await page.evaluate((n) => window.cm.read(n), f);
  const out = collect(lines, (f) => texts[f]);
  out.files = st.files;
  out.page = page;
  return out;
}

function walk(node, fn, pathName = '') {
  if (!node || typeof node !== 'object') return;
  fn(node, pathName);
  (node.children || []).forEach((c, i) => walk(c, fn, pathName + '/' + (c.name || '') + '#' + i));
}

// The items of a dump that a comparison looks at: every visible node's type,
// name, picture, text and screen box (rounded to half a unit).
function items(dump) {
  const out = [];
  walk(dump.tree, (n, p) => {
    if (!n.visible) return;
    out.push({ p, type: n.type, name: n.name || '', asset: n.asset || '', text: n.text || '', b: n.bounds });
  });
  return out;
}

// Differences between two dumps, at most `max` of them, as text.
function compareDumps(a, b, max = 8) {
  const diffs = [];
  for (const k of ['scene', 'overlay', 'time']) if (a[k] !== b[k]) diffs.push(`${k}: ${a[k]} vs ${b[k]}`);
  for (const k of Object.keys(a.globals || {}))
    if (JSON.stringify(a.globals[k]) !== JSON.stringify((b.globals || {})[k]) &&
        !(typeof a.globals[k] === 'number' && Math.abs(a.globals[k] - b.globals[k]) < 0.01))
      diffs.push(`globals.${k}: ${JSON.stringify(a.globals[k])} vs ${JSON.stringify((b.globals || {})[k])}`);
  const ia = items(a), ib = items(b);
  if (ia.length !== ib.length) diffs.push(`visible nodes: ${ia.length} vs ${ib.length}`);
  for (let i = 0; i < Math.min(ia.length, ib.length) && diffs.length < max; ++i) {
    const x = ia[i], y = ib[i];
    for (const k of ['p', 'type', 'name', 'asset', 'text'])
      if (x[k] !== y[k]) { diffs.push(`${x.p} ${k}: ${JSON.stringify(x[k])} vs ${JSON.stringify(y[k])}`); break; }
    // A label's box follows its glyphs' advances, which the page's text
    // library (without a shaping engine) sets a pixel or two apart.
    const slack = /text/.test(x.type) ? 3 : 0.5;
    for (const k of ['xMin', 'yMin', 'xMax', 'yMax'])
      if (Math.abs(x.b[k] - y.b[k]) > slack) { diffs.push(`${x.p} ${k}: ${x.b[k]} vs ${y.b[k]}`); break; }
  }
  return diffs.slice(0, max);
}

function findNamed(dump, name) {
  let found = null;
  walk(dump.tree, (n) => { if (!found && n.visible && n.name === name) found = n; });
  return found;
}

function touchables(dump) {
  const out = [];
  walk(dump.tree, (n, p) => { if (n.visible && n.touch) out.push({ p, n }); });
  return out;
}

module.exports = { serve, launch, runNative, runWeb, compareDumps, findNamed, touchables, items, walk };
