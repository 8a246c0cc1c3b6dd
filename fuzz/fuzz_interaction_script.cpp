// Interaction scripts: any text either parses, within the coordinate limits,
// or gives an error naming the line; a script that parses runs on a viewer
// view over a small image, driving whichever overlay types it names, with
// saves and reloads through a records file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_log.h"
#include "fuzz/viewer_run.h"
#include "viewer/interaction_script.h"
#include "viewer/viewer_application.h"

namespace {

// Longer scripts add little beyond their first commands and slow the run.
constexpr std::size_t max_run_commands = 64;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

bool is_positional(Script_op op) {
  switch (op) {
    case Script_op::press:
    case Script_op::release:
    case Script_op::move:
    case Script_op::drag:
    case Script_op::click:
    case Script_op::double_click:
    case Script_op::wheel:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_silence_logging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Interaction_script script;
  std::string error;
  if (!parse_interaction_script(text, "fuzz", script, error)) {
    if (error.rfind("fuzz:", 0) != 0) fail("the error does not name the script: " + error);
    return 0;
  }
  for (const Script_command& command : script.commands) {
    (void)describe(command);
    if (is_positional(command.op) && (std::abs(command.x) > max_script_coordinate ||
                                      std::abs(command.y) > max_script_coordinate))
      fail("a position beyond the limits: " + describe(command));
  }
  if (script.commands.size() > max_run_commands) return 0;

  Viewer_application app;
  run_script_on_viewer(app, script);
  return 0;
}
