#include "platform/host/host_runtime.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/host/headless_host.h"
#include "platform/host/host_support.h"
#include "platform/host/script.h"
#include "platform/pc/machine.h"

namespace pc {

namespace {

// Everything the run owns. It lives until the process ends: the host is taken down at exit,
// the machine stays (without a host) for anything that still runs after.
struct Runtime {
  HostStart start;
  HostOptions& options = start.options;
  std::string& program = start.program;
  std::vector<std::string> argv_storage;  // the program's arguments, when they come from a script
  std::vector<char*> argv;
  std::unique_ptr<Host> host;
  std::unique_ptr<Machine> machine;
  std::unique_ptr<MachineScope> scope;
  std::string data_not_found;  // the line for a failing exit when the data file was not found
};
Runtime* runtime = nullptr;

void shut_down_host() {
  if (!runtime || !runtime->host) return;
  runtime->machine->set_host(nullptr);
  runtime->host.reset();
}

void print_host_help() {
  std::fflush(stdout);
  std::fputs(host_options_help(), stdout);
  std::fflush(stdout);
}

#ifndef __EMSCRIPTEN__  // a page that cannot load the data file says so itself
// Runs at exit with the program's status: a program that fails without its data file has
// printed its own message; this line says where the file was looked for.
void report_missing_data(int status, void*) {
  if (status == 0 || !runtime || runtime->data_not_found.empty()) return;
  host_message(runtime->program.c_str(), runtime->data_not_found);
}
#endif

// Finds the program's data file and makes its folder the current one, first making the host's
// own paths absolute so that they keep naming what the person meant. Found in the current
// folder, nothing changes. False (with a message) when the folder cannot be entered.
bool enter_data_folder(Runtime& rt, const ProgramInfo& info) {
  namespace fs = std::filesystem;
  if (!*info.data_file) return true;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) cwd = ".";
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) program.clear();
  const char* variable = *info.data_variable ? std::getenv(info.data_variable) : nullptr;
  DataSearch search = find_data(info, data_folders(info, variable, cwd.string(), program.string()));
  if (search.start_in && !fs::equivalent(*search.start_in, cwd, ec)) {
    make_paths_absolute(rt.options, cwd.string());
    if (chdir(search.start_in->c_str()) != 0) {
      host_message(rt.program.c_str(), "cannot enter " + *search.start_in + ": " + std::strerror(errno));
      return false;
    }
  }
  if (!search.found) {
    rt.data_not_found = data_not_found_message(info, search);
#ifndef __EMSCRIPTEN__
    on_exit(report_missing_data, nullptr);
#endif
  }
  return true;
}

