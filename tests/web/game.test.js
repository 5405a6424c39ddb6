// The game in headless Chromium: played with real pointer events, keys and touches, each
// picture on the canvas checked against the native headless frame of the same script (the
// session the page recorded, replayed by the native build), and the page's own states.
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {test, before, after} = require('node:test');
const web = require('./support.js');

let browser, server, site, work;

before(async () => {
  ({server, url: site} = await web.serve(web.SITE));
  browser = await web.launch();
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'velkaran-web-'));
});

after(async () => {
  await browser.close();
  server.close();
  fs.rmSync(work, {recursive: true, force: true});
});

// The input lines of a recording, without the check lines it gets every second whatever is done.
function inputOf(recording) {
  return recording.replace(/^at \d+ check [0-9a-f]{16}\n/gm, '');
}

// Replays the page's recording natively with the same options and checks each capture against
// the frame the native build writes for it.
function checkAgainstNative(name, recording, args, captures) {
  const frames = web.nativeFrames(work, name, recording, args, captures.map((c) => c.shot.frame));
  for (const {label, shot} of captures) {
    const frame = frames.get(shot.frame);
    assert.ok(frame, label + ': the native replay wrote no frame ' + shot.frame);
    assert.strictEqual(web.difference(shot, frame), '', label + ' (frame ' + shot.frame + ')');
  }
}

// Title: [x, y] of the arrows, from the title picture's layout.
const RED_LESS = [118, 136], RED_MORE = [202, 136];
const BOARD_LESS = [118, 178], BOARD_MORE = [202, 178];
const BLACK_LESS = [118, 220], BLACK_MORE = [202, 220];
const AWAY = [300, 239];  // below the buttons: starts a game
// The middle of a square of the flat board, numbered 0..31 from red's side.
function square(s) {
  const row = Math.floor(s / 4), column = s % 4;
  return [(row % 2 == 0 ? 74 : 45) + 58 * column + 14, 5 + 29 * row + 14];
}

// Each step and what it shows; every picture is compared with the native frame.
const STEPS = [
  ['red: computer 1 to a person', (p) => web.click(p, ...RED_LESS)],
  ['red: a person to computer 1', (p) => web.click(p, ...RED_MORE)],
  ['board: flat to 3-D', (p) => web.click(p, ...BOARD_MORE)],
  ['board: 3-D to flat', (p) => web.click(p, ...BOARD_LESS)],
  ['black: a person to computer 4', (p) => web.click(p, ...BLACK_LESS)],
  ['black: computer 4 to a person', (p) => web.click(p, ...BLACK_MORE)],
  ['a click away from the buttons starts the game', (p) => web.click(p, ...AWAY)],
  ['black picks up the man on 21', (p) => web.click(p, ...square(21))],
  ['black moves 21-17; the computer replies', (p) => web.click(p, ...square(17))],
  ['a key ends the game: the result, which bounces', (p) => p.keyboard.press('q'), 'moving'],
  ['a key leaves the result: the title', (p) => p.keyboard.press('q')],
];

test('a game played through the title screen, against the computer, to a result, then Escape', async () => {
  const args = ['/rC', '/bH', '/d1'];
  const page = await web.open(browser, site, 'index.html?args=' + encodeURIComponent(args.join(' ')));
  const captures = [];
  await web.settle(page);
  captures.push({label: 'the title', shot: await web.capture(page)});
  for (const [label, act, moving] of STEPS) {
    await act(page);
    if (moving) {
      await page.waitForTimeout(700);
    } else {
      await web.settle(page);
    }
    captures.push({label, shot: await web.capture(page)});
  }
  await page.keyboard.press('Escape');
  await web.waitForEnd(page);
  assert.strictEqual(await page.evaluate(() => window.velkaran.status), 0);
  assert.match(await page.textContent('#status'), /ended \(status 0\)/);
  assert.ok(await page.isVisible('#restart'), 'no way to start again');
  assert.ok(await page.isVisible('#console') && !(await page.isVisible('#picture')), 'the text panel is not shown');
  const recording = await web.downloadRecording(page, path.join(work, 'steps.txt'));
  assert.match(recording, /^seed \d+$/m);
  assert.deepStrictEqual(page.errors, []);
  checkAgainstNative('steps', recording, args, captures);
  // Starting again runs the program anew.
  await page.click('#restart');
  // The page loads again: until its script has run, the new document has no window.velkaran.
  await page.waitForFunction(() => window.velkaran && window.velkaran.state == 'running' &&
                                   window.velkaran.shownFrame >= 0);
  // Each step changed the picture (else the step did nothing the test can see).
  for (let i = 1; i < captures.length; ++i) {
    assert.notDeepStrictEqual(captures[i].shot.rgba, captures[i - 1].shot.rgba, captures[i].label + ' changed nothing');
  }
  await page.context().close();
});

