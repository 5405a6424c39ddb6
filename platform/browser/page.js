// The page around a program of the WebAssembly build: starts the program that loader.js has
// fetched, with its archive, shows the progress of the loading meanwhile, hands the program the
// options of the address (?args=/rH /bC), shows its frames on the canvas and its text in the
// panel, passes the pointer, touches and keys on, and says when the program has ended. On a
// touch screen it shows keys of its own for the program (Space and Escape).
//
// Other options of the address: ?replay=FILE plays a recorded script in real time (what a person
// does meanwhile counts too): the page hands the file to the program as --replay=/replay/NAME,
// and the program takes it as a native one takes --script=FILE.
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
  const fullscreenButton = document.getElementById('fullscreen');
  const keys = document.getElementById('keys');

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

  // The program's keys on the page are there while it runs; the picture gets the room they leave.
  function showKeys(visible) {
    keys.hidden = !visible;
    layout();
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

  // The room the picture has, in CSS pixels: the screen area, less the program's keys beside or
  // below it when they are shown.
  function room() {
    let width = screen.clientWidth, height = screen.clientHeight;
    if (keys.offsetWidth > 0) {
      const style = getComputedStyle(screen);
      if (style.flexDirection.startsWith('column')) {
        height -= keys.offsetHeight + (parseFloat(style.rowGap) || 0);
      } else {
        width -= keys.offsetWidth + (parseFloat(style.columnGap) || 0);
      }
    }
    return [Math.max(width, 1), Math.max(height, 1)];
  }

  // The canvas's size on the page, in whole device pixels. Where a CSS pixel is less than two
  // device pixels, the picture takes whole steps of the frame where they fit (the program knows
  // the rule: the window uses it too): between whole steps some of its pixels would be a device
  // pixel wider than others, which shows. From two device pixels on that is hard to see, and the
  // picture fills its room at 4:3; in full screen it fills the screen on any screen.
  function layout() {
    // Once the program has ended it has no picture, and its exports may no longer be called.
    if (!image || !running()) return;
    const ratio = window.devicePixelRatio || 1;
    const [width, height] = room();
    const area = [Math.floor(width * ratio), Math.floor(height * ratio)];
    let size;
    if (ratio >= 2 || document.fullscreenElement) {
      const w = Math.max(Math.min(area[0], Math.floor(area[1] * 4 / 3)), 4);
      size = [w, Math.floor(w * 3 / 4)];
    } else {
      const packed = Module._velkaran_picture_size(area[0], area[1], canvas.width, canvas.height);
      size = [packed >>> 16, packed & 0xFFFF];
    }
    canvas.style.width = size[0] / ratio + 'px';
    canvas.style.height = size[1] / ratio + 'px';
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
      // The program's keys go to the picture; the focus ring is for a keyboard's Tab.
      if (graphics) canvas.focus({preventScroll: true, focusVisible: false});
    },
  };

  // ---- Input ----------------------------------------------------------------------------------

  // A program may draw its pointer, and look for what lies under it, some pixels up-left of the
  // mouse's position: one that takes the position as a point of the page it draws into, while its
  // screen shows that page from (x, y) on (the game: (5, 5)). A mouse player aims with that
  // pointer and never notices; a finger has no pointer to aim with, so a touch is handed over
  // (x, y) pixels of the picture further on, which puts the program's pointer, and what it takes,
  // under the finger. The build gives each page its program's offset (data-touch-offset="x y").
  const TOUCH_OFFSET = (() => {
    const offset = /^\s*(-?\d+)\s+(-?\d+)\s*$/.exec(document.body.dataset.touchOffset || '');
    return offset ? [Number(offset[1]), Number(offset[2])] : [0, 0];
  })();

  function pointerAt(event) {
    const box = canvas.getBoundingClientRect();
    if (box.width > 0 && box.height > 0 && running()) {
      let fx = (event.clientX - box.left) / box.width, fy = (event.clientY - box.top) / box.height;
      if (event.pointerType == 'touch') {
        fx += TOUCH_OFFSET[0] / canvas.width;
        fy += TOUCH_OFFSET[1] / canvas.height;
      }
      Module._velkaran_pointer(fx, fy);
    }
  }

  // A touch is no mouse. A finger that goes down moves the program's pointer there, so that the
  // program shows what lies under it; lifted where it went down, it clicks there (press and
  // release), and the program takes what it showed; slid further than TAP_DISTANCE, it only moves
  // the pointer, which is how a player looks before taking, or takes back a touch. Only the first
  // finger counts.
  const TAP_DISTANCE = 12;
  let touchStart = null;

  function ignored(event) {
    return event.pointerType == 'touch' && !event.isPrimary;
  }

  canvas.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    canvas.focus({preventScroll: true, focusVisible: false});  // the program's keys go to the picture again
    if (ignored(event)) return;
    canvas.setPointerCapture(event.pointerId);  // so that a release outside is seen too
    pointerAt(event);
    if (event.pointerType == 'touch') {
      touchStart = {x: event.clientX, y: event.clientY};
    } else if (running() && event.button <= 2) {
      Module._velkaran_button([0, 2, 1][event.button], 1);
    }
  });
  canvas.addEventListener('pointermove', (event) => {
    if (ignored(event)) return;
    for (const each of event.getCoalescedEvents ? event.getCoalescedEvents() : [event]) pointerAt(each);
  });
  canvas.addEventListener('pointerup', (event) => {
    if (ignored(event)) return;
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
  canvas.addEventListener('pointercancel', (event) => {
    if (!ignored(event)) touchStart = null;
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());

  // Gives the program the key `key` (a KeyboardEvent's name for it); whether it took it.
  function giveKey(key) {
    if (!running()) return false;
    // The program's exports are called directly: it may be asleep, which a ccall would take for
    // a call of the page's own that sleeps.
    const size = Module.lengthBytesUTF8(key) + 1;
    const name = Module._malloc(size);
    Module.stringToUTF8(key, name, size);
    const taken = Module._velkaran_key(name);
    Module._free(name);
    return taken != 0;
  }

  // The keys a focused control answers itself: Enter and Space press a button.
  const CONTROL_KEYS = new Set(['Enter', ' ']);
  const CONTROLS = 'button, a[href], input, select, textarea, summary';

  window.addEventListener('keydown', (event) => {
    if (!running() || event.ctrlKey || event.altKey || event.metaKey) return;
    // Tab moves the focus between the picture and the controls and is never the program's:
    // otherwise a keyboard could not leave the picture.
    if (event.key == 'Tab') return;
    if (CONTROL_KEYS.has(event.key) && event.target instanceof Element && event.target.closest(CONTROLS)) return;
    if (giveKey(event.key)) event.preventDefault();
  });

  // The program's keys on the page, for a screen without a keyboard: each gives its key as a key
  // pressed on a keyboard does.
  for (const button of keys.querySelectorAll('button[data-key]')) {
    button.addEventListener('click', () => giveKey(button.dataset.key));
  }

  // ---- Controls -------------------------------------------------------------------------------

  // Where the browser lets no element fill the screen (a phone's Safari), the control would do
  // nothing.
  fullscreenButton.hidden = !document.fullscreenEnabled;
  fullscreenButton.addEventListener('click', () => {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (screen.requestFullscreen) {
      screen.requestFullscreen();
    }
  });
  document.getElementById('download').addEventListener('click', () => {
    if (running()) Module._velkaran_check_last_picture();  // the picture the person sees now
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
    showKeys(false);
    say('The program has ended (status ' + status + ').');
    restartButton.hidden = false;
  }

  function failed(message) {
    page.state = 'failed';
    page.message = message;
    showPanel(true);
    showKeys(false);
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

  // The folder of the program's files that holds the replayed script, under its own name.
  const REPLAY_FOLDER = '/replay';

  function start(loaded, loadingView) {
    const replay = loaded.replay;
    window.Module = {
      arguments: replay ? args.concat('--replay=' + REPLAY_FOLDER + '/' + replay.name) : args,
      thisProgram: program,
      velkaranPage: host,
      print: (text) => print(text, false),
      // The program's standard error goes to the browser's console too, where a developer looks.
      printErr: (text) => {
        print(text, true);
        console.error(text);
      },
      preRun: [() => {
        loaded.files.forEach(([name, data]) => FS.writeFile(name, data));
        if (replay) {
          FS.mkdir(REPLAY_FOLDER);
          FS.writeFile(REPLAY_FOLDER + '/' + replay.name, replay.data);
        }
      }],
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
        say(replay ? 'Running: replaying a recorded session.' : 'Running.');
        showKeys(true);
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
