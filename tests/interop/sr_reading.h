// Reading back the measurement groups of a Measurement Report with DCMTK's
// own structured-report reader, for checking what the exporter wrote.
#pragma once

#include <optional>
#include <string>
#include <vector>

class DcmFileFormat;

struct Sr_measurement {
  std::string name;                           // the concept's meaning
  std::string derivation;                     // the Derivation modifier's meaning, or ""
  std::string text;                           // the Numeric Value, or "" when unknown
  std::optional<double> value;                // the Floating Point Value
  std::string unit;                           // the unit's code value
  std::vector<std::string> outline_types;     // of the SCOORDs it is inferred from
  std::vector<std::vector<double>> outlines;  // their column, row pairs
  std::string referenced_image;               // the image the SCOORDs lie on
};

struct Sr_group {
  std::string tracking_id;
  std::string tracking_uid;
  std::vector<Sr_measurement> measurements;
  std::vector<std::string> comments;
};

std::vector<Sr_group> measurement_groups(DcmFileFormat& file);
