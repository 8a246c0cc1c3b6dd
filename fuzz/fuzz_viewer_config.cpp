// The viewer's configuration and catalog files, and what the overlays make
// of them: the text is loaded as both; when either loads, every registered
// overlay type is drawn, edited, saved and reloaded by a short script with
// the configuration (its tool section, result offsets, thresholds...) and
// the translations in force. A failed load changes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "fuzz/fuzz_log.h"
#include "fuzz/viewer_run.h"
#include "overlay/overlay_registry.h"
#include "viewer/viewer_application.h"

namespace {

// Two clicks make most shapes, a third and a double click finish the
// multi-point ones; then a drag, typing, a deletion attempt and a reload.
constexpr const char* script_steps =
    "click 40 40\n"
    "move 90 70\n"
    "click 90 70\n"
    "click 60 100\n"
    "double_click 60 100\n"
    "type ok\n"
    "press 90 70\n"
    "drag 100 80 1\n"
    "release 100 80\n"
    "save\n"
    "reload\n"
    "print\n";

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

const Interaction_script& script_for(const std::string& type) {
  static std::map<std::string, Interaction_script> scripts;
  auto [it, added] = scripts.try_emplace(type);
  if (added) {
    std::string error;
    if (!parse_interaction_script("tool " + type + "\n" + script_steps, "config", it->second,
                                  error))
      fail("the fixed script does not parse: " + error);
  }
  return it->second;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_silence_logging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Viewer_application app;
  app.set_config_value("overlay.result_offset", "20");
  const Tagparse before = app.get_config();
  std::string error;
  const bool config = app.load_config_text(text, error);
  if (!config && !(app.get_config() == before)) fail("a failed load changed the configuration");
  const bool catalog = app.load_catalog_text(text, error);
  if (!config && !catalog) return 0;
  for (const std::string& type : registered_overlay_types())
    run_script_on_viewer(app, script_for(type));
  return 0;
}
