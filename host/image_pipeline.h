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
class IImage_provider;
class IPipe_image;
class Image_display;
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
  // How the image is stored flipped (non-zero: mirrored horizontally).
  virtual int get_original_image_flip() const { return 0; }
  // Non-zero when synchronised views of the opposite side pan mirrored.
  virtual int get_mirrored_sync_enabled() const { return 0; }
  // Non-zero when this pipeline shows its image mirrored as one with the
  // given laterality, stored flip and horizontal flip is shown.
  virtual int same_mirroring(IM_ORIG_LAT /*laterality*/, int /*flip*/,
                             int /*flipped_horizontally*/) const {
    return 1;
  }

  // Content. get_tissue_region returns exactly 1 when `rect` is the region.
  virtual int get_tissue_region(QK_Rectangle& /*rect*/) const { return 0; }
  virtual const QK_image* get_cached_image() const { return nullptr; }
  // The photometric interpretation of the image shown, by the digit of its
  // DICOM name: 1 MONOCHROME1 (the grey scale inverted: the lowest value is
  // white), 2 MONOCHROME2, 0 colour, -1 not known. (The cached image's own
  // get_photometric only tells grey images from others.)
  virtual int get_photometric() const { return -1; }
  virtual int is_cropping_applied() const { return 0; }
  // Bits per pixel value of the image (Bits Stored), 0 when not known.
  virtual unsigned short get_pixel_depth() const { return 0; }
  // Non-zero when the image supports the virtual-3D interaction.
  virtual int is_virtual_3d() const { return 0; }
  virtual int is_edge_enhanced() const { return 0; }
  // What the pipeline shows its image from (a Pyramid), or null.
  virtual IImage_provider* get_image_provider() const { return nullptr; }
  // The lookup table from stored values to grey levels: entries first ...
  // end - 1 of `table` are filled. Non-zero when there is one.
  virtual int get_lookup_table(long& first, long& end,
                               Auto_heap_storage_pointer<unsigned char>& table) const {
    first = end = 0;
    table = {};
    return 0;
  }

  virtual double get_zoom() const { return 1.0; }
  virtual void get_viewport_origin(int& x, int& y) const { x = y = 0; }
  virtual double get_rescale_slope() const { return 1.0; }
  virtual double get_rescale_intercept() const { return 0.0; }

  // State used by the view tools.
  virtual void get_state(Internal_pipe_state& state) const { state = {}; }
  virtual void set_state(const Internal_pipe_state& /*state*/) {}
  // Back to the image's initial state (argument 0) and the display of it.
  virtual void restore_state(int /*what*/) {}
  // Brings pending changes to the surface; flush_wl after a window change
  // gives the window's centre and width (either pointer may be null).
  virtual void flush(int /*a*/, int /*b*/, int /*c*/) {}
  virtual void flush_wl(double* /*center*/, double* /*width*/) {}

  // A pipeline made by a view for an image of the library's own choosing
  // (a scanogram): `init` ties it to a container, an id, the view and the
  // image provider (non-zero on success); `set_output` gives it its
  // surface and area in device pixels; `get_id` the id it was given.
  virtual int init(const IImage_pipe_container* /*container*/, int /*id*/, Image_view* /*view*/,
                   IImage_provider* /*provider*/, int /*flags*/) {
    return 0;
  }
  virtual void set_output(Image_display* /*surface*/, int /*x*/, int /*y*/, int /*width*/,
                          int /*height*/) {}
  virtual int get_id() const { return 0; }

  // The view the pipeline is shown in, or null.
  virtual Image_view* get_view() const { return nullptr; }

  // The image behind the pipeline (an Image for DICOM images), or null.
  virtual const IPipe_image* get_pipe_image() const { return nullptr; }
  // How the image's pixels are held when compressed, or null.
  virtual const Compressed_state* get_compressed_state() const { return nullptr; }
  // Laterality of the imaged body part: 1 right, 2 left, other values none.
  virtual IM_ORIG_LAT get_original_image_laterality() const { return 0; }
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
