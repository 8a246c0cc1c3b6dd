/*
 * Computes a breast-like picture from formulas alone, with no random source, so equal views give
 * equal pixels. Each pixel value is worked out with the chest wall at column 0, and the mirroring
 * happens only when it is written, so the tissue and the dots share one geometry. The dots are
 * drawn after the tissue because they overwrite it. The attributes follow, partly fixed and partly
 * taken from the requested view.
 */
#include "viewer/synthetic_mammogram.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using M = Synthetic_mammogram;

// 12 stored bits give 4095, the upper clamp for tissue values.
constexpr int max_value = (1 << M::bits_stored) - 1;
constexpr double tissue_base = 1300.0;
constexpr double tissue_thickness = 700.0;  // full tissue value gained away from the skin
constexpr double texture_amplitude = 300.0;
constexpr double skin_line = 150.0;
constexpr double blob_peak = 1900.0;
constexpr double blob_sigma = 18.0;
constexpr double dot_value = 3900.0;

struct Dot {
  int x;
  int y;
};
constexpr std::array<Dot, 5> calcifications = {
    {{600, 800}, {607, 806}, {596, 811}, {612, 797}, {603, 817}}};

// Smooth, deterministic texture in 0..1, denser near the chest wall.
double texture(double x, double y) {
  // Both waves are shifted and halved into 0..1, and the decay is 1 at x = 0 and about 0.37 at x =
  // 500, so the product stays in 0..1 for columns of the image.
  const double a = 0.5 * (1.0 + std::sin(x * 0.031 + 2.0 * std::sin(y * 0.011)));
  const double b = 0.5 * (1.0 + std::cos(y * 0.023 - x * 0.007));
  return a * b * std::exp(-x / 500.0);
}

double tissue_value(int x, int y) {
  // Distances are divided by the semi-axes, so r is 0 at the middle of the chest wall and 1 on the
  // outline, whatever the direction.
  const double u = x / M::breast_radius_x;
  const double v = (y - M::chest_center_y) / M::breast_radius_y;
  const double r = std::sqrt(u * u + v * v);
  if (r > 1.0) return M::background;
  const double depth = 1.0 - r;  // 0 at the skin
  // The thickness term is full from a depth of 0.25 inwards. At r = 0.9 the depth is 0.1, which
  // adds 0.4 * 700 = 280 to the base.
  double value = tissue_base + tissue_thickness * std::min(1.0, depth * 4.0) +
                 texture_amplitude * texture(x, y);
  // The line covers the outer 1.5 percent of the radius, about 11 pixels along the horizontal
  // axis.
  if (r > 0.985) value += skin_line;
  const double dx = x - M::blob_x;
  const double dy = y - M::blob_y;
  value += blob_peak * std::exp(-(dx * dx + dy * dy) / (2.0 * blob_sigma * blob_sigma));
  return value;
}

}  // namespace

Dicom_file_contents make_synthetic_mammogram(const Synthetic_mammogram_view& view) {
  Dicom_file_contents contents;
  contents.pixels = Pixel_buffer(M::width, M::height, Pixel_storage::unsigned_16);
  // Rows that run posterior put the chest wall on the right.
  const bool mirrored = view.patient_orientation.starts_with('P');
  // When mirrored, column 0 goes to 1023 and the blob's centre moves from 430 to 593.
  const auto column = [mirrored](int x) { return mirrored ? M::width - 1 - x : x; };
  for (int y = 0; y < M::height; ++y) {
    for (int x = 0; x < M::width; ++x)
      contents.pixels.set_value(column(x), y,
                                std::clamp(static_cast<int>(tissue_value(x, y)), 0, max_value));
  }
  for (const Dot& dot : calcifications) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (dx * dx + dy * dy <= 4)
          contents.pixels.set_value(column(dot.x + dx), dot.y + dy, static_cast<int>(dot_value));
  }
  contents.bits_stored_m = M::bits_stored;
  contents.photometric_m = "MONOCHROME2";
  // The window, centre 1900 and width 2000, spans about 900 to 2900, so the background shows black
  // and the dots white.
  contents.attributes_m = {
      {make_dicom_tag(0x0008, 0x0016), "1.2.840.10008.5.1.4.1.1.1.2"},  // For Presentation
      {make_dicom_tag(0x0008, 0x0018), "2.25.301234567890123456789012345678901236"},
      {make_dicom_tag(0x0008, 0x0060), "MG"},
      {make_dicom_tag(0x0008, 0x0068), "FOR PRESENTATION"},
      {make_dicom_tag(0x0008, 0x0070), "liboverlay synthetic phantom"},
      {make_dicom_tag(0x0008, 0x0020), "20240101"},
      {make_dicom_tag(0x0008, 0x0030), "120000"},
      {make_dicom_tag(0x0010, 0x0010), "Synthetic^Phantom"},
      {make_dicom_tag(0x0010, 0x0020), "PHANTOM-0001"},
      {make_dicom_tag(0x0018, 0x0015), "BREAST"},
      {make_dicom_tag(0x0018, 0x1164), "0.1\\0.1"},
      {make_dicom_tag(0x0018, 0x5101), view.view_position},
      {make_dicom_tag(0x0020, 0x000D), "2.25.301234567890123456789012345678901234"},
      {make_dicom_tag(0x0020, 0x000E), "2.25.301234567890123456789012345678901235"},
      {make_dicom_tag(0x0020, 0x0020), view.patient_orientation},
      {make_dicom_tag(0x0020, 0x0060), view.laterality},
      {make_dicom_tag(0x0020, 0x0062), view.laterality},
      {make_dicom_tag(0x0028, 0x0030), "0.1\\0.1"},
      {make_dicom_tag(0x0028, 0x1050), "1900"},
      {make_dicom_tag(0x0028, 0x1051), "2000"},
  };
  // Any view position but "MLO" gets the cranio-caudal code.
  contents.view_code_m = view.view_position == "MLO"
                             ? Code_sequence_item{"R-10226", "SRT", "medio-lateral oblique"}
                             : Code_sequence_item{"R-10242", "SRT", "cranio-caudal"};
  return contents;
}
