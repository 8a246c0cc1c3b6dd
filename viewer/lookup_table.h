// The grey-level lookup table of a pipeline: for every stored value of the
// image's storage type, the display value 0..255 after rescale (value =
// stored x slope + intercept) and the linear window of DICOM's VOI LUT
// function; MONOCHROME1 images are inverted. Colour images are windowed per
// channel through a table over 0..255.
//
// The table covers the whole range of 8- and 16-bit storage; for 32-bit
// values it covers the image's own range [first_value, last_value], in
// buckets of 2^shift values when that range is wider than max_entries.
#pragma once

#include <cstdint>
#include <vector>

struct Window_parameters {
  int data_type = 0;  // Pixel_storage / Pixel_buffer type
  double slope = 1.0;
  double intercept = 0.0;
  double center = 127.5;
  double width = 256.0;
  bool invert = false;
  long long first_value = 0;  // 32-bit storage: the image's value range
  long long last_value = 0;
  bool operator==(const Window_parameters& o) const = default;
};

class Lookup_table {
 public:
  static constexpr long long max_entries = 1ll << 20;

  // Rebuilds the table when the parameters changed.
  void update(const Window_parameters& parameters);

  // The display value of a modality value under a window (width < 1 counts as 1).
  static double window_value_s(double value, double center, double width);

  // First stored value of the table and one past the last.
  int first_input_value() const { return first_m; }
  int end_value() const {
    return static_cast<int>(first_m + (static_cast<long long>(table_m.size()) << shift_m));
  }
  const std::vector<std::uint8_t>& bytes() const { return table_m; }
  // Changes whenever the table is rebuilt.
  unsigned long version() const { return version_m; }

  // Callers keep first_input_value() <= stored < end_value().
  std::uint8_t map(int stored) const {
    return table_m[static_cast<std::size_t>((static_cast<long long>(stored) - first_m) >> shift_m)];
  }

 private:
  Window_parameters parameters_m;
  bool built_m = false;
  int first_m = 0;
  int shift_m = 0;
  unsigned long version_m = 0;
  std::vector<std::uint8_t> table_m;
};
