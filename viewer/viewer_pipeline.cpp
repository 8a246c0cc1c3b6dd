/*
 * Turns an image's stored pixels and a display state into the picture of a pane. The geometry
 * setters change state_m and then call update_geometry, which recomputes the mapping and raises
 * both revision counters, while a window change raises only revision_m. Rendering first brings the
 * lookup table up to date, which may settle a pending window and decode the pixels, and then hands
 * pixels, mapping and table to the renderer. Pixels, window, range and table are filled in lazily
 * through mutable members, so even const calls can modify the object.
 */
#include "viewer/viewer_pipeline.h"

#include <array>
#include <cmath>

#include "host/image_display.h"
#include "viewer/dicom_image.h"
#include "viewer/image_calibrations.h"
#include "viewer/view_image.h"

namespace {

struct Rotation_and_flip {
  int rotation;
  int flipped;
};

// Each orientation code as a clockwise rotation followed by an optional
// horizontal flip.
constexpr std::array<Rotation_and_flip, 8> code_decomposition = {
    {{0, 0}, {0, 1}, {180, 1}, {180, 0}, {90, 1}, {90, 0}, {270, 0}, {270, 1}}};

// A code outside 0 to 7 is treated as code 0, which keeps the table index in range. Code 4, for
// example, is 90 degrees and then a flip.
Rotation_and_flip decompose(IM_ORIENT code) {
  return code >= 0 && code <= 7 ? code_decomposition[static_cast<std::size_t>(code)]
                                : code_decomposition[0];
}

// (row, column) spacing -> (horizontal, vertical) millimetres per pixel.
bool horizontal_vertical(const Pixel_spacing& spacing, double& x, double& y) {
  // On failure x and y are left as they were, so callers can try several sources in turn. Spacings
  // of 0.2 between rows and 0.1 between columns give x = 0.1 and y = 0.2.
  double row = 0.0;
  double column = 0.0;
  if (spacing.get_pixel_spacing(row, column) == 0) return false;
  x = column;
  y = row;
  return true;
}

}  // namespace

Viewer_pipeline::Viewer_pipeline(const View_image* image, int image_index, Image_view* view,
                                 Image_calibrations* calibrations)
    : image_index_m(image_index),
      view_m(view),
      calibrations_m(calibrations),
      model_attributes_m(image, image_index) {
  id_m = image_index;
  // The image has to be taken before the geometry is computed, because update_geometry reads its
  // width and height.
  take_image(image);
  update_geometry();
}

// Drops everything derived from the previous image, including a remembered decoding error, before
// it looks at the new one. Orientation, zoom, pan and crop in state_m are kept; only the window is
// chosen anew.
void Viewer_pipeline::take_image(const View_image* image) {
  image_m = image;
  pixels_m.reset();
  decode_error_m.clear();
  renderer_m.reset();
  range_known_m = false;
  window_pending_m = false;
  if (image_m == nullptr) return;
  const Dicom_image_facts& facts = image_m->facts();
  if (facts.is_colour()) {
    // Colour is shown as it is stored: the identity window over 0..255.
    state_m.window_center_m = 128.0;
    state_m.window_width_m = 256.0;
    state_m.window_description_m = "default";
  } else if (facts.has_window_m) {
    state_m.window_center_m = facts.window_center_m;
    state_m.window_width_m = facts.window_width_m;
    state_m.window_description_m = "default";
  } else {
    // The value range needs decoded pixels, so the choice is left to ensure_window and taking an
    // image does not decode it.
    window_pending_m = true;
  }
}

int Viewer_pipeline::init(const IImage_pipe_container* /*container*/, int id, Image_view* view,
                          IImage_provider* provider, int /*flags*/) {
  // The provider is checked before any member changes, so a refused call leaves the pipeline as it
  // was. The image index is kept in either case; only id_m takes the new id.
  const auto* image = dynamic_cast<const View_image*>(provider);
  if (image == nullptr) return 0;
  id_m = id;
  view_m = view;
  model_attributes_m = Model_attribute_source(image, image_index_m);
  take_image(image);
  update_geometry();
  return 1;
}

void Viewer_pipeline::set_output(Image_display* surface, int x, int y, int width, int height) {
  output_m = surface;
  set_pane(x, y, width, height);
}

