// Writes a monochrome DICOM file through DCMTK from a pixel buffer and a
// list of attributes: the default image of overlay-viewer and the small
// files the tests read back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/image_attributes.h"
#include "viewer/pixel_buffer.h"

enum class Dicom_transfer {
  explicit_little,
  implicit_little,
  jpeg_lossless,
  jpeg_ls_lossless,
  rle,
  big_endian,
  deflated,
};

// An attribute given as DICOM text (multiple values separated by '\').
struct Dicom_attribute {
  Dicom_tag tag_m = 0;
  std::string value_m;
};

// One Sequence of Ultrasound Regions item: deltas in cm per pixel (units 3).
struct Ultrasound_region_spec {
  double delta_x_m = 0.0;
  double delta_y_m = 0.0;
  int units_x_m = 3;
  int units_y_m = 3;
  int min_x_m = 0;
  int min_y_m = 0;
  int max_x_m = 0;
  int max_y_m = 0;
};

struct Dicom_file_contents {
  Pixel_buffer pixels;  // 8 or 16 bits allocated, signed for signed 16-bit
  // Frames after the first, of the first's size and type (Number of Frames
  // is written when there are any).
  std::vector<Pixel_buffer> more_frames_m;
  int bits_stored_m = 0;  // 0: all allocated bits
  std::string photometric_m = "MONOCHROME2";
  std::vector<Dicom_attribute> attributes_m;
  std::optional<Ultrasound_region_spec> ultrasound_region_m;
  std::optional<Code_sequence_item> view_code_m;  // View Code Sequence (0054,0220)
  Dicom_transfer transfer_m = Dicom_transfer::explicit_little;
  bool without_meta_m = false;  // the data set alone: no preamble, no meta header
};

// False with `error` naming the file when the file cannot be made.
bool write_dicom_file(const Dicom_file_contents& contents, const std::string& path,
                      std::string& error);
