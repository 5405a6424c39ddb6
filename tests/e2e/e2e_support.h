// Running a program as a separate process for end-to-end tests: its console output, its
// error output and its exit status.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

struct Outcome {
  int status = -1;  // exit status, or -1 when the program did not exit by itself
  std::string out, err;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Runs `args` (the program first) with no standard input, stopping it after `seconds`, in the
// folder `cwd` (or in this process's current folder when it is empty). Its output goes to
// stdout.txt and stderr.txt in `work`.
inline Outcome Run(const std::vector<std::string>& args, const std::string& work, int seconds = 60,
                   const std::string& cwd = "") {
  std::filesystem::create_directories(work);
  std::string out_path = work + "/stdout.txt", err_path = work + "/stderr.txt";
  std::vector<std::string> command = {"timeout", "-s", "KILL", std::to_string(seconds)};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&files, cwd.c_str());
  pid_t pid = 0;
  Outcome outcome;
  if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // timeout's own status 137 means the program was stopped.
    if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) != 137) outcome.status = WEXITSTATUS(wstatus);
  }
  posix_spawn_file_actions_destroy(&files);
  outcome.out = ReadAll(out_path);
  outcome.err = ReadAll(err_path);
  return outcome;
}

}  // namespace e2e
