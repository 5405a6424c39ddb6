// The page around a program of the WebAssembly build: starts the program that loader.js has
// fetched, with its archive, shows the progress of the loading meanwhile, hands the program the
// options of the address (?args=/rH /bC), shows its frames on the canvas and its text in the
// panel, passes the pointer, touches and keys on, and says when the program has ended.
//
// Other options of the address: ?replay=FILE plays a recorded script in real time (what a person
// does meanwhile counts too).
//
// window.velkaran tells the state of the page (loading, running, ended, failed), the program's
// status, the last frame shown; frames listed in window.velkaranCapture are kept as they were
// shown, with the moment they were (for tests and benchmarks).
'use strict';

(function () {
  const program = document.body.dataset.program;
  const screen = document.getElementById('screen');
  const canvas = document.getElementById('picture');
  const context = canvas.getContext('2d', {alpha: false});
  const panel = document.getElementById('console');
  const statusLine = document.getElementById('status');
  const restartButton = document.getElementById('restart');

  const params = new URLSearchParams(location.search);
  // Options are separated by spaces, as on a command line; any other text is the program's to
  // judge.
  const args = (params.get('args') || '').split(/\s+/).filter((word) => word.length > 0);

  const page = {
    state: 'loading',
    status: null,
    message: '',
    graphics: false,
    shownFrame: -1,
    captured: new Map(),
    capturedAt: new Map(),  // when each captured frame was shown, in ms since the page was opened
    recording() {
      return running() || page.state == 'ended' ? Module.UTF8ToString(Module._velkaran_recording()) : '';
    },
  };
  window.velkaran = page;
  const capture = new Set(window.velkaranCapture || []);

  function running() {
    return page.state == 'running';
  }

  function say(text, problem) {
    statusLine.textContent = text;
    statusLine.classList.toggle('problem', !!problem);
  }

  function print(text, error) {
    const line = document.createElement('span');
    if (error) line.className = 'error';
    line.textContent = text + '\n';
    panel.appendChild(line);
    panel.scrollTop = panel.scrollHeight;
  }

  function showPanel(visible) {
    panel.hidden = !visible;
    canvas.hidden = visible;
  }

  // ---- The picture ---------------------------------------------------------------------------

  let image = null;

  // The canvas's size on the page, in whole steps of the frame where they fit (the program
  // knows the rule: the window uses it too).
  function layout() {
    if (!image || !Module._velkaran_picture_size) return;
    const ratio = window.devicePixelRatio || 1;
    const area = [Math.floor(screen.clientWidth * ratio), Math.floor(screen.clientHeight * ratio)];
    const size = Module._velkaran_picture_size(area[0], area[1], canvas.width, canvas.height);
    canvas.style.width = (size >>> 16) / ratio + 'px';
    canvas.style.height = (size & 0xFFFF) / ratio + 'px';
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  const host = {
    show(rgba, width, height, frame) {
      if (!image || image.width != width || image.height != height) {
        canvas.width = width;
        canvas.height = height;
        image = context.createImageData(width, height);
        layout();
      }
      image.data.set(rgba);
      context.putImageData(image, 0, 0);
      page.shownFrame = frame;
      if (capture.has(frame) && !page.captured.has(frame)) {
        page.captured.set(frame, Array.from(image.data));
        page.capturedAt.set(frame, performance.now());
      }
    },
    wants(frame) {
      return capture.has(frame);
    },
    videoMode(graphics) {
      page.graphics = graphics;
      showPanel(!graphics);
      if (graphics) canvas.focus();
    },
  };

  // ---- Input ----------------------------------------------------------------------------------

  function pointerAt(event) {
    const box = canvas.getBoundingClientRect();
    if (box.width > 0 && box.height > 0 && running()) {
      Module._velkaran_pointer((event.clientX - box.left) / box.width, (event.clientY - box.top) / box.height);
    }
  }

  // A touch is no mouse: a tap is a click where it lands, a drag only moves the pointer.
  const TAP_DISTANCE = 12;
  let touchStart = null;

  canvas.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    canvas.setPointerCapture(event.pointerId);  // so that a release outside is seen too
    pointerAt(event);
    if (event.pointerType == 'touch') {
      touchStart = {x: event.clientX, y: event.clientY};
    } else if (running() && event.button <= 2) {
      Module._velkaran_button([0, 2, 1][event.button], 1);
    }
  });
  canvas.addEventListener('pointermove', (event) => {
    for (const each of event.getCoalescedEvents ? event.getCoalescedEvents() : [event]) pointerAt(each);
  });
  canvas.addEventListener('pointerup', (event) => {
    pointerAt(event);
    if (event.pointerType == 'touch') {
      const tap = touchStart && Math.hypot(event.clientX - touchStart.x, event.clientY - touchStart.y) < TAP_DISTANCE;
      touchStart = null;
      if (tap && running()) {
        Module._velkaran_button(0, 1);
        Module._velkaran_button(0, 0);
      }
    } else if (running() && event.button <= 2) {
      Module._velkaran_button([0, 2, 1][event.button], 0);
    }
  });
  canvas.addEventListener('pointercancel', () => {
    touchStart = null;
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());

  window.addEventListener('keydown', (event) => {
    if (!running() || event.ctrlKey || event.altKey || event.metaKey) return;
    // The program's exports are called directly: it may be asleep, which a ccall would take for
    // a call of the page's own that sleeps.
    const size = Module.lengthBytesUTF8(event.key) + 1;
    const name = Module._malloc(size);
    Module.stringToUTF8(event.key, name, size);
    const taken = Module._velkaran_key(name);
    Module._free(name);
    if (taken) event.preventDefault();
  });

  // ---- Controls -------------------------------------------------------------------------------

  document.getElementById('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (screen.requestFullscreen) {
      screen.requestFullscreen();
    }
  });
  document.getElementById('download').addEventListener('click', () => {
    const text = page.recording();
    if (!text) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    link.download = program + '-session.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  });
  restartButton.addEventListener('click', () => location.reload());

  // ---- Start and end --------------------------------------------------------------------------

  function ended(status) {
    if (page.state != 'running') return;
    page.state = 'ended';
    page.status = status;
    showPanel(true);
    say('The program has ended (status ' + status + ').');
    restartButton.hidden = false;
  }

  function failed(message) {
    page.state = 'failed';
    page.message = message;
    showPanel(true);
    say(message, true);
    restartButton.hidden = false;
  }

  // While the files arrive, the screen shows the page's title and a bar of the bytes received.
  function showLoading() {
    const view = document.createElement('div');
    view.id = 'loading';
    const name = document.createElement('p');
    name.textContent = document.title;
    const bar = document.createElement('progress');
    bar.max = 1;
    bar.value = 0;
    const count = document.createElement('p');
    view.append(name, bar, count);
    screen.appendChild(view);
    const kb = (bytes) => Math.round(bytes / 1024);
    window.velkaranLoad.onProgress((received, total) => {
      bar.max = Math.max(total, 1);
      bar.value = received;
      count.textContent = total ? kb(received) + ' of ' + kb(total) + ' KB' : '';
    });
    return view;
  }

  function start(loaded, loadingView) {
    window.Module = {
      arguments: args,
      thisProgram: program,
      velkaranPage: host,
      velkaranReplay: loaded.replay,
      print: (text) => print(text, false),
      printErr: (text) => print(text, true),
      preRun: [() => loaded.files.forEach(([name, data]) => FS.writeFile(name, data))],
      // The module was compiled as it arrived: the runtime only instantiates it.
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(loaded.module, imports)
            .then((instance) => receive(instance, loaded.module))
            .catch((error) => {
              loadingView.remove();
              failed('The program ' + program + ' could not start: ' + error.message);
            });
        return {};
      },
      onRuntimeInitialized() {
        loadingView.remove();
        showPanel(true);
        page.state = 'running';
        say(loaded.replay ? 'Replaying a recorded session.' : '');
      },
      onExit: ended,
      onAbort(what) {
        if (page.state == 'running') page.state = 'ended';
        loadingView.remove();
        failed('The program stopped: ' + what);
      },
    };
    const script = document.createElement('script');
    script.src = URL.createObjectURL(new Blob([loaded.runtime], {type: 'text/javascript'}));
    script.onload = () => URL.revokeObjectURL(script.src);
    document.body.appendChild(script);
  }

  // Neither the picture nor the text while the files arrive: the loading view alone.
  showPanel(true);
  panel.hidden = true;
  const loadingView = showLoading();
  window.velkaranLoad.done
      .then((loaded) => start(loaded, loadingView))
      .catch((error) => {
        loadingView.remove();
        failed(error.message);
      });
})();
