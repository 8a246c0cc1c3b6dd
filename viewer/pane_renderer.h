// Renders the picture of one pane from an image's pixels, its mapping and
// its lookup table. The mapping sends each device axis to one image axis,
// so the image pixel under the centre of each device column and row is
// found once, in two tables; a pane pixel is then one table sum away from
// its image pixel. The stored values under the pane are kept between
// renders, so a change of window alone only maps them through the new
// lookup table.
#pragma once

#include <cstdint>
#include <vector>

#include "viewer/frame_surface.h"
#include "viewer/lookup_table.h"
#include "viewer/pixel_buffer.h"
#include "viewer/view_geometry.h"

class Pane_renderer {
 public:
  // `geometry_revision` changes whenever the mapping or the pixels change.
  void render(const Pixel_buffer& pixels, const View_geometry& geometry, int pane_width,
              int pane_height, unsigned long geometry_revision, const Lookup_table& table,
              Pane_picture& picture);
  // Forgets the kept samples (the next render gathers them again).
  void reset() {
    revision_m = 0;
    has_samples_m = false;
  }

 private:
  void gather(const Pixel_buffer& pixels, const View_geometry& geometry, int pane_width,
              int pane_height);

  bool has_samples_m = false;
  unsigned long revision_m = 0;
  int width_m = 0;
  int height_m = 0;
  // Grey images of 8 and 16 bits: the lookup-table entry of the stored
  // value under each pane pixel, the entry past the table's end where none
  // is; 32-bit images: the stored value (outside_value where none is);
  // colour images: the pixel's index, or -1.
  std::vector<std::int32_t> samples_m;
  // The lookup table with a black entry after its end, for the pixels
  // outside the image.
  std::vector<std::uint8_t> padded_table_m;
  unsigned long padded_version_m = 0;
  const void* padded_table_source_m = nullptr;
};
