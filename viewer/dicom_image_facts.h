// What the viewer reads from an image's header: its pixel layout, the
// facts the pipeline needs (rescale, window, spacing sources, laterality)
// and its place in a series (plane geometry, identifiers, Image Type).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/image_data.h"
#include "host/qk_types.h"
#include "host/vector.h"

// Patient-space geometry of the image plane.
struct Image_geometry {
  bool has_position_m = false;
  Vector position_m;  // (0020,0032), centre of the first transmitted pixel, mm
  bool has_orientation_m = false;
  Vector row_direction_m;                // (0020,0037) values 1-3
  Vector column_direction_m;             // (0020,0037) values 4-6
  std::string frame_of_reference_uid_m;  // (0020,0052)
  double slice_thickness_m = 0.0;        // (0018,0050); 0 when absent
};

struct Dicom_image_facts {
  int rows_m = 0;
  int columns_m = 0;
  int samples_m = 1;
  std::string photometric_m = "MONOCHROME2";  // as the header says
  int bits_allocated_m = 16;
  int bits_stored_m = 16;
  int pixel_representation_m = 0;  // 1 signed
  int frame_count_m = 1;           // frames the pixel data holds
  double rescale_slope_m = 1.0;
  double rescale_intercept_m = 0.0;
  bool has_window_m = false;  // (0028,1050/1051), first values
  double window_center_m = 0.0;
  double window_width_m = 0.0;
  // Imager Pixel Spacing, Pixel Spacing (row spacing, column spacing, as the
  // attributes hold them), the ultrasound physical deltas (in the same
  // vertical, horizontal order, converted from cm to mm) and the magnification.
  Pixel_spacing_info spacing_m;
  double pixel_aspect_ratio_m = 0.0;  // (0028,0034) vertical / horizontal; 0 when absent
  std::optional<QK_Rectangle> ultrasound_region_m;  // the region the deltas belong to
  Image_geometry geometry_m;
  std::string laterality_m;               // (0020,0062) Image Laterality, else (0020,0060)
  std::vector<std::string> image_type_m;  // (0008,0008)
  std::string modality_m;                 // (0008,0060)
  std::string series_instance_uid_m;      // (0020,000E)
  std::string sop_instance_uid_m;         // (0008,0018)
  bool has_instance_number_m = false;     // (0020,0013)
  int instance_number_m = 0;

  bool is_colour() const {
    return photometric_m != "MONOCHROME1" && photometric_m != "MONOCHROME2";
  }
  // The third value of Image Type is LOCALIZER (a scanogram).
  bool is_localizer() const { return image_type_m.size() >= 3 && image_type_m[2] == "LOCALIZER"; }
};
