// The game on phones and tablets, in Chromium's emulation of touch-only devices: taps take the
// square drawn under the finger, a whole game is played by taps and left with the page's
// on-screen keys, the picture fills the room it has, and keys on a focused control go to the
// control.
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {test, before, after} = require('node:test');
const web = require('./support.js');

let browser, server, site, work;

before(async () => {
  ({server, url: site} = await web.serve(web.SITE));
  browser = await web.launch();
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'velkaran-touch-'));
});

after(async () => {
  await browser.close();
  server.close();
  fs.rmSync(work, {recursive: true, force: true});
});

const PHONE = {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
const PHONE_LANDSCAPE = {...PHONE, viewport: {width: 844, height: 390}};
const TABLET = {viewport: {width: 820, height: 1180}, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
const DESKTOP = {viewport: {width: 1366, height: 768}, deviceScaleFactor: 1};
const DESKTOP_WIDE = {viewport: {width: 1920, height: 1080}, deviceScaleFactor: 1};

// The game's screen shows its page from (5, 5) on, and the program takes pointer positions as
// points of its page: a script's `move x y` is page point (x, y), drawn at screen pixel
// (x - 5, y - 5).
const ORIGIN = 5;
// The flat board as drawn on the screen: squares 29 pixels wide from screen pixel (40, 0); the
// playable squares are those of row + column odd, square s place s % 4 of row s / 4.
const BOARD_LEFT = 40, SIDE = 29;
function drawnSquare(s) {
  const row = Math.floor(s / 4);
  return [BOARD_LEFT + SIDE * (2 * (s % 4) + (row % 2 == 0 ? 1 : 0)), SIDE * row];
}
function drawnMiddle(s) {
  const [x, y] = drawnSquare(s);
  return [x + 14, y + 14];
}
// A screen point right of the title's buttons: a tap there starts the game.
const AWAY = [300, 230];
// The program's pointer is a 20 x 20 sprite drawn from the pointer's position, which starts at
// page point (160, 120), and whose corner it keeps above page line 232.
const POINTER_SIDE = 20;
const FIRST_POINTER = [160 - ORIGIN, 120 - ORIGIN];
const AWAY_POINTER = [AWAY[0], 232 - ORIGIN];

// The start of a script that starts the game from the title as a tap at AWAY does.
const FROM_THE_TITLE = [`at 20 move ${AWAY[0] + ORIGIN} ${AWAY[1] + ORIGIN}`, 'at 20 press left', 'at 20 release left'];

async function tap(page, x, y) {
  const point = await web.pagePoint(page, x, y);
  await page.touchscreen.tap(point.x, point.y);
}

// The page's recording without its check lines: the input alone.
async function recording(page) {
  return (await page.evaluate(() => window.velkaran.recording())).replace(/^at \d+ check [0-9a-f]{16}\n/gm, '');
}

// How many lines of a recording are `at N <event>`, the event matching `event` (a pattern).
function count(text, event) {
  return (text.match(new RegExp('^at \\d+ ' + event + '$', 'gm')) || []).length;
}

// Waits until the program has been given `n` events matching `event` in all.
function eventsGiven(page, event, n) {
  return page.waitForFunction(([pattern, least]) => {
    return (window.velkaran.recording().match(new RegExp('^at \\d+ ' + pattern + '$', 'gm')) || []).length >= least;
  }, [event, n]);
}

function released(page, releases) {
  return eventsGiven(page, 'release left', releases);
}

function keysGiven(page, keys) {
  return eventsGiven(page, 'key \\S+', keys);
}

// The same as released, and then until its picture rests.
async function settleAfter(page, releases) {
  await released(page, releases);
  return web.settle(page, 250);
}

// The pixels where two captures differ that lie outside every box [x, y] of `boxes` (20 x 20):
// at most the first few, as "(x, y)".
function differencesOutside(a, b, boxes) {
  const outside = [];
  for (let i = 0; i < a.width * a.height; ++i) {
    if ([0, 1, 2].every((c) => a.rgba[i * 4 + c] == b.rgba[i * 4 + c])) continue;
    const x = i % a.width, y = Math.floor(i / a.width);
    if (boxes.some(([bx, by]) => x >= bx && x < bx + POINTER_SIDE && y >= by && y < by + POINTER_SIDE)) continue;
    outside.push('(' + x + ', ' + y + ')');
  }
  return outside.slice(0, 5).join(' ');
}

// ---- Taps take the square drawn under them -----------------------------------------------------

// Points of a drawn square from its top-left pixel: its top-left five pixels each way, which a
// position read five pixels up-left of the finger gives to a neighbouring square, its middle and
// its other corners; on black men at both ends of a row, in its middle, and on the bottom row.
const TAPS = [
  [21, 0, 0], [21, 4, 0], [21, 0, 4], [21, 4, 4], [21, 2, 3], [21, 14, 14], [21, 28, 0], [21, 0, 28], [21, 28, 28],
  [20, 0, 0], [20, 3, 27],
  [23, 0, 0], [23, 28, 28],
  [29, 0, 0], [29, 27, 28],
];

test('a tap anywhere in a drawn square picks up the man drawn there, the pointer under the finger', async () => {
  const page = await web.open(browser, site, 'index.html', {device: PHONE});
  await web.settle(page);
  await tap(page, ...AWAY);
  await settleAfter(page, 1);
  const shots = [];
  const wrong = [];
  for (const [i, [s, dx, dy]] of TAPS.entries()) {
    const [x, y] = drawnSquare(s);
    const before = (await recording(page)).length;
    await tap(page, x + dx, y + dy);
    await settleAfter(page, 2 + 2 * i);
    shots.push(await web.capture(page));
    const moves = [...(await recording(page)).slice(before).matchAll(/^at \d+ move (\d+ \d+)$/gm)].map((m) => m[1]);
    const wanted = (x + dx + ORIGIN) + ' ' + (y + dy + ORIGIN);
    if (moves.join() != wanted) {
      wrong.push(`square ${s} at (${dx}, ${dy}): the program was given ${moves.join()}, not ${wanted}`);
    }
    // The same tap again puts the man back.
    await tap(page, x + dx, y + dy);
    await settleAfter(page, 3 + 2 * i);
  }
  assert.deepStrictEqual(page.errors, []);
  await page.context().close();

  // What the program shows when the man is picked up with the mouse in the middle of its square
  // and the pointer then moved to the tapped point: the man held, the square highlighted, the
  // pointer's corner on the tapped pixel.
  const script = [...FROM_THE_TITLE];
  const expected = [];
  for (const [i, [s, dx, dy]] of TAPS.entries()) {
    const at = 100 + 80 * i;
    const [mx, my] = drawnMiddle(s);
    const [x, y] = drawnSquare(s);
    script.push(`at ${at} move ${mx + ORIGIN} ${my + ORIGIN}`, `at ${at} press left`, `at ${at} release left`,
                `at ${at + 20} move ${x + dx + ORIGIN} ${y + dy + ORIGIN}`,
                `at ${at + 60} press left`, `at ${at + 60} release left`);
    expected.push(at + 50);
  }
  const frames = web.nativeFrames(work, 'taps', script.join('\n') + '\n', [], expected);
  for (const [i, [s, dx, dy]] of TAPS.entries()) {
    const frame = frames.get(expected[i]);
    assert.ok(frame, 'the native run wrote no frame ' + expected[i]);
    const difference = web.difference(shots[i], frame);
    if (difference) wrong.push(`square ${s} at (${dx}, ${dy}): the picture is not that of the man held: ${difference}`);
  }
  assert.deepStrictEqual(wrong, []);
});

test('a finger down shows the square it would take, taken when the finger lifts; a mouse goes as it is', async () => {
  const page = await web.open(browser, site, 'index.html', {device: PHONE});
  await web.settle(page);
  await tap(page, ...AWAY);
  await settleAfter(page, 1);
  const client = await page.context().newCDPSession(page);
  const touch = (type, point) => client.send('Input.dispatchTouchEvent', {type, touchPoints: point ? [point] : []});
  const [x, y] = drawnSquare(22);
  await touch('touchStart', await web.pagePoint(page, x + 2, y + 2));
  await page.waitForFunction(() => /move \d+ \d+\n(at \d+ check [0-9a-f]{16}\n)*$/.test(window.velkaran.recording()));
  await web.settle(page);
  const down = await web.capture(page);
  const sofar = await recording(page);
  assert.match(sofar, new RegExp(`move ${x + 2 + ORIGIN} ${y + 2 + ORIGIN}\n$`), 'a finger down');
  await touch('touchEnd', null);
  await settleAfter(page, 2);
  const lifted = await web.capture(page);
  assert.match((await recording(page)).slice(sofar.length), /^at \d+ press left\nat \d+ release left\n$/, 'lifted');
  // A mouse's click is handed over where it is: the program draws its pointer five pixels up-left.
  const [mx, my] = drawnMiddle(22);
  await web.click(page, mx, my);
  await settleAfter(page, 3);
  assert.match(await recording(page), new RegExp(`move ${mx} ${my}\nat \\d+ press left\nat \\d+ release left\n$`),
               'a click');
  assert.deepStrictEqual(page.errors, []);
  await page.context().close();

  // The native program with the mouse: at the finger's point the square highlighted and the man
  // not yet taken; then taken.
  const script = [...FROM_THE_TITLE, `at 100 move ${x + 2 + ORIGIN} ${y + 2 + ORIGIN}`, 'at 150 press left',
                  'at 150 release left'];
  const frames = web.nativeFrames(work, 'finger', script.join('\n') + '\n', [], [140, 190]);
  assert.strictEqual(web.difference(down, frames.get(140)), '', 'the finger down');
  assert.strictEqual(web.difference(lifted, frames.get(190)), '', 'the finger lifted');
});

// ---- A whole game by taps, left with the on-screen keys ----------------------------------------

// The rules as the game plays them, simply: squares 0-31, black (moving first) up the screen,
// red down, captures compulsory, one step or one jump a move, a man reaching the far row crowned.
function rowColumn(s) {
  const row = Math.floor(s / 4);
  return [row, 2 * (s % 4) + (row % 2 == 0 ? 1 : 0)];
}
function squareAt(row, column) {
  return row < 0 || row > 7 || column < 0 || column > 7 || (row + column) % 2 == 0 ? -1 : row * 4 + (column >> 1);
}
function legalMoves(board, red) {
  const jumps = [], steps = [];
  board.forEach((piece, s) => {
    if (!piece || piece.red != red) return;
    const [row, column] = rowColumn(s);
    for (const dr of piece.king ? [1, -1] : [red ? 1 : -1]) {
      for (const dc of [1, -1]) {
        const next = squareAt(row + dr, column + dc);
        if (next < 0) continue;
        if (!board[next]) {
          steps.push([s, next]);
        } else if (board[next].red != red) {
          const landing = squareAt(row + 2 * dr, column + 2 * dc);
          if (landing >= 0 && !board[landing]) jumps.push([s, landing, next]);
        }
      }
    }
  });
  return jumps.length ? jumps : steps;
}

// A short game found by playing out random games with those rules: red is left with no move
// after black's fourteenth.
const GAME = [
  [23, 18], [11, 15], [18, 11], [10, 15], [26, 23], [6, 10], [30, 26], [9, 14], [23, 18], [14, 23], [26, 19], [10, 14],
  [19, 10], [1, 6], [10, 1], [14, 17], [21, 14], [8, 13], [1, 8], [13, 16], [20, 13], [0, 5], [8, 1], [4, 8], [13, 4],
  [2, 6], [1, 10],
];

test('the game\'s moves are legal and leave red without a move', () => {
  const man = (red) => ({red, king: false});
  let board = Array.from({length: 32}, (_, s) => (s < 12 ? man(true) : s >= 20 ? man(false) : null));
  let red = false;
  for (const [i, [from, to]] of GAME.entries()) {
    const move = legalMoves(board, red).find(([f, t]) => f == from && t == to);
    assert.ok(move, 'move ' + (i + 1) + ', ' + from + '-' + to + ', is not legal');
    board = board.slice();
    const piece = board[from];
    board[from] = null;
    if (move[2] !== undefined) board[move[2]] = null;
    const row = Math.floor(to / 4);
    board[to] = {red: piece.red, king: piece.king || row == (piece.red ? 7 : 0)};
    red = !red;
  }
  assert.strictEqual(red, true);
  assert.deepStrictEqual(legalMoves(board, red), []);
});

// A capture as a frame of the native build, to compare with another capture.
function asFrame(shot) {
  const rgb = Buffer.alloc(shot.width * shot.height * 3);
  for (let i = 0; i < shot.width * shot.height; ++i) for (let c = 0; c < 3; ++c) rgb[i * 3 + c] = shot.rgba[i * 4 + c];
  return {width: shot.width, height: shot.height, rgb};
}

// Two captures `gap` ms apart with no input between them differ: the picture moves by itself, as
// the bouncing result does and no screen waiting for a person does. Returns the second, or null.
async function movesByItself(page, gap = 400) {
  const sofar = await recording(page);
  const first = await web.capture(page);
  await page.waitForTimeout(gap);
  const second = await web.capture(page);
  assert.strictEqual(await recording(page), sofar, 'the program was given input meanwhile');
  return web.difference(second, asFrame(first)) != '' ? second : null;
}

test('a game played to its result by taps; the on-screen keys leave it, start a second game and quit', async () => {
  const args = ['/rH', '/bH'];
  const page = await web.open(browser, site, 'index.html?args=' + encodeURIComponent(args.join(' ')), {device: PHONE});
  await page.evaluate(() => { window.sameDocument = true; });
  await web.settle(page);
  const title = await web.capture(page);
  const space = page.getByRole('button', {name: 'Space', exact: true});
  const escape = page.getByRole('button', {name: 'Esc', exact: true});

  await tap(page, ...AWAY);
  await settleAfter(page, 1);
  const board = await web.capture(page);
  const taps = GAME.flat();
  for (const [i, s] of taps.entries()) {
    await tap(page, ...drawnMiddle(s));
    if (i + 1 < taps.length) await settleAfter(page, i + 2);
  }
  await released(page, taps.length + 1);
  const result = await movesByItself(page);
  assert.ok(result, 'after the last move the picture stands still: no result shown');

  await space.tap();
  await keysGiven(page, 1);
  await web.settle(page);
  const titleAgain = await web.capture(page);
  // The title as it was, but for the pointer, which has moved from its first place to the last tap.
  const lastTap = drawnMiddle(GAME[GAME.length - 1][1]);
  assert.strictEqual(differencesOutside(title, titleAgain, [FIRST_POINTER, lastTap]), '', 'not the title again');

  await tap(page, ...AWAY);
  await settleAfter(page, taps.length + 2);
  const boardAgain = await web.capture(page);
  assert.strictEqual(web.difference(boardAgain, asFrame(board)), '', 'the second game does not start as the first did');
  // The picture is named for assistive technology, and the status line says the program runs.
  assert.ok(await page.getByRole('application', {name: 'Velkaran'}).isVisible(), 'the picture has no role and name');
  assert.match(await page.getByRole('status').textContent(), /running/i);

  // Escape ends the game (any key does), leaves its result, and quits on the title.
  await escape.tap();
  await keysGiven(page, 2);
  const ended = await movesByItself(page);
  assert.ok(ended, 'Escape in the game showed no result');
  await escape.tap();
  await keysGiven(page, 3);
  await web.settle(page);
  const titleLast = await web.capture(page);
  assert.strictEqual(differencesOutside(title, titleLast, [FIRST_POINTER, AWAY_POINTER]), '', 'Escape left no result');
  await escape.tap();
  await web.waitForEnd(page);
  assert.strictEqual(await page.evaluate(() => window.velkaran.status), 0);
  assert.match(await page.getByRole('status').textContent(), /ended \(status 0\)/);
  assert.strictEqual(await page.evaluate(() => window.sameDocument), true, 'the page was loaded again');

  const session = await recording(page);
  const keys = [...session.matchAll(/^at \d+ key (\S+)$/gm)].map((m) => m[1]);
  assert.deepStrictEqual(keys, ['Space', 'Escape', 'Escape', 'Escape']);
  assert.strictEqual(count(session, 'press left'), 2 * GAME.length + 2);
  assert.deepStrictEqual(page.errors, []);
  await page.context().close();

  const shots = [['the result', result], ['the title again', titleAgain], ['the second game', boardAgain],
                 ['the result of Escape', ended], ['the title after it', titleLast]];
  const frames = web.nativeFrames(work, 'game', session, args, shots.map(([, shot]) => shot.frame));
  for (const [label, shot] of shots) {
    assert.ok(frames.get(shot.frame), label + ': the native replay wrote no frame ' + shot.frame);
    assert.strictEqual(web.difference(shot, frames.get(shot.frame)), '', label + ' differs from the native replay');
  }
});

// ---- Keys on a focused control -----------------------------------------------------------------

// Each key, pressed with a control of the page focused, does what it does on that control.
const fillsTheScreen = async (page, act) => {
  await act();
  await page.waitForFunction(() => !!document.fullscreenElement);
  await page.evaluate(() => document.exitFullscreen());
  return true;
};
const CONTROL_KEYS = [
  ['Tab on Download recording moves to Full screen', '#download', 'Tab',
   async (page, act) => { await act(); return page.evaluate(() => document.activeElement.id == 'fullscreen'); }],
  ['Enter on Full screen fills the screen', '#fullscreen', 'Enter', fillsTheScreen],
  ['Space on Full screen fills the screen', '#fullscreen', 'Space', fillsTheScreen],
  ['Enter on Download recording downloads', '#download', 'Enter',
   async (page, act) => Promise.all([page.waitForEvent('download'), act()]).then(() => true)],
  ['Space on Download recording downloads', '#download', 'Space',
   async (page, act) => Promise.all([page.waitForEvent('download'), act()]).then(() => true)],
];

for (const [name, device] of [['a desktop', {viewport: {width: 800, height: 640}}], ['a phone', PHONE]]) {
  test('on ' + name + ', Tab, Enter and Space on a focused control go to it; on the picture Space goes to the game',
       async () => {
    const page = await web.open(browser, site, 'index.html', {device});
    await web.settle(page);
    const title = await web.capture(page);
    for (const [what, control, key, does] of CONTROL_KEYS) {
      await page.focus(control);
      const sofar = (await recording(page)).length;
      assert.strictEqual(await does(page, () => page.keyboard.press(key)), true, what);
      await page.waitForTimeout(200);
      assert.doesNotMatch((await recording(page)).slice(sofar), /key/, what + ': the program was given the key');
    }
    assert.strictEqual(web.difference(await web.capture(page), asFrame(title)), '', 'the title changed');
    // Tab never goes to the program: from the picture it moves to the next control.
    await page.focus('#picture');
    await page.keyboard.press('Tab');
    assert.notStrictEqual(await page.evaluate(() => document.activeElement.id), 'picture');
    await page.focus('#picture');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => /key Space\n(at \d+ check [0-9a-f]{16}\n)*$/.test(window.velkaran.recording()));
    assert.doesNotMatch(await recording(page), /key Tab/);
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });
}

// ---- The picture's size ------------------------------------------------------------------------

// The canvas's size on the page, in CSS pixels. On screens of two or more device pixels to a CSS
// pixel the picture fills the room it has, 4:3, in whole device pixels; below that it keeps whole
// multiples of the frame; full screen fills the screen. `fills` says which side limits it.
const SIZES = [
  {name: 'a phone, portrait', device: PHONE, size: [390, 877 / 3]},
  {name: 'a phone, landscape', device: PHONE_LANDSCAPE, fills: 'height'},
  {name: 'a tablet', device: TABLET, size: [820, 615]},
  {name: 'a desktop', device: DESKTOP, size: [960, 720]},
  {name: 'a phone, landscape, full screen', device: PHONE_LANDSCAPE, full: true, size: [520, 390]},
  {name: 'a desktop, full screen', device: DESKTOP, full: true, size: [1024, 768]},
  {name: 'a wide desktop, full screen', device: DESKTOP_WIDE, full: true, size: [1440, 1080]},
];

function box(page, selector) {
  return page.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return {x: r.x, y: r.y, width: r.width, height: r.height};
  }, selector);
}

