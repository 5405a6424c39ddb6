// What the browser tests share: a static server for the site on 127.0.0.1, headless Chromium
// through playwright-core, and the page's state.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const {chromium} = require('playwright-core');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.ico': 'image/vnd.microsoft.icon',
  '.gz': 'application/gzip',
};

// Serves the files of `root` (and nothing outside it) on 127.0.0.1 at a free port.
function serve(root) {
  const base = path.resolve(root);
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch (error) {
      response.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.resolve(base, '.' + name);
    if (!file.startsWith(base + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found');
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({server, url: 'http://127.0.0.1:' + server.address().port + '/'}));
  });
}

// Headless Chromium from the system, with nothing that reaches the network by itself; each
// launch starts from a fresh profile in a folder of its own, which Playwright removes again.
async function launch() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
    ],
  });
}

module.exports = {serve, launch};

// ---- Native runs and their frames ----------------------------------------------------------------

const {spawnSync} = require('child_process');
const zlib = require('zlib');

const SOURCE = path.resolve(__dirname, '../..');
const NATIVE = path.resolve(process.env.VELKARAN_NATIVE || path.join(SOURCE, 'build/release'));
const WEB = path.resolve(process.env.VELKARAN_WEB || path.join(SOURCE, 'build/web'));
const SITE = path.join(WEB, 'site');
// The Emscripten toolchain file the browser build was configured with.
const EMSCRIPTEN_TOOLCHAIN = (/^CMAKE_TOOLCHAIN_FILE:[A-Z]+=(.*)$/m.exec(
    fs.readFileSync(path.join(WEB, 'CMakeCache.txt'), 'utf8')) || [])[1];

// Runs a native program of the build (the game from the build folder, where its archive is).
function runNative(program, args, options = {}) {
  const result = spawnSync(path.join(NATIVE, program), args, {
    cwd: options.cwd || NATIVE, encoding: 'utf8', timeout: 120000, input: '',
  });
  return {status: result.status, out: result.stdout, err: result.stderr};
}

// Runs a program of the browser build under node, as runNative does the native one.
function runNode(program, args, options = {}) {
  const result = spawnSync(process.execPath, [path.join(WEB, program + '.js'), ...args], {
    cwd: options.cwd || NATIVE, encoding: 'utf8', timeout: 120000, input: '',
  });
  return {status: result.status, out: result.stdout, err: result.stderr};
}

// Replays `script` natively (written as `name`.txt in the folder `work`) with the program's
// `args`, and reads the frames listed in `frames` as the native build writes them: frame number
// to picture, or to nothing where the replay wrote none.
function nativeFrames(work, name, script, args, frames) {
  const file = path.join(work, name + '.txt');
  fs.writeFileSync(file, script);
  const folder = path.join(work, name + '-frames');
  const last = Math.max(...frames);
  // The replay stops soon after the last frame asked for (a result display would go on moving).
  const run = runNative('velkaran', ['--headless', '--script=' + file, '--frames=' + folder,
                                     '--frame-select=' + [...new Set(frames)].join(','), '--frame-limit=' + (last + 60), ...args]);
  if (![0, 3, 4].includes(run.status)) throw new Error('the native replay failed: ' + run.status + ' ' + run.err);
  const pictures = new Map();
  for (const frame of frames) {
    const png = path.join(folder, 'frame-' + String(frame).padStart(6, '0') + '.png');
    pictures.set(frame, fs.existsSync(png) ? readPng(png) : null);
  }
  return pictures;
}

