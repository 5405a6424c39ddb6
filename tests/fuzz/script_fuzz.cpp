// libFuzzer target for the input-script parser: any bytes are either read or refused with a
// message naming a line; whatever is read, written out again, reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/host/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto script = pc::parse_script(text, "f", error);
  if (!script) {
    if (error.rfind("f:", 0) != 0) std::abort();
    return 0;
  }
  std::string again = script->seed ? pc::format_seed(*script->seed) + "\n" : "";
  for (const pc::ScriptEvent& event : script->events) again += pc::format_event(event) + "\n";
  auto reread = pc::parse_script(again, "g", error);
  if (!reread || reread->seed != script->seed || !(reread->events == script->events)) std::abort();
  return 0;
}
