#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "host/attribute_value.h"
#include "host/image_pipeline.h"
#include "host/pipe_state.h"
#include "host/qk_log.h"
#include "host/tagparse.h"
#include "info/im_info_attribute.h"
#include "info/orientation_codes.h"

namespace {

// Image Orientation (Patient): row and column direction cosines.
constexpr std::string_view image_orientation_reference = "[20,37,DS]";
constexpr unsigned long orientation_value_count = 6;
// A component counts for a direction letter only above this magnitude.
constexpr double letter_threshold = 0.5;

// Letters of the positive and negative direction of each patient axis.
constexpr std::array<std::string_view, 3> axis_letters = {"LR", "PA", "HF"};
constexpr std::string_view direction_letters = "APLRHF";
constexpr std::string_view opposite_letters = "PARLFH";

struct Component {
  double value;
  int axis;  // 0 x, 1 y, 2 z
};

// Letters of a direction vector, its largest components first.
std::string direction_text(std::array<Component, 3> v) {
  // Pairwise, so that equal magnitudes keep their order.
  for (int i = 0; i < 2; ++i)
    for (int j = i + 1; j < 3; ++j)
      if (std::fabs(v[j].value) > std::fabs(v[i].value)) std::swap(v[i], v[j]);
  std::string text;
  for (const Component& c : v) {
    if (c.value > letter_threshold)
      text += axis_letters[c.axis][0];
    else if (c.value < -letter_threshold)
      text += axis_letters[c.axis][1];
  }
  return text;
}

// The direction letters of `source`, each replaced by its opposite when
// `mirrored`; other characters are dropped.
std::string displayed_letters(const std::string& source, bool mirrored) {
  std::string text;
  for (char c : source) {
    const std::size_t at = direction_letters.find(c);
    if (at != std::string_view::npos) text += mirrored ? opposite_letters[at] : c;
  }
  return text;
}

}  // namespace

int calculate_orientation_strings(Attribute_value& row_letters, Attribute_value& column_letters,
                                  Image_pipeline* pipe) {
  Tagparse section;
  section.set_value(std::string(image_orientation_reference));
  std::array<double, orientation_value_count> cosines{};
  for (unsigned long i = 0; i < orientation_value_count; ++i) {
    Attribute_value value;
    get_im_info_attribute(pipe, &section, value, i);
    if (value.get_type() != Attribute_value::double_type) return 0;
    cosines[i] = value.get_double();
  }
  row_letters = "";
  column_letters = "";
  const std::string row = direction_text({{{cosines[0], 0}, {cosines[1], 1}, {cosines[2], 2}}});
  const std::string column = direction_text({{{cosines[3], 0}, {cosines[4], 1}, {cosines[5], 2}}});
  if (row.empty() || column.empty()) return 0;
  row_letters = row;
  column_letters = column;
  return 1;
}

void rotation_adjust_orientation_strings(const Attribute_value& row_letters,
                                         const Attribute_value& column_letters,
                                         std::string& horizontal_text, std::string& vertical_text,
                                         Image_pipeline* pipe) {
  horizontal_text.clear();
  vertical_text.clear();
  if (pipe == nullptr) {
    qk_log(qk_log_level::error, "rotation_adjust_orientation_strings", "Pipe not specified.");
    return;
  }
  Internal_pipe_state state;
  pipe->get_state(state);
  // An unknown code says nothing about what the screen shows: no letters
  // rather than possibly wrong ones.
  const Orientation_code* code = find_orientation_code(state.orientation_m);
  if (code == nullptr) return;
  const std::string row = row_letters.get_string();
  const std::string column = column_letters.get_string();
  horizontal_text = displayed_letters(code->transposed ? column : row, code->mirror_horizontal);
  vertical_text = displayed_letters(code->transposed ? row : column, code->mirror_vertical);
}