std::string file_name(const char* path) {
  std::string name = path ? path : "program";
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// A build without the window: the program runs (its console output included) until it asks
// for a graphics mode, which ends it as a missing display does.
class NoWindowHost : public Host {
 public:
  explicit NoWindowHost(std::string program) : program_(std::move(program)) {}
  bool real_time() const override { return false; }
  void on_retrace(Machine&, uint64_t) override {}
  void on_video_mode(Machine&, bool graphics) override {
    if (!graphics) return;
    host_message(program_.c_str(), "this build has no window; run it with --headless");
    end_program(EXIT_NO_DISPLAY);
  }

 private:
  std::string program_;
};

bool is_host_option(const char* arg) { return arg[0] == '-' && arg[1] == '-'; }

// The session to take over: --resume=FILE, or the last one kept in the state folder that holds
// play (a file with no input and no check line, or one that does not parse, is passed over).
std::optional<ResumePlan> plan_the_resume(const Runtime& rt, std::string& error) {
  std::string path = rt.options.resume_file;
  if (path.empty()) {
    auto folder = sessions_folder(rt.program);
    if (!folder) {
      error = "--resume finds no sessions folder (HOME is not set); name the session with --resume=FILE";
      return std::nullopt;
    }
    auto latest = latest_session_file(*folder);
    if (!latest) {
      error = "there is no session to resume in " + *folder;
      return std::nullopt;
    }
    path = *latest;
  }
  return plan_resume(path, std::nullopt, error);
}

// Sets the machine and the host up around the program: the status to end with, when the run
// ends before the program starts; else nothing, and `argc` and `argv` are the program's.
[[gnu::noinline]] std::optional<int> set_up(int& argc, char**& argv, WindowHostFactory window,
                                            const ProgramInfo& info) {
  runtime = new Runtime;
  Runtime& rt = *runtime;
  rt.program = file_name(argc > 0 ? argv[0] : nullptr);
  const char* name = rt.program.c_str();
  for (int i = 0; i < argc; ++i) rt.start.command_line.emplace_back(argv[i]);
  for (int i = 1; i < argc; ++i) {
    if (!is_host_option(argv[i])) rt.start.program_args.emplace_back(argv[i]);
  }

  std::string error;
  auto options = parse_host_options(argc, argv, error);
  if (!options) {
    host_message(name, error);
    return EXIT_HOST_USAGE;
  }
  rt.options = *options;

  if (rt.options.version) {
    std::printf("%s %s\n", name, info.version);
    return 0;
  }

  // --help: the program's own usage text (DOS programs give it for a lone "?"), without a
  // window and without input, then the host's options.
  static char question[] = "?";
  static char* help_argv[] = {argc > 0 ? argv[0] : question, question, nullptr};
  if (rt.options.help) {
    rt.options = HostOptions{};
    rt.options.headless = true;
    std::atexit(print_host_help);
  } else if (!enter_data_folder(rt, info)) {
    return EXIT_NO_DATA_FOLDER;
  }

  // The script a headless run plays, or the one the page replays: read, and given its
  // arguments and seed, alike.
  Script script;
  const std::string& script_file = rt.options.headless ? rt.options.script : rt.options.replay;
  if (!script_file.empty()) {
    std::string text;
    if (!read_script_file(script_file, text, error)) {
      host_message(name, error);
      return EXIT_HOST_USAGE;
    }
    auto parsed = parse_script(text, script_file, error);
    if (!parsed) {
      host_message(name, error);
      return EXIT_HOST_USAGE;
    }
    script = std::move(*parsed);
  }
  if (rt.options.resume) {
    rt.start.resume = plan_the_resume(rt, error);
    if (!rt.start.resume) {
      host_message(name, error);
      return EXIT_HOST_USAGE;
    }
    script = rt.start.resume->script;
  }

  // A script that names the program's arguments gives them to the program, so that it replays
  // as it was recorded; arguments on the command line must then be the same.
  if (script.args && !options->help) {
    const std::vector<std::string>& recorded = *script.args;
    if (!rt.start.program_args.empty() && rt.start.program_args != recorded) {
      std::string list;
      for (const std::string& arg : recorded) list += " " + arg;
      host_message(name, "the script was recorded with the program's arguments" +
                             (list.empty() ? std::string(" (none)") : list) +
                             "; give the same, or none and the script's are used");
      return EXIT_HOST_USAGE;
    }
    rt.start.program_args = recorded;
    rt.argv_storage.emplace_back(argc > 0 ? argv[0] : "program");
    for (const std::string& arg : recorded) rt.argv_storage.push_back(arg);
    for (int i = 1; i < argc; ++i) {
      if (is_host_option(argv[i])) rt.argv_storage.emplace_back(argv[i]);
    }
    for (std::string& arg : rt.argv_storage) rt.argv.push_back(arg.data());
    rt.argv.push_back(nullptr);
    argc = static_cast<int>(rt.argv_storage.size());
    argv = rt.argv.data();
  }

  // The calendar: --seed, else the script's seed; headless runs repeat themselves even without
  // one; a session in the window, always recorded, fixes the real time it started at, so that
  // its replay can too.
  std::optional<int64_t> calendar = rt.options.seed ? rt.options.seed : script.seed;
  if (!calendar && rt.options.headless) calendar = 0;
  if (!calendar) {
    timespec real{};
    clock_gettime(CLOCK_REALTIME, &real);
    calendar = real.tv_sec;
  }
  rt.start.calendar = calendar;
  set_fixed_calendar(calendar);

  FrameWriter frames(rt.options);
  if (!frames.prepare(error)) {
    host_message(name, error);
    return EXIT_HOST_USAGE;
  }

  HeadlessHost* headless = nullptr;
  if (rt.options.headless) {
    std::unique_ptr<SessionRecorder> recorder;
    if (!rt.options.record.empty()) {
      recorder = SessionRecorder::create(rt.options.record, "session of " + rt.program + ", replayed headless",
                                         rt.start.program_args, calendar, error);
      if (!recorder) {
        host_message(name, error);
        return EXIT_HOST_USAGE;
      }
    }
    auto host = std::make_unique<HeadlessHost>(rt.options, std::move(script), rt.program, std::move(recorder));
    headless = host.get();
    if (options->help) headless->stop_at_graphics();
    rt.host = std::move(host);
  } else if (window) {
    if (!rt.options.replay.empty()) rt.start.replay = std::move(script);
    rt.host = window(rt.start, error);
    if (!rt.host) {
      host_message(name, error);
      return EXIT_HOST_USAGE;
    }
  } else {
    rt.host = std::make_unique<NoWindowHost>(rt.program);
  }

  rt.machine = std::make_unique<Machine>(rt.host.get());
  rt.scope = std::make_unique<MachineScope>(*rt.machine);
  rt.host->attach(*rt.machine);
  std::atexit(shut_down_host);

  if (options->help) {
    argc = 2;
    argv = help_argv;
  }
  return std::nullopt;
}

}  // namespace

int run_dos_program(int argc, char** argv, ProgramMain program, WindowHostFactory window, const ProgramInfo& info) {
  // The setting up stays a function of its own, done before the program starts: in the
  // WebAssembly build each wake from a sleep enters every function on the stack again, and a
  // small one costs the browser little to enter and to compile for speed.
  if (auto status = set_up(argc, argv, window, info)) return *status;
  return program(argc, argv);
}

}  // namespace pc
