// The development kit of the browser build as someone outside this tree uses it: installed from
// build/web into a staging folder, the starter copied out of the kit into a folder of its own,
// configured with the Emscripten toolchain and find_package(Velkaran), built with no path into
// the source tree; then run headless under node, and its page replayed in headless Chromium,
// where it shows the native starter's golden frames.
'use strict';

const assert = require('assert');
const {spawnSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {test, before, after} = require('node:test');
const web = require('./support.js');

const WORK = path.join(web.WEB, 'work/kit');
const KIT = path.join(WORK, 'kit');
const STARTER = path.join(WORK, 'starter');
const BUILD = path.join(STARTER, 'build');
const SCRIPT = path.join(web.SOURCE, 'tests/e2e/starter_script.txt');
// As the native kit test: the pointer in the middle, the mark under the ball, the second mark,
// the ball kept on the screen at its far corner.
const GOLDEN_FRAMES = [10, 26, 50, 65];

// Runs a command of the set-up; each step only when the one before it worked.
function step(what, command, args) {
  const env = {...process.env, EM_FROZEN_CACHE: '1', NODE_PATH: '/usr/share/nodejs'};
  const result = spawnSync(command, args, {cwd: WORK, env, encoding: 'utf8', timeout: 600000});
  return {what, status: result.status, text: (result.stdout || '') + (result.stderr || '')};
}

function describe(outcome) {
  return outcome.what + ' ended with status ' + outcome.status + ':\n' + outcome.text;
}

let outcome;

before(() => {
  fs.rmSync(WORK, {recursive: true, force: true});
  fs.mkdirSync(STARTER, {recursive: true});
  const steps = [
    () => step('cmake --install', 'cmake', ['--install', web.WEB, '--component', 'dev', '--prefix', KIT]),
    () => {
      // As a newcomer does: the starter's files, taken from the kit, in an empty folder.
      const example = path.join(KIT, 'share/doc/velkaran-dev/examples/starter');
      for (const file of ['starter.cpp', 'CMakeLists.txt']) fs.copyFileSync(path.join(example, file), path.join(STARTER, file));
      return step('configuring the starter', 'cmake', [
        '-S', STARTER, '-B', BUILD, '-G', 'Ninja', '-DCMAKE_TOOLCHAIN_FILE=' + web.EMSCRIPTEN_TOOLCHAIN,
        '-DCMAKE_FIND_ROOT_PATH=' + KIT]);
    },
    () => step('building the starter', 'cmake', ['--build', BUILD]),
  ];
  for (const next of steps) {
    outcome = next();
    if (outcome.status != 0) return;
  }
});

test('the starter builds against the installed browser kit alone', () => {
  assert.strictEqual(outcome.status, 0, describe(outcome));
  const cache = fs.readFileSync(path.join(BUILD, 'CMakeCache.txt'), 'utf8');
  assert.ok(cache.includes('Velkaran_DIR:PATH=' + path.join(KIT, 'lib/cmake/Velkaran') + '\n'),
            'the starter did not find the kit in ' + KIT);
  // No compile, link or configure file of the starter names a place in the source tree (the
  // build folder, where the staging folder lies, aside).
  let files = 0;
  const look = (folder) => {
    for (const entry of fs.readdirSync(folder, {withFileTypes: true})) {
      const file = path.join(folder, entry.name);
      if (entry.isDirectory()) {
        look(file);
      } else if (['CMakeCache.txt', 'link.txt'].includes(entry.name) || /\.(ninja|make|html)$/.test(entry.name)) {
        ++files;
        const text = fs.readFileSync(file, 'utf8').split(web.WEB).join('');
        const at = text.indexOf(web.SOURCE + '/');
        assert.strictEqual(at, -1, file + ' names the source tree: ' + text.slice(at, at + 120));
      }
    }
  };
  look(BUILD);
  assert.ok(files >= 3, 'no build files were looked at');
  for (const file of ['starter.html', 'page.js', 'page.css', 'starter.js', 'starter.wasm']) {
    assert.ok(fs.existsSync(path.join(BUILD, 'site', file)), 'the site has no ' + file);
  }
  // The page is an app of its own, named by its title, with icons drawn for it, and the site's
  // worker keeps every file the page names.
  const manifest = JSON.parse(fs.readFileSync(path.join(BUILD, 'site', 'starter.webmanifest'), 'utf8'));
  assert.strictEqual(manifest.name, 'Velkaran starter');
  for (const size of [192, 512]) {
    const icon = manifest.icons.find((each) => each.sizes == size + 'x' + size);
    assert.ok(icon, 'the manifest names no icon of ' + size + ' pixels');
    const png = fs.readFileSync(path.join(BUILD, 'site', icon.src));
    assert.deepStrictEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [size, size], icon.src);
  }
  const worker = fs.readFileSync(path.join(BUILD, 'site', 'service-worker.js'), 'utf8');
  const page = fs.readFileSync(path.join(BUILD, 'site', 'starter.html'), 'utf8');
  const named = [...page.matchAll(/(?:href|src)="([^"]+)"/g)].map((match) => match[1]);
  assert.ok(named.length >= 6, 'the page names ' + named);
  for (const name of [...named, 'favicon.ico', 'starter.js.gz', 'starter.wasm.gz']) {
    assert.ok(worker.includes(JSON.stringify(name) + ':'), 'the service worker does not keep ' + name);
  }
});

test('the starter runs headless under node as the native one does', () => {
  assert.strictEqual(outcome.status, 0, 'the starter was not built');
  const args = ['--headless', '--script=' + SCRIPT];
  const node = spawnSync(process.execPath, [path.join(BUILD, 'starter.js'), ...args], {encoding: 'utf8', timeout: 120000});
  const native = web.runNative('examples/velkaran_starter', args);
  assert.deepStrictEqual({status: node.status, out: node.stdout, err: node.stderr},
                         {status: 0, out: native.out, err: ''});
  assert.match(native.out, /Starter finished after 70 frames, 2 marks\./);
});

test('the starter\'s page replays the script to the golden frames', async () => {
  assert.strictEqual(outcome.status, 0, 'the starter was not built');
  const {server, url} = await web.serve(path.join(BUILD, 'site'));
  const browser = await web.launch();
  try {
    const script = fs.readFileSync(SCRIPT);
    const page = await web.open(browser, url, 'starter.html?replay=starter_script.txt', {
      capture: GOLDEN_FRAMES,
      route: (p) => p.route('**/starter_script.txt', (route) => route.fulfill({status: 200, body: script})),
    });
    assert.strictEqual(await page.title(), 'Velkaran starter');
    await web.waitForEnd(page);
    assert.strictEqual(await page.evaluate(() => window.velkaran.status), 0);
    assert.match(await page.textContent('#console'), /Starter finished after 70 frames, 2 marks\./);
    for (const frame of GOLDEN_FRAMES) {
      const pixels = await page.evaluate((f) => window.velkaran.captured.get(f), frame);
      assert.ok(pixels, 'the page never showed frame ' + frame);
      const golden = web.readPng(path.join(web.SOURCE, 'tests/golden/starter-frame-' + String(frame).padStart(6, '0') + '.png'));
      const shot = {width: golden.width, height: golden.height, rgba: pixels};
      assert.strictEqual(pixels.length, golden.width * golden.height * 4, 'frame ' + frame + ' has another size');
      assert.strictEqual(web.difference(shot, golden), '', 'frame ' + frame);
    }
    assert.deepStrictEqual(page.errors, []);
  } finally {
    await browser.close();
    server.close();
  }
});
