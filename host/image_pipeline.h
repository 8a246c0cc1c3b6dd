// The rendering pipeline of one displayed image: the mapping between image
// pixels and device pixels of the pane, the spacing sources and the pixels.
// Every operation has a default that reports "absent" (0, null, identity),
// so a host overrides what it supports.
#pragma once

#include "host/image_data.h"
#include "host/pipe_state.h"
#include "host/qk_types.h"

class Compressed_state;
class IImage_pipe_container;
class IPipe_image;
class Image_view;

class Image_pipeline {
 public:
  virtual ~Image_pipeline() = default;

  // Image pixels -> device pixels of the pane (relative to the viewport).
  virtual void transform_point(QK_Point& /*point*/) const {}
  // Device pixels of the pane -> image pixels.
  virtual void invert_point(QK_Point& /*point*/) const {}
  // Image pixels -> a grid of width x height without the pan offset.
  virtual void transform_point_no_offset(QK_Point& /*point*/, int /*width*/, int /*height*/) const {
  }
  // The image-to-device mapping as a world transform; non-zero when known.
  virtual int get_transform(XFORM& xform) const {
    xform = XFORM{};
    return 0;
  }

  // Millimetres per pixel (x, y); non-zero when known.
  virtual int get_pixel_size(double& x, double& y) const {
    x = y = 0.0;
    return 0;
  }
  // Non-zero when calibrated by hand; gives the calibrated spacings.
  virtual int get_pixel_calibration(double& a, double& b) const {
    a = b = 0.0;
    return 0;
  }
  virtual int get_original_pixel_size(double& x, double& y) const {
    x = y = 0.0;
    return 0;
  }
  virtual void get_pixel_spacing_info(Pixel_spacing_info& info) const { info = {}; }
  virtual double get_pixel_aspect_ratio() const { return 1.0; }
  virtual double get_original_pixel_aspect_ratio() const { return 1.0; }
  virtual int is_manually_calibrated() const { return 0; }
  virtual int original_pixels_are_non_square() const { return 0; }

  // Orientation.
  virtual int get_rotation() const { return 0; }
  virtual int is_flipped_horizontally() const { return 0; }
  virtual int is_flipped_vertically() const { return 0; }

  // Content. get_tissue_region returns exactly 1 when `rect` is the region.
  virtual int get_tissue_region(QK_Rectangle& /*rect*/) const { return 0; }
  virtual const QK_image* get_cached_image() const { return nullptr; }
  virtual int get_photometric() const { return -1; }
  virtual int is_cropping_applied() const { return 0; }

  virtual double get_zoom() const { return 1.0; }
  virtual void get_viewport_origin(int& x, int& y) const { x = y = 0; }
  virtual double get_rescale_slope() const { return 1.0; }
  virtual double get_rescale_intercept() const { return 0.0; }

  // State used by the view tools.
  virtual void get_state(Internal_pipe_state& state) const { state = {}; }
  virtual void set_state(const Internal_pipe_state& /*state*/) {}

  // The view the pipeline is shown in, or null.
  virtual Image_view* get_view() const { return nullptr; }

  // The image behind the pipeline (an Image for DICOM images), or null.
  virtual const IPipe_image* get_pipe_image() const { return nullptr; }
  // How the image's pixels are held when compressed, or null.
  virtual const Compressed_state* get_compressed_state() const { return nullptr; }
  // Laterality of the imaged body part: 1 right, 2 left, other values none.
  virtual int get_original_image_laterality() const { return 0; }
  // Size of the pipeline's view area in device pixels.
  virtual int get_view_width() const { return 0; }
  virtual int get_view_height() const { return 0; }
  // Non-zero when the graphics hardware renders the image / when it is
  // resampled in software (otherwise it is shown from a pyramid level).
  virtual int is_hardware_rendering() const { return 0; }
  virtual int is_resampled() const { return 0; }
  // The container of the pipeline's image (model attributes), or null, and
  // the index of the pipeline's image within the container's entry.
  virtual const IImage_pipe_container* get_image_pipe_container() const { return nullptr; }
  virtual int get_image_index() const { return 0; }
};
