// The game's page as an app: after one visit it starts and plays with no network at all (its
// service worker keeps every file it needs, one version whole); its manifest, icons and favicon
// are served and valid; it fetches the program and the archive at once, with a progress bar of
// the bytes received, or the plain files where the browser cannot unpack them.
'use strict';

const assert = require('assert');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {test, before, after} = require('node:test');
const web = require('./support.js');

let browser, work;

before(async () => {
  browser = await web.launch();
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'velkaran-app-'));
});

after(async () => {
  await browser.close();
  fs.rmSync(work, {recursive: true, force: true});
});

const AWAY = [300, 239];  // below the title's buttons: starts a game

// Stops a server of web.serve at once, open connections too: nothing more comes from it.
function stop(server) {
  server.closeAllConnections();
  server.close();
}

// Waits (at most 20 s) until the page's service worker is active; false when none became so.
function workerReady(page) {
  return page.evaluate(() => Promise.race([
    navigator.serviceWorker.ready.then(() => true),
    new Promise((resolve) => setTimeout(() => resolve(false), 20000)),
  ]));
}

// The files of `folder` the page asked for, by name relative to the site.
function siteRequests(page, site) {
  const asked = new Set();
  page.on('request', (request) => {
    if (request.url().startsWith(site)) asked.add(new URL(request.url()).pathname.slice(1) || 'index.html');
  });
  return asked;
}

// Replays a recording natively and checks each capture against the frame it writes.
function checkAgainstNative(name, recording, captures) {
  const script = path.join(work, name + '.txt');
  fs.writeFileSync(script, recording);
  const frames = path.join(work, name + '-frames');
  const last = Math.max(...captures.map((c) => c.shot.frame));
  const run = web.runNative('velkaran', ['--headless', '--script=' + script, '--frames=' + frames,
                                         '--frame-select=' + captures.map((c) => c.shot.frame).join(','),
                                         '--frame-limit=' + (last + 60)]);
  assert.ok([0, 3, 4].includes(run.status), 'the native replay failed: ' + run.status + ' ' + run.err);
  for (const {label, shot} of captures) {
    const file = path.join(frames, 'frame-' + String(shot.frame).padStart(6, '0') + '.png');
    assert.ok(fs.existsSync(file), label + ': the native replay wrote no frame ' + shot.frame);
    assert.strictEqual(web.difference(shot, web.readPng(file)), '', label + ' (frame ' + shot.frame + ')');
  }
}

test('after one visit the page reloads with no network, shows the title and a game starts', async () => {
  const {server, url} = await web.serve(web.SITE);
  const context = await browser.newContext({viewport: {width: 800, height: 640}});
  context.setDefaultTimeout(20000);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.goto(url + 'index.html');
  await page.waitForFunction(() => window.velkaran && window.velkaran.state == 'running');
  await web.settle(page);
  const ready = await workerReady(page);

  // No network at all: the browser is offline and the server is gone.
  await context.setOffline(true);
  stop(server);
  let reloaded = null;
  try {
    await page.reload();
  } catch (error) {
    reloaded = error.message.split('\n')[0];
  }
  assert.strictEqual(reloaded, null, 'the reload with no network failed (a service worker was ' +
                                     (ready ? '' : 'never ') + 'ready)');
  assert.ok(await page.evaluate(() => navigator.serviceWorker.controller != null), 'no service worker answered the page');
  await page.waitForFunction(() => window.velkaran && window.velkaran.state == 'running');
  await web.settle(page);
  const title = await web.capture(page);
  await web.click(page, ...AWAY);
  await web.settle(page);
  const game = await web.capture(page);
  assert.notDeepStrictEqual(game.rgba, title.rgba, 'the click started no game');
  const recording = await page.evaluate(() => window.velkaran.recording());
  assert.deepStrictEqual(page.errors, []);
  checkAgainstNative('offline', recording, [{label: 'the title, offline', shot: title},
                                            {label: 'the game started offline', shot: game}]);
  await context.close();
});

