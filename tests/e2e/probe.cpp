// A small DOS program for testing the hosts: it reports the input it is given, frame by frame,
// on the console, and shows the pointer as a dot in mode 0x13.
//
//   probe [static|wait|spin|text|time|rand]
//     static  (default) redraws nothing; waits for keys with kbhit once a frame; q quits
//     wait    waits for keys with getch; q quits
//     spin    changes the picture every frame and never quits by itself
//     text    stays in text mode, waiting for keys with getch; q quits
//     time    prints time(NULL) and quits
//     rand    seeds with srand(time(NULL)), prints three rand() numbers and the number that the
//             model's generator would give next, and quits: the last equals the program's fourth
//             only when the program's srand and rand reach the model
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/dos.h"
#include "platform/pc/machine.h"

namespace {

volatile int mouse_x, mouse_y, mouse_buttons, mouse_events;

void Handler(int events, int vertical, int buttons, int horizontal) {
  mouse_events |= events;
  mouse_x = horizontal;
  mouse_y = vertical;
  mouse_buttons = buttons;
}

void SetMode(unsigned char mode) {
  REGS r{};
  r.h.al = mode;
  int86(0x10, &r, &r);
}

void MouseCall(unsigned ax, unsigned cx, unsigned dx, MouseCallback handler = nullptr) {
  REGS r{};
  r.x.eax = ax;
  r.x.ecx = cx;
  r.x.edx = dx;
  r.x.es_edx = handler;
  int86(0x33, &r, &r);
}

void WaitRetrace() {
  while (inp(0x3DA) & 8) {
  }
  while (!(inp(0x3DA) & 8)) {
  }
}

// Frames are counted from the start of the program, as the host counts them.
int frame = 0;

void ReportMouse() {
  if (!mouse_events) return;
  std::printf("frame %d: mouse %d %d buttons %d\n", frame, mouse_x, mouse_y, mouse_buttons);
  mouse_events = 0;
  pbVGABuffer[mouse_y * 320 + mouse_x / 2] = 15;
}

int ReadKey() {
  int code = getch();
  if (code == 0) code = 1000 + getch();
  std::printf("frame %d: key %d\n", frame, code);
  return code;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && std::strcmp(argv[1], "?") == 0) {
    std::printf("USAGE: probe [static|wait|spin|text|time|rand]\n");
    return 0;
  }
  const char* mode = "static";
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') mode = argv[i];
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (std::strcmp(mode, "time") == 0) {
    std::printf("time %lld\n", static_cast<long long>(time(nullptr)));
    return 0;
  }
  if (std::strcmp(mode, "rand") == 0) {
    srand(static_cast<unsigned>(time(nullptr)));
    int first = rand(), second = rand(), third = rand();
    pc::RandGenerator model = pc::machine().rand();
    std::printf("rand %d %d %d\nmodel %d\n", first, second, third, static_cast<int>(model.next()));
    return 0;
  }
  if (std::strcmp(mode, "text") == 0) {
    while (ReadKey() != 'q') {
    }
    return 0;
  }
  SetMode(0x13);
  MouseCall(0x00, 0, 0);
  MouseCall(0x07, 0, 639);
  MouseCall(0x08, 0, 199);
  MouseCall(0x0C, 0x1F, 0, Handler);
  for (int i = 0; i < 320; ++i) pbVGABuffer[100 * 320 + i] = 4;  // a red line across the middle

  bool spin = std::strcmp(mode, "spin") == 0;
  bool wait = std::strcmp(mode, "wait") == 0;
  for (;;) {
    if (wait) {
      if (ReadKey() == 'q') break;
      ReportMouse();
      continue;
    }
    WaitRetrace();
    ++frame;
    ReportMouse();
    if (spin) pbVGABuffer[frame % 64000] = static_cast<unsigned char>(frame);
    if (kbhit() && ReadKey() == 'q') break;
  }
  MouseCall(0x0C, 0, 0);
  SetMode(0x03);
  std::printf("bye\n");
  return 0;
}
