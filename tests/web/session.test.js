// The page's session as a script, as the window keeps one: the program's arguments, its seed,
// its input and check lines. Recorded in the page, it replays natively with every check line
// verified, and in the page to the same game without the options of the address; a ?replay=
// script the native build refuses is refused in the page with the same message and status.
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
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'velkaran-session-'));
});

after(async () => {
  await browser.close();
  server.close();
  fs.rmSync(work, {recursive: true, force: true});
});

// The computer plays both sides, so that the game goes on by itself between the few inputs.
const ARGS = ['/rC', '/bC'];
const AWAY = [300, 239];  // below the title's buttons: starts a game
// A recording writes a check line this many frames after the last one (the hosts' CHECK_INTERVAL).
const CHECK_INTERVAL = 60;
// The most a script may hold, in bytes (the hosts' SCRIPT_MAX_BYTES).
const SCRIPT_MAX_BYTES = 64 * 1024 * 1024;

// The check lines of a script: line number (from 1), frame and digest.
function checkLines(text) {
  return text.split('\n').map((line, i) => [i + 1, /^at (\d+) check ([0-9a-f]{16})$/.exec(line)])
      .filter(([, match]) => match).map(([line, match]) => ({line, frame: Number(match[1]), digest: match[2]}));
}

// `text` with the digest of its line `line` changed in its last digit.
function withWrongDigest(text, line) {
  const lines = text.split('\n');
  const last = lines[line - 1].slice(-1);
  lines[line - 1] = lines[line - 1].slice(0, -1) + (last == '0' ? '1' : '0');
  return lines.join('\n');
}

// The messages the program printed on the page's panel as its standard error.
async function panelErrors(page) {
  const lines = await page.$$eval('#console span', (spans) => spans.map((s) => [s.className, s.textContent]));
  return lines.filter(([kind]) => kind == 'error').map(([, text]) => text).join('');
}

// Serves `body` as the site's file `name`.
function serveFile(name, body) {
  return (page) => page.route((url) => url.pathname == '/' + name,
                              (route) => route.fulfill({status: 200, contentType: 'text/plain', body}));
}

// One session played in the page with ?args=, ended by the program itself: the recording it
// leaves, the one handed out while the computer played, and pictures taken along the way.
// Played once, for every test that needs it.
let played = null;
function playedSession() {
  played = played || (async () => {
    const page = await web.open(browser, site, 'index.html?args=' + encodeURIComponent(ARGS.join(' ')));
    const shots = [];
    await web.settle(page);
    shots.push(await web.capture(page));  // the title, which shows who plays each side
    await web.click(page, ...AWAY);
    await page.waitForTimeout(2500);  // the computer moves for both sides
    shots.push(await web.capture(page));
    const midway = {file: path.join(work, 'midway.txt')};
    midway.recording = await web.downloadRecording(page, midway.file);
    // Escape ends the game, the result display (unless the game took the key at once) and then
    // the program, from the title.
    for (let tries = 0; tries < 20 && (await page.evaluate(() => window.velkaran.state)) == 'running'; ++tries) {
      await page.keyboard.press('Escape');
      await page.waitForTimeout(700);
    }
    await web.waitForEnd(page);
    const status = await page.evaluate(() => window.velkaran.status);
    const file = path.join(work, 'session.txt');
    const recording = await web.downloadRecording(page, file);
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
    return {status, file, recording, midway, shots};
  })();
  return played;
}

// Replays `script` natively with `args` after it, and again with the digest of each of the
// check lines `checks` made wrong: the replay ends with `status` and message `err`, and each
// wrong digest ends it at its line, with status 5 and a message naming the line.
function replaysVerified(script, args, status, err, checks) {
  const run = web.runNative('velkaran', ['--headless', '--script=' + script, ...args]);
  assert.deepStrictEqual({status: run.status, err: run.err}, {status, err});
  const text = fs.readFileSync(script, 'utf8');
  for (const check of checks) {
    const wrong = path.join(work, 'wrong-' + check.line + '.txt');
    fs.writeFileSync(wrong, withWrongDigest(text, check.line));
    const failed = web.runNative('velkaran', ['--headless', '--script=' + wrong, ...args]);
    assert.strictEqual(failed.status, 5, 'line ' + check.line + ': ' + failed.err);
    assert.ok(failed.err.startsWith('velkaran: ' + wrong + ':' + check.line + ': frame ' + check.frame +
                                    ' shows another picture than the one recorded'), failed.err);
  }
}

// The frames of the input lines of a script.
function inputFrames(text) {
  return [...text.matchAll(/^at (\d+) (move|press|release|key|close)/gm)].map((m) => Number(m[1]));
}