// Reads a PNG of 8-bit palette pixels, as the hosts write frames, into RGB bytes.
function readPng(file) {
  const bytes = fs.readFileSync(file);
  let at = 8, width = 0, height = 0, palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type == 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] != 8 || body[9] != 3 || body[12] != 0) throw new Error(file + ': not an 8-bit palette PNG');
    } else if (type == 'PLTE') {
      palette = body;
    } else if (type == 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const indexes = Buffer.alloc(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    for (let x = 0; x < width; ++x) {
      const value = raw[y * (width + 1) + 1 + x];
      const left = x > 0 ? indexes[y * width + x - 1] : 0;
      const up = y > 0 ? indexes[(y - 1) * width + x] : 0;
      const corner = x > 0 && y > 0 ? indexes[(y - 1) * width + x - 1] : 0;
      let predicted = 0;
      if (filter == 1) predicted = left;
      if (filter == 2) predicted = up;
      if (filter == 3) predicted = (left + up) >> 1;
      if (filter == 4) {
        const p = left + up - corner, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      indexes[y * width + x] = (value + predicted) & 0xFF;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) palette.copy(rgb, i * 3, indexes[i] * 3, indexes[i] * 3 + 3);
  return {width, height, rgb};
}

// How a canvas capture (RGBA) differs from a frame (RGB): '' when they are the same.
function difference(capture, frame) {
  if (capture.width != frame.width || capture.height != frame.height) {
    return 'the canvas is ' + capture.width + ' x ' + capture.height + ', the frame ' + frame.width + ' x ' + frame.height;
  }
  let count = 0, first = null;
  for (let i = 0; i < frame.width * frame.height; ++i) {
    for (let c = 0; c < 3; ++c) {
      if (capture.rgba[i * 4 + c] != frame.rgb[i * 3 + c]) {
        if (!first) first = {x: i % frame.width, y: Math.floor(i / frame.width)};
        ++count;
        break;
      }
    }
  }
  return count ? count + ' pixels differ, the first at (' + first.x + ', ' + first.y + ')' : '';
}

// ---- The page ------------------------------------------------------------------------------------

// Opens the page at `address` (relative to the site) and waits until the program runs.
// `options.device` emulates a device (viewport, deviceScaleFactor, isMobile, hasTouch), in place
// of `viewport` and `touch`.
async function open(browser, site, address, options = {}) {
  const context = await browser.newContext({viewport: options.viewport || {width: 800, height: 640},
                                            hasTouch: !!options.touch, acceptDownloads: true, ...options.device});
  context.setDefaultTimeout(20000);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message + (process.env.VELKARAN_STACKS ? error.stack : '')));
  if (options.capture) await page.addInitScript((frames) => { window.velkaranCapture = frames; }, options.capture);
  if (options.route) await options.route(page);
  await page.goto(site + address);
  await page.waitForFunction(() => window.velkaran && window.velkaran.state != 'loading', null, {timeout: 20000});
  return page;
}

// The picture on the canvas and the frame it belongs to, taken at one moment.
function capture(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('picture');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return {frame: window.velkaran.shownFrame, width: canvas.width, height: canvas.height, rgba: Array.from(pixels)};
  });
}

// Waits until the page has shown no new picture for `quiet` ms: the program waits for input.
async function settle(page, quiet = 400) {
  let last = -2, since = Date.now();
  for (const start = Date.now(); Date.now() - start < 15000;) {
    const frame = await page.evaluate(() => window.velkaran.shownFrame);
    if (frame != last || frame < 0) {
      last = frame;
      since = Date.now();
    } else if (Date.now() - since >= quiet) {
      return frame;
    }
    await page.waitForTimeout(50);
  }
  throw new Error('the picture never settled');
}

// A point of the program's screen (pixel x, y of a width x height frame) as a point of the page:
// the middle of that pixel on the canvas.
async function pagePoint(page, x, y) {
  const box = await page.locator('#picture').boundingBox();
  const size = await page.evaluate(() => [document.getElementById('picture').width, document.getElementById('picture').height]);
  return {x: box.x + (x + 0.5) * box.width / size[0], y: box.y + (y + 0.5) * box.height / size[1]};
}

async function click(page, x, y, button = 'left') {
  const point = await pagePoint(page, x, y);
  await page.mouse.move(point.x, point.y);
  await page.mouse.down({button});
  await page.waitForTimeout(60);  // a few frames, as a person holds a button
  await page.mouse.up({button});
}

async function waitForEnd(page) {
  await page.waitForFunction(() => ['ended', 'failed'].includes(window.velkaran.state), null, {timeout: 30000});
}

// The session recorded by the page, through its Download recording control.
async function downloadRecording(page, file) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  await download.saveAs(file);
  return fs.readFileSync(file, 'utf8');
}

Object.assign(module.exports, {
  SOURCE, NATIVE, WEB, SITE, EMSCRIPTEN_TOOLCHAIN, runNative, runNode, nativeFrames, readPng, difference, open, capture, settle,
  pagePoint, click, waitForEnd, downloadRecording,
});
