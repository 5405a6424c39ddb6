// The graphics tour in headless Chromium, replaying the tour's script in real time on the
// canvas: the frames the native tests hold as golden pictures come out the same.
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');
const {test, before, after} = require('node:test');
const web = require('./support.js');

let browser, server, site;

before(async () => {
  ({server, url: site} = await web.serve(web.SITE));
  browser = await web.launch();
});

after(async () => {
  await browser.close();
  server.close();
});

test('the tour replayed in the page shows its golden frames', async () => {
  const goldens = path.join(web.SOURCE, 'tests/golden');
  const frames = fs.readdirSync(goldens).map((name) => /^tour-frame-(\d+)\.png$/.exec(name))
                     .filter(Boolean).map((match) => Number(match[1]));
  assert.ok(frames.length >= 10, 'no golden frames found in ' + goldens);
  const script = fs.readFileSync(path.join(web.SOURCE, 'tests/e2e/tour_script.txt'));
  const page = await web.open(browser, site, 'tour.html?replay=tour_script.txt', {
    capture: frames,
    route: (p) => p.route('**/tour_script.txt', (route) => route.fulfill({status: 200, body: script})),
  });
  await web.waitForEnd(page);
  assert.strictEqual(await page.evaluate(() => window.velkaran.status), 0);
  assert.match(await page.textContent('#console'), /Tour finished\./);
  for (const frame of frames) {
    const shot = await page.evaluate((f) => {
      const pixels = window.velkaran.captured.get(f);
      return pixels && {frame: f, width: 320, height: 240, rgba: pixels};
    }, frame);
    assert.ok(shot, 'the page never showed frame ' + frame);
    const golden = web.readPng(path.join(goldens, 'tour-frame-' + String(frame).padStart(6, '0') + '.png'));
    shot.width = golden.width;  // the capture keeps the pixels only; the size is the frame's
    shot.height = golden.height;
    assert.strictEqual(shot.rgba.length, golden.width * golden.height * 4, 'frame ' + frame + ' has another size');
    assert.strictEqual(web.difference(shot, golden), '', 'frame ' + frame);
  }
  assert.deepStrictEqual(page.errors, []);
  await page.context().close();
});

test('a replay from another site, or from no address at all, is refused', async () => {
  for (const address of ['http://localhost:1/x.txt', 'http://[']) {
    const page = await web.open(browser, site, 'tour.html?replay=' + encodeURIComponent(address));
    assert.strictEqual(await page.evaluate(() => window.velkaran.state), 'failed', address);
    assert.match(await page.textContent('#status'), /replay must be a file of this site/);
    assert.deepStrictEqual(page.errors, []);
    await page.context().close();
  }
});