function overlap(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

for (const {name, device, full, size, fills} of SIZES) {
  test('the picture\'s size on ' + name, async () => {
    const page = await web.open(browser, site, 'index.html', {device});
    await web.settle(page);
    if (full) {
      await (device.hasTouch ? page.tap('#fullscreen') : page.click('#fullscreen'));
      await page.waitForFunction(() => !!document.fullscreenElement);
    }
    let picture;
    if (size) {
      await page.waitForFunction(([w, h]) => {
        const r = document.getElementById('picture').getBoundingClientRect();
        return Math.abs(r.width - w) < 0.01 && Math.abs(r.height - h) < 0.01;
      }, size, {timeout: 3000}).catch(() => {});
      picture = await box(page, '#picture');
      assert.deepStrictEqual([picture.width, picture.height].map((v) => Math.round(v * 100) / 100),
                             size.map((v) => Math.round(v * 100) / 100));
    } else {
      picture = await box(page, '#picture');
      const room = await box(page, '#screen');
      assert.ok(Math.abs(picture[fills] - room[fills]) < 1 && Math.abs(picture.width * 3 - picture.height * 4) < 2,
                'the picture does not fill the ' + fills + ': ' + JSON.stringify({picture, room}));
      assert.ok(picture.width > 320, 'no larger than before: ' + JSON.stringify(picture));
    }
    // The keys are there only for touch, beside the picture, large enough for a finger.
    const keys = await page.$$eval('#keys button', (buttons) => buttons.map((b) => {
      const r = b.getBoundingClientRect();
      return {x: r.x, y: r.y, width: r.width, height: r.height};
    }));
    if (device.hasTouch) {
      assert.strictEqual(keys.length, 2);
      for (const key of keys) {
        assert.ok(key.width >= 44 && key.height >= 44, 'a key smaller than a finger: ' + JSON.stringify(key));
        assert.ok(!overlap(key, picture), 'a key over the picture: ' + JSON.stringify({key, picture}));
        const fits = await page.evaluate(() => [innerWidth, innerHeight]);
        assert.ok(key.x >= 0 && key.y >= 0 && key.x + key.width <= fits[0] && key.y + key.height <= fits[1],
                  'a key off the screen: ' + JSON.stringify(key));
      }
      if (!full) {
        const heights = await page.$$eval('footer button:not([hidden])',
                                          (all) => all.map((b) => b.getBoundingClientRect().height));
        assert.ok(heights.length >= 2 && heights.every((h) => h >= 44), 'controls of ' + heights + ' pixels');
      }
    } else {
      assert.ok(keys.every((key) => key.width == 0), 'keys shown without a touch screen');
    }
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  });
}
