// Where a desktop program keeps its files for the user, as the XDG base and user directories
// say: state that survives a restart (sessions) and the pictures folder (screenshots).
#pragma once

#include <optional>
#include <string>

namespace pc {

// $XDG_STATE_HOME, or ~/.local/state when it is unset or not an absolute path. Nothing when
// neither it nor HOME is usable.
std::optional<std::string> xdg_state_home();

// The user's pictures folder: XDG_PICTURES_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (default
// ~/.config/user-dirs.dirs), else ~/Pictures. Nothing without HOME.
std::optional<std::string> xdg_pictures_dir();

// Reads XDG_PICTURES_DIR (or another NAME) out of the text of a user-dirs.dirs file, whose lines
// read NAME="$HOME/Pictures" or NAME="/absolute/path". Nothing when the file does not set it.
std::optional<std::string> user_dir_from(const std::string& text, const std::string& name, const std::string& home);

// The local date and time as files kept in these folders are named: 2026-12-12-203739.
std::string local_time_stamp();

}  // namespace pc
