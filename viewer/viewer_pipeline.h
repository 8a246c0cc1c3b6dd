// The reference host's pipeline of one image: orientation, zoom or fit,
// pan, crop, window/level with a lookup table, the image-device mapping
// (see view_geometry.h for its rounding), the spacing sources and the
// manual calibration, the tissue region and rendering of the pane.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/image_pipeline.h"
#include "viewer/lookup_table.h"
#include "viewer/model_attribute_source.h"
#include "viewer/view_geometry.h"
#include "viewer/viewer_compressed_state.h"

class Image_calibrations;
class Dicom_image;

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
  Viewer_pipeline(const Dicom_image* image, int image_index, Image_view* view,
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
  int get_original_image_laterality() const override;

  // Content.
  int get_tissue_region(QK_Rectangle& rect) const override;
  void set_tissue_region(std::optional<QK_Rectangle> region) { tissue_region_m = region; }
  const QK_image* get_cached_image() const override;
  const IPipe_image* get_pipe_image() const override;
  int get_photometric() const override;
  int is_cropping_applied() const override;
  const Dicom_image* get_image() const { return image_m; }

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

  void get_state(Internal_pipe_state& state) const override { state = state_m; }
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
  // The pane as grey values, pane width x height, row-major; 0 outside the
  // image and the crop window.
  void render(std::vector<std::uint8_t>& grey) const;
  // Changes whenever the rendered pane would change.
  unsigned long get_revision() const { return revision_m; }

 private:
  void update_geometry();
  void set_default_window();

  const Dicom_image* image_m;
  int image_index_m;
  Image_view* view_m;
  Image_calibrations* calibrations_m;
  Internal_pipe_state state_m;
  View_geometry geometry_m;
  std::optional<QK_Rectangle> tissue_region_m;
  Model_attribute_source model_attributes_m;
  Viewer_compressed_state compressed_state_m;
  int origin_x_m = 0;
  int origin_y_m = 0;
  mutable Lookup_table lookup_table_m;
  unsigned long revision_m = 0;
};
