// Fuzzes the game's start-up on damaged archives. Each input is the game's velkaran.dat, and the
// game's own start-up code (setupgraphics: palettes, sprite sets and board pictures read from the
// archive and converted for the screen) runs on it inside a machine, as the program runs it.
// Every input either starts the graphics or ends the program with status 255, as a start-up
// failure does. After a start-up that succeeded, the title screen and each board style are drawn
// from what it loaded, and draw_pcx draws both pictures onto a page.
//
// The link hands four functions to this file (-Wl,--wrap=NAME makes the other objects' calls of
// NAME reach __wrap_NAME, and __real_NAME the original):
//  - fopen, fclose: "velkaran.dat", which the game opens in its current folder, is the input's
//    file; the streams the game opens are kept track of, so that those a failed start-up leaves
//    open (as the program's end would close them) are closed, and none is left after a start-up
//    that succeeded.
//  - exit: the game's exit(255) returns here with longjmp; any other status stops the run. The
//    frames it leaves are the start-up code's plain C-style functions, with no destructor to
//    skip. Calls from elsewhere (the fuzzer's own) go on to the real exit.
//  - x_put_pix (by its C++ name, _Z9x_put_pixiiii): draw_pcx must refuse a picture that does not
//    fit on the page; a pixel outside the logical line or the video memory window stops the run.
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "modex/XPOINT.h"
#include "modex/modex.h"
#include "platform/pc/machine.h"
#include "rules/rules.h"
#include "screens/DRAW.h"
#include "screens/PCX.h"

extern "C" {
FILE* __real_fopen(const char* path, const char* mode);
int __real_fclose(FILE* stream);
[[noreturn]] void __real_exit(int status);
void __real__Z9x_put_pixiiii(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t page, xColor_t color);
}

namespace {

constexpr char ARCHIVE[] = "velkaran.dat";

// The input's file, a new one of this process's own (mkstemp), removed when the fuzzer ends.
struct InputFile {
  std::string path;
  InputFile() {
    char name[] = "/tmp/velkaran_fuzz_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
      std::perror("mkstemp");
      std::abort();
    }
    close(fd);
    path = name;
  }
  ~InputFile() { std::remove(path.c_str()); }
};
const InputFile input_file;

bool in_game = false;      // the game's code runs: its streams are tracked, its exit comes back
std::set<FILE*> streams;   // the streams the game has open
std::jmp_buf program_end;  // where the game's exit returns to
int exit_status = 0;

void FreeAssets() {
  for (unsigned char** buffer : {&titlepal, &pal, &pal3d, &titleback, &titlestuff, &checkerpeices, &checkerpeices3d,
                                 &realdeal, &mousepic, &mousebox, &background, &background3d}) {
    std::free(*buffer);
    *buffer = nullptr;
  }
  mousepointer = nullptr;
}

// Runs the game's start-up; true when it came through, false when it ended the program.
bool StartUp() {
  in_game = true;
  if (setjmp(program_end) != 0) {
    in_game = false;
    if (exit_status != 255) {
      std::fprintf(stderr, "the start-up ended the program with status %d, not 255\n", exit_status);
      std::abort();
    }
    return false;
  }
  setupgraphics();
  in_game = false;
  return true;
}

}  // namespace

extern "C" FILE* __wrap_fopen(const char* path, const char* mode) {
  if (!in_game) return __real_fopen(path, mode);
  FILE* stream = __real_fopen(std::strcmp(path, ARCHIVE) == 0 ? input_file.path.c_str() : path, mode);
  if (stream != nullptr) streams.insert(stream);
  return stream;
}

extern "C" int __wrap_fclose(FILE* stream) {
  streams.erase(stream);
  return __real_fclose(stream);
}

extern "C" [[noreturn]] void __wrap_exit(int status) {
  if (!in_game) __real_exit(status);
  exit_status = status;
  std::longjmp(program_end, 1);
}

extern "C" void __wrap__Z9x_put_pixiiii(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t page, xColor_t color) {
  long address = page + static_cast<long>(y) * ScrnLogicalByteWidth + x / 4;
  if (x < 0 || y < 0 || x >= ScrnLogicalPixelWidth || address >= 0x10000) {
    std::fprintf(stderr, "pixel (%d, %d) on page %d lies outside video memory\n", x, y, page);
    std::abort();
  }
  __real__Z9x_put_pixiiii(x, y, page, color);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The game's messages would drown the fuzzer's own, which go to standard error.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::perror("standard output");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = __real_fopen(input_file.path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  __real_fclose(f);

  pc::Machine machine;
  pc::MachineScope scope(machine);
  // The random generator and the result figure's state as the main loop leaves them before a
  // title screen, so that every run of an input takes the same path.
  std::srand(1);
  checkx = checky = 50;
  checkz = checkdirx = checkdiry = 0;
  checkup = 1;
  bool started = StartUp();
  if (started && !streams.empty()) {
    std::fprintf(stderr, "the start-up left %zu streams open\n", streams.size());
    std::abort();
  }
  for (FILE* stream : streams) __real_fclose(stream);
  streams.clear();

  if (started) {
    // One frame of the title screen: a key waiting ends it at once.
    machine.keyboard().queue(machine.now(), pc::Keystroke{'a', 0x1E});
    int red = 4, black = 0, style = 1;
    title(red, black, style);
    // Every kind of piece on the board, the result figure, and the last pointer image.
    Board board;
    board.positions = 0xFFFFFFFFu;
    board.owner = 0x0000FFFFu;
    board.type = 0x00FF00FFu;
    mousepointer = pointerimage(POINTER_BUSY);
    board.Draw(0, -1);
    board.Draw(1, 2);
    for (const char* name : {"forgame1.pcx", "forgame6.pcx"}) {
      draw_pcx(input_file.path.c_str(), name, 0);
      draw_pcx(input_file.path.c_str(), name, 0xC000);
    }
  }
  FreeAssets();
  return 0;
}
