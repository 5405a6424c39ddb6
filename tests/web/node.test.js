// The browser build's programs under node, next to the native build: the same program, the same
// input, the same output. This is where a program's main, time() and rand() are seen to reach
// the model of the PC in the WebAssembly build too.
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {test} = require('node:test');
const web = require('./support.js');

const same = (run) => ({status: run.status, out: run.out, err: run.err});

test('the probe\'s time, srand and rand reach the model as in the native build', () => {
  // The native probe's numbers are checked against the C library by the host tests; a
  // WebAssembly C library would give others, and the real clock another time.
  for (const seed of ['0', '1', '1234', '1700000000']) {
    const args = ['--headless', 'rand', '--seed=' + seed];
    const native = web.runNative('tests/e2e/velkaran_probe', args);
    assert.strictEqual(native.status, 0, native.err);
    assert.deepStrictEqual(same(web.runNode('web/velkaran_probe', args)), same(native), 'seed ' + seed);
  }
  const time = ['--headless', 'time', '--seed=99'];
  assert.deepStrictEqual(same(web.runNode('web/velkaran_probe', time)), {status: 0, out: 'time 99\n', err: ''});
});

test('headless games under node give the native output, status and end', () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velkaran-node-'));
  const script = path.join(work, 'script.txt');
  // A computer game to the frame limit, a person's game ended by keys, and a bad script.
  const cases = [
    ['seed 5\nat 60 key Space\n', ['--frame-limit=4000', '/rC', '/bC', '/d2']],
    ['at 20 move 117 164\nat 22 press left\nat 24 release left\nat 40 key q\nat 60 key q\nat 80 key Escape\n', []],
    ['at 10 jump\n', []],
  ];
  for (const [text, args] of cases) {
    fs.writeFileSync(script, text);
    const all = ['--headless', '--script=' + script, ...args];
    assert.deepStrictEqual(same(web.runNode('velkaran', all)), same(web.runNative('velkaran', all)), text);
  }
  const help = web.runNative('velkaran', ['--help']);
  assert.deepStrictEqual(same(web.runNode('velkaran', ['--help'])), same(help));
  fs.rmSync(work, {recursive: true, force: true});
});

test('the site\'s archive is the native build\'s, byte for byte', () => {
  assert.ok(fs.readFileSync(path.join(web.SITE, 'velkaran.dat')).equals(fs.readFileSync(path.join(web.NATIVE, 'velkaran.dat'))));
});
