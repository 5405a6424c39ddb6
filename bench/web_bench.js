// Figures of the browser build: bytes to transfer, page load to the first title frame in
// headless Chromium (as it is, and on a slow network with a slow CPU), CPU of the page while the
// program waits (next to a bare page), and headless frames per second under node next to the
// native build. Needs both builds (tools/web.sh after tools/test.sh or tools/play.sh) and
// tests/web's node modules (tests/web/run.sh installs them).
//
//   node bench/web_bench.js [seconds of each CPU measurement, default 10]
//   node bench/web_bench.js --slow     # only the load on the slow network
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {spawnSync} = require('child_process');
const web = require('../tests/web/support.js');

const slowOnly = process.argv[2] == '--slow';
const seconds = Number((!slowOnly && process.argv[2]) || 10);

function kb(bytes) {
  return (bytes / 1024).toFixed(1) + ' KB';
}

// The files each page fetches to start, as the build writes them (the program and its archive
// packed with gzip); and with a server that packs the page's own text files too.
function transfer() {
  const shared = ['loader.js', 'page.js', 'page.css'];
  for (const [page, files] of [['game', ['index.html', ...shared, 'velkaran.js.gz', 'velkaran.wasm.gz', 'velkaran.dat.gz']],
                               ['tour', ['tour.html', ...shared, 'velkaran_tour.js.gz', 'velkaran_tour.wasm.gz']]]) {
    let raw = 0, packed = 0;
    const each = [];
    for (const file of files) {
      const bytes = fs.readFileSync(path.join(web.SITE, file));
      const gzip = file.endsWith('.gz') ? bytes.length : zlib.gzipSync(bytes, {level: 9}).length;
      raw += bytes.length;
      packed += gzip;
      each.push(file + ' ' + kb(bytes.length) + (gzip != bytes.length ? ' / ' + kb(gzip) : ''));
    }
    const plain = files.filter((file) => file.endsWith('.gz'))
        .reduce((sum, file) => sum + fs.statSync(path.join(web.SITE, file.slice(0, -3))).size, 0);
    console.log(`bytes, ${page}: ${kb(raw)} as built, ${kb(packed)} with the text files gzip -9 too; ` +
                `the packed files ${kb(plain)} unpacked  (${each.join(', ')})`);
  }
}

// The CPU time (user + system, in clock ticks) of every process below this one: the browser
// and all its helpers.
function cpuTicks() {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync('/proc/' + name + '/stat', 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      children.set(Number(name), {parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12])});
    } catch (error) {
      // gone meanwhile
    }
  }
  let total = 0;
  const below = (pid) => {
    for (const [child, info] of children) {
      if (info.parent == pid) {
        total += info.ticks;
        below(child);
      }
    }
  };
  below(process.pid);
  return total;
}

async function cpuOver(page, label) {
  await page.waitForTimeout(2000);  // past the start
  const start = cpuTicks(), began = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const ticks = cpuTicks() - start, wall = (Date.now() - began) / 1000;
  const percent = (100 * ticks / 100 / wall);  // 100 ticks a second
  console.log(`CPU over ${wall.toFixed(1)} s, ${label}: ${percent.toFixed(1)} % of one core`);
  return percent;
}

// The first frame that shows the title, from the native build (it then stays the same).
function titleFrame() {
  const frames = fs.mkdtempSync(path.join(os.tmpdir(), 'velkaran-title-'));
  const script = path.join(frames, 'script.txt');
  fs.writeFileSync(script, 'at 30 key Escape\n');
  web.runNative('velkaran', ['--headless', '--script=' + script, '--frames=' + frames, '--frame-select=1-29']);
  const pictures = fs.readdirSync(frames).filter((f) => f.endsWith('.png')).sort();
  const last = fs.readFileSync(path.join(frames, pictures[pictures.length - 1]));
  const title = Number(/(\d+)/.exec(pictures.find((f) => fs.readFileSync(path.join(frames, f)).equals(last)))[1]);
  fs.rmSync(frames, {recursive: true, force: true});
  return title;
}

// A phone on a slow mobile network: 1.6 Mbit/s down, 750 kbit/s up, 150 ms of latency, and a
// CPU four times slower than this one. Each load starts in a fresh context, with nothing cached
// from the one before; the figure is from the page's start to the title frame shown, and the
// bytes are the bodies of the page's own requests that had arrived by then, as the browser
// counts them (the service worker's fetches for its cache come after, on a thread of its own).
async function slowLoads(browser, url, title) {
  const loads = [];
  for (let i = 0; i < 5; ++i) {
    const context = await browser.newContext({viewport: {width: 390, height: 844}});
    const page = await context.newPage();
    await page.addInitScript((f) => { window.velkaranCapture = [f]; }, title);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8});
    await cdp.send('Emulation.setCPUThrottlingRate', {rate: 4});
    await page.goto(url + 'index.html', {waitUntil: 'commit'});
    await page.waitForFunction((f) => window.velkaran && window.velkaran.capturedAt.has(f), title, {timeout: 60000});
    loads.push(await page.evaluate((f) => {
      const ms = window.velkaran.capturedAt.get(f);
      const bytes = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
          .filter((entry) => entry.name.startsWith('http') && entry.responseEnd <= ms)
          .reduce((sum, entry) => sum + entry.encodedBodySize, 0);
      return {ms, bytes};
    }, title));
    await context.close();
  }
  const times = loads.map((load) => load.ms).sort((a, b) => a - b);
  console.log(`page load to the first title frame, 1.6 Mbit/s and 150 ms, CPU slowed 4 times, 5 loads: median ` +
              `${times[2].toFixed(0)} ms (best ${times[0].toFixed(0)} ms, worst ${times[4].toFixed(0)} ms), ` +
              `${kb(loads[0].bytes)} fetched for it`);
}