void Viewer_pipeline::flush(int /*a*/, int /*b*/, int /*c*/) {
  // The cast also gives null when no output has been set, so flush then does nothing.
  auto* frame = dynamic_cast<Frame_surface*>(output_m);
  if (frame == nullptr) return;
  Pane_picture picture;
  render(picture);
  frame->put_pane_picture(origin_x_m, origin_y_m, picture);
}

// A non-empty decode_error_m marks a failed attempt and prevents further ones until take_image
// clears it. Newly decoded pixels invalidate the renderer's contents and the known range.
bool Viewer_pipeline::ensure_pixels() const {
  if (pixels_m != nullptr) return true;
  if (image_m == nullptr || !decode_error_m.empty()) return false;
  pixels_m = image_m->decoded(decode_error_m);
  if (pixels_m == nullptr) {
    // The error text doubles as the failure flag: left empty, it would make each later call try to
    // decode again.
    if (decode_error_m.empty()) decode_error_m = image_m->describe() + ": cannot be decoded";
    return false;
  }
  renderer_m.reset();
  range_known_m = false;
  return true;
}

void Viewer_pipeline::pixel_range(int& low, int& high) const {
  // The range is scanned once per decoding. Without pixels the last known values are returned,
  // which are 0 and 0 at first.
  if (!range_known_m && pixels_m != nullptr) {
    pixels_m->pixels().value_range(low_m, high_m);
    range_known_m = true;
  }
  low = low_m;
  high = high_m;
}

void Viewer_pipeline::ensure_window() const {
  if (!window_pending_m) return;
  // Cleared before decoding, so the attempt is made once; if it fails, the window already in
  // state_m stays.
  window_pending_m = false;
  if (!ensure_pixels()) return;
  const Dicom_image_facts& facts = image_m->facts();
  int low = 0;
  int high = 0;
  pixel_range(low, high);
  const double offset = static_cast<double>(pixels_m->pixels().value_offset());
  // The window covers both end values in rescaled units. Stored values 0 to 4095 with offset 0,
  // slope 1 and intercept -1024 give a = -1024 and b = 3071, hence centre 1024 and width 4096. A
  // negative slope makes b smaller than a, which fabs allows for.
  const double a = (low + offset) * facts.rescale_slope_m + facts.rescale_intercept_m;
  const double b = (high + offset) * facts.rescale_slope_m + facts.rescale_intercept_m;
  state_m.window_center_m = (a + b) / 2.0 + 0.5;
  state_m.window_width_m = std::fabs(b - a) + 1.0;
  state_m.window_description_m = "full range";
  ++revision_m;
}

// A window found from the pixels stays in state_m, so it does not have to be found again after the
// next decoding.
void Viewer_pipeline::release_pixels() {
  pixels_m.reset();
  renderer_m.reset();
}

void Viewer_pipeline::get_state(Internal_pipe_state& state) const {
  // May decode the image: the caller is to see the settled window, not the values held while one
  // is pending.
  ensure_window();
  state = state_m;
}

// Has to follow each change of state_m that affects the mapping. Without an image the mapping is
// computed for a 1 by 1 grid. The separate geometry counter lets render tell the renderer about
// mapping changes apart from window changes.
void Viewer_pipeline::update_geometry() {
  const int w = image_m != nullptr ? image_m->get_width() : 1;
  const int h = image_m != nullptr ? image_m->get_height() : 1;
  geometry_m.update(w, h, state_m);
  ++revision_m;
  ++geometry_revision_m;
}

void Viewer_pipeline::transform_point(QK_Point& point) const {
  point = geometry_m.image_to_device(point);
}

void Viewer_pipeline::invert_point(QK_Point& point) const {
  point = geometry_m.device_to_image(point);
}

void Viewer_pipeline::transform_point_no_offset(QK_Point& point, int width, int height) const {
  // The cached image is the full-resolution original: its grid is the
  // image's own, scaled when another grid size is asked for.
  if (image_m == nullptr || image_m->get_width() <= 0 || image_m->get_height() <= 0) return;
  // Scales the pixel's centre, not its corner, and rounds down, so the last pixel stays inside the
  // new grid. From 100 to 50 columns, 3 becomes floor(3.5 * 50 / 100) = 1 and 99 becomes 49.
  const auto scale = [](int v, int to, int from) {
    if (to == from) return v;
    return static_cast<int>(std::floor((v + 0.5) * to / from));
  };
  point.x_m = scale(point.x_m, width, image_m->get_width());
  point.y_m = scale(point.y_m, height, image_m->get_height());
}

