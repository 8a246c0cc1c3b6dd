/*
 * Turns what a pipeline knows about its image into short texts and numbers for display. The
 * functions that need DICOM attributes first obtain the image through get_dicom_image and give
 * nothing, or a shorter text, when the pipe holds another kind of image; the compression ratio
 * works on any pipe image. The helpers at the top do the formatting, trimming and sorting. Nothing
 * is stored between calls, so the functions can be called in any order and each reads the pipeline
 * afresh.
 */
#include "info/image_description.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <vector>

#include "host/application.h"
#include "host/birads.h"
#include "host/compressed_state.h"
#include "host/image_attributes.h"
#include "host/image_data.h"
#include "host/image_pipeline.h"

namespace {

constexpr Dicom_tag institution_address_tag = make_dicom_tag(0x0008, 0x0081);
// Read by get_field_of_view to decide which of the two lengths comes first.
constexpr Dicom_tag phase_encoding_direction_tag = make_dicom_tag(0x0018, 0x1312);

// Declared separately to carry the attribute, which lets the compiler check the arguments against
// the format string as it does for printf.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf into a string of the needed size (a localized label or a huge
// number cannot overflow a fixed buffer).
std::string format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so it gets a copy and `args` remains fresh for
  // the second pass.
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  // A negative size means a formatting error; like an empty result it gives "".
  if (size > 0) {
    // vsnprintf also writes a terminating null, which needs one more byte and is cut off again
    // afterwards: "FoV: 240.00 mm" takes 15 bytes and ends up as 14.
    text.resize(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(size));
  }
  va_end(args);
  return text;
}

// DICOM pads text values to an even length, so "ROW " has to match "ROW". The result is a view
// into the caller's text and must not outlive it.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // The casts matter because std::toupper is undefined for a negative char other than EOF.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// Inserts before the first name that compares greater, so the list stays sorted.
void insert_sorted(std::vector<std::string>& names, std::string name) {
  // Equal names stay in the order in which they arrived.
  const auto it = std::find_if(names.begin(), names.end(),
                               [&name](const std::string& other) { return other > name; });
  names.insert(it, std::move(name));
}

// Joins sorted prefixes, the view name and sorted suffixes, so the text does not depend on the
// order of differing prefixes or suffixes in the image. Prefix "M", view "MLO" and suffix "ID"
// give "MMLOID". An image without a known view gives "", whatever its modifiers.
std::string birads_view_name(const Image& image) {
  Code_sequence_item view;
  if (image.get_view_code(view) == 0) return {};
  std::string name = get_view_code_sequence_birads(
      view.code_value_m, view.coding_scheme_designator_m, view.code_meaning_m);
  if (name.empty()) return {};
  std::vector<std::string> prefixes;
  std::vector<std::string> suffixes;
  for (const Code_sequence_item& modifier : image.get_view_modifiers()) {
    const std::string& value = modifier.code_value_m;
    const std::string& scheme = modifier.coding_scheme_designator_m;
    const std::string& meaning = modifier.code_meaning_m;
    std::string m = get_view_modifier_code_sequence_birads(value, scheme, meaning);
    if (m.empty()) continue;
    // A replacement takes the place of the view name but keeps the prefixes and suffixes collected
    // so far; with several replacements the last one wins.
    if (is_modifier_view_replacement(value, scheme, meaning) != 0)
      name = std::move(m);
    else if (is_modifier_prefix(value, scheme, meaning) != 0)
      insert_sorted(prefixes, std::move(m));
    else
      insert_sorted(suffixes, std::move(m));
  }
  std::string text;
  for (const std::string& prefix : prefixes) text += prefix;
  text += name;
  for (const std::string& suffix : suffixes) text += suffix;
  return text;
}

// The text of a single-valued attribute, or nothing.
std::optional<std::string> single_value_text(const Image& image, Dicom_tag tag) {
  int count = 0;
  // An attribute with several values counts as missing, since there would be no rule for choosing
  // one.
  if (image.has_attribute(tag, &count) == 0 || count != 1) return std::nullopt;
  return image.get_attribute_text(tag, 0, 0);
}

}  // namespace

const Image* get_dicom_image(const Image_pipeline& pipe) {
  // The cast gives null both for no image and for an image of another type, so callers need a
  // single check.
  return dynamic_cast<const Image*>(pipe.get_pipe_image());
}

