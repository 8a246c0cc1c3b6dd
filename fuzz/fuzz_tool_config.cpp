// The view tools' configuration: the text is loaded as the application's
// configuration; the window/level tool reads its "Window_level" tree (at
// the top and under tools.window_level) and drags through it, the pan tool,
// the crop marker and the calibration warning read their keys. Whatever the
// text, the values in force stay within their limits: sensitivity and fine
// multiplier in (0, 5000], a window at least 1 wide and finite, a stack
// increment of 1 to 100, display levels of 0 to 10, a grey colour, warning
// fractions within the pane.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_log.h"
#include "host/tagparse.h"
#include "measure/calibration_display_overlay.h"
#include "overlay/display_level.h"
#include "tests/support/test_host.h"
#include "tools/crop_display_overlay.h"
#include "tools/pan_overlay.h"
#include "tools/win_lev_overlay.h"
#include "viewer/viewer_application.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

class Tool_view : public Test_view {
 public:
  int get_modified_interaction_mode() const override { return Win_lev_overlay::interaction_mode; }
  int get_n_images() const override { return 1; }
};

void check_win_lev(Tool_view& view, Test_pipeline& pipe, Tagparse* config) {
  Win_lev_overlay tool(&view, config);
  const Win_lev_config& c = tool.get_config();
  if (!(c.sensitivity > 0.0 && c.sensitivity <= Win_lev_config::max_value))
    fail("sensitivity out of its limits");
  if (!(c.fine_multiplier > 0.0 && c.fine_multiplier <= Win_lev_config::max_value))
    fail("fine multiplier out of its limits");
  pipe.state_m.window_center_m = 0.0;
  pipe.state_m.window_width_m = 100.0;
  tool.pick(0, 0);
  tool.button_press(0, 0, 1, 0, 0, nullptr);
  for (const int d : {1000, -1000000, 1000000}) {
    tool.pointer_drag(d, d, 1, 0, 0, nullptr);
    const Internal_pipe_state& s = pipe.state_m;
    if (!std::isfinite(s.window_center_m) || !std::isfinite(s.window_width_m) ||
        s.window_width_m < Win_lev_overlay::min_width)
      fail("window out of its limits");
  }
  tool.button_release(0, 0, 1, 0, 0, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_silence_logging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Viewer_application app;
  std::string error;
  if (!app.load_config_text(text, error)) return 0;
  global_display_level.drop();

  Test_pipeline pipe;
  Tool_view view;
  view.app_m = &app;
  view.pipe_m = &pipe;
  pipe.view_m = &view;

  check_win_lev(view, pipe, app.get_configuration());
  check_win_lev(view, pipe, app.get_configuration()->find_tag("tools.window_level"));

  {
    const Pan_overlay pan(&view, nullptr);
    if (pan.get_stack_increment() < 1 || pan.get_stack_increment() > 100)
      fail("stack increment out of its limits");
    if (pan.get_display_level() < 0 || pan.get_display_level() > 10)
      fail("pan level out of its limits");
    const int level = global_display_level.get_or(0);
    if (level < 0 || level > 10) fail("display level out of its limits");
  }
  {
    const Crop_display_overlay marker(&view, nullptr);
    const std::string color = marker.get_color();
    if (color.size() != 7 || color[0] != '#' || color.compare(1, 2, color, 3, 2) != 0 ||
        color.compare(1, 2, color, 5, 2) != 0)
      fail("crop marker colour is no grey: " + color);
  }
  {
    const Calibration_display_overlay warning(&view, nullptr);
    for (const float f : {warning.get_default_x(), warning.get_default_y()})
      if (!(f >= 0.0F && f <= 1.0F)) fail("warning position outside the pane");
  }
  global_display_level.drop();
  return 0;
}