int Viewer_pipeline::get_transform(XFORM& xform) const {
  xform = geometry_m.world_transform();
  return 1;
}

int Viewer_pipeline::get_original_pixel_size(double& x, double& y) const {
  x = y = 0.0;
  if (image_m == nullptr) return 0;
  const Pixel_spacing_info& spacing = image_m->facts().spacing_m;
  // The first source that has a spacing wins. get_original_pixel_size_source tries them in the
  // same order; change both together, or the reported source will not match the size.
  if (horizontal_vertical(spacing.pixel_spacing_m, x, y)) return 1;
  if (horizontal_vertical(spacing.imager_pixel_spacing_m, x, y)) return 1;
  if (horizontal_vertical(spacing.us_physical_delta_m, x, y)) return 1;
  return 0;
}

Pixel_size_source Viewer_pipeline::get_original_pixel_size_source() const {
  if (image_m == nullptr) return Pixel_size_source::none;
  const Pixel_spacing_info& spacing = image_m->facts().spacing_m;
  double x = 0.0;
  double y = 0.0;
  if (horizontal_vertical(spacing.pixel_spacing_m, x, y)) return Pixel_size_source::pixel_spacing;
  if (horizontal_vertical(spacing.imager_pixel_spacing_m, x, y))
    return Pixel_size_source::imager_pixel_spacing;
  if (horizontal_vertical(spacing.us_physical_delta_m, x, y))
    return Pixel_size_source::ultrasound_delta;
  return Pixel_size_source::none;
}

// A manual calibration takes precedence over the header, as it does in get_pixel_size and
// get_pixel_aspect_ratio.
Pixel_size_source Viewer_pipeline::get_pixel_size_source() const {
  return is_manually_calibrated() != 0 ? Pixel_size_source::manual_calibration
                                       : get_original_pixel_size_source();
}

int Viewer_pipeline::get_pixel_size(double& x, double& y) const {
  if (calibrations_m != nullptr && calibrations_m->get_calibration(image_index_m, x, y) != 0)
    return 1;
  return get_original_pixel_size(x, y);
}

int Viewer_pipeline::get_pixel_calibration(double& a, double& b) const {
  double x = 0.0;
  double y = 0.0;
  a = b = 0.0;
  if (calibrations_m == nullptr || calibrations_m->get_calibration(image_index_m, x, y) == 0)
    return 0;
  a = y;  // row spacing first, as the other sources
  b = x;
  return 1;
}

bool Viewer_pipeline::set_manual_calibration(double x, double y) {
  if (calibrations_m == nullptr) return false;
  // One non-positive value is enough to clear the calibration, and clearing reports success
  // whether or not one was stored.
  if (x <= 0.0 || y <= 0.0) {
    calibrations_m->clear_calibration(image_index_m);
    return true;
  }
  return calibrations_m->set_calibration(image_index_m, x, y);
}

void Viewer_pipeline::get_pixel_spacing_info(Pixel_spacing_info& info) const {
  info = image_m != nullptr ? image_m->facts().spacing_m : Pixel_spacing_info{};
}

double Viewer_pipeline::get_original_pixel_aspect_ratio() const {
  double x = 0.0;
  double y = 0.0;
  // The ratio is vertical over horizontal: y = 0.2 and x = 0.1 give 2. A real spacing is preferred
  // to the header's ratio, and 1 is assumed when there is neither.
  if (get_original_pixel_size(x, y) != 0) return y / x;
  if (image_m != nullptr && image_m->facts().pixel_aspect_ratio_m > 0.0)
    return image_m->facts().pixel_aspect_ratio_m;
  return 1.0;
}

double Viewer_pipeline::get_pixel_aspect_ratio() const {
  double x = 0.0;
  double y = 0.0;
  if (calibrations_m != nullptr && calibrations_m->get_calibration(image_index_m, x, y) != 0)
    return y / x;
  return get_original_pixel_aspect_ratio();
}

int Viewer_pipeline::is_manually_calibrated() const {
  double x = 0.0;
  double y = 0.0;
  return calibrations_m != nullptr ? calibrations_m->get_calibration(image_index_m, x, y) : 0;
}

int Viewer_pipeline::original_pixels_are_non_square() const {
  // The tolerance keeps rounding in the quotient from making square pixels count as non-square.
  return std::fabs(get_original_pixel_aspect_ratio() - 1.0) > 1e-6 ? 1 : 0;
}

