// The web page in the system's headless Chromium: the menu is reached, every
// game of the game table is entered from its tile and a turn is played by
// script with the same dumps as the native build, a real touch on the gear
// opens the options, a saved table outlives a reload, the page plays offline
// after the first visit, and a resize or an orientation turn keeps every
// control on the screen.
//   PAGE=build-web/page NATIVE=build node tests/web/run.js [FILTER]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./harness');

const ROOT = path.resolve(__dirname, '../..');
const PAGE = process.env.PAGE || path.join(ROOT, 'build-web/page');
const NATIVE = process.env.NATIVE || path.join(ROOT, 'build');
const FILTER = process.argv[2] || '';
const PHONE = { viewport: { width: 915, height: 412 }, deviceScaleFactor: 2.625, hasTouch: true, isMobile: true };

const tests = [];
const test = (name, fn) => tests.push({ name, fn });
const check = (ok, what) => { if (!ok) throw new Error(what); };

// The menu is up at 6300 ms and slid to its game buttons by 16500 ms.
const MENU_MS = 16500;

async function livePage(context, site, query = '') {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.errors = errors;
  await page.goto(site.url + query);
  return page;
}

async function waitScene(page, scene, overlay, timeout = 60000) {
  await page.waitForFunction(([s, o]) => {
    const d = window.cm && window.cm.ready && window.cm.dump();
    return d && d.scene === s && (o === null || d.overlay === o);
  }, [scene, overlay], { timeout, polling: 100 });
  return page.evaluate(() => window.cm.dump());
}

// The menu slid to its game buttons and at rest.
async function menuAtRest(page) {
  await page.waitForFunction((ms) => {
    const d = window.cm && window.cm.ready && window.cm.dump();
    return d && d.scene === 'intro' && d.overlay === '' && d.time >= ms;
  }, MENU_MS + 500, { timeout: 120000, polling: 200 });
  return page.evaluate(() => window.cm.dump());
}

// A node's centre in the page's CSS pixels (the app letterboxes 960 x 720).
async function cssPoint(page, node) {
  return page.evaluate((b) => {
    const dpr = devicePixelRatio, w = innerWidth * dpr, hh = innerHeight * dpr;
    const s = Math.min(w / 960, hh / 720), ox = (w - 960 * s) / 2, oy = (hh - 720 * s) / 2;
    return { x: (ox + s * (b.xMin + b.xMax) / 2) / dpr, y: (oy + s * (b.yMin + b.yMax) / 2) / dpr };
  }, node.bounds);
}

// The part of the content the screen shows, from the dump's geometry globals.
function outside(d, g) {
  const a = { l: g.LEFT, r: g.RIGHT, t: g.TOP, b: g.BOTTOM }, bad = [];
  for (const { p, n } of h.touchables(d)) {
    const b = n.bounds, cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
    if (cx < a.l || cx > a.r || cy < a.t || cy > a.b) bad.push(`${p} at ${cx.toFixed(0)},${cy.toFixed(0)}`);
  }
  return bad;
}