test('the page\'s recording holds the arguments, the seed and check lines, and replays natively verified',
     async () => {
  const {status, file, recording, midway} = await playedSession();
  assert.strictEqual(status, 0);
  const lines = recording.split('\n');
  assert.match(lines[0], /^# /, 'no heading comment:\n' + recording);
  const firstEvent = lines.findIndex((line) => line.startsWith('at '));
  assert.ok(firstEvent > 0, recording);
  const opening = lines.slice(1, firstEvent).filter((line) => line != '' && !line.startsWith('#'));
  assert.strictEqual(opening.length, ARGS.length + 1, recording);
  assert.deepStrictEqual(opening.slice(0, ARGS.length), ARGS.map((arg) => 'arg ' + arg));
  assert.match(opening[ARGS.length], /^seed \d+$/);

  // Handed out while the program ran, the session ends with the check line of the picture shown
  // then; the session goes on after it.
  assert.ok(recording.startsWith(midway.recording), 'the session does not go on from the one handed out');
  const shown = checkLines(midway.recording).pop();
  assert.ok(midway.recording.endsWith('at ' + shown.frame + ' check ' + shown.digest + '\n'), midway.recording);
  assert.ok(shown.frame >= Math.max(...inputFrames(midway.recording)), midway.recording);

  // Besides, a check line every CHECK_INTERVAL frames from the first, none missed.
  const checks = checkLines(recording);
  const regular = checks.filter((check) => check.line != shown.line);
  assert.ok(regular.length >= 5, regular.length + ' check lines:\n' + recording);
  for (let i = 1; i < regular.length - 1; ++i) {
    const gap = regular[i].frame - regular[i - 1].frame;
    assert.ok(gap >= CHECK_INTERVAL && gap < 2 * CHECK_INTERVAL,
              'check lines ' + gap + ' frames apart at line ' + regular[i].line + ':\n' + recording);
  }

  // Replayed without the options, the program gets the recorded ones and every check holds, to
  // the program's own end; the session handed out midway, to its last picture and on to the
  // frame limit.
  replaysVerified(file, [], 0, '', [checks[0], checks[checks.length >> 1], checks[checks.length - 1]]);
  const limit = shown.frame + 10;
  replaysVerified(midway.file, ['--frame-limit=' + limit], 4,
                  'velkaran: frame limit ' + limit + ' reached; ending the run\n', [shown]);
});

test('a recording replayed in the page plays the same game without ?args=', async () => {
  const {recording, shots} = await playedSession();
  const frames = shots.map((shot) => shot.frame);
  const page = await web.open(browser, site, 'index.html?replay=session.txt',
                              {capture: frames, route: serveFile('session.txt', recording)});
  await web.waitForEnd(page);
  assert.strictEqual(await panelErrors(page), '');
  assert.strictEqual(await page.evaluate(() => window.velkaran.status), 0);
  for (const shot of shots) {
    const pixels = await page.evaluate((f) => window.velkaran.captured.get(f), shot.frame);
    assert.ok(pixels, 'the replay showed no frame ' + shot.frame);
    assert.ok(pixels.length == shot.rgba.length && pixels.every((value, i) => value == shot.rgba[i]),
              'frame ' + shot.frame + ' of the replay is not the one played');
  }
  // The replay is a session of the same arguments and seed.
  const again = await page.evaluate(() => window.velkaran.recording());
  const opening = (text) => text.split('\n').filter((line) => /^(arg|seed) /.test(line));
  assert.deepStrictEqual(opening(again), opening(recording));
  assert.deepStrictEqual(page.errors, []);
  await page.context().close();
});

// Replays `script` natively and in the page (?replay=, with `args` as ?args=): both refuse it
// with status `status` and the same message, which says `message`; the page shows it on its
// panel and on the browser's console.
async function refusedAlike(what, script, args, status, message) {
  const name = 'refused.txt';
  const file = path.join(work, name);
  fs.writeFileSync(file, script);
  const native = web.runNative('velkaran', ['--headless', '--script=' + file, ...(args ? [args] : [])]);
  assert.strictEqual(native.status, status, what + ': ' + native.err);
  assert.match(native.err, message, what);

  const consoleErrors = [];
  const address = 'index.html?replay=' + name + (args ? '&args=' + encodeURIComponent(args) : '');
  const page = await web.open(browser, site, address, {
    route: (p) => {
      p.on('console', (entry) => entry.type() == 'error' && consoleErrors.push(entry.text()));
      return serveFile(name, script)(p);
    },
  });
  await web.waitForEnd(page);
  assert.strictEqual(await page.evaluate(() => window.velkaran.status), status, what);
  assert.match(await page.textContent('#status'), new RegExp('ended \\(status ' + status + '\\)'), what);
  // The same words, the file named as each program was given it.
  const named = (text) => text.replace(/\S*refused\.txt/g, 'SCRIPT');
  assert.strictEqual(named(await panelErrors(page)), named(native.err), what);
  assert.ok(consoleErrors.some((text) => named(text) == named(native.err).trim()), what + ': not on the console');
  assert.deepStrictEqual(page.errors, [], what);
  await page.context().close();
}

test('a ?replay= script with a NUL byte, a malformed line or too many bytes is refused as natively', async () => {
  // Over the limit by one byte, of lines the program would take.
  const large = Buffer.alloc(SCRIPT_MAX_BYTES + 1, '#'.padEnd(63, ' ') + '\n');
  large.write('\n', large.length - 1);
  const REFUSED = [
    // what, the script, the status, what the message says
    ['a NUL byte', 'seed 3\nat 10 move 5 5\nat 20 key\0q\nat 30 key q\n', /:3: byte 0x00 is not text$/m],
    ['a malformed line', 'at 5 move 1 1\nat 6 jump\n', /:2: unknown action 'jump'/],
    ['more than the most a script may hold', large, /larger than 64 MiB/],
  ];
  for (const [what, script, message] of REFUSED) await refusedAlike(what, script, '', 2, message);
});

test('a ?replay= session whose check line does not hold, or given other arguments, is refused as natively',
     async () => {
  const {recording} = await playedSession();
  const checks = checkLines(recording);
  assert.ok(checks.length > 4, 'the session has ' + checks.length + ' check lines');
  const middle = checks[4];
  await refusedAlike('a check line that does not hold', withWrongDigest(recording, middle.line), '', 5,
                     new RegExp(':' + middle.line + ': frame ' + middle.frame + ' shows another picture than the one recorded'));
  await refusedAlike('other arguments than those recorded', recording, '/rH', 2,
                     /recorded with the program's arguments \/rC \/bC; give the same/);
});