async function browserFigures() {
  const {server, url} = await web.serve(web.SITE);
  const title = titleFrame();
  if (slowOnly) {
    const browser = await web.launch();
    await slowLoads(browser, url, title);
    await browser.close();
    server.close();
    return;
  }
  const bare = fs.mkdtempSync(path.join(os.tmpdir(), 'velkaran-bare-'));
  fs.writeFileSync(path.join(bare, 'index.html'), '<!doctype html><title>bare</title><p>Nothing happens here.</p>\n');
  const bareServer = await web.serve(bare);

  const browser = await web.launch();
  const loads = [];
  for (let i = 0; i < 7; ++i) {
    const page = await web.open(browser, url, 'index.html', {capture: [title]});
    await page.waitForFunction((f) => window.velkaran.capturedAt.has(f), title);
    loads.push(await page.evaluate((f) => window.velkaran.capturedAt.get(f), title));
    await page.context().close();
  }
  loads.sort((a, b) => a - b);
  console.log(`page load to the first title frame (frame ${title}), 7 loads: median ${loads[3].toFixed(0)} ms, ` +
              `best ${loads[0].toFixed(0)} ms, worst ${loads[6].toFixed(0)} ms`);
  await slowLoads(browser, url, title);

  const context = await browser.newContext({viewport: {width: 800, height: 640}});
  const plain = await context.newPage();
  await plain.goto(bareServer.url + 'index.html');
  const bareCpu = await cpuOver(plain, 'a bare page');
  await context.close();

  const titlePage = await web.open(browser, url, 'index.html');
  const titleCpu = await cpuOver(titlePage, 'the title screen waiting');
  await web.click(titlePage, 300, 239);  // a game: black (a person) to move
  const gameCpu = await cpuOver(titlePage, 'a game waiting for a person');
  await titlePage.context().close();
  console.log(`above the bare page: title ${(titleCpu - bareCpu).toFixed(1)} points, game ${(gameCpu - bareCpu).toFixed(1)} points`);
  await pacing(browser, url);
  await browser.close();
  server.close();
  bareServer.server.close();
  fs.rmSync(bare, {recursive: true, force: true});
}

// How close to its time each new picture is shown, in a game of the computer against itself:
// the program runs ahead of the clock while the picture stays the same, and a picture it makes
// meanwhile waits for its time. Seen from the page's animation frames, so within about 17 ms.
async function pacing(browser, url) {
  const context = await browser.newContext({viewport: {width: 800, height: 640}});
  await context.addInitScript(() => {
    window.shownAt = [];
    let last = -1;
    const look = () => {
      if (window.velkaran && window.velkaran.shownFrame != last) {
        last = window.velkaran.shownFrame;
        window.shownAt.push([performance.now(), last]);
      }
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
  const page = await context.newPage();
  await page.goto(url + 'index.html?args=' + encodeURIComponent('/rC /bC /d1'));
  await page.waitForFunction(() => window.velkaran && window.velkaran.state == 'running');
  await page.waitForTimeout(1000);
  await web.click(page, 300, 239);
  await page.waitForTimeout(seconds * 1000);
  const shown = (await page.evaluate(() => window.shownAt)).filter(([, frame]) => frame > 200);
  await context.close();
  const period = 1000 / 59.71;  // mode 1's refresh
  const [start, first] = shown[0];
  let early = 0, late = 0;
  for (const [at, frame] of shown) {
    const off = at - start - (frame - first) * period;
    early = Math.max(early, -off);
    late = Math.max(late, off);
  }
  console.log(`a computer game in the page: ${shown.length} new pictures over ${((shown[shown.length - 1][0] - start) / 1000).toFixed(1)} s, ` +
              `shown at most ${early.toFixed(0)} ms early and ${late.toFixed(0)} ms late`);
}

function headlessFigures() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velkaran-fps-'));
  const script = path.join(work, 'script.txt');
  fs.writeFileSync(script, 'seed 7\nat 60 key Space\n');
  const limit = 20000;
  const args = ['--headless', '--script=' + script, '--frame-limit=' + limit, '/rC', '/bC', '/d1'];
  const time = (command, argv) => {
    let best = Infinity;
    for (let i = 0; i < 3; ++i) {
      const start = process.hrtime.bigint();
      const run = spawnSync(command, argv, {cwd: web.NATIVE, encoding: 'utf8'});
      if (run.status != 4) throw new Error('the run ended with ' + run.status + ': ' + run.stderr);
      best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
    }
    return best;
  };
  const native = time(path.join(web.NATIVE, 'velkaran'), args);
  const node = time(process.execPath, [path.join(web.WEB, 'velkaran.js'), ...args]);
  const empty = time(process.execPath, [path.join(web.WEB, 'velkaran.js'), ...args.slice(0, 2), '--frame-limit=0']);
  console.log(`headless, a computer game of ${limit} frames (best of 3, start-up included): native ` +
              `${(limit / native).toFixed(0)} frames/s, WebAssembly under node ${(limit / node).toFixed(0)} frames/s ` +
              `(${(limit / (node - empty)).toFixed(0)} without node's start-up of ${(empty * 1000).toFixed(0)} ms)`);
  fs.rmSync(work, {recursive: true, force: true});
}

(async () => {
  if (!slowOnly) {
    transfer();
    headlessFigures();
  }
  await browserFigures();
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
