// A script replayed in the page while a person uses the mouse too, seen by the probe (the host
// tests' small DOS program that prints every mouse event it is given): the session the page
// records replays natively to the same input, frame by frame.
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawnSync} = require('child_process');
const {test, before, after} = require('node:test');
const web = require('./support.js');

let browser, server, site, work;

before(async () => {
  ({server, url: site} = await web.serve(web.SITE));
  browser = await web.launch();
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'velkaran-replay-'));
});

after(async () => {
  await browser.close();
  server.close();
  fs.rmSync(work, {recursive: true, force: true});
});

// The probe is no page of the site: the test serves it one, written into a folder of its own by
// the build's writer of pages.
function probeRoutes(script) {
  const folder = fs.mkdtempSync(path.join(work, 'probe-'));
  const made = spawnSync(process.execPath, [
    path.join(web.SOURCE, 'platform/browser/page_files.js'), 'page', '--site=' + folder,
    '--template=' + path.join(web.SOURCE, 'platform/browser/page.html.in'), '--page=probe.html', '--title=probe',
    '--short-name=probe', '--program=velkaran_probe', '--program-dir=' + path.join(web.WEB, 'web'), '--icon=32'],
    {encoding: 'utf8'});
  assert.strictEqual(made.status, 0, made.stderr);
  const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm'};
  const files = {'probe_replay.txt': ['text/plain; charset=utf-8', script]};
  for (const name of fs.readdirSync(folder)) {
    files[name] = [types[path.extname(name)] || 'application/octet-stream', fs.readFileSync(path.join(folder, name))];
  }
  return async (page) => {
    for (const [name, [contentType, body]] of Object.entries(files)) {
      await page.route((url) => url.pathname == '/' + name, (route) => route.fulfill({status: 200, contentType, body}));
    }
  };
}

// Waits until the page's recording holds `count` lines that match `line`: the host has handed
// that much of the person's input to the program.
async function waitForRecorded(page, line, count) {
  await page.waitForFunction(([source, n]) => {
    const found = window.velkaran.recording().match(new RegExp(source, 'gm'));
    return (found ? found.length : 0) >= n;
  }, [line.source, count]);
}

// The buttons of each mouse line the probe printed, a run of the same state counted once.
function buttonStates(out) {
  const states = [...out.matchAll(/^frame \d+: mouse -?\d+ -?\d+ buttons (\d+)$/gm)].map((m) => Number(m[1]));
  return states.filter((state, i) => i == 0 || state != states[i - 1]);
}

// The replay holds the left button down over about six seconds; meanwhile the person clicks the
// right button and then the left one, whose release lets go of the left button the replay holds.
const REPLAY = [
  'at 20 press left',
  'at 420 release left',
  'at 430 key q',
].join('\n') + '\n';
// Bits of the buttons the program sees: 1 left (the replay), then 3 with the person's right,
// 1 again when it is let go, 0 once the person's left click ends.
const BUTTONS_SEEN = [1, 3, 1, 0];

test('a replay with a person\'s clicks meanwhile: the page\'s recording replays natively to the same input', async () => {
  const page = await web.open(browser, site, 'probe.html?replay=probe_replay.txt', {route: probeRoutes(REPLAY)});
  await page.waitForFunction(() => /buttons 1$/m.test(document.getElementById('console').textContent));
  const at = await web.pagePoint(page, 100, 60);
  await page.mouse.move(at.x, at.y);
  const steps = [
    [() => page.mouse.down({button: 'right'}), /press right$/, 1],
    [() => page.mouse.up({button: 'right'}), /release right$/, 1],
    [() => page.mouse.down(), /press left$/, 2],  // the replay's press is the first
    [() => page.mouse.up(), /release left$/, 1],
  ];
  for (const [act, line, count] of steps) {
    await act();
    await waitForRecorded(page, line, count);
  }
  await web.waitForEnd(page);
  assert.strictEqual(await page.evaluate(() => window.velkaran.status), 0);
  const lines = await page.$$eval('#console span', (spans) => spans.map((s) => [s.className, s.textContent]));
  const seen = lines.filter(([kind]) => kind != 'error').map(([, text]) => text).join('');
  const recording = await web.downloadRecording(page, path.join(work, 'probe-session.txt'));
  assert.deepStrictEqual(page.errors, []);

  const native = web.runNative('tests/e2e/velkaran_probe', ['--headless', '--script=' + path.join(work, 'probe-session.txt')]);
  assert.strictEqual(native.status, 0, native.err);
  assert.strictEqual(seen, native.out, 'the program saw other input in the page than in the native replay of\n' +
                     recording);
  assert.deepStrictEqual(buttonStates(seen), BUTTONS_SEEN, seen);
  assert.match(seen, /key 113\nbye\n$/);
  await page.context().close();
});
