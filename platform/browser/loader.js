// The loading of a program's page, run from the page's head: the program (its runtime script
// and its .wasm), its archive and the script of a replay (?replay=FILE) are fetched all at once,
// as the page's links name them, while the rest of the page arrives. The .wasm is compiled as it
// comes in. Every byte that arrives counts towards the progress, whose total is each file's
// length as the server gives it, else its size as the build wrote it into the link.
//
// The links name files packed with gzip, unpacked here as they arrive; a browser that cannot
// unpack fetches the plain files beside them. Once everything has arrived, the page registers the
// site's service worker, which keeps the site for visits with no network.
//
// window.velkaranLoad.done gives {runtime, module, files, replay}: the runtime's text, the
// compiled module, the files for the program's folder as [name, bytes] and the replay as
// {name, data} (null without one);
// window.velkaranLoad.onProgress(listener) calls listener(received, total) on every change.
'use strict';

window.velkaranLoad = (function () {
  const unpacks = typeof DecompressionStream == 'function';
  const parts = [];  // {received, total} of each file
  const listeners = [];

  function changed() {
    let received = 0, total = 0;
    for (const part of parts) {
      received += part.received;
      total += Math.max(part.total, part.received);
    }
    for (const listener of listeners) listener(received, total);
  }

  // The body of `response` as a stream that counts what it passes towards the progress.
  function counted(response, size) {
    const length = Number(response.headers.get('Content-Length'));
    // With a Content-Encoding the length is that of the bytes sent, not of those read.
    const part = {received: 0, total: length && !response.headers.get('Content-Encoding') ? length : size || 0};
    parts.push(part);
    changed();
    return response.body.pipeThrough(new TransformStream({
      transform(chunk, controller) {
        part.received += chunk.byteLength;
        changed();
        controller.enqueue(chunk);
      },
    }));
  }

  // `stream` unpacked when it holds gzip. A server that sent a packed file with a Content-Encoding
  // has had the browser unpack it already, so the first two bytes decide.
  async function unpacked(stream) {
    const reader = stream.getReader();
    const head = [];
    let length = 0, done = false;
    while (length < 2 && !done) {
      const next = await reader.read();
      done = next.done;
      if (!done) {
        head.push(next.value);
        length += next.value.byteLength;
      }
    }
    const start = new Uint8Array(length);
    head.reduce((at, piece) => (start.set(piece, at), at + piece.byteLength), 0);
    const whole = new ReadableStream({
      start(controller) {
        for (const piece of head) controller.enqueue(piece);
        if (done) controller.close();
      },
      async pull(controller) {
        const next = await reader.read();
        if (next.done) {
          controller.close();
        } else {
          controller.enqueue(next.value);
        }
      },
      cancel(reason) {
        return reader.cancel(reason);
      },
    });
    return start[0] == 0x1F && start[1] == 0x8B ? whole.pipeThrough(new DecompressionStream('gzip')) : whole;
  }

  async function fetched(url, size) {
    const response = await fetch(url, {cache: 'no-cache'});
    if (!response.ok) throw new Error(url + ': the server answered ' + response.status + ' ' + response.statusText);
    return counted(response, size);
  }

  function bytes(stream) {
    return new Response(stream).arrayBuffer();
  }

  // One file the page's head names: a preload link with data-load (runtime, wasm or file).
  async function load(link) {
    const url = unpacks ? link.getAttribute('href') : link.dataset.plain;
    const stream = await fetched(url, Number(unpacks ? link.dataset.size : link.dataset.plainSize));
    const body = unpacks ? await unpacked(stream) : stream;
    if (link.dataset.load == 'wasm') {
      if (WebAssembly.compileStreaming) {
        return WebAssembly.compileStreaming(new Response(body, {headers: {'Content-Type': 'application/wasm'}}));
      }
      return WebAssembly.compile(await bytes(body));
    }
    if (link.dataset.load == 'runtime') return new Response(body).text();
    return new Uint8Array(await bytes(body));
  }

  const links = Array.from(document.querySelectorAll('link[data-load]'));
  const loads = links.map((link) => load(link).catch((error) => {
    const what = link.dataset.load == 'file' ? 'The data file ' + link.dataset.plain : 'The program ' + link.dataset.plain;
    throw new Error(what + ' could not be loaded (' + error.message + ').');
  }));

  // The name a replayed file goes by in the program's messages: the last part of its address.
  function replayFileName(url) {
    let name = url.pathname.slice(url.pathname.lastIndexOf('/') + 1);
    try {
      name = decodeURIComponent(name);
    } catch (error) {
      // kept as the address writes it
    }
    name = name.replace(/[\/\0]/g, '_');
    return name == '' || name == '.' || name == '..' ? 'replay.txt' : name;
  }

  // A replay comes from this site only: the address names a file, not any place on the web.
  const replayName = new URLSearchParams(location.search).get('replay');
  let replayUrl = null;
  try {
    replayUrl = replayName && new URL(replayName, location.href);
  } catch (error) {
    // not an address at all: refused below
  }
  // The script goes to the program byte for byte: the program judges it, as a native one does.
  const replay = !replayName ? Promise.resolve(null)
      : !replayUrl || replayUrl.origin != location.origin ? Promise.reject(new Error('A replay must be a file of this site.'))
      : fetched(replayUrl.href, 0).then((stream) => new Response(stream).arrayBuffer())
          .then((data) => ({name: replayFileName(replayUrl), data: new Uint8Array(data)}));

  const done = Promise.all([Promise.all(loads), replay]).then(([loaded, replayed]) => {
    const result = {runtime: '', module: null, files: [], replay: replayed};
    links.forEach((link, k) => {
      if (link.dataset.load == 'runtime') result.runtime = loaded[k];
      if (link.dataset.load == 'wasm') result.module = loaded[k];
      if (link.dataset.load == 'file') result.files.push([link.dataset.plain, loaded[k]]);
    });
    return result;
  });
  // A failure is the page's to tell, once: none of these reports an unhandled rejection.
  for (const each of [...loads, replay, done]) each.catch(() => {});

  // The site's worker, once the page has all it needs: it fetches every file again for its cache,
  // which should not slow the first load.
  if ('serviceWorker' in navigator) {
    done.then(() => navigator.serviceWorker.register('service-worker.js')).catch(() => {
      // No worker (a server without it, a browser that refuses): the page works as before, online.
    });
  }

  return {
    done,
    onProgress(listener) {
      listeners.push(listener);
      changed();
    },
  };
})();
