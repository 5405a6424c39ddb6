// The page around a program of the WebAssembly build: loads its archive and the program, hands
// it the options of the address (?args=/rH /bC), shows its frames on the canvas and its text in
// the panel, passes the pointer, touches and keys on, and says when the program has ended.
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
  const archive = document.body.dataset.archive;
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

  function fetchFile(name) {
    return fetch(name, {cache: 'no-cache'}).then((response) => {
      if (!response.ok) throw new Error(name + ': the server answered ' + response.status + ' ' + response.statusText);
      return response.arrayBuffer();
    });
  }

  // The folder of the program's files that holds the replayed script, under its own name.
  const REPLAY_FOLDER = '/replay';

  function start(files, replay) {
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
        files.forEach(([name, data]) => FS.writeFile(name, new Uint8Array(data)));
        if (replay) {
          FS.mkdir(REPLAY_FOLDER);
          FS.writeFile(REPLAY_FOLDER + '/' + replay.name, new Uint8Array(replay.data));
        }
      }],
      onRuntimeInitialized() {
        page.state = 'running';
        say(replay ? 'Replaying a recorded session.' : '');
      },
      onExit: ended,
      onAbort(what) {
        if (page.state == 'running') page.state = 'ended';
        failed('The program stopped: ' + what);
      },
    };
    const script = document.createElement('script');
    script.src = program + '.js';
    script.onerror = () => failed('The program ' + program + '.js could not be loaded.');
    document.body.appendChild(script);
  }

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

  showPanel(true);
  const loads = [];
  if (archive) {
    loads.push(fetchFile(archive).then((data) => [archive, data]).catch((error) => {
      throw new Error('The data file ' + archive + ' could not be loaded (' + error.message + ').');
    }));
  }
  // A replay comes from this site only: the address names a file, not any place on the web.
  const replayName = params.get('replay');
  let replayUrl = null;
  try {
    replayUrl = replayName && new URL(replayName, location.href);
  } catch (error) {
    // not an address at all: refused below
  }
  // The script goes to the program byte for byte: the program judges it, as a native one does.
  const replay = !replayName ? Promise.resolve(null)
      : !replayUrl || replayUrl.origin != location.origin ? Promise.reject(new Error('A replay must be a file of this site.'))
      : fetchFile(replayUrl.href).then((data) => ({name: replayFileName(replayUrl), data}));
  Promise.all([Promise.all(loads), replay])
      .then(([files, replayed]) => start(files, replayed))
      .catch((error) => failed(error.message));
})();
