#include "platform/host/program_info.h"

#include <filesystem>

namespace pc {

namespace fs = std::filesystem;

namespace {

// A folder as it is shown and compared: no "." or ".." steps and no trailing slash.
std::string clean(const fs::path& folder) {
  fs::path normal = folder.lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal.string();
}

}  // namespace

std::vector<DataFolder> data_folders(const ProgramInfo& info, const char* variable, const std::string& cwd,
                                     const std::string& program) {
  std::vector<DataFolder> folders;
  if (!*info.data_file) return folders;
  if (*info.data_variable && variable && *variable) {
    // A relative folder is taken from the current one; an absolute one replaces it.
    folders.push_back({clean(fs::path(cwd) / variable), info.data_variable, true});
    return folders;
  }
  folders.push_back({clean(cwd), "the current folder", false});

  // The prefix is what is left of the program's folder once the install's program folder is
  // taken off its end; a program anywhere else (a build folder) has no installed data folder.
  if (program.empty()) return folders;
  fs::path prefix = fs::path(program).lexically_normal().parent_path();
  fs::path installed = fs::path(info.program_dir).lexically_normal();
  std::vector<fs::path> steps;
  for (const fs::path& step : installed) {
    if (!step.empty() && step != ".") steps.push_back(step);
  }
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    if (prefix.filename() != *step) return folders;
    prefix = prefix.parent_path();
  }
  folders.push_back({clean(prefix / info.data_dir), "the installed data folder", false});
  return folders;
}

DataSearch find_data(const ProgramInfo& info, const std::vector<DataFolder>& folders) {
  DataSearch search;
  for (const DataFolder& folder : folders) {
    search.looked_in.push_back(folder);
    std::error_code ec;
    if (fs::is_regular_file(fs::path(folder.path) / info.data_file, ec)) {
      search.found = folder.path;
      break;
    }
  }
  search.start_in = search.found;
  if (!search.found && !folders.empty() && folders[0].named) search.start_in = folders[0].path;
  return search;
}

std::string data_not_found_message(const ProgramInfo& info, const DataSearch& search) {
  std::string message = std::string(info.data_file) + " not found in ";
  for (size_t k = 0; k < search.looked_in.size(); ++k) {
    if (k > 0) message += k + 1 == search.looked_in.size() ? " or " : ", ";
    message += search.looked_in[k].path + " (" + search.looked_in[k].why + ")";
  }
  bool named = !search.looked_in.empty() && search.looked_in[0].named;
  if (*info.data_variable && !named) message += "; " + std::string(info.data_variable) + " can name its folder";
  return message;
}

}  // namespace pc
