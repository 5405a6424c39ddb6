// The entry of a DOS program's executable. The program keeps its own main; the link renames
// the references to it (-Wl,--wrap=main), so the C library starts here, the host is set up,
// and the program's main runs inside it. The program's calls of time() come here as well
// (-Wl,--wrap=time) and read the platform's calendar clock.
//
// Linked only into program executables (velkaran_add_dos_program), never into tests.
#include <ctime>

#include "platform/host_runtime.h"
#include "platform/host_support.h"
#include "platform/program_info.h"
#ifdef VELKARAN_HAVE_WINDOW
#include "platform/window_host.h"
#endif

extern "C" int __real_main(int argc, char** argv);

extern "C" int __wrap_main(int argc, char** argv) {
#ifdef VELKARAN_HAVE_WINDOW
  return pc::run_dos_program(argc, argv, __real_main, pc::make_window_host, pc::program_info);
#else
  return pc::run_dos_program(argc, argv, __real_main, nullptr, pc::program_info);
#endif
}

extern "C" time_t __wrap_time(time_t* out) { return pc::calendar_time(out); }
