// The WebAssembly build has no PNG library: the page shows its frames on the canvas, and frames
// as files are the native build's. Asking this build for one says so.
#include "platform/host/png_file.h"

namespace pc {

bool write_png(const std::string& path, const IndexedFrame&, std::string& error) {
  error = path + ": this build writes no PNG files; the native build does";
  return false;
}

std::optional<IndexedFrame> read_png(const std::string& path, std::string& error) {
  error = path + ": this build reads no PNG files; the native build does";
  return std::nullopt;
}

}  // namespace pc
