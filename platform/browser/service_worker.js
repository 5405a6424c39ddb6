// The service worker of a site of program pages: after one visit, every page of the site starts
// and runs with no network. The build heads this script with SITE: the site's files, each with
// its SHA-256, and the version they are kept as (the project's version and a digest of the
// files), so that a new build is a new script, which the browser installs in place of this one.
//
// Installing fetches every file afresh and checks it against its digest: a cache holds one
// version whole or nothing (a server caught between two versions fails the install, and the
// worker before stays). The new worker takes over at once, and drops the caches of the versions
// before; a page that runs meanwhile has fetched all it needs when it started. The files are
// answered from the cache, the network serves anything else (a replay's script).
//
// A file X.gz of the list stands for X too: a browser that can unpack gzip gets the packed
// file, any other the plain one, and the worker keeps only the one the page will ask for.
'use strict';

const CACHE = 'velkaran-site ' + self.registration.scope + ' ' + SITE.version;
const CACHE_PREFIX = 'velkaran-site ' + self.registration.scope + ' ';

function wanted() {
  const names = Object.keys(SITE.files);
  const unpacks = typeof DecompressionStream == 'function';
  return names.filter((name) => (name.endsWith('.gz') ? unpacks : !(unpacks && names.includes(name + '.gz'))));
}

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

async function keep(cache, name) {
  const response = await fetch(name, {cache: 'no-cache'});
  if (!response.ok) throw new Error(name + ': ' + response.status);
  const bytes = await response.arrayBuffer();
  const digest = hex(await crypto.subtle.digest('SHA-256', bytes));
  if (digest != SITE.files[name]) throw new Error(name + ' is not the file of version ' + SITE.version);
  const type = response.headers.get('Content-Type');
  await cache.put(name, new Response(bytes, {headers: type ? {'Content-Type': type} : {}}));
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await Promise.all(wanted().map((name) => keep(cache, name)));
    await self.skipWaiting();
  })().catch(async (error) => {
    await caches.delete(CACHE);
    throw error;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(CACHE_PREFIX) && name != CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The name of the site's file that answers `request`, or null. A page is the same file whatever
// its address asks of the program (?args=, ?replay=), and the site's folder is its index.html.
function fileOf(request) {
  const url = new URL(request.url);
  if (request.method != 'GET' || url.origin != location.origin || !url.href.startsWith(self.registration.scope)) {
    return null;
  }
  let name = decodeURIComponent(url.pathname.slice(new URL(self.registration.scope).pathname.length));
  if (name == '' || name.endsWith('/')) name += 'index.html';
  if (url.search && request.mode != 'navigate') return null;
  return name in SITE.files ? name : null;
}

self.addEventListener('fetch', (event) => {
  const name = fileOf(event.request);
  if (!name) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    return (await cache.match(name)) || fetch(event.request);
  })());
});