// The page's size decides the canvas's: once, three times, and below the frame's own size.
const SIZES = [
  {name: 'whole', viewport: {width: 400, height: 330}, scale: 1},
  {name: 'three times', viewport: {width: 1100, height: 820}, scale: 3},
  {name: 'shrunk', viewport: {width: 300, height: 270}, scale: null},
];

for (const size of SIZES) {
  test('a click lands on its square with the canvas ' + size.name, async () => {
    const page = await web.open(browser, site, 'index.html', {viewport: size.viewport});
    await web.settle(page);
    const box = await page.locator('#picture').boundingBox();
    if (size.scale) {
      assert.deepStrictEqual([box.width, box.height], [320 * size.scale, 240 * size.scale]);
    } else {
      assert.ok(box.width < 320 && Math.abs(box.width * 3 - box.height * 4) < 4, 'not a shrunk 4:3: ' + JSON.stringify(box));
    }
    await web.click(page, ...AWAY);
    await web.settle(page);
    await web.click(page, ...square(22));
    await web.settle(page);
    const shot = await web.capture(page);
    await page.keyboard.press('Escape');  // ends the game; the result waits for a key
    const recording = await page.evaluate(() => window.velkaran.recording());
    const [x, y] = square(22);
    assert.match(recording, new RegExp('^at \\d+ move ' + x + ' ' + y + '$', 'm'), recording);
    checkAgainstNative('size-' + size.scale, recording, [], [{label: 'picked up at ' + size.name, shot}]);
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });
}

// The game's screen shows its page from (5, 5) on, and the game takes pointer positions as page
// points: a touch is handed over as the page point drawn under the finger, 5 pixels right of and
// below the screen pixel it touches (a mouse's position is handed over as it is).
const TOUCH_OFFSET = 5;

test('a touch tap picks up a piece, and a drag only moves the pointer', async () => {
  const page = await web.open(browser, site, 'index.html', {viewport: {width: 700, height: 560}, touch: true});
  await web.settle(page);
  const away = await web.pagePoint(page, ...AWAY);
  await page.touchscreen.tap(away.x, away.y);
  await web.settle(page);
  const [x, y] = square(23);
  const man = await web.pagePoint(page, x - TOUCH_OFFSET, y - TOUCH_OFFSET);
  await page.touchscreen.tap(man.x, man.y);
  await web.settle(page);
  const shot = await web.capture(page);
  const recording = await page.evaluate(() => window.velkaran.recording());
  assert.match(recording, new RegExp('^at (\\d+) move ' + x + ' ' + y + '\\nat \\1 press left\\nat \\1 release left$', 'm'),
               recording);
  checkAgainstNative('touch', recording, [], [{label: 'a tap on 23', shot}]);

  // A drag: the pointer follows, and nothing is pressed.
  const client = await page.context().newCDPSession(page);
  const from = await web.pagePoint(page, 30, 30), to = await web.pagePoint(page, 60, 200);
  const touch = (type, point) => client.send('Input.dispatchTouchEvent',
                                              {type, touchPoints: point ? [{x: point.x, y: point.y}] : []});
  await touch('touchStart', from);
  for (let i = 1; i <= 10; ++i) {
    await touch('touchMove', {x: from.x + (to.x - from.x) * i / 10, y: from.y + (to.y - from.y) * i / 10});
    await page.waitForTimeout(20);
  }
  await touch('touchEnd', null);
  await web.settle(page);
  const after = inputOf(await page.evaluate(() => window.velkaran.recording())).slice(inputOf(recording).length);
  assert.match(after, new RegExp('move ' + (60 + TOUCH_OFFSET) + ' ' + (200 + TOUCH_OFFSET) + '\n$'), after);
  assert.doesNotMatch(after, /press|release/, after);
  assert.deepStrictEqual(page.errors, []);
  await page.context().close();
});

test('a release outside the canvas is seen, at the picture\'s edge; keys the game has no use for stay with the browser',
     async () => {
  const page = await web.open(browser, site, 'index.html', {viewport: {width: 800, height: 640}});
  await web.settle(page);
  const start = await web.pagePoint(page, 100, 100);
  const box = await page.locator('#picture').boundingBox();
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(box.x - 30, box.y + box.height + 20, {steps: 5});  // left of and below the picture
  await page.waitForTimeout(100);
  await page.mouse.up();
  await page.waitForTimeout(200);
  const taken = await page.evaluate(() => ['a', 'Shift', 'Control', 'F5', 'F12', 'ArrowUp', 'Unidentified'].map((key) => {
    const event = new KeyboardEvent('keydown', {key, cancelable: true});
    window.dispatchEvent(event);
    return event.defaultPrevented;
  }));
  assert.deepStrictEqual(taken, [true, false, false, false, false, true, false]);
  await page.waitForTimeout(200);
  const recording = await page.evaluate(() => window.velkaran.recording());
  assert.match(inputOf(recording), /press left\n(at \d+ move [\d ]+\n)*at \d+ move 0 240\n(at \d+ release left)\n/,
               recording);
  assert.match(inputOf(recording), /key a\nat \d+ key Up\n$/, recording);
  await page.context().close();
});

