// The browser host's sleep (browser_host.cpp): the program is unwound (ASYNCIFY) for
// `ms` milliseconds, or until the page's input ends the sleep early through
// velkaran_page_wake. The program is woken as the runtime wakes it from emscripten_sleep.
mergeInto(LibraryManager.library, {
  $velkaranWake: null,

  velkaran_page_sleep__deps: ['$velkaranWake', '$callUserCallback', '$runtimeKeepalivePush', '$runtimeKeepalivePop'],
  velkaran_page_sleep: function(ms) {
    Asyncify.handleSleep(function(wakeUp) {
      runtimeKeepalivePush();
      var timer = setTimeout(function() {
        velkaranWake = null;
        runtimeKeepalivePop();
        callUserCallback(wakeUp);
      }, ms);
      velkaranWake = function() {
        clearTimeout(timer);
        timer = setTimeout(function() {
          runtimeKeepalivePop();
          callUserCallback(wakeUp);
        }, 0);
        velkaranWake = null;
      };
    });
  },

  // Ends the sleep the program is in, if any, once the page's current event has been handled.
  velkaran_page_wake__deps: ['$velkaranWake'],
  velkaran_page_wake: function() {
    if (velkaranWake) velkaranWake();
  },
});
