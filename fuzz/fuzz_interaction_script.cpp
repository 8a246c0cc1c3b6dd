// Interaction scripts: any text either parses, within the coordinate limits,
// or gives an error naming the line; a script that parses runs on a viewer
// view over a small image, driving whichever overlay types it names, with
// saves and reloads through a records file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "host/qk_log.h"
#include "viewer/dicom_dataset.h"
#include "viewer/dicom_image.h"
#include "viewer/interaction_script.h"
#include "viewer/recording_display.h"
#include "viewer/script_runner.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_view.h"

namespace {

// Longer scripts add little beyond their first commands and slow the run.
constexpr std::size_t max_run_commands = 64;
constexpr int surface_size = 256;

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

std::unique_ptr<Dicom_image> small_image() {
  Pixel_buffer pixels(64, 48, Pixel_storage::unsigned_16);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) pixels.set_value(x, y, x * 16 + y * 3);
  Dicom_image_facts facts;
  facts.bits_stored_m = 12;
  facts.spacing_m.pixel_spacing_m.set(0.5, 0.5);
  facts.has_window_m = true;
  facts.window_center_m = 500;
  facts.window_width_m = 1000;
  return std::make_unique<Dicom_image>(std::move(pixels), facts);
}

const std::string& records_path() {
  static const std::string path = "/tmp/fuzz_interaction_script_" + std::to_string(getpid());
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink != nullptr) qk_set_log_stream(sink);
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
  qk_set_app(&app);
  {
    Recording_display display(surface_size, surface_size);
    Viewer_view view(&app);
    view.set_display(&display);
    view.set_tool_configuration(app.get_tool_configurations());
    std::ostream quiet(nullptr);
    Script_runner runner(view, quiet, records_path());
    if (runner.check(script, error)) {
      view.add_image(small_image());
      view.update();
      runner.run(script, error);
      view.save_records();
      view.update();
    }
  }
  qk_set_app(nullptr);
  std::remove(records_path().c_str());
  return 0;
}
