// The reference host's pipeline of one image: orientation, zoom or fit,
// pan, crop, window/level with a lookup table, the image-device mapping
// (see view_geometry.h for its rounding), the spacing sources and the
// manual calibration, the tissue region and rendering of the pane.
//
// The image's pixels are decoded when they are first needed (rendering, or
// an overlay asking for the cached image); everything else comes from its
// header. Without a window in the header the first window is the range of
// the pixel values, found once they are decoded.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/image_pipeline.h"
#include "viewer/lookup_table.h"
#include "viewer/model_attribute_source.h"
#include "viewer/pane_renderer.h"
#include "viewer/view_geometry.h"
#include "viewer/viewer_compressed_state.h"

class Image_calibrations;
class Dicom_image;
class View_image;

// Where get_pixel_size takes its spacing from.
enum class Pixel_size_source {
  none,
  manual_calibration,
  pixel_spacing,         // (0028,0030)
  imager_pixel_spacing,  // (0018,1164)
  ultrasound_delta,      // (0018,602C/602E)
};

class Viewer_pipeline : public Image_pipeline {
 public:
  // `image` must outlive the pipeline; `view` and `calibrations` may be null.
  Viewer_pipeline(const View_image* image, int image_index, Image_view* view,
                  Image_calibrations* calibrations);

  // Mapping (pane-relative device pixels).
  void transform_point(QK_Point& point) const override;
  void invert_point(QK_Point& point) const override;
  void transform_point_no_offset(QK_Point& point, int width, int height) const override;
  int get_transform(XFORM& xform) const override;

  // Spacings. Pixel Spacing, Imager Pixel Spacing and the ultrasound deltas
  // are kept as (row spacing, column spacing), the attributes' order; so is
  // the manual calibration given by get_pixel_calibration. get_pixel_size
  // and get_original_pixel_size give (horizontal, vertical).
  int get_pixel_size(double& x, double& y) const override;
  int get_pixel_calibration(double& a, double& b) const override;
  int get_original_pixel_size(double& x, double& y) const override;
  void get_pixel_spacing_info(Pixel_spacing_info& info) const override;
  double get_pixel_aspect_ratio() const override;
  double get_original_pixel_aspect_ratio() const override;
  int is_manually_calibrated() const override;
  int original_pixels_are_non_square() const override;
  Pixel_size_source get_pixel_size_source() const;
  Pixel_size_source get_original_pixel_size_source() const;
  // Sets (or, with a non-positive value, clears) the manual calibration of
  // this pipeline's image in the view's calibration store; mm per pixel.
  bool set_manual_calibration(double x, double y);

  // Orientation: every code is a rotation (degrees clockwise) followed, for
  // codes 1, 2, 4 and 7, by a horizontal flip.
  int get_rotation() const override;
  int is_flipped_horizontally() const override;
  int is_flipped_vertically() const override { return 0; }
  IM_ORIG_LAT get_original_image_laterality() const override;
  // Mirrored synchronisation (viewer_pipeline_mirroring.cpp): on when the
  // application's "viewer.mirrored_sync" is 1; a left and a right breast are
  // shown mirrored unless one of them is flipped.
  int get_mirrored_sync_enabled() const override;
  int same_mirroring(IM_ORIG_LAT laterality, int flip, int flipped_horizontally) const override;

  // Content.
  int get_tissue_region(QK_Rectangle& rect) const override;
  void set_tissue_region(std::optional<QK_Rectangle> region) { tissue_region_m = region; }
  // The decoded image (decoding it now when needed), or null when it cannot
  // be decoded: decode_error() says why.
  const QK_image* get_cached_image() const override;
  const IPipe_image* get_pipe_image() const override;
  IImage_provider* get_image_provider() const override;
  int get_photometric() const override;
  int is_cropping_applied() const override;
  unsigned short get_pixel_depth() const override;
  int is_virtual_3d() const override;
  int get_lookup_table(long& first, long& end,
                       Auto_heap_storage_pointer<unsigned char>& table) const override;
  const View_image* get_image() const { return image_m; }
  const std::string& decode_error() const { return decode_error_m; }
  // Lets the decoded pixels go (they are decoded again when needed).
  void release_pixels();

  double get_zoom() const override { return geometry_m.zoom(); }
  void get_viewport_origin(int& x, int& y) const override;
  double get_rescale_slope() const override;
  double get_rescale_intercept() const override;
  int get_view_width() const override { return state_m.pane_width_m; }
  int get_view_height() const override { return state_m.pane_height_m; }
  int get_image_index() const override { return image_index_m; }
  const IImage_pipe_container* get_image_pipe_container() const override {
    return &model_attributes_m;
  }
  const Compressed_state* get_compressed_state() const override { return &compressed_state_m; }
  void set_compressed_state(const Viewer_compressed_state& state) { compressed_state_m = state; }

  void get_state(Internal_pipe_state& state) const override;
  // A pipeline made by the view for an image the library chooses:
  // `provider` must be one of the viewer's images (else 0); flush renders
  // it on the surface given to set_output.
  int init(const IImage_pipe_container* container, int id, Image_view* view,
           IImage_provider* provider, int flags) override;
  void set_output(Image_display* surface, int x, int y, int width, int height) override;
  void flush(int a, int b, int c) override;
  int get_id() const override { return id_m; }
  void set_state(const Internal_pipe_state& state) override;
  Image_view* get_view() const override { return view_m; }

  // Host commands of the viewer.
  void set_pane(int x, int y, int width, int height);
  void set_zoom(double zoom);  // clears both fit flags
  void set_fit();
  void set_pan_center(double x, double y);
  void set_orientation(IM_ORIENT code);
  void set_window(double center, double width);
  void set_crop(double center_x, double center_y, double width, double height);

  // The lookup table of the current window (rebuilt when it changed).
  const Lookup_table& get_lookup_table() const;
  // The pane's picture, pane width x height, row-major: grey values, or red,
  // green and blue for colour images; 0 outside the image and the crop
  // window, and everywhere when the image cannot be decoded.
  void render(Pane_picture& picture) const;
  // The grey values of the pane (colour images as their green channel).
  void render(std::vector<std::uint8_t>& grey) const;
  // Changes whenever the rendered pane would change.
  unsigned long get_revision() const { return revision_m; }

 private:
  void update_geometry();
  // Takes `image` as the pipeline's image, with its first window.
  void take_image(const View_image* image);
  // Decodes the pixels when they are not held; false when they cannot be.
  bool ensure_pixels() const;
  // The range of the pixel values as the first window, when the header has none.
  void ensure_window() const;
  // Smallest and largest stored value of the decoded pixels (found once).
  void pixel_range(int& low, int& high) const;

  const View_image* image_m = nullptr;
  int id_m = 0;
  Image_display* output_m = nullptr;
  mutable std::shared_ptr<const Dicom_image> pixels_m;
  mutable std::string decode_error_m;
  mutable bool window_pending_m = false;
  mutable Pane_renderer renderer_m;
  mutable bool range_known_m = false;
  mutable int low_m = 0;
  mutable int high_m = 0;
  int image_index_m;
  Image_view* view_m;
  Image_calibrations* calibrations_m;
  mutable Internal_pipe_state state_m;
  View_geometry geometry_m;
  std::optional<QK_Rectangle> tissue_region_m;
  Model_attribute_source model_attributes_m;
  Viewer_compressed_state compressed_state_m;
  int origin_x_m = 0;
  int origin_y_m = 0;
  mutable Lookup_table lookup_table_m;
  mutable unsigned long revision_m = 0;
  unsigned long geometry_revision_m = 0;  // the mapping (not the window) changed
};
