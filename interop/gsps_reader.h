// Reads a Grayscale Softcopy Presentation State for one image of a view:
// the graphic and text objects that apply to that image, with their layers,
// and its display settings (displayed area, turn, mirror, window).
//
// The reader takes the file item by item, so that a damaged or cut-short
// object still gives what it holds: each object or setting that cannot be
// used (another image's, of an unknown graphic type, in display units,
// incomplete) gives a message and the rest is read. Only a file that is no
// presentation state at all, or one that refers to other images only, is
// refused.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "interop/image_dataset.h"

class DcmItem;

inline constexpr std::size_t max_gsps_file_size = 64u * 1024u * 1024u;
// More graphic and text objects than this are not read.
inline constexpr std::size_t max_gsps_objects = 10000;
// Nor graphic objects of more points (hand-drawn outlines have far fewer).
inline constexpr std::size_t max_gsps_points = 10000;
// Texts are cut to the 1024 characters an Unformatted Text Value holds (as
// UTF-8 bytes, the form they are written in).
inline constexpr std::size_t max_gsps_text = 1024;

// A position in DICOM's continuous image coordinates (pixel i covers
// [i, i + 1)).
struct Gsps_position {
  double x = 0.0;
  double y = 0.0;
};

struct Gsps_graphic {
  int number = 0;  // counted through the file from 1, for messages
  int item = 0;    // the Graphic Annotation Sequence item it is in, from 1
  std::string layer;
  std::string type;  // Graphic Type as written: POINT, POLYLINE, CIRCLE, ...
  std::vector<Gsps_position> points;
  bool filled = false;
};

struct Gsps_text {
  int number = 0;
  int item = 0;
  std::string layer;
  std::string text;                     // Windows-1252
  std::optional<Gsps_position> anchor;  // or, without one, the box's top left
};

struct Gsps_area {
  long tlhc_x = 1;  // 1-based columns and rows as the file holds them
  long tlhc_y = 1;
  long brhc_x = 1;
  long brhc_y = 1;
};

struct Gsps_contents {
  std::string sop_instance_uid;
  std::vector<Gsps_graphic> graphics;
  std::vector<Gsps_text> texts;
  std::optional<Gsps_area> area;
  int rotation = 0;
  bool flip = false;
  std::optional<double> window_center;
  std::optional<double> window_width;
  std::vector<std::string> messages;
};

// Reads the file at `path` for the image `image`. False with `error` when it
// cannot be read, is no grayscale presentation state or refers to other
// images only.
bool read_gsps_file(const std::string& path, const Image_identity& image, Gsps_contents& contents,
                    std::string& error);
// The same for a data set in memory.
bool read_gsps(DcmItem& dataset, const Image_identity& image, Gsps_contents& contents,
               std::string& error);