std::string localize_if_possible(const std::string& text) {
  const Application* app = qk_get_app();
  return app != nullptr ? app->localize(text) : text;
}

std::optional<float> get_compression_ratio(const Image_pipeline& pipe) {
  const IPipe_image* image = pipe.get_pipe_image();
  if (image == nullptr) return std::nullopt;
  // The factors come from the image file: a product beyond 64 bits gives
  // no ratio rather than a wrapped one.
  const auto dimension = [](int n) { return n > 0 ? static_cast<unsigned long long>(n) : 0ull; };
  // Dimensions below zero count as 0; converted directly to unsigned they would become huge
  // numbers.
  unsigned long long bits = image->get_samples_per_pixel(1);
  if (__builtin_mul_overflow(bits, dimension(image->get_height()), &bits) ||
      __builtin_mul_overflow(bits, dimension(image->get_width()), &bits) ||
      __builtin_mul_overflow(bits, image->get_bits_per_sample(8), &bits))
    return std::nullopt;
  const unsigned long long uncompressed = bits / 8;
  const Compressed_state* state = pipe.get_compressed_state();
  // An image not held compressed is its own stored size, which gives a ratio of exactly 1.
  unsigned long long stored = uncompressed;
  if (state != nullptr && state->use_compression() != 0) {
    const long bytes = state->get_bytes();
    stored = bytes > 0 ? static_cast<unsigned long long>(bytes) : 0;
  }
  // No ratio of an empty image or of nothing stored.
  if (stored == 0) return std::nullopt;
  float ratio = static_cast<float>(uncompressed) / static_cast<float>(stored);
  // 4000000 bytes stored in 1000000 give 4, stored in 3000000 they give 1.33 and so 2. A ratio of
  // 1 or below is left as it is.
  if (ratio > 1.0f && ratio < 2.0f) ratio = 2.0f;
  return ratio;
}

std::string get_view_information(const Image_pipeline& pipe) {
  const int laterality = pipe.get_original_image_laterality();
  std::string text = laterality == 1 ? "R" : laterality == 2 ? "L" : "";
  if (const Image* image = get_dicom_image(pipe)) text += birads_view_name(*image);
  return text;
}

// A phase encoding direction gives both lengths, its absence a single one. For 512 by 400 pixels
// at 0.5 mm, "COL" gives "FoV: 200.00 256.00 mm", "ROW" gives "FoV: 256.00 200.00 mm" and no
// direction "FoV: 256.00 mm".
std::optional<std::string> get_field_of_view(const Image_pipeline& pipe) {
  const Image* image = get_dicom_image(pipe);
  if (image == nullptr) return std::nullopt;
  Pixel_spacing_info info;
  pipe.get_pixel_spacing_info(info);
  double a = 0.0;
  double b = 0.0;
  // The imager spacing is preferred and the general pixel spacing is tried only when the first
  // does not return 1.
  if (info.imager_pixel_spacing_m.get_pixel_spacing(a, b) != 1 &&
      info.pixel_spacing_m.get_pixel_spacing(a, b) != 1)
    return std::nullopt;
  const int width = image->get_width();
  const int height = image->get_height();
  const double along_width = width * a;
  const double along_height = height * b;
  const std::string label = localize_if_possible("FoV");
  if (const auto direction = single_value_text(*image, phase_encoding_direction_tag)) {
    const std::string_view d = trim_blanks(*direction);
    if (equal_ignoring_case(d, "COL") || equal_ignoring_case(d, "COLUMN"))
      return format_text("%s: %.2lf %.2lf mm", label.c_str(), along_height, along_width);
    if (equal_ignoring_case(d, "ROW"))
      return format_text("%s: %.2lf %.2lf mm", label.c_str(), along_width, along_height);
  }
  // The choice compares pixel counts, not millimetres; equal counts take the height.
  return format_text("%s: %.2lf mm", label.c_str(), width > height ? along_width : along_height);
}

std::string get_institution_address(const Image_pipeline& pipe) {
  const Image* image = get_dicom_image(pipe);
  if (image == nullptr || image->has_attribute(institution_address_tag, nullptr) == 0) return {};
  std::string text = image->get_attribute_text(institution_address_tag, 0, 0).value_or("");
  // Each line break character becomes one blank, so a CR LF pair leaves two.
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}
