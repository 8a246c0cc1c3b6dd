// The information text's configuration from outside: the line format with
// its fields and printf parts, and the configuration trees of the corner
// text and the icon bar.
// Input: the first line is a line format; the rest is tagged text holding
// the children of "Image_info" and a "bitmap_bar" element. When the rest
// does not parse, the format is shown as the one line of a default block.
// Besides crashes: a formatted number never exceeds its buffer, a line never
// exceeds its limit, and the overlay lays out, measures, redraws its dynamic
// lines and reconfigures on the tree it was given.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_log.h"
#include "host/message_router.h"
#include "info/bitmap_bar.h"
#include "info/dynamics_message.h"
#include "info/fontsize.h"
#include "info/im_info_overlay.h"
#include "info/line_format.h"
#include "info/number_format.h"
#include "overlay/display_level.h"
#include "tests/info/info_test_host.h"
#include "viewer/recording_display.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// A value of every kind the fields meet.
Attribute_value field_value(std::string_view name) {
  if (name.empty()) return {};
  switch (static_cast<unsigned char>(name[0]) % 9) {
    case 0:
      return Attribute_value("DOE^JOHN^^DR");
    case 1:
      return Attribute_value(400.0);
    case 2:
      return Attribute_value(-7);
    case 3:
      return Attribute_value(ULONG_MAX);
    case 4:
      return Attribute_value(1.5f);
    case 5: {
      Attribute_value date;
      date.put_string("20240131", Attribute_value::date_type);
      return date;
    }
    case 6: {
      Attribute_value text;
      text.put_string("line one, line two", Attribute_value::long_text_type);
      return text;
    }
    case 7:
      return Attribute_value(std::string(300, 'x'));
    default:
      return {};
  }
}

void check_formats(std::string_view format) {
  for (const Attribute_value& value : {Attribute_value(40.0), Attribute_value(-3),
                                       Attribute_value(ULONG_MAX), Attribute_value(2.5f)}) {
    std::string text;
    std::string error;
    if (format_number(format, value, text, error) && text.size() > max_number_text)
      fail("a number of " + std::to_string(text.size()) + " bytes");
  }
  if (expand_line_format(format, field_value).size() > max_line_text)
    fail("a line beyond its limit");
}

class Fuzz_view : public Info_view {
 public:
  int allows_dynamic_bar_position() const override { return 1; }
};

struct Info_fuzz_host {
  Info_fuzz_host() {
    view.app_m = &app;
    view.pipe_m = &pipe;
    view.sync_group_m = 3;
    pipe.view_m = &view;
    pipe.pipe_image_m = &image;
    pipe.laterality_m = 2;
    pipe.spacing_m.pixel_spacing_m.set(0.1, 0.2);
    pipe.state_m.zoom_m = 0.5;
    pipe.state_m.window_center_m = 40;
    pipe.state_m.window_width_m = 400;
    pipe.state_m.orientation_m = 5;
    image.set(0x8, 0x60, {"MG"});
    image.set(0x10, 0x10, {"DOE^JOHN"});
    image.set(0x20, 0x20, {"A", "FR"});
    image.set(0x20, 0x37, {"0", "1", "0", "0", "0", "-1"});
    qk_set_app(&app);
  }
  ~Info_fuzz_host() { qk_set_app(nullptr); }
  Info_fuzz_host(const Info_fuzz_host&) = delete;
  Info_fuzz_host& operator=(const Info_fuzz_host&) = delete;

  Test_application app;
  Test_dicom_image image;
  Info_pipeline pipe;
  Fuzz_view view;
};

std::string default_tree(std::string_view format) {
  Tagparse tree("Image_info");
  tree.set_tag_value("Modality_switch", "[8,60,CS]");
  tree.set_tag_value("default.UL.Elements.1.Format", std::string(format));
  tree.set_tag_value("default.UL.Elements.1.Data.a", "%window_width");
  tree.set_tag_value("default.UL.Elements.1.Data.b", "[10,10,PN]");
  std::string text;
  tree.write_string(text, 0, '\n');
  return text;
}

void run_overlay(std::string_view format, std::string_view rest) {
  Tagparse config("Image_info");
  if (!config.parse(rest)) config.parse(default_tree(format));
  Info_fuzz_host host;
  global_display_level.drop();
  Bitmap_bar::forget_configuration_s();
  Bitmap_bar bar(&host.view, 0, &config);
  bar.create();
  Recording_display display(512, 512);
  {
    Im_info_overlay overlay(&host.view, &host.pipe, &config, &bar, 0);
    overlay.set(&display, 0, 0, 512, 512);
    Message update(dynamics_message_name(&display));
    host.app.router_m.send(&update);
    int top = 0, bottom = 0, left = 0, right = 0;
    overlay.get_size_info(&display, 0, 0, 512, 512, top, bottom, left, right);
    overlay.set(&display, 3, 5, 40, 17);  // a pane smaller than the icon bar
    host.pipe.state_m.orientation_m = 2;
    overlay.update_config(&config, 1);
    overlay.set(&display, 0, 0, 512, 512);
    host.app.router_m.send(&update);
  }
  global_display_level.drop();
  Bitmap_bar::forget_configuration_s();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_silence_logging();
  set_fontsize(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = input.find('\n');
  const std::string_view format = input.substr(0, end);
  const std::string_view rest =
      end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  check_formats(format);
  run_overlay(format, rest);
  return 0;
}
