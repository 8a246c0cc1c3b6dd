/*
 * Answers a "%" token by finding it in a fixed table and calling the reader stored beside its
 * name. evaluate_image_state_token copies the pipeline's state once and passes the copy on with
 * the pipeline, from which readers take whatever the state lacks. A reader's return value tells
 * whether the token follows the view state, not whether a value was found. A missing source shows
 * only in that the caller's value stays as it was.
 */
#include "info/image_state_tokens.h"

#include <array>
#include <climits>
#include <string>

#include "host/attribute_value.h"
#include "host/compressed_state.h"
#include "host/image_data.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/pipe_state.h"
#include "host/qk_log.h"
#include "info/image_description.h"
#include "info/orientation_codes.h"

namespace {

// What a token reads: the pipeline and a copy of its state.
struct Token_source {
  // Held by reference, so a Token_source must not outlive the pipeline it was made for.
  const Image_pipeline& pipe;
  Internal_pipe_state state;
};

using Token_reader = int (*)(const Token_source&, Attribute_value&);

// The name includes the "%" and is compared as a whole, so "%compression" cannot catch
// "%compression_bytes" whatever the order of the table.
struct Token {
  std::string_view name;
  Token_reader read;
};

// size_t can hold more than long; a larger size is given as LONG_MAX rather than turning negative.
long byte_count(std::size_t bytes) {
  return bytes > static_cast<std::size_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(bytes);
}

// Null when the image is not held compressed.
const Compressed_state* compression_in_use(const Image_pipeline& pipe) {
  const Compressed_state* state = pipe.get_compressed_state();
  return state != nullptr && state->use_compression() != 0 ? state : nullptr;
}

int current_image(const Token_source& s, Attribute_value& value) {
  // The index counts from 0 and the shown number from 1, so index 0 gives 1. Without a view
  // nothing is set.
  if (const Image_view* view = s.pipe.get_view()) value = view->get_pipe_index(&s.pipe) + 1;
  return 0;
}

int number_of_images(const Token_source& s, Attribute_value& value) {
  if (const Image_view* view = s.pipe.get_view()) value = view->get_real_num_images();
  return 0;
}

// Group 0 means no group and sets an empty text, which lets Info_block leave the line out. The
// number is part of the text before it is localized: group 3 looks up "Sync group: 3".
int sync_group(const Token_source& s, Attribute_value& value) {
  const Image_view* view = s.pipe.get_view();
  if (view == nullptr) return 0;
  const int group = view->get_sync_group();
  value = group == 0 ? std::string() : localize_if_possible("Sync group: " + std::to_string(group));
  return 1;
}

int window_center(const Token_source& s, Attribute_value& value) {
  value = s.state.window_center_m;
  return 1;
}

int window_width(const Token_source& s, Attribute_value& value) {
  value = s.state.window_width_m;
  return 1;
}

// The edges lie half a width from the centre: centre 40 and width 400 give -160 here and 240 in
// window_upper.
int window_lower(const Token_source& s, Attribute_value& value) {
  value = s.state.window_center_m - s.state.window_width_m * 0.5;
  return 1;
}

int window_upper(const Token_source& s, Attribute_value& value) {
  value = s.state.window_center_m + s.state.window_width_m * 0.5;
  return 1;
}

int window_desc(const Token_source& s, Attribute_value& value) {
  value = s.state.window_description_m;
  return 1;
}

int zoom(const Token_source& s, Attribute_value& value) {
  value = s.state.zoom_m;
  return 1;
}

int view_width(const Token_source& s, Attribute_value& value) {
  value = s.pipe.get_view_width();
  return 1;
}

int view_height(const Token_source& s, Attribute_value& value) {
  value = s.pipe.get_view_height();
  return 1;
}

// Hardware rendering is asked first and hides whether the image is resampled; "Pyramid" is what
// remains when neither holds.
int resampled(const Token_source& s, Attribute_value& value) {
  value = s.pipe.is_hardware_rendering() != 0 ? "Hardware"
          : s.pipe.is_resampled() != 0        ? "Resampled"
                                              : "Pyramid";
  return 1;
}

// Reads the cached image, so the value stays unset while nothing is cached; the return is 1 all
// the same.
int image_width(const Token_source& s, Attribute_value& value) {
  if (const QK_image* image = s.pipe.get_cached_image()) value = image->get_width();
  return 1;
}

int image_height(const Token_source& s, Attribute_value& value) {
  if (const QK_image* image = s.pipe.get_cached_image()) value = image->get_height();
  return 1;
}

int orientation(const Token_source& s, Attribute_value& value) {
  // An orientation without an entry in the code table leaves the value unchanged.
  if (const Orientation_code* code = find_orientation_code(s.state.orientation_m))
    value = std::string(code->label);
  return 1;
}

// Gives the compressed size when compression is in use and otherwise the same number as
// image_bytes. A cached image is required in both cases, even though the compressed size does not
// come from it.
int compression_bytes(const Token_source& s, Attribute_value& value) {
  const QK_image* image = s.pipe.get_cached_image();
  if (image == nullptr) return 1;
  const Compressed_state* compressed = compression_in_use(s.pipe);
  value = compressed != nullptr ? compressed->get_bytes() : byte_count(image->get_byte_size());
  return 1;
}

int image_bytes(const Token_source& s, Attribute_value& value) {
  if (const QK_image* image = s.pipe.get_cached_image()) value = byte_count(image->get_byte_size());
  return 1;
}

// An image not held compressed reports 0 layers, and in compression_percent the full 100.
int compression_layers(const Token_source& s, Attribute_value& value) {
  const Compressed_state* compressed = compression_in_use(s.pipe);
  value = compressed != nullptr ? compressed->get_layer() : 0;
  return 1;
}

int compression_percent(const Token_source& s, Attribute_value& value) {
  const Compressed_state* compressed = compression_in_use(s.pipe);
  // The fraction runs on a scale of 1, so 0.25 becomes 25.
  value =
      compressed != nullptr ? static_cast<float>(compressed->get_fraction_bytes() * 100.0) : 100.0f;
  return 1;
}

int compression(const Token_source& s, Attribute_value& value) {
  // When no ratio can be computed the value is left alone instead of being set to 0.
  if (const auto ratio = get_compression_ratio(s.pipe)) value = *ratio;
  return 1;
}

// Returns 0 because the address does not change with the view state. A missing address still sets
// the value, to an empty text.
int institution_address(const Token_source& s, Attribute_value& value) {
  value = get_institution_address(s.pipe);
  return 0;
}

int view_information(const Token_source& s, Attribute_value& value) {
  value = get_view_information(s.pipe);
  return 0;
}

int fov(const Token_source& s, Attribute_value& value) {
  // Without a DICOM image or spacing the value stays unset, unlike the two readers above, which
  // set an empty text.
  if (auto text = get_field_of_view(s.pipe)) value = std::move(*text);
  return 0;
}

// The size must be raised with each new entry: too small a number does not compile, while too
// large a one leaves entries with an empty name and a null reader, which an empty token would
// match and call.
constexpr std::array<Token, 23> tokens = {{
    {"%current_image", current_image},
    {"%number_of_images", number_of_images},
    {"%sync_group", sync_group},
    {"%window_center", window_center},
    {"%window_width", window_width},
    {"%window_lower", window_lower},
    {"%window_upper", window_upper},
    {"%window_desc", window_desc},
    {"%zoom", zoom},
    {"%view_width", view_width},
    {"%view_height", view_height},
    {"%resampled", resampled},
    {"%image_width", image_width},
    {"%image_height", image_height},
    {"%orientation", orientation},
    {"%compression_bytes", compression_bytes},
    {"%image_bytes", image_bytes},
    {"%compression_layers", compression_layers},
    {"%compression_percent", compression_percent},
    {"%compression", compression},
    {"%institution_address", institution_address},
    {"%view_information", view_information},
    {"%fov", fov},
}};

}  // namespace

int evaluate_image_state_token(const Image_pipeline& pipe, std::string_view token,
                               Attribute_value& value) {
  Token_source source{pipe, {}};
  // Must come before the lookup, since the readers take window, zoom and orientation from this
  // copy.
  pipe.get_state(source.state);
  for (const Token& entry : tokens)
    if (entry.name == token) return entry.read(source, value);
  qk_log(qk_log_level::warning, "get_im_info_attribute",
         "Unknown image state variable: " + std::string(token));
  return 0;
}