// The width and height of a PNG, from its header.
function pngSize(bytes, what) {
  assert.ok(bytes.length > 24 && bytes.readUInt32BE(0) == 0x89504E47 && bytes.toString('latin1', 12, 16) == 'IHDR',
            what + ' is no PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

async function get(url) {
  let response;
  try {
    response = await fetch(url);
  } catch (error) {
    throw new Error(url + ': ' + error.message + ' (' + error.cause + ')');
  }
  assert.strictEqual(response.status, 200, url + ' answered ' + response.status);
  return Buffer.from(await response.arrayBuffer());
}

// Each page, the name its manifest gives it, and whether its icons are the asset builder's.
const PAGES = [
  {page: 'index.html', name: 'Velkaran', builderIcons: true},
  {page: 'tour.html', name: 'Velkaran graphics tour', builderIcons: false},
];

test('each page names a manifest, icons and a favicon that are served and valid', async () => {
  const {server, url} = await web.serve(web.SITE);
  try {
    const context = await browser.newContext();
    const page = await context.newPage();
    const icons192 = [];
    const builderChecks = [];
    for (const {page: name, name: title, builderIcons} of PAGES) {
      await page.goto(url + name);
      const links = await page.evaluate(() => ({
        manifest: document.querySelector('link[rel=manifest]')?.href,
        icon: document.querySelector('link[rel=icon]')?.href,
        iconSizes: document.querySelector('link[rel=icon]')?.getAttribute('sizes'),
        touch: document.querySelector('link[rel=apple-touch-icon]')?.href,
      }));
      assert.ok(links.manifest && links.icon && links.touch, name + ' lacks a link: ' + JSON.stringify(links));
      const manifest = JSON.parse((await get(links.manifest)).toString('utf8'));
      assert.strictEqual(manifest.name, title);
      assert.ok(manifest.short_name && manifest.short_name.length <= 15, 'short_name: ' + manifest.short_name);
      assert.ok(['standalone', 'fullscreen'].includes(manifest.display), 'display: ' + manifest.display);
      assert.strictEqual(new URL(manifest.start_url, links.manifest).href, url + name);
      for (const key of ['theme_color', 'background_color']) assert.match(manifest[key], /^#[0-9a-f]{6}$/i, key);
      const sizes = [];
      for (const icon of manifest.icons) {
        const bytes = await get(new URL(icon.src, links.manifest).href);
        const [width, height] = pngSize(bytes, icon.src);
        assert.strictEqual(icon.sizes, width + 'x' + height, icon.src + ' is named ' + icon.sizes + ' but is ' + width + 'x' + height);
        assert.strictEqual(icon.type, 'image/png');
        sizes.push(width);
        if (width == 192) icons192.push(bytes);
        if (builderIcons) builderChecks.push({src: icon.src, width, bytes});
      }
      assert.ok(sizes.includes(192) && sizes.includes(512), name + ': icons of ' + sizes.join(', ') + ' pixels');
      const [width, height] = pngSize(await get(links.icon), links.icon);
      assert.strictEqual(links.iconSizes, width + 'x' + height);
      const touch = pngSize(await get(links.touch), links.touch);
      assert.ok(touch[0] == touch[1] && touch[0] >= 120, 'the home screen icon is ' + touch.join('x'));
    }
    assert.ok(!icons192[0].equals(icons192[1]), 'the game and the tour have the same icon');

    // Chromium itself reads the game's manifest without a complaint and finds nothing that keeps
    // the page from being installed, but that the test's browser profile is a private one.
    await page.goto(url + 'index.html');
    assert.ok(await workerReady(page), 'no service worker became active');
    const cdp = await context.newCDPSession(page);
    const read = await cdp.send('Page.getAppManifest');
    assert.strictEqual(read.url, url + 'index.webmanifest');
    assert.deepStrictEqual(read.errors, []);
    const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
    assert.deepStrictEqual(installabilityErrors.filter((error) => error.errorId != 'in-incognito'), []);

    // favicon.ico: a header, entries, and the PNGs they point at, of the sizes they give.
    const ico = await get(url + 'favicon.ico');
    assert.deepStrictEqual([ico.readUInt16LE(0), ico.readUInt16LE(2)], [0, 1], 'favicon.ico has no icon header');
    const count = ico.readUInt16LE(4);
    assert.ok(count >= 1);
    for (let k = 0; k < count; ++k) {
      const entry = 6 + 16 * k;
      const length = ico.readUInt32LE(entry + 8), offset = ico.readUInt32LE(entry + 12);
      assert.ok(offset + length <= ico.length, 'entry ' + k + ' points past the end');
      const [width, height] = pngSize(ico.subarray(offset, offset + length), 'favicon.ico entry ' + k);
      assert.deepStrictEqual([ico[entry] || 256, ico[entry + 1] || 256], [width, height]);
    }
    await context.close();

    // The game's icons are the asset builder's own, drawn at their sizes.
    const drawn = (width) => path.join(work, 'icon-' + width + '.png');
    const run = web.runNative('tools/velkaran_assets', builderChecks.map(({width}) => '--icon=' + width + ':' + drawn(width)));
    assert.strictEqual(run.status, 0, run.err);
    assert.ok(builderChecks.length >= 2);
    for (const {src, width, bytes} of builderChecks) {
      assert.ok(bytes.equals(fs.readFileSync(drawn(width))), src + ' is not the asset builder\'s icon of ' + width + ' pixels');
    }
  } finally {
    stop(server);
  }
});

test('the service worker keeps every file the page needs, as the build wrote it', async () => {
  const {server, url} = await web.serve(web.SITE);
  try {
    const context = await browser.newContext();
    const page = await context.newPage();
    const asked = siteRequests(page, url);
    await page.goto(url + 'index.html');
    await page.waitForFunction(() => window.velkaran && window.velkaran.state == 'running');
    assert.ok(await workerReady(page), 'no service worker became active');
    const named = await page.evaluate(() => [document.querySelector('link[rel=manifest]').href,
                                             ...Array.from(document.querySelectorAll('link[rel~=icon]'), (l) => l.href)]);
    const manifest = JSON.parse((await get(named[0])).toString('utf8'));
    const needed = new Set([...asked, ...named.map((href) => new URL(href).pathname.slice(1)),
                            ...manifest.icons.map((icon) => icon.src)]);
    needed.delete('service-worker.js');  // the browser keeps the worker itself
    for (const name of ['index.html', 'loader.js', 'page.js', 'velkaran.wasm.gz', 'velkaran.dat.gz']) {
      assert.ok(needed.has(name), 'the page never asked for ' + name + ': ' + [...needed].join(', '));
    }
    const kept = await page.evaluate(async (names) => {
      const keys = await caches.keys();
      const out = {keys, files: {}};
      for (const name of names) {
        const hit = await caches.match(name);
        out.files[name] = hit ? Array.from(new Uint8Array(await hit.arrayBuffer())) : null;
      }
      return out;
    }, [...needed]);
    assert.strictEqual(kept.keys.length, 1, 'caches: ' + kept.keys.join(' | '));
    for (const name of needed) {
      assert.ok(kept.files[name], name + ' is not kept');
      assert.ok(Buffer.from(kept.files[name]).equals(fs.readFileSync(path.join(web.SITE, name))), name + ' is kept with other bytes');
    }
    await context.close();
  } finally {
    stop(server);
  }
});

// A copy of the site whose worker names another version; `change` edits the copy's files.
function copySite(folder) {
  fs.cpSync(web.SITE, folder, {recursive: true});
  return {
    worker() {
      const text = fs.readFileSync(path.join(folder, 'service-worker.js'), 'utf8');
      const match = /^const SITE = (\{[\s\S]*?\n\});$/m.exec(text);
      assert.ok(match, 'service-worker.js does not start with its SITE');
      return {text, site: JSON.parse(match[1]), whole: match[0]};
    },
    rewrite(site) {
      const {text, whole} = this.worker();
      fs.writeFileSync(path.join(folder, 'service-worker.js'), text.replace(whole, 'const SITE = ' + JSON.stringify(site, null, 2) + ';'));
    },
  };
}

test('a new version replaces the cache whole, and a file of the wrong version is never kept', async () => {
  const folder = path.join(work, 'site-copy');
  const copy = copySite(folder);
  const {server, url} = await web.serve(folder);
  try {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(url + 'index.html');
    assert.ok(await workerReady(page), 'no service worker became active');
    const first = copy.worker().site;
    const cacheNames = () => page.evaluate(() => caches.keys());
    const [oldCache] = await cacheNames();
    assert.ok(oldCache.endsWith(first.version), oldCache);
    // Has the browser look for a new worker: 'activated' when one took over, 'redundant' when its
    // install failed.
    const update = () => page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
      const worker = registration.installing || registration.waiting;
      if (!worker) return 'no new worker';
      return new Promise((resolve) => {
        const look = () => ['activated', 'redundant'].includes(worker.state) && resolve(worker.state);
        worker.addEventListener('statechange', look);
        look();
      });
    });

    // The server has a new page.css, but the worker names the old one's digest: refused.
    const style = fs.readFileSync(path.join(folder, 'page.css'), 'utf8') + '/* the next version */\n';
    fs.writeFileSync(path.join(folder, 'page.css'), style);
    copy.rewrite({...first, version: first.version + ' broken'});
    assert.strictEqual(await update(), 'redundant');
    assert.deepStrictEqual(await cacheNames(), [oldCache]);

    // The worker of the next version, with the new digest: its cache replaces the old one.
    const next = {version: first.version + ' next', files: {...first.files}};
    next.files['page.css'] = crypto.createHash('sha256').update(style).digest('hex');
    copy.rewrite(next);
    assert.strictEqual(await update(), 'activated');
    await page.waitForFunction((version) => caches.keys().then((keys) => keys.length == 1 && keys[0].endsWith(version)),
                               next.version, {timeout: 20000});
    const kept = await page.evaluate(() => caches.match('page.css').then((response) => response.text()));
    assert.strictEqual(kept, style);
    await context.close();
  } finally {
    stop(server);
  }
});

test('the program and the archive are fetched at once, with a progress bar of their bytes', async () => {
  const {server, url} = await web.serve(web.SITE);
  try {
    const context = await browser.newContext({viewport: {width: 390, height: 844}});
    const page = await context.newPage();
    await page.addInitScript(() => {
      window.progressSeen = [];
      document.addEventListener('DOMContentLoaded', () => {
        window.velkaranLoad.onProgress((received, total) => window.progressSeen.push([received, total]));
      });
    });
    // A slow network, so that the files take a while: 2 Mbit/s with 100 ms of latency.
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {offline: false, latency: 100, downloadThroughput: 250000,
                                                        uploadThroughput: 250000});
    await page.goto(url + 'index.html');
    const bar = await page.waitForSelector('#loading progress', {timeout: 5000});
    assert.ok(await bar.isVisible(), 'no progress bar is shown');
    await page.waitForFunction(() => window.velkaran && window.velkaran.state == 'running', null, {timeout: 60000});
    assert.strictEqual(await page.$('#loading'), null, 'the loading view stays');

    // The browser's own times: when each file was asked for, and when its last byte came.
    const program = ['velkaran.js.gz', 'velkaran.wasm.gz', 'velkaran.dat.gz'];
    const times = await page.evaluate((names) => names.map((name) => {
      const entry = performance.getEntriesByType('resource').find((e) => new URL(e.name).pathname == '/' + name);
      return entry && [name, Math.round(entry.startTime), Math.round(entry.responseEnd)];
    }), program);
    assert.ok(times.every((time) => time), 'a file was not fetched: ' + JSON.stringify(times));
    const lastStart = Math.max(...times.map((time) => time[1])), firstEnd = Math.min(...times.map((time) => time[2]));
    assert.ok(lastStart < firstEnd, 'a file was asked for only after another had arrived: ' + JSON.stringify(times));

    // This server gives no length: the totals are the sizes the build wrote into the page.
    const sum = program.reduce((total, name) => total + fs.statSync(path.join(web.SITE, name)).size, 0);
    const seen = await page.evaluate(() => window.progressSeen);
    assert.deepStrictEqual(seen[seen.length - 1], [sum, sum]);
    assert.ok(seen.filter(([received]) => received > 0 && received < sum).length >= 3,
              'hardly any progress was shown on the way: ' + JSON.stringify(seen));
    for (let k = 1; k < seen.length; ++k) {
      assert.ok(seen[k][0] >= seen[k - 1][0] && seen[k][0] <= seen[k][1], 'progress ' + JSON.stringify(seen.slice(k - 1, k + 1)));
    }
    await context.close();
  } finally {
    stop(server);
  }
});

