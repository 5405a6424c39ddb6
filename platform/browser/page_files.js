// Writes the files of the web pages at build time, under node (cmake/VelkaranProgram.cmake runs
// it; it is no part of any page).
//
//   node page_files.js page --site=DIR --template=page.html.in --page=NAME.html --title=TEXT
//        --short-name=TEXT --program=NAME --program-dir=DIR [--archive=FILE] --icon=SIZE[:FILE]...
//   node page_files.js site --site=DIR --name=TEXT --version=TEXT --worker=service_worker.js
//        [--favicon=FILE]... FILE...
//
// `page` writes one program's page into the site folder: the page from its template, the
// program (.js and .wasm) and its archive, each also packed with gzip (the page fetches the
// packed files and unpacks them itself, so that they travel small from any server), the page's
// web app manifest and its icons, NAME-icon-SIZE.png: the program's own where --icon names a
// file, else drawn here from the program's name. The page names every file it fetches with its
// size, for its progress bar when the server gives no length.
//
// `site` writes what the pages of a site share: service-worker.js, the worker's script headed by
// the FILEs to keep (relative to the site) with their SHA-256 and the version they are cached
// as, and favicon.ico, which holds the --favicon PNGs.
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const THEME_COLOUR = '#222222';  // the bar of controls under the picture
const BACKGROUND_COLOUR = '#000000';

function fail(message) {
  console.error('page_files.js: ' + message);
  process.exit(1);
}

// --key=value options (repeatable ones as lists) and the plain arguments.
function parse(argv) {
  const options = {icon: [], favicon: [], files: []};
  for (const arg of argv.filter((arg) => arg)) {
    const match = /^--([a-z-]+)=(.*)$/s.exec(arg);
    if (!match) {
      options.files.push(arg);
    } else if (Array.isArray(options[match[1]])) {
      options[match[1]].push(match[2]);
    } else {
      options[match[1]] = match[2];
    }
  }
  return options;
}

function html(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

// Writes `bytes` unless the file holds them already, so that a build that changed nothing
// leaves the file's time alone.
function write(file, bytes) {
  if (fs.existsSync(file) && fs.readFileSync(file).equals(Buffer.from(bytes))) return;
  fs.writeFileSync(file, bytes);
}

// gzip without a time or a name in its header: the same bytes on every build.
function gzip(bytes) {
  const packed = zlib.gzipSync(bytes, {level: 9});
  packed.writeUInt32LE(0, 4);
  packed[9] = 255;  // operating system unknown
  return packed;
}

// ---- PNG --------------------------------------------------------------------------------------

const CRC_TABLE = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

function chunk(type, body) {
  const out = Buffer.alloc(12 + body.length);
  out.writeUInt32BE(body.length, 0);
  out.write(type, 4, 'latin1');
  body.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + body.length)), 8 + body.length);
  return out;
}

// An 8-bit RGBA PNG of `rgba` (width * height * 4 bytes).
function encodePng(width, height, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc(height * (width * 4 + 1));
  for (let y = 0; y < height; ++y) rgba.copy(rows, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), chunk('IHDR', header),
                        chunk('IDAT', zlib.deflateSync(rows, {level: 9})), chunk('IEND', Buffer.alloc(0))]);
}