int Viewer_pipeline::get_rotation() const { return decompose(state_m.orientation_m).rotation; }

int Viewer_pipeline::is_flipped_horizontally() const {
  return decompose(state_m.orientation_m).flipped;
}

IM_ORIG_LAT Viewer_pipeline::get_original_image_laterality() const {
  return image_m != nullptr ? image_m->laterality_code() : 0;
}

int Viewer_pipeline::get_tissue_region(QK_Rectangle& rect) const {
  // A region set by the host overrides the ultrasound region of the header. With neither, rect is
  // left untouched.
  if (tissue_region_m) {
    rect = *tissue_region_m;
    return 1;
  }
  if (image_m != nullptr && image_m->facts().ultrasound_region_m) {
    rect = *image_m->facts().ultrasound_region_m;
    return 1;
  }
  return 0;
}

const QK_image* Viewer_pipeline::get_cached_image() const {
  return ensure_pixels() ? pixels_m.get() : nullptr;
}

const IPipe_image* Viewer_pipeline::get_pipe_image() const { return image_m; }

IImage_provider* Viewer_pipeline::get_image_provider() const {
  // The interface hands out a non-const provider while the pipeline holds its image as const.
  return const_cast<View_image*>(image_m);
}

// The results are not the image's own codes: 0 and 1 become 1 and 2, any other code becomes 0, and
// -1 means there is no image.
int Viewer_pipeline::get_photometric() const {
  if (image_m == nullptr) return -1;
  switch (image_m->photometric_code()) {
    case 0:
      return 1;  // MONOCHROME1
    case 1:
      return 2;  // MONOCHROME2
    default:
      return 0;
  }
}

unsigned short Viewer_pipeline::get_pixel_depth() const {
  return image_m != nullptr ? static_cast<unsigned short>(image_m->facts().bits_stored_m) : 0;
}

int Viewer_pipeline::get_lookup_table(long& first, long& end,
                                      Auto_heap_storage_pointer<unsigned char>& table) const {
  const Lookup_table& lut = get_lookup_table();
  first = lut.first_input_value();
  end = lut.end_value();
  table = {lut.bytes().data(), lut.bytes().size()};
  return lut.bytes().empty() ? 0 : 1;
}

int Viewer_pipeline::is_cropping_applied() const {
  // The crop size is a fraction of the whole, so 1.0 in both directions means no cropping,
  // wherever the crop centre lies.
  return state_m.crop_width_m < 1.0 || state_m.crop_height_m < 1.0 ? 1 : 0;
}

void Viewer_pipeline::get_viewport_origin(int& x, int& y) const {
  x = origin_x_m;
  y = origin_y_m;
}

double Viewer_pipeline::get_rescale_slope() const {
  return image_m != nullptr ? image_m->facts().rescale_slope_m : 1.0;
}

double Viewer_pipeline::get_rescale_intercept() const {
  return image_m != nullptr ? image_m->facts().rescale_intercept_m : 0.0;
}

void Viewer_pipeline::set_state(const Internal_pipe_state& state) {
  // Without this, a window still pending would later overwrite the one given here.
  window_pending_m = false;
  state_m = state;
  // One non-finite value replaces both: centre NaN with width 400 becomes centre 0 and width 1.
  if (!std::isfinite(state_m.window_center_m) || !std::isfinite(state_m.window_width_m)) {
    state_m.window_center_m = 0.0;
    state_m.window_width_m = 1.0;
  }
  state_m.window_width_m = std::max(state_m.window_width_m, 1.0);
  update_geometry();
}

void Viewer_pipeline::set_pane(int x, int y, int width, int height) {
  // An unchanged pane returns early, so repeated layouts do not raise the revisions. Sizes are
  // compared after clamping, so a width of -5 matches a stored 0.
  if (x == origin_x_m && y == origin_y_m && std::max(width, 0) == state_m.pane_width_m &&
      std::max(height, 0) == state_m.pane_height_m)
    return;
  origin_x_m = x;
  origin_y_m = y;
  state_m.pane_width_m = std::max(width, 0);
  state_m.pane_height_m = std::max(height, 0);
  update_geometry();
}

void Viewer_pipeline::set_zoom(double zoom) {
  state_m.zoom_m = zoom;
  state_m.fit_m = 0;
  state_m.fit2_m = 0;
  update_geometry();
}

void Viewer_pipeline::set_fit() {
  state_m.fit_m = 1;
  update_geometry();
}