test('a browser that cannot unpack gzip fetches the plain files and runs the same', async () => {
  const {server, url} = await web.serve(web.SITE);
  try {
    const context = await browser.newContext({viewport: {width: 800, height: 640}});
    await context.addInitScript(() => { delete window.DecompressionStream; });
    const page = await context.newPage();
    page.errors = [];
    page.on('pageerror', (error) => page.errors.push(error.message));
    await page.goto(url + 'index.html');
    await page.waitForFunction(() => window.velkaran && window.velkaran.state == 'running');
    await web.settle(page);
    const fetched = await page.evaluate(() => performance.getEntriesByType('resource')
        .filter((entry) => entry.initiatorType == 'fetch').map((entry) => new URL(entry.name).pathname.slice(1)));
    for (const name of ['velkaran.js', 'velkaran.wasm', 'velkaran.dat']) assert.ok(fetched.includes(name), name + ': ' + fetched);
    assert.ok(!fetched.some((name) => name.endsWith('.gz')), 'fetched ' + fetched);
    const title = await web.capture(page);
    const recording = await page.evaluate(() => window.velkaran.recording());
    assert.deepStrictEqual(page.errors, []);
    checkAgainstNative('plain', recording, [{label: 'the title from the plain files', shot: title}]);
    await context.close();
  } finally {
    stop(server);
  }
});
