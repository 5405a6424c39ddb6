// The entry of a DOS program's executable, and the functions of the DOS C library that the
// model of the PC answers in place of the host's C library.
//
// The program keeps its own main: velkaran_add_dos_program compiles the program's sources with
// that name changed to dos_program_main, so the C library starts here, the host is set up, and
// the program's main runs inside it. time(), rand() and srand() are defined here; a definition
// in the program itself is taken before the C library's, for every call in the executable.
// Both are plain compiling and linking, the same for every build of the program (native or
// WebAssembly).
//
// Linked only into program executables, never into tests.
#include <cstdlib>
#include <ctime>

#include "platform/host/host_runtime.h"
#include "platform/host/host_support.h"
#include "platform/host/program_info.h"
#include "platform/pc/machine.h"

int dos_program_main(int argc, char** argv);

// The program's status goes to exit() rather than back from main: in the WebAssembly build a
// main that has slept through the browser returns to no caller that would end the program.
int main(int argc, char** argv) {
#if defined(VELKARAN_HAVE_WINDOW)
  std::exit(pc::run_dos_program(argc, argv, dos_program_main, pc::make_window_host, pc::program_info));
#elif defined(VELKARAN_HAVE_BROWSER)
  std::exit(pc::run_dos_program(argc, argv, dos_program_main, pc::make_browser_host, pc::program_info));
#else
  std::exit(pc::run_dos_program(argc, argv, dos_program_main, nullptr, pc::program_info));
#endif
}

extern "C" time_t time(time_t* out) { return pc::calendar_time(out); }

extern "C" int rand() { return pc::machine().rand().next(); }
extern "C" void srand(unsigned seed) { pc::machine().rand().seed(seed); }