void Viewer_pipeline::set_pan_center(double x, double y) {
  state_m.pan_center_x_m = x;
  state_m.pan_center_y_m = y;
  state_m.fit_m = 0;
  state_m.fit2_m = 0;
  update_geometry();
}

void Viewer_pipeline::set_orientation(IM_ORIENT code) {
  // Out-of-range codes are stored as 0, in agreement with what decompose makes of them.
  state_m.orientation_m = code >= 0 && code <= 7 ? code : 0;
  update_geometry();
}

void Viewer_pipeline::set_window(double center, double width) {
  // Unlike set_state, a non-finite value leaves the current window in place, pending or not.
  if (!std::isfinite(center) || !std::isfinite(width)) return;
  window_pending_m = false;
  state_m.window_center_m = center;
  state_m.window_width_m = std::max(width, 1.0);
  state_m.window_description_m = "user";
  // The mapping is unaffected, so geometry_revision_m stays as it is.
  ++revision_m;
}

void Viewer_pipeline::set_crop(double center_x, double center_y, double width, double height) {
  // The old crop has to be saved before it is overwritten. Only one step is kept, so setting the
  // same crop twice makes previous and current equal.
  state_m.previous_crop_center_x_m = state_m.crop_center_x_m;
  state_m.previous_crop_center_y_m = state_m.crop_center_y_m;
  state_m.previous_crop_width_m = state_m.crop_width_m;
  state_m.previous_crop_height_m = state_m.crop_height_m;
  state_m.crop_center_x_m = center_x;
  state_m.crop_center_y_m = center_y;
  state_m.crop_width_m = width;
  state_m.crop_height_m = height;
  update_geometry();
}

const Lookup_table& Viewer_pipeline::get_lookup_table() const {
  // Comes first because it may change the centre and width that are copied into the parameters
  // below.
  ensure_window();
  Window_parameters parameters;
  if (image_m != nullptr) {
    const Dicom_image_facts& facts = image_m->facts();
    parameters.invert = image_m->photometric_code() == 0;
    if (facts.is_colour()) {
      parameters.data_type = Pixel_buffer::rgb_8;
    } else {
      parameters.slope = facts.rescale_slope_m;
      parameters.intercept = facts.rescale_intercept_m;
      // The type assumed while the pixels cannot be decoded; otherwise the buffer's own type
      // replaces it.
      parameters.data_type = Pixel_storage::unsigned_16;
      if (ensure_pixels()) {
        const Pixel_buffer& pixels = pixels_m->pixels();
        parameters.data_type = pixels.get_data_type();
        if (parameters.data_type == Pixel_buffer::signed_32) {
          int low = 0;
          int high = 0;
          pixel_range(low, high);
          // For 32-bit data the table is limited to the values that occur in the image.
          parameters.first_value = low;
          parameters.last_value = high;
          // Folds the buffer's offset into the intercept, since slope * (v + offset) + intercept
          // equals slope * v + (intercept + slope * offset). With slope 2, offset 1000 and
          // intercept -500 the intercept becomes 1500, and v = 10 gives 1520 either way.
          parameters.intercept += parameters.slope * static_cast<double>(pixels.value_offset());
        }
      }
    }
  }
  parameters.center = state_m.window_center_m;
  parameters.width = state_m.window_width_m;
  lookup_table_m.update(parameters);
  return lookup_table_m;
}

void Viewer_pipeline::render(Pane_picture& picture) const {
  // Fetched before the renderer runs, because this call may decode the pixels, and decoding resets
  // the renderer.
  const Lookup_table& table = get_lookup_table();
  // Gives the renderer a valid, empty buffer to refer to when there is nothing decoded.
  static const Pixel_buffer no_pixels;
  const Pixel_buffer& pixels = ensure_pixels() ? pixels_m->pixels() : no_pixels;
  renderer_m.render(pixels, geometry_m, state_m.pane_width_m, state_m.pane_height_m,
                    geometry_revision_m, table, picture);
}

void Viewer_pipeline::render(std::vector<std::uint8_t>& grey) const {
  Pane_picture picture;
  render(picture);
  if (picture.channels == 1) {
    grey = std::move(picture.pixels);
    return;
  }
  grey.resize(picture.pixels.size() / 3);
  // Colour pixels are stored as interleaved triples with green second, so grey[2] comes from byte
  // 7.
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = picture.pixels[i * 3 + 1];
}
