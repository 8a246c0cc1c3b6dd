// Reads the findings of a Mammography CAD SR document (SOP Class
// 1.2.840.10008.5.1.4.1.1.88.50) through DCMTK's structured-report module:
// each single-image finding with its kind, rendering intent, algorithm
// name and version, certainty, marker point and outline on the image shown.
//
// A finding that cannot be shown (on another image, without graphic data,
// with graphic types this viewer does not show, damaged) gives a message and
// the others are still read. What a shown finding holds beyond what its
// overlay shows (the SR's own kind, the certainty, further outlines,
// parameters, other items) is kept as its details text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cad/mammo_cad_types.h"
#include "viewer/cad_sr_graphics.h"

inline constexpr const char* mammography_cad_sr_class = "1.2.840.10008.5.1.4.1.1.88.50";
inline constexpr std::size_t max_cad_sr_file_size = 64u * 1024u * 1024u;
inline constexpr std::size_t max_cad_sr_findings = 1000;

struct Cad_sr_finding {
  int number = 0;  // in the order of the document, from 1
  std::string kind_text;
  Mammo_cad_icon_overlay_type type = MAMMO_CAD_UNDEFINED;
  Mammo_cad_overlay_rendering_intent intent = MAMMO_CAD_RENDERING_UNKNOWN;
  std::string algorithm;
  std::string version;
  int value = 0;  // the certainty of finding in percent, rounded; 0 without one
  QK_Point origin;
  Cad_outline outline;
  std::string details;  // one item a line
};

struct Cad_sr_contents {
  std::string manufacturer;
  std::string library;  // the manufacturer as a CAD library name
  std::string sop_instance_uid;
  int findings_in_document = 0;
  std::vector<Cad_sr_finding> findings;  // those shown on the image
  std::vector<std::string> messages;     // what could not be shown, and damage
};

// Reads `path` for the image of SOP Instance UID `image_uid`. False, with
// `error`, when the file is no readable Mammography CAD SR at all.
bool read_cad_sr(const std::string& path, const std::string& image_uid, Cad_sr_contents& contents,
                 std::string& error);

// The kind of an SR finding code (value, scheme, meaning).
Mammo_cad_icon_overlay_type cad_finding_type(const std::string& value, const std::string& scheme,
                                             const std::string& meaning);
// A CAD library name made of a manufacturer's name: bytes other than
// letters, digits, '.', '_' and '-' become '_', and runs of dots one '_'.
std::string cad_library_of_manufacturer(const std::string& manufacturer);