function gameRows() {
  const src = fs.readFileSync(path.join(ROOT, 'app/game_table.cpp'), 'utf8');
  return [...src.matchAll(/row\((\d+), "(\w+)"/g)].map((m) => ({ n: Number(m[1]), scene: m[2] }));
}

test('menu reached, light first visit', async ({ browser, site }) => {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  const start = site.stats.bytes, firstPath = site.stats.paths.length;
  await page.goto(site.url);
  await page.waitForFunction(() => { const d = window.cm && window.cm.ready && window.cm.dump(); return d && d.scene === 'brivelm'; }, null, { timeout: 60000, polling: 50 });
  const splashBytes = site.stats.bytes - start;
  await waitScene(page, 'intro', null, 90000);
  const bytes = site.stats.bytes - start;
  const d = await menuAtRest(page);
  for (let n = 1; n <= gameRows().length; ++n) check(h.findNamed(d, `game${n}`), `the menu shows no tile game${n}`);
  await page.screenshot({ path: path.join(os.tmpdir(), 'cmweb-menu.png') });
  const menuMs = await page.evaluate(() => window.cm.menuMs);
  const fetches = await page.evaluate(() => window.cm.sceneFetches);
  console.log(`  bytes before the splash: ${(splashBytes / 1e6).toFixed(2)} MB; menu after ${Math.round(menuMs)} ms, ${(bytes / 1e6).toFixed(2)} MB; fetched ahead: ${JSON.stringify(fetches)}`);
  check(fetches.some((f) => f.scene === 'intro'), "the menu's files were not fetched ahead of it");
  check(splashBytes <= 5e6, `the splash came after ${splashBytes} bytes`);
  // A phone at 2.625 device pixels a CSS pixel draws the 2x pictures: it
  // fetches no picture, nor atlas map, of the 1x density.
  const small = site.stats.paths.slice(firstPath).filter((p) => p.startsWith('assets/1x/'));
  check(small.length === 0, `a 2x phone fetched ${small.length} files of the 1x density: ${small.slice(0, 3).join(', ')}`);
  await context.close();
});

test('every game: entered from its tile, one turn as native', async ({ browser, site, scripts }) => {
  const context = await browser.newContext();
  const failures = [];
  for (const row of gameRows()) {
    const enter = [`wait ${MENU_MS}`, `tap game${row.n}`, 'wait 3000', 'dump', 'quit'];
    const first = h.runNative(NATIVE, enter, { seed: row.n });
    const view = first.dumps[0];
    if (view.scene !== row.scene) { failures.push(`${row.scene}: native run shows ${view.scene}`); continue; }
    // The child's turn: the game's own touchable pieces (not its home button),
    // tapped and dragged a little towards the middle.
    // Where a game answers touches on a layer of its own rather than on its
    // pieces, the child taps across the screen instead.
    let points = h.touchables(view).filter((t) => !/home/i.test(t.n.name || '')).slice(0, 6)
      .map(({ n }) => [Math.round((n.bounds.xMin + n.bounds.xMax) / 2), Math.round((n.bounds.yMin + n.bounds.yMax) / 2)]);
    if (points.length < 2) points = [[300, 200], [480, 360], [660, 520], [300, 520], [660, 200], [480, 600]];
    const turn = [];
    for (const [x, y] of points) {
      turn.push(`tap ${x} ${y}`, 'wait 400', `down ${x} ${y}`, 'wait 50', `move ${Math.round((x + 480) / 2)} ${Math.round((y + 360) / 2)}`,
        'wait 50', `up ${Math.round((x + 480) / 2)} ${Math.round((y + 360) / 2)}`, 'wait 600');
    }
    const script = [`wait ${MENU_MS}`, `tap game${row.n}`, 'wait 3000', 'dump', ...turn, 'wait 2500', 'dump', 'sounds', 'quit'];
    const native = h.runNative(NATIVE, script, { seed: row.n });
    const web = await h.runWeb(context, site, scripts, `game${row.n}.txt`, script, { seed: row.n });
    await web.page.close();
    const mine = [];
    for (let i = 0; i < native.dumps.length; ++i) {
      const diffs = h.compareDumps(native.dumps[i], web.dumps[i]);
      if (diffs.length) mine.push(`${row.scene} dump ${i}:\n    ` + diffs.join('\n    '));
    }
    if (JSON.stringify(native.sounds) !== JSON.stringify(web.sounds)) mine.push(`${row.scene}: the sound logs differ`);
    const played = native.sounds[0].length;
    console.log(`  ${row.scene}: ${points.length} places touched, ${played} sounds, ${mine.length ? 'DIFFERENT from native' : 'same as native'}`);
    failures.push(...mine);
  }
  await context.close();
  check(failures.length === 0, failures.join('\n'));
});

test('a real touch on the gear opens the options', async ({ browser, site }) => {
  const context = await browser.newContext(PHONE);
  const page = await livePage(context, site);
  const gear = h.findNamed(await menuAtRest(page), 'buttonOptions');
  check(gear, 'no gear on the menu');
  const p = await cssPoint(page, gear);
  await page.touchscreen.tap(p.x, p.y);
  await waitScene(page, 'intro', 'options', 10000);
  check(page.errors.length === 0, page.errors.join('\n'));
  await context.close();
});

test('the browser back and Escape are the back key', async ({ browser, site }) => {
  const context = await browser.newContext(PHONE);
  const page = await livePage(context, site);
  const menu = await menuAtRest(page);
  // A touch on the meadow (nothing there answers it) gives the page its
  // history entry; the browser's back then opens the exit overlay.
  const grass = { bounds: { xMin: 470, xMax: 490, yMin: 690, yMax: 700 } };
  check(!h.touchables(menu).some(({ n }) => n.bounds.xMin <= 480 && n.bounds.xMax >= 480 && n.bounds.yMin <= 695 && n.bounds.yMax >= 695),
    'something answers touches on the meadow');
  const p = await cssPoint(page, grass);
  await page.touchscreen.tap(p.x, p.y);
  await page.waitForTimeout(300);
  await page.goBack();
  await waitScene(page, 'intro', 'exitmenu', 10000);
  check(page.url().startsWith(site.url), 'the back gesture left the page');
  await context.close();
  // Escape, on a page with a keyboard.
  const desk = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page2 = await livePage(desk, site);
  await menuAtRest(page2);
  await page2.keyboard.press('Escape');
  await waitScene(page2, 'intro', 'exitmenu', 10000);
  await desk.close();
});

test('a table saved before a reload is there after it', async ({ browser, site }) => {
  const context = await browser.newContext(PHONE);
  const page = await livePage(context, site);
  const menu = await menuAtRest(page);
  const before = menu.globals.SoundOn;
  const gear = h.findNamed(menu, 'buttonOptions');
  let p = await cssPoint(page, gear);
  await page.touchscreen.tap(p.x, p.y);
  const o = await waitScene(page, 'intro', 'options', 10000);
  await page.waitForTimeout(600);
  const knob = h.findNamed(await page.evaluate(() => window.cm.dump()), 'switchTrack');
  check(knob, 'no sound switch in the options');
  p = await cssPoint(page, knob);
  const persisted = await page.evaluate(() => window.cm.persisted);
  await page.touchscreen.tap(p.x, p.y);
  await page.waitForFunction(([s]) => window.cm.dump().globals.SoundOn !== s, [before], { timeout: 5000 });
  await page.waitForFunction((n) => window.cm.persisted > n, persisted, { timeout: 10000 });
  await page.reload();
  const after = await waitScene(page, 'intro', null, 90000);
  check(after.globals.SoundOn === !before, `SoundOn ${after.globals.SoundOn} after the reload, ${!before} saved`);
  await context.close();
});

// The parental gate's answer, read from its English question ("seven times
// nine"): the digits it spells out, or those of the product it asks for.
function gateKeys(dump) {
  const words = { zero: 0, one: 1, two: 2, three: 3, four: 4, five: 5, six: 6, seven: 7, eight: 8, nine: 9, ten: 10, eleven: 11, twelve: 12 };
  let text = '';
  h.walk(dump.tree, (n) => { if (n.visible && (n.name || '').startsWith('gate') && n.text) text += n.text + ' '; });
  const found = text.toLowerCase().split(/\s+/).map((w) => w.replace(/[^a-z]/g, '')).filter((w) => w in words).map((w) => words[w]);
  if (/times|×/.test(text)) return String(found.reduce((a, b) => a * b, 1)).split('').map(Number);
  return found;
}

async function tapNode(page, dump, name) {
  const n = h.findNamed(dump, name);
  check(n, `no ${name} on screen`);
  const p = await cssPoint(page, n);
  await page.touchscreen.tap(p.x, p.y);
}

test('a child added on the grown-ups page is there after a reload', async ({ browser, site }) => {
  const context = await browser.newContext(PHONE);
  const page = await livePage(context, site);
  let d = await menuAtRest(page);
  check(!h.findNamed(d, 'profileCurrent'), 'a corner picture with one child');
  await tapNode(page, d, 'buttonOptions');
  await waitScene(page, 'intro', 'options', 10000);
  await page.waitForTimeout(600);
  await tapNode(page, await page.evaluate(() => window.cm.dump()), 'grownUpsButton');
  await page.waitForTimeout(600);
  d = await page.evaluate(() => window.cm.dump());
  for (const k of gateKeys(d)) {
    await tapNode(page, d, 'gateKey' + k);
    await page.waitForTimeout(150);
  }
  d = await waitScene(page, 'intro', 'grownups', 10000);
  await page.waitForTimeout(400);
  const persisted = await page.evaluate(() => window.cm.persisted);
  await tapNode(page, d, 'addProfile');
  await page.waitForFunction(() => { const d = window.cm.dump(); let n = 0;
    const walk = (x) => { if (x.name === 'profile2') n++; (x.children || []).forEach(walk); }; walk(d.tree); return n > 0; },
  null, { timeout: 5000 });
  await page.waitForFunction((n) => window.cm.persisted > n, persisted, { timeout: 10000 });
  await page.reload();
  d = await menuAtRest(page);
  check(h.findNamed(d, 'profileCurrent'), 'no corner picture after the reload: the second child was not kept');
  await tapNode(page, d, 'profileCurrent');
  d = await waitScene(page, 'intro', 'profiles', 10000);
  check(h.findNamed(d, 'profile1') && h.findNamed(d, 'profile2'), 'the chooser does not show both children');
  check(page.errors.length === 0, page.errors.join('; '));
  await context.close();
});

test('offline after the first visit, a reload still plays', async ({ browser, site }) => {
  const context = await browser.newContext(PHONE);
  const page = await livePage(context, site);
  await waitScene(page, 'intro', null, 90000);
  await page.waitForFunction(() => window.cm.offlineReady || window.cm.offlineFailed > 0, null, { timeout: 180000, polling: 500 });
  check(await page.evaluate(() => window.cm.offlineReady), 'some files could not be kept for offline play');
  await context.setOffline(true);
  await page.reload();
  const tile = h.findNamed(await menuAtRest(page), 'game5');
  const p = await cssPoint(page, tile);
  await page.touchscreen.tap(p.x, p.y);
  await waitScene(page, 'globos', null, 20000);
  await page.waitForTimeout(3000);
  const d = await page.evaluate(() => window.cm.dump());
  const log = await page.evaluate(() => window.cm.log.filter((l) => /missing|failed|: 0$|50\d/.test(l)));
  check(log.length === 0, 'offline: ' + log.join('\n'));
  // The balloons' baskets are up (a missing picture would have been logged above).
  const baskets = h.items(d).filter((n) => n.asset === 'barcas/cesta.png');
  check(baskets.length >= 2, `offline the balloons game shows ${baskets.length} baskets`);
  await context.close();
});

test('a resize and an orientation turn keep every control on the screen', async ({ browser, site }) => {
  const context = await browser.newContext(PHONE);
  const page = await livePage(context, site);
  const wide = await menuAtRest(page);
  check(outside(wide, wide.globals).length === 0, 'before: ' + outside(wide, wide.globals).join(', '));
  for (const [w, hh] of [[412, 915], [1280, 720], [915, 412]]) {
    await page.setViewportSize({ width: w, height: hh });
    await page.waitForTimeout(1200);
    // The page's part: the window's new size reaches the app as a size change,
    // its canvas at device pixels.
    const st = await page.evaluate(() => ({ screen: window.cm.screen(), canvas: [document.getElementById("canvas").width, document.getElementById("canvas").height],
      want: [Math.round(innerWidth * devicePixelRatio), Math.round(innerHeight * devicePixelRatio)] }));
    check(Math.abs(st.canvas[0] - st.want[0]) <= 1 && Math.abs(st.canvas[1] - st.want[1]) <= 1,
      `${w}x${hh}: canvas ${st.canvas} for a window of ${st.want} device pixels`);
    check(st.screen === `${st.canvas[0]}x${st.canvas[1]}`, `${w}x${hh}: the app lays out ${st.screen}, the canvas is ${st.canvas}`);
    const d = await page.evaluate(() => window.cm.dump());
    const [sw, sh] = st.screen.split('x').map(Number), s = Math.min(sw / 960, sh / 720);
    const area = { LEFT: 480 - sw / s / 2, RIGHT: 480 + sw / s / 2, TOP: 360 - sh / s / 2, BOTTOM: 360 + sh / s / 2 };
    check(Math.abs(d.globals.RIGHT - area.RIGHT) <= 1 && Math.abs(d.globals.BOTTOM - area.BOTTOM) <= 1,
      `${w}x${hh}: the geometry is not the new screen's (RIGHT ${d.globals.RIGHT}, BOTTOM ${d.globals.BOTTOM})`);
    check(outside(d, area).length === 0, `${w}x${hh}: ` + outside(d, area).join(', '));
  }
  await context.close();
});

(async () => {
  if (!fs.existsSync(path.join(PAGE, 'index.html'))) { console.error(`no page in ${PAGE}: make web`); process.exit(2); }
  const scripts = fs.mkdtempSync(path.join(os.tmpdir(), 'cmweb-scripts-'));
  const site = await h.serve(PAGE, scripts);
  const browser = await h.launch();
  let failed = 0, passed = 0;
  for (const t of tests) {
    if (FILTER && !t.name.includes(FILTER)) continue;
    const t0 = Date.now();
    try {
      await t.fn({ browser, site, scripts });
      passed++;
      console.log(`[ PASS ] ${t.name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
    } catch (e) {
      failed++;
      console.log(`[ FAIL ] ${t.name}\n  ${String(e && e.message || e).split('\n').join('\n  ')}`);
    }
  }
  await browser.close();
  await site.close();
  console.log(`web: ${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
})();
