// What a program's build says about the program (its version, its data file and where an
// install puts both), and finding that data file at start-up.
//
// A DOS program opens its data file in the current folder. Installed, the file lies in a data
// folder of its own, so the host looks for it before the program starts: in the folder an
// environment variable names (only there, when it is set), else in the current folder, else
// in the installed data folder found from where the running program lies, and makes the folder
// where it found the file the current one. The folder the variable names becomes the current
// one even without the file, so that the program looks nowhere else.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pc {

struct ProgramInfo {
  const char* version;        // shown by --version
  const char* data_file;      // opened in the current folder; empty: the program has none
  const char* data_variable;  // environment variable that names the data file's folder
  // Where an install puts the program and its data file, relative to the prefix: an installed
  // program is one whose folder ends in `program_dir`, and its data folder is then found there.
  const char* program_dir;
  const char* data_dir;
};

// Each program's own, written by its build (cmake/VelkaranProgram.cmake).
extern const ProgramInfo program_info;

struct DataFolder {
  std::string path;    // absolute
  std::string why;     // what made it a place to look: the variable, the current folder, ...
  bool named = false;  // by the variable: the only place to look
};

// The folders to look in, in order. `variable` is the environment variable's value (null when
// unset; an empty value counts as unset), `cwd` the current folder and `program` the absolute
// path of the running program (empty when unknown).
std::vector<DataFolder> data_folders(const ProgramInfo& info, const char* variable, const std::string& cwd,
                                     const std::string& program);

struct DataSearch {
  std::vector<DataFolder> looked_in;
  std::optional<std::string> found;  // the first folder that holds the data file
  // Where the program starts: where the file was found, or the folder the variable names;
  // nothing: the current folder.
  std::optional<std::string> start_in;
};

// Looks for the data file in each folder in turn.
DataSearch find_data(const ProgramInfo& info, const std::vector<DataFolder>& folders);

// The line that says where the data file was looked for, for a program that ends in failure
// without it: "velkaran.dat not found in /home/ann (the current folder) or ...".
std::string data_not_found_message(const ProgramInfo& info, const DataSearch& search);

}  // namespace pc