// Width and height of a PNG, from its header; null when it is none.
function pngSize(bytes) {
  if (bytes.length < 24 || bytes.readUInt32BE(0) != 0x89504E47 || bytes.toString('latin1', 12, 16) != 'IHDR') return null;
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

// A program's icon when it has none of its own: a tile of four by four squares, as a board's,
// in two shades of a colour taken from the program's name, so that two programs' icons differ.
function drawIcon(name, size) {
  let hash = 0x811C9DC5;
  for (const b of Buffer.from(name)) hash = Math.imul(hash ^ b, 0x01000193) >>> 0;
  const hue = (hash % 360) / 360;
  const colour = (light) => {
    // HSL to RGB with a saturation of 0.55.
    const q = light < 0.5 ? light * 1.55 : light + 0.55 - light * 0.55, p = 2 * light - q;
    return [hue + 1 / 3, hue, hue - 1 / 3].map((t) => {
      t = (t + 1) % 1;
      const v = t < 1 / 6 ? p + (q - p) * 6 * t : t < 1 / 2 ? q : t < 2 / 3 ? p + (q - p) * (2 / 3 - t) * 6 : p;
      return Math.round(v * 255);
    });
  };
  const frame = colour(0.22), light = colour(0.72), dark = colour(0.42);
  const edge = size * 0.04, border = size * 0.1, radius = size * 0.14, inner = size - 2 * (edge + border);
  const rgba = Buffer.alloc(size * size * 4);
  const SAMPLES = 4;  // per side of a pixel: smooth rounded corners
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) {
      const sum = [0, 0, 0, 0];
      for (let sy = 0; sy < SAMPLES; ++sy) {
        for (let sx = 0; sx < SAMPLES; ++sx) {
          const px = x + (sx + 0.5) / SAMPLES, py = y + (sy + 0.5) / SAMPLES;
          // Distance outside the rounded tile.
          const dx = Math.max(edge + radius - px, px - (size - edge - radius), 0);
          const dy = Math.max(edge + radius - py, py - (size - edge - radius), 0);
          if (Math.hypot(dx, dy) > radius) continue;
          const u = (px - edge - border) / inner, v = (py - edge - border) / inner;
          let c = frame;
          if (u >= 0 && u < 1 && v >= 0 && v < 1) c = (Math.floor(u * 4) + Math.floor(v * 4)) % 2 ? dark : light;
          sum[0] += c[0];
          sum[1] += c[1];
          sum[2] += c[2];
          sum[3] += 255;
        }
      }
      const n = SAMPLES * SAMPLES, at = (y * size + x) * 4;
      const covered = sum[3] / 255;
      for (let k = 0; k < 3; ++k) rgba[at + k] = covered ? Math.round(sum[k] / covered) : 0;
      rgba[at + 3] = Math.round(sum[3] / n);
    }
  }
  return encodePng(size, size, rgba);
}

// An icon file holding PNG images, as every browser reads them: a header, one entry a picture
// (a size of 256 is written 0), then the pictures.
function encodeIco(pngs) {
  const header = Buffer.alloc(6 + 16 * pngs.length);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2);  // an icon, not a cursor
  header.writeUInt16LE(pngs.length, 4);
  let offset = header.length;
  pngs.forEach((png, k) => {
    const [width, height] = pngSize(png);
    const entry = 6 + 16 * k;
    header[entry] = width & 0xFF;
    header[entry + 1] = height & 0xFF;
    header.writeUInt16LE(1, entry + 4);   // colour planes
    header.writeUInt16LE(32, entry + 6);  // bits a pixel
    header.writeUInt32LE(png.length, entry + 8);
    header.writeUInt32LE(offset, entry + 12);
    offset += png.length;
  });
  return Buffer.concat([header, ...pngs]);
}

// ---- One page ---------------------------------------------------------------------------------

