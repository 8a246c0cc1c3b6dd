// The series of the reference-line tests and examples, written through
// DCMTK: a 20-slice axial CT stack at 2.5 mm; coronal, sagittal and 20
// degree oblique series and a CT localizer (Image Type LOCALIZER, a coronal
// projection) in its frame of reference; an axial series of another frame
// of reference and one without any. Every series covers the same 96 mm
// square; `pixels` says in how many pixels (the spacing follows).
#pragma once

#include <string>
#include <vector>

#include "reference/plane_geometry.h"

inline constexpr const char* reference_ct_frame = "1.2.826.0.1.3680043.8.498.16";
inline constexpr const char* reference_other_frame = "1.2.826.0.1.3680043.8.498.17";

struct Series_spec {
  std::string name;  // file names begin with it, so a folder scan keeps this order
  std::string series_uid;
  std::string frame;  // "" writes no Frame of Reference UID
  std::vector<Image_plane> planes;
  std::string image_type = "ORIGINAL\\PRIMARY\\AXIAL";
};

// Axial, coronal, sagittal, oblique, other frame, no frame, localizer.
std::vector<Series_spec> reference_series(int pixels = 64);

// Writes every slice of every series into `folder`; false with `error`.
bool write_reference_series(const std::string& folder, const std::vector<Series_spec>& series,
                            std::string& error);
