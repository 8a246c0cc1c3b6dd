// The default image of overlay-viewer: a synthetic mammography-like image,
// made deterministically.
//
// 1024 x 1280 pixels, 16 bits allocated, 12 bits stored, MONOCHROME2.
// By default a left craniocaudal view: the breast is a half ellipse on the chest wall
// at the left edge (centre (0, 640), semi-axes 760 x 580 pixels), dark
// background (30), tissue 1300-2300 with a smooth fibroglandular texture and
// a brighter skin line, a bright round blob at (430, 560) (Gaussian, sigma
// 18 pixels, peak about 3700) and a small cluster of five bright dots near
// (600, 800). Imager Pixel Spacing and Pixel Spacing 0.1 \ 0.1 mm, window
// 1900 / 2000, laterality "L", view position "CC".
#pragma once

#include <string>

#include "viewer/dicom_writer.h"

struct Synthetic_mammogram {
  static constexpr int width = 1024;
  static constexpr int height = 1280;
  static constexpr int bits_stored = 12;
  static constexpr int background = 30;
  static constexpr double spacing_mm = 0.1;
  static constexpr int blob_x = 430;
  static constexpr int blob_y = 560;
  static constexpr int chest_center_y = 640;
  static constexpr double breast_radius_x = 760.0;
  static constexpr double breast_radius_y = 580.0;
};

// Which view of which breast the image shows. The patient orientation
// (0020,0020) names the directions of the image's rows and columns; when
// the rows run posterior ("P\\..."), the chest wall is on the right and the
// picture is mirrored.
struct Synthetic_mammogram_view {
  std::string laterality = "L";      // (0020,0062) and (0020,0060)
  std::string view_position = "CC";  // (0018,5101): CC or MLO
  std::string patient_orientation = "A\\R";
};

// The pixels and attributes, ready for write_dicom_file.
Dicom_file_contents make_synthetic_mammogram(const Synthetic_mammogram_view& view = {});