test('?args=? shows the usage text in the panel, as the native program prints it', async () => {
  const page = await web.open(browser, site, 'index.html?args=%3F');
  await web.waitForEnd(page);
  const native = web.runNative('velkaran', ['?']);
  assert.ok(native.out.startsWith('USAGE'), native.out);
  assert.strictEqual(await page.textContent('#console'), native.out + native.err);
  assert.strictEqual(await page.evaluate(() => window.velkaran.status), native.status);
  assert.ok(await page.isVisible('#console'));
  await page.context().close();
});

test('a data file that cannot be loaded is said so, and nothing runs', async () => {
  const page = await web.open(browser, site, 'index.html', {
    route: (p) => p.route('**/velkaran.dat.gz', (route) => route.fulfill({status: 404, body: 'not here'})),
  });
  assert.strictEqual(await page.evaluate(() => window.velkaran.state), 'failed');
  assert.match(await page.textContent('#status'), /data file velkaran\.dat could not be loaded .*404/);
  assert.ok(await page.isVisible('#restart'));
  await page.context().close();
});

// A damaged archive: the program's own message and status, as the native program gives them
// with the same file.
const DAMAGED = [
  ['cut short', (dat) => dat.subarray(0, 3000)],
  ['empty', () => Buffer.alloc(0)],
  ['a member table pointing past the end', (dat) => {
    const copy = Buffer.from(dat);
    copy.writeInt32LE(0x7FFFFFF0, 4 + 16);
    return copy;
  }],
];

for (const [name, damage] of DAMAGED) {
  test('a damaged data file (' + name + ') ends with the program\'s own message', async () => {
    const bytes = damage(fs.readFileSync(path.join(web.SITE, 'velkaran.dat')));
    const folder = fs.mkdtempSync(path.join(work, 'damaged-'));
    fs.writeFileSync(path.join(folder, 'velkaran.dat'), bytes);
    const native = web.runNative('velkaran', ['--headless'], {cwd: folder});
    const page = await web.open(browser, site, 'index.html', {
      // The page fetches the archive packed.
      route: (p) => p.route('**/velkaran.dat.gz', (route) => route.fulfill({status: 200, body: zlib.gzipSync(bytes)})),
    });
    await web.waitForEnd(page);
    const lines = await page.$$eval('#console span', (spans) => spans.map((s) => [s.className, s.textContent]));
    const out = lines.filter(([kind]) => kind != 'error').map(([, text]) => text).join('');
    const err = lines.filter(([kind]) => kind == 'error').map(([, text]) => text).join('');
    assert.notStrictEqual(native.status, 0, 'the native program took the damaged file');
    // The panel shows lines: a last line the program left without its newline ends there.
    const lines_of = (text) => (text && !text.endsWith('\n') ? text + '\n' : text);
    assert.deepStrictEqual({status: await page.evaluate(() => window.velkaran.status), out, err},
                           {status: native.status, out: lines_of(native.out), err: lines_of(native.err)});
    assert.match(await page.textContent('#status'), new RegExp('ended \\(status ' + native.status + '\\)'));
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });
}

// Whatever the address says, the page shows the program or its answer: it never breaks.
const ADDRESS_ARGS = [
  ['empty', ''],
  ['spaces only', '%20%20%20'],
  ['long', encodeURIComponent('/rH '.repeat(400) + 'x'.repeat(2000))],
  ['not ASCII', encodeURIComponent('/rÉ ünïcode 漢字 😀')],
  ['escapes', '%2FrH%20%2Fb%43'],
  ['broken escapes', '%zz%4%'],
  ['a zero byte', '%00/rH'],
  ['a plus', '+/rH+/bC+'],
  ['host options', encodeURIComponent('--headless --frame-limit=5')],
  ['an unknown host option', encodeURIComponent('--bogus')],
  ['a recording request', encodeURIComponent('--record=x.txt')],
  ['the seed twice', encodeURIComponent('--seed=1 --seed=2')],
];

test('any ?args= text leaves the page working', async () => {
  for (const [name, text] of ADDRESS_ARGS) {
    const page = await web.open(browser, site, 'index.html?args=' + text);
    await page.waitForFunction(() => window.velkaran.state == 'ended' || window.velkaran.shownFrame >= 0, null,
                               {timeout: 20000});
    const state = await page.evaluate(() => ({state: window.velkaran.state, status: window.velkaran.status}));
    assert.ok(state.state == 'running' || state.state == 'ended', name + ': ' + JSON.stringify(state));
    if (state.state == 'ended') assert.match(await page.textContent('#status'), /ended \(status \d+\)/, name);
    assert.deepStrictEqual(page.errors, [], name);
    await page.context().close();
  }
});
