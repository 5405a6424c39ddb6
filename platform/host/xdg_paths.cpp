/*
 * Finds the user's state and pictures folders from environment variables and the user-dirs file,
 * and makes the local time stamp that files are named by. Environment values count only when they
 * are absolute paths, and the pictures folder falls back to ~/Pictures.
 */
#include "platform/host/xdg_paths.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace pc {

namespace {

// An unset, empty or relative value counts as missing.
std::optional<std::string> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> xdg_state_home() {
  if (auto state = absolute_env("XDG_STATE_HOME")) return state;
  if (auto home = absolute_env("HOME")) return *home + "/.local/state";
  return std::nullopt;
}

std::optional<std::string> user_dir_from(const std::string& text, const std::string& name, const std::string& home) {
  std::istringstream lines(text);
  std::string line;
  std::optional<std::string> found;
  // Each matching line overwrites `found`, so the last one wins.
  while (std::getline(lines, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    // Only lines reading NAME=" after leading blanks are taken.
    if (line.compare(start, name.size() + 2, name + "=\"") != 0) continue;
    size_t open = start + name.size() + 2;
    size_t close = line.find('"', open);
    if (close == std::string::npos) continue;
    std::string value = line.substr(open, close - open);
    // The file's own rule: a path starts with $HOME/ or is absolute; "$HOME/" alone means the
    // home folder itself.
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
      // With home /home/u, "$HOME/Pics" gives /home/u/Pics and "$HOME" alone gives /home/u.
      found = home + value.substr(5);
    } else if (!value.empty() && value[0] == '/') {
      found = value;
    }
  }
  // A trailing slash is dropped unless the path is "/" itself, so "$HOME/" gives the home folder.
  if (found && found->size() > 1 && found->back() == '/') found->pop_back();
  return found;
}

std::optional<std::string> xdg_pictures_dir() {
  auto home = absolute_env("HOME");
  if (!home) return std::nullopt;
  std::string config = absolute_env("XDG_CONFIG_HOME").value_or(*home + "/.config");
  std::ifstream file(config + "/user-dirs.dirs");
  if (file) {
    std::ostringstream text;
    text << file.rdbuf();
    if (auto dir = user_dir_from(text.str(), "XDG_PICTURES_DIR", *home)) return dir;
  }
  // A file that is missing or sets no pictures folder ends here as well.
  return *home + "/Pictures";
}

std::string local_time_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  return stamp;
}

}  // namespace pc
