// The browser host, for the WebAssembly build: the program runs inside a web page and shows
// itself on the page's canvas. Model time follows the browser's clock, held back once a frame
// at the retrace, where the program sleeps through the browser so that the page keeps drawing
// and taking input meanwhile. Each new frame goes through the DAC's palette onto the canvas;
// the page's pointer, touches and keys come back through the input the window host shares, and
// every session is recorded as the window records one, a script the page can hand out. A
// script the page replays (--replay) is played beside the person's input, its check lines
// verified as in a headless run.
//
// The page (page.js) gives the host `Module.velkaranPage`; under node there is none, and the
// program can only run --headless.
#pragma once

#include <memory>
#include <string>

#include "platform/host/host_options.h"
#include "platform/host/host_runtime.h"
#include "platform/pc/host.h"

namespace pc {

std::unique_ptr<Host> make_browser_host(const HostStart& start, std::string& error);

}  // namespace pc
