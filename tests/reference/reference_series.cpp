/*
 * Describes the test series as image planes and writes them as DICOM files with a synthetic
 * picture. Positions are fixed in millimetres and the spacing follows from the pixel count, so a
 * change of resolution leaves the geometry alone. Tests compare the images they read back with the
 * same description.
 */
#include "tests/reference/reference_series.h"

#include <cmath>
#include <cstdio>

#include "viewer/dicom_writer.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double extent = 96.0;  // mm covered by every series image

// Ten significant digits keep a number within the 16 characters of a DICOM decimal string, even
// with a sign and a two-digit exponent.
std::string text(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.10g", v);
  return buffer;
}

std::string triple(const Vector& v) { return text(v[0]) + "\\" + text(v[1]) + "\\" + text(v[2]); }

}  // namespace

std::vector<Series_spec> reference_series(int pixels) {
  const double mm = extent / pixels;
  auto plane = [&](Vector position, Vector row, Vector column) {
    return Image_plane{position, row, column, mm, mm, pixels, pixels};
  };
  const Vector x(1, 0, 0), y(0, 1, 0), down(0, 0, -1);
  Series_spec axial{"1_axial", "1.2.826.0.1.3680043.8.498.16.1", reference_ct_frame, {}};
  for (int i = 0; i < 20; ++i) axial.planes.push_back(plane({-48, -48, -20 + 2.5 * i}, x, y));
  Series_spec coronal{"2_coronal",
                      "1.2.826.0.1.3680043.8.498.16.2",
                      reference_ct_frame,
                      {},
                      "ORIGINAL\\PRIMARY\\OTHER"};
  for (int i = 0; i < 5; ++i) coronal.planes.push_back(plane({-48, -20.0 + 10 * i, 40}, x, down));
  Series_spec sagittal{"3_sagittal",
                       "1.2.826.0.1.3680043.8.498.16.3",
                       reference_ct_frame,
                       {},
                       "ORIGINAL\\PRIMARY\\OTHER"};
  for (int i = 0; i < 5; ++i) sagittal.planes.push_back(plane({-20.0 + 10 * i, -48, 40}, y, down));
  // Axial turned 20 degrees about x through (-48, -48, 9), 5 mm apart.
  Series_spec oblique{"4_oblique", "1.2.826.0.1.3680043.8.498.16.4", reference_ct_frame, {}};
  const Vector tilted(0, std::cos(20 * pi / 180), std::sin(20 * pi / 180));
  // Both factors are perpendicular unit vectors, so the normal (0, -sin 20, cos 20) has unit
  // length and 5.0 * i is in mm: image 1 starts at y = -49.71, z = 13.70.
  const Vector normal = x.cross(tilted);
  for (int i = 0; i < 5; ++i)
    oblique.planes.push_back(plane(Vector(-48, -48, 9) + normal * (5.0 * i), x, tilted));
  Series_spec other{"5_other_frame", "1.2.826.0.1.3680043.8.498.17.1", reference_other_frame, {}};
  Series_spec none{"6_no_frame", "1.2.826.0.1.3680043.8.498.18.1", "", {}};
  // Apart from names and UIDs the two series differ only in their frame of reference, so that
  // alone can make them behave differently.
  for (int i = 0; i < 3; ++i) {
    other.planes.push_back(plane({-48, -48, 2.5 * i}, x, y));
    none.planes.push_back(plane({-48, -48, 2.5 * i}, x, y));
  }
  // A coronal projection through y = 0, twice the pixels over 128 mm.
  Series_spec localizer{"7_localizer",
                        "1.2.826.0.1.3680043.8.498.16.7",
                        reference_ct_frame,
                        {},
                        "ORIGINAL\\PRIMARY\\LOCALIZER"};
  localizer.planes.push_back(
      Image_plane{{-64, 0, 60}, x, down, 64.0 / pixels, 64.0 / pixels, 2 * pixels, 2 * pixels});
  // Tests use positions in this list as stack numbers, so the order must match the digits that
  // begin the names.
  return {axial, coronal, sagittal, oblique, other, none, localizer};
}

bool write_reference_series(const std::string& folder, const std::vector<Series_spec>& series,
                            std::string& error) {
  for (const Series_spec& s : series) {
    for (std::size_t i = 0; i < s.planes.size(); ++i) {
      const Image_plane& p = s.planes[i];
      Dicom_file_contents contents;
      contents.pixels = Pixel_buffer(p.width, p.height, Pixel_storage::unsigned_16);
      // A bright disc on a gradient, so each image shows where it lies.
      for (int row = 0; row < p.height; ++row) {
        for (int column = 0; column < p.width; ++column) {
          const double dx = (column - p.width / 2.0) / p.width;
          const double dy = (row - p.height / 2.0) / p.height;
          // 0.09 is 0.3 squared, a radius of 0.3 image widths. In a 64 pixel image, (32, 32) gets
          // 600 + 64 % 50 = 614 and the corner (0, 0) gets 100.
          const bool disc = dx * dx + dy * dy < 0.09;
          contents.pixels.set_value(column, row, (disc ? 600 : 100) + (column + row) % 50);
        }
      }
      // Row direction precedes column direction, and row spacing precedes column spacing, as DICOM
      // orders them. The window of centre 400 and width 800 spans the values written, 100 to 649.
      contents.attributes_m = {
          {make_dicom_tag(0x0008, 0x0008), s.image_type},
          {make_dicom_tag(0x0008, 0x0060), "CT"},
          {make_dicom_tag(0x0020, 0x000E), s.series_uid},
          {make_dicom_tag(0x0020, 0x0013), std::to_string(i + 1)},
          {make_dicom_tag(0x0020, 0x0032), triple(p.position)},
          {make_dicom_tag(0x0020, 0x0037), triple(p.row) + "\\" + triple(p.column)},
          {make_dicom_tag(0x0028, 0x0030), text(p.row_spacing) + "\\" + text(p.column_spacing)},
          {make_dicom_tag(0x0028, 0x1050), "400"},
          {make_dicom_tag(0x0028, 0x1051), "800"},
      };
      if (!s.frame.empty())
        contents.attributes_m.push_back({make_dicom_tag(0x0020, 0x0052), s.frame});
      char name[64];
      std::snprintf(name, sizeof name, "/%s_%02zu.dcm", s.name.c_str(), i);
      // The first failure ends the run; files written before it are not removed here.
      if (!write_dicom_file(contents, folder + name, error)) return false;
    }
  }
  return true;
}