function page(options) {
  for (const key of ['site', 'template', 'page', 'title', 'short-name', 'program', 'program-dir']) {
    if (options[key] === undefined) fail('page needs --' + key);
  }
  const site = options.site, program = options.program;
  fs.mkdirSync(site, {recursive: true});

  // The program and its archive, as they are and packed; the page's links name the packed ones
  // with both sizes.
  const loads = [
    {role: 'runtime', from: path.join(options['program-dir'], program + '.js'), name: program + '.js'},
    {role: 'wasm', from: path.join(options['program-dir'], program + '.wasm'), name: program + '.wasm'},
  ];
  if (options.archive) loads.push({role: 'file', from: options.archive, name: path.basename(options.archive)});
  const preloads = loads.map((load) => {
    const bytes = fs.readFileSync(load.from);
    const packed = gzip(bytes);
    write(path.join(site, load.name), bytes);
    write(path.join(site, load.name + '.gz'), packed);
    return `<link rel="preload" href="${html(load.name)}.gz" as="fetch" crossorigin data-load="${load.role}" ` +
           `data-size="${packed.length}" data-plain="${html(load.name)}" data-plain-size="${bytes.length}">`;
  });

  // The icons, by size.
  const icons = new Map();
  for (const given of options.icon) {
    const match = /^(\d+)(?::(.+))?$/s.exec(given);
    if (!match) fail('--icon=' + given + ' is not SIZE or SIZE:FILE');
    if (!match[2]) {
      icons.set(Number(match[1]), drawIcon(program, Number(match[1])));
      continue;
    }
    const bytes = fs.readFileSync(match[2]);
    const size = pngSize(bytes);
    if (!size || size[0] != Number(match[1]) || size[1] != Number(match[1])) {
      fail(match[2] + ' is no PNG of ' + match[1] + ' x ' + match[1] + ' pixels');
    }
    icons.set(Number(match[1]), bytes);
  }
  if (icons.size == 0) fail('a page needs an icon');
  const iconName = (size) => program + '-icon-' + size + '.png';
  for (const [size, bytes] of icons) write(path.join(site, iconName(size)), bytes);
  const sizes = [...icons.keys()].sort((a, b) => a - b);
  // The browser's tab takes the smallest of 32 or more (it scales it down), a phone's home screen
  // the one nearest 180.
  const tab = sizes.find((size) => size >= 32) || sizes[sizes.length - 1];
  const touch = sizes.reduce((best, size) => (Math.abs(size - 180) < Math.abs(best - 180) ? size : best));
  const iconLinks = [
    `<link rel="icon" href="${html(iconName(tab))}" sizes="${tab}x${tab}" type="image/png">`,
    `<link rel="apple-touch-icon" href="${html(iconName(touch))}" sizes="${touch}x${touch}">`,
  ];

  // The manifest: the page as an app of its own, started full screen.
  const base = options.page.replace(/\.html?$/, '');
  const manifest = {
    name: options.title,
    short_name: options['short-name'],
    id: options.page,
    start_url: options.page,
    scope: './',
    display: 'fullscreen',
    background_color: BACKGROUND_COLOUR,
    theme_color: THEME_COLOUR,
    icons: sizes.map((size) => ({src: iconName(size), sizes: size + 'x' + size, type: 'image/png', purpose: 'any'})),
  };
  write(path.join(site, base + '.webmanifest'), JSON.stringify(manifest, null, 2) + '\n');

  const values = {
    title: html(options.title),
    program: html(program),
    theme: THEME_COLOUR,
    manifest: html(base + '.webmanifest'),
    icons: iconLinks.join('\n'),
    preloads: preloads.join('\n'),
    touchoffset: html(options['touch-offset'] || ''),
  };
  const text = fs.readFileSync(options.template, 'utf8').replace(/@([a-z]+)@/g, (whole, key) => {
    if (!(key in values)) fail(options.template + ' names @' + key + '@, which this script does not fill in');
    return values[key];
  });
  write(path.join(site, options.page), text);
}

// ---- The site ---------------------------------------------------------------------------------

function siteFiles(options) {
  for (const key of ['site', 'name', 'version', 'worker']) {
    if (options[key] === undefined) fail('site needs --' + key);
  }
  if (options.favicon.length) write(path.join(options.site, 'favicon.ico'), encodeIco(options.favicon.map((f) => fs.readFileSync(f))));
  const files = {};
  for (const name of [...new Set(options.files.filter((name) => name))].sort()) {
    files[name] = crypto.createHash('sha256').update(fs.readFileSync(path.join(options.site, name))).digest('hex');
  }
  // The version the files are cached as: the project's, and a digest of every file's.
  const digest = crypto.createHash('sha256');
  for (const [name, hash] of Object.entries(files)) digest.update(name + ' ' + hash + '\n');
  const version = options.name + ' ' + options.version + ' ' + digest.digest('hex').slice(0, 16);
  const worker = '// Written by the build (page_files.js): the files of this site and their SHA-256.\n' +
                 'const SITE = ' + JSON.stringify({version, files}, null, 2) + ';\n\n' +
                 fs.readFileSync(options.worker, 'utf8');
  write(path.join(options.site, 'service-worker.js'), worker);
}

const [command, ...rest] = process.argv.slice(2);
if (command == 'page') {
  page(parse(rest));
} else if (command == 'site') {
  siteFiles(parse(rest));
} else {
  fail('usage: node page_files.js page|site --option=value...');
}
