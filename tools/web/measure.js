// Measures the web page in headless Chromium at a phone's size: bytes fetched
// before the splash, time to the menu, frames per second in the menu and in
// two games, and screenshots of each (in OUT). Not a test: figures only.
//   node tools/web/measure.js [PAGE] [OUT]
'use strict';
const path = require('path');
const ROOT = path.resolve(__dirname, '../..');
module.paths.push(path.join(ROOT, 'tests/web/node_modules'));
const h = require(path.join(ROOT, 'tests/web/harness'));

const PAGE = process.argv[2] || path.join(ROOT, 'build-web/page');
const OUT = process.argv[3] || path.join(ROOT, 'build-web/measure');

async function fps(page, ms) {
  return page.evaluate((ms) => new Promise((resolve) => {
    let n = 0;
    const t0 = performance.now();
    const step = () => { n++; if (performance.now() - t0 < ms) requestAnimationFrame(step); else resolve(n * 1000 / (performance.now() - t0)); };
    requestAnimationFrame(step);
  }), ms);
}

async function tapNamed(page, name) {
  const d = await page.evaluate(() => window.cm.dump());
  let node = null;
  h.walk(d.tree, (n) => { if (!node && n.visible && n.name === name) node = n; });
  if (!node) throw new Error('no ' + name);
  const p = await page.evaluate((b) => {
    const dpr = devicePixelRatio, w = innerWidth * dpr, hh = innerHeight * dpr;
    const s = Math.min(w / 960, hh / 720), ox = (w - 960 * s) / 2, oy = (hh - 720 * s) / 2;
    return { x: (ox + s * (b.xMin + b.xMax) / 2) / dpr, y: (oy + s * (b.yMin + b.yMax) / 2) / dpr };
  }, node.bounds);
  await page.touchscreen.tap(p.x, p.y);
}

(async () => {
  require('fs').mkdirSync(OUT, { recursive: true });
  const site = await h.serve(PAGE, null);
  const browser = await h.launch();
  const sizes = process.env.SIZES ? process.env.SIZES.split(',') : ['915x412'];
  for (const size of sizes) {
    const [w, hh] = size.split('x').map(Number);
    const context = await browser.newContext({ viewport: { width: w, height: hh }, deviceScaleFactor: Number(process.env.DPR || 2.625), hasTouch: true, isMobile: true });
    const page = await context.newPage();
    const b0 = site.stats.bytes, t0 = Date.now();
    await page.goto(site.url);
    await page.waitForFunction(() => { const d = window.cm && window.cm.ready && window.cm.dump(); return d && d.scene === 'brivelm'; }, null, { polling: 20, timeout: 60000 });
    const splashBytes = site.stats.bytes - b0, splashMs = Date.now() - t0;
    await page.waitForFunction(() => { const d = window.cm.dump(); return d && d.scene === 'intro' && d.time >= 17000; }, null, { polling: 100, timeout: 120000 });
    const menuMs = await page.evaluate(() => window.cm.menuMs);
    const menuFps = await fps(page, 5000);
    await page.screenshot({ path: path.join(OUT, `menu-${size}.png`) });
    const out = { size, splashBytes, splashMs, menuMs: Math.round(menuMs), menuBytes: site.stats.bytes - b0, menuFps: +menuFps.toFixed(1) };
    for (const [tile, scene] of [['game5', 'globos'], ['game11', 'bubbles'], ['game1', 'tren4']]) {
      await tapNamed(page, tile);
      await page.waitForFunction((s) => window.cm.dump().scene === s, scene, { polling: 100, timeout: 20000 });
      await page.waitForTimeout(3000);
      out[scene + 'Fps'] = +(await fps(page, 5000)).toFixed(1);
      await page.screenshot({ path: path.join(OUT, `${scene}-${size}.png`) });
      await tapNamed(page, 'home');
      await page.waitForFunction(() => window.cm.dump().scene === 'intro', null, { polling: 100, timeout: 20000 });
      await page.waitForTimeout(2500);
    }
    await tapNamed(page, 'buttonOptions');
    await page.waitForTimeout(1500);
    await page.screenshot({ path: path.join(OUT, `options-${size}.png`) });
    out.fetchedFiles = await page.evaluate(() => window.cm.fetched);
    out.sceneFetches = await page.evaluate(() => window.cm.sceneFetches);
    console.log(JSON.stringify(out));
    await context.close();
  }
  await browser.close();
  await site.close();
})().catch((e) => { console.error(e); process.exit(1); });
