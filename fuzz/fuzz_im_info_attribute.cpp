// Attribute expressions of the image information text on a fixed DICOM image.
// Input: the first byte chooses the value index (low two bits) and the
// pipeline's rotation and mirroring (the next bits); the first line is the
// expression, lines "@gggg,eeee=a\b" replace an attribute of the image by
// the values a, b; the remaining text is the section's Tag/Data children.
// Besides crashes, numbers must read back from their text form.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_log.h"
#include "tests/info/info_test_host.h"

namespace {

// Answers the orientation queries from plain fields, so the target can set any turn and mirroring
// straight from the mode byte.
class Turned_pipeline : public Info_pipeline {
 public:
  int get_rotation() const override { return rotation_m; }
  int is_flipped_horizontally() const override { return flip_h_m; }
  int is_flipped_vertically() const override { return flip_v_m; }
  int rotation_m = 0;
  int flip_h_m = 0;
  int flip_v_m = 0;
};

// The members point at one another and the application is registered globally, so a copy would
// still refer to the original's members; copying is therefore deleted.
struct Attribute_host {
  Attribute_host() {
    view.app_m = &app;
    view.pipe_m = &pipe;
    view.real_num_images_m = 12;
    view.sync_group_m = 2;
    pipe.view_m = &view;
    pipe.pipe_image_m = &image;
    pipe.compressed_m = &compressed;
    pipe.container_m = &container;
    pipe.image_m = &cached;
    pipe.view_width_m = 512;
    pipe.view_height_m = 384;
    pipe.scale_x_m = pipe.scale_y_m = 2.0;
    pipe.spacing_m.pixel_spacing_m.set(0.5, 0.5);
    pipe.state_m.window_center_m = 40;
    pipe.state_m.window_width_m = 400;
    container.pipe_m = &pipe;
    container.values_m["PatientComment"] = Attribute_value("model text");
    container.values_m["Priority"] = Attribute_value(3);
    cached.width_m = 64;
    cached.height_m = 48;
    // Two bytes per pixel, 64 * 48 * 2 = 6144, in step with the 16 bits and the 64 by 48 size
    // given to the image below.
    cached.bytes_m = 64 * 48 * 2;
    compressed.bytes_m = 1024;
    compressed.layers_m = 3;
    compressed.fraction_m = 0.25;
    image.width_m = 64;
    image.height_m = 48;
    image.bits_m = 16;
    image.set(0x8, 0x20, {"20240131"});
    image.set(0x8, 0x30, {"101530.25"});
    image.set(0x8, 0x60, {"MG"});
    image.set(0x8, 0x80, {"General Hospital "});
    image.set(0x8, 0x81, {"1 Main Street\r\nTown"});
    image.set(0x10, 0x10, {"DOE^JANE"});
    image.set(0x18, 0x1164, {"0.1", "0.1"});
    image.set(0x20, 0x13, {"  7"});
    image.set(0x20, 0x20, {"A", "R"});
    image.set(0x20, 0x32, {"-120.5", "80", "12.25"});
    // An oblique row direction: 0.8 and -0.6 give a unit vector (0.64 + 0.36 = 1) between two
    // axes, and the column direction is perpendicular to it.
    image.set(0x20, 0x37, {"0.8", "-0.6", "0", "0", "0", "-1"});
    image.set(0x28, 0x10, {"48"});
    image.set(0x28, 0x11, {"64"});
    image.set(0x28, 0x30, {"0.5", "0.5"});
    image.set(0x28, 0x1050, {"40", "60"});
    image.set(0x28, 0x1051, {"400", "300"});
    image.view_code_m = Code_sequence_item{"R-10226", "SRT", "medio-lateral oblique"};
    image.modifiers_m = {{"R-102D6", "SRT", "magnification"}};
    qk_set_app(&app);
  }
  // Runs before the members are destroyed, so the global pointer never outlives the application.
  ~Attribute_host() { qk_set_app(nullptr); }
  Attribute_host(const Attribute_host&) = delete;
  Attribute_host& operator=(const Attribute_host&) = delete;

  Test_application app;
  Test_dicom_image image;
  Test_cached_image cached;
  Test_compressed_state compressed;
  Test_model_container container;
  Turned_pipeline pipe;
  Info_view view;
};

// Cuts the first line off the text and returns it without its newline. With no newline left, the
// whole text is the line and the text becomes empty, which ends the caller's loop.
std::string_view take_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return line;
}

// Reads at most four hex digits and stops at the first other character, so the result stays within
// 0xFFFF: "0010,0020" gives 0x10, and text without a leading digit gives 0.
unsigned hex_part(std::string_view text) {
  unsigned value = 0;
  for (char c : text.substr(0, 4)) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) break;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

// "@gggg,eeee=a\b": the attribute's values, split at backslashes.
void replace_attribute(Test_dicom_image& image, std::string_view line) {
  const std::size_t comma = line.find(',');
  const std::size_t equals = line.find('=');
  // A comma after the equals sign belongs to the values, so "@0010=a,b" is ignored and the image
  // keeps its attribute.
  if (comma == std::string_view::npos || equals == std::string_view::npos || comma > equals) return;
  std::vector<std::string> values;
  std::string_view rest = line.substr(equals + 1);
  // Adds at least one value: nothing after the equals sign gives one empty string, and "a\" gives
  // "a" and an empty string.
  while (true) {
    const std::size_t slash = rest.find('\\');
    values.emplace_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  image.set(hex_part(line.substr(1)), hex_part(line.substr(comma + 1)), std::move(values));
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// A number's text reads back as the same number of the same type.
void check_number_text(const Attribute_value& value) {
  if (!value.is_number()) return;
  // A NaN is unequal even to itself, so the comparison below could not hold for it; infinities are
  // left out as well.
  if (!std::isfinite(value.get_double())) return;
  const std::string text = value.get_string();
  Attribute_value again;
  // The text is parsed under the value's own type, so a change of type cannot pass as a match.
  if (again.put_string(text, value.get_type()) != 1 || !(again == value))
    fail("number of type " + std::to_string(value.get_type()) + " does not read back from \"" +
         text + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_silence_logging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // For example 0x16 gives value index 2, a rotation of 90 degrees and horizontal mirroring only;
  // the top two bits are ignored.
  const unsigned mode = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  // Built anew for each input, so replaced attributes do not carry over into the next run.
  Attribute_host host;
  host.pipe.rotation_m = static_cast<int>((mode >> 2) & 3u) * 90;
  host.pipe.flip_h_m = (mode >> 4) & 1u;
  host.pipe.flip_v_m = (mode >> 5) & 1u;

  Tagparse section("Data");
  // The expression line must be taken first, even if it starts with '@'; only the lines after it
  // can replace attributes.
  section.set_value(std::string(take_line(text)));
  while (!text.empty() && text.front() == '@') replace_attribute(host.image, take_line(text));
  Tagparse mappings('<', '>', '.');
  // Text that does not parse leaves the section with its expression alone, and the run goes on.
  if (mappings.parse(text)) {
    for (const auto& child : mappings.children()) *section.add_tag(child->get_name()) = *child;
  }

  Attribute_value value;
  get_im_info_attribute(&host.pipe, &section, value, mode & 3u);
  check_number_text(value);
  (void)value.get_string();

  Attribute_value rows;
  Attribute_value columns;
  // The second call turns the row and column strings of the first into the horizontal and vertical
  // ones, so the order matters.
  calculate_orientation_strings(rows, columns, &host.pipe);
  std::string horizontal;
  std::string vertical;
  rotation_adjust_orientation_strings(rows, columns, horizontal, vertical, &host.pipe);
  return 0;
}
