/*
 * Turns image pixels into a pane picture in two steps. gather() finds the image pixel under each
 * device pixel and keeps in samples_m a value coded for the pixel type; render() then sends these
 * samples through the lookup table. render() gathers again only when nothing is kept or the
 * geometry revision or pane size differs, so a new table alone costs just the second step. Both
 * must agree on the coding and on the mark for outside positions.
 */
#include "viewer/pane_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Marks outside positions of signed 32-bit images, whose samples are raw stored values: -1 may be
// a real value there.
constexpr std::int32_t outside_value = std::numeric_limits<std::int32_t>::min();

// For each device position along one axis, the image coordinate it shows on
// the image axis that device axis follows, or -1 outside [low, high).
std::vector<std::int64_t> axis_table(const View_geometry& geometry, int count, bool device_x,
                                     double low, double high) {
  std::vector<std::int64_t> table(static_cast<std::size_t>(count), -1);
  // The flags differ exactly when the image axis is x: device x not transposed, or device y
  // transposed.
  const bool source_x = device_x != geometry.transposed();
  for (int d = 0; d < count; ++d) {
    double ix = 0.0;
    double iy = 0.0;
    if (device_x)
      geometry.device_to_image(d + 0.5, 0.5, ix, iy);
    else
      geometry.device_to_image(0.5, d + 0.5, ix, iy);
    const double v = source_x ? ix : iy;
    // gather() passes a low of at least 0, so the cast rounds down: 7.9 gives pixel 7. With a high
    // of 100, 100.0 stays -1, and so does a NaN, which fails both comparisons.
    if (v >= low && v < high) table[static_cast<std::size_t>(d)] = static_cast<std::int64_t>(v);
  }
  return table;
}

template <class Read>
void fill_samples(std::vector<std::int32_t>& samples, const std::vector<std::int64_t>& columns,
                  const std::vector<std::int64_t>& rows, std::int32_t none, Read read) {
  const std::size_t width = columns.size();
  for (std::size_t y = 0; y < rows.size(); ++y) {
    std::int32_t* out = samples.data() + y * width;
    const std::int64_t row = rows[y];
    // An outside row must be caught before the sum: -1 plus column 5 would be 4, the index of a
    // wrong pixel.
    if (row < 0) {
      std::fill(out, out + width, none);
      continue;
    }
    for (std::size_t x = 0; x < width; ++x) {
      const std::int64_t column = columns[x];
      out[x] = column < 0 ? none : read(static_cast<std::size_t>(row + column));
    }
  }
}

}  // namespace

void Pane_renderer::gather(const Pixel_buffer& pixels, const View_geometry& geometry,
                           int pane_width, int pane_height) {
  const int w = pixels.get_width();
  const int h = pixels.get_height();
  // The crop is cut to the image, so no table entry points past the pixels where the crop reaches
  // over an edge.
  const double left = std::max(geometry.crop_left(), 0.0);
  const double top = std::max(geometry.crop_top(), 0.0);
  const double right = std::min(geometry.crop_right(), static_cast<double>(w));
  const double bottom = std::min(geometry.crop_bottom(), static_cast<double>(h));
  // Device x follows image x (or image y when transposed); an image row
  // contributes y * w to a pixel's index.
  const bool transposed = geometry.transposed();
  std::vector<std::int64_t> columns =
      axis_table(geometry, pane_width, true, transposed ? top : left, transposed ? bottom : right);
  std::vector<std::int64_t> rows = axis_table(geometry, pane_height, false, transposed ? left : top,
                                              transposed ? right : bottom);
  // Scales whichever table holds image y, so that row plus column is the index: with w = 100,
  // image pixel (7, 3) is 300 + 7 = 307.
  for (std::int64_t& v : transposed ? columns : rows)
    if (v >= 0) v *= w;
  samples_m.resize(static_cast<std::size_t>(pane_width) * static_cast<std::size_t>(pane_height));
  // 8- and 16-bit values are kept as their lookup-table entry (the table
  // starts at the type's smallest value), the entry past its end outside.
  switch (pixels.get_data_type()) {
    case Pixel_storage::unsigned_8:
      fill_samples(samples_m, columns, rows, 256,
                   [p = pixels.bytes()](std::size_t i) { return std::int32_t{p[i]}; });
      break;
    case Pixel_storage::unsigned_16:
      fill_samples(samples_m, columns, rows, 65536,
                   [p = pixels.words()](std::size_t i) { return std::int32_t{p[i]}; });
      break;
    // The int16_t cast brings back the sign; the offset then makes -32768 entry 0, 0 entry 32768
    // and 32767 entry 65535.
    case Pixel_storage::signed_16:
      fill_samples(samples_m, columns, rows, 65536, [p = pixels.words()](std::size_t i) {
        return std::int32_t{static_cast<std::int16_t>(p[i])} + 32768;
      });
      break;
    case Pixel_buffer::signed_32:
      fill_samples(samples_m, columns, rows, outside_value,
                   [p = pixels.longs()](std::size_t i) { return p[i]; });
      break;
    default:  // colour: the pixel's index
      fill_samples(samples_m, columns, rows, -1,
                   [](std::size_t i) { return static_cast<std::int32_t>(i); });
      break;
  }
  width_m = pane_width;
  height_m = pane_height;
}

void Pane_renderer::render(const Pixel_buffer& pixels, const View_geometry& geometry,
                           int pane_width, int pane_height, unsigned long geometry_revision,
                           const Lookup_table& table, Pane_picture& picture) {
  pane_width = std::max(pane_width, 0);
  pane_height = std::max(pane_height, 0);
  const bool colour = pixels.is_colour();
  picture.width = pane_width;
  picture.height = pane_height;
  picture.channels = colour ? 3 : 1;
  const std::size_t count =
      static_cast<std::size_t>(pane_width) * static_cast<std::size_t>(pane_height);
  picture.pixels.assign(count * static_cast<std::size_t>(picture.channels), 0);
  if (pixels.empty() || count == 0) return;
  // The flag is needed beside the revision, since revision_m starts at 0 and a caller may pass 0
  // too.
  if (!has_samples_m || geometry_revision != revision_m || width_m != pane_width ||
      height_m != pane_height) {
    gather(pixels, geometry, pane_width, pane_height);
    revision_m = geometry_revision;
    has_samples_m = true;
  }
  std::uint8_t* out = picture.pixels.data();
  if (colour) {
    const std::uint8_t* lut = table.bytes().data();
    const std::uint8_t* rgb = pixels.bytes();
    for (std::size_t i = 0; i < count; ++i) {
      // A negative index leaves the pixel at the 0 assigned above. Index 307 reads bytes 921 to
      // 923, each looked up on its own, so a colour image needs a table of 256 entries.
      const std::int32_t index = samples_m[i];
      if (index < 0) continue;
      const std::uint8_t* in = rgb + static_cast<std::size_t>(index) * 3;
      out[i * 3] = lut[in[0]];
      out[i * 3 + 1] = lut[in[1]];
      out[i * 3 + 2] = lut[in[2]];
    }
    return;
  }
  if (pixels.get_data_type() == Pixel_buffer::signed_32) {
    for (std::size_t i = 0; i < count; ++i)
      if (samples_m[i] != outside_value) out[i] = table.map(samples_m[i]);
    return;
  }
  // The copy is kept until the table's version, address or size changes. The address is only
  // compared, and its null start makes the first use build the copy.
  if (padded_version_m != table.version() || padded_table_source_m != &table ||
      padded_table_m.size() != table.bytes().size() + 1) {
    // The extra 0 lets outside positions take the same lookup as the rest: a table of 256 entries
    // becomes 257 long, and sample 256 reads the 0.
    padded_table_m.resize(table.bytes().size() + 1);
    std::copy(table.bytes().begin(), table.bytes().end(), padded_table_m.begin());
    padded_table_m.back() = 0;
    padded_version_m = table.version();
    padded_table_source_m = &table;
  }
  const std::uint8_t* padded = padded_table_m.data();
  const auto entries = static_cast<std::uint32_t>(padded_table_m.size());
  for (std::size_t i = 0; i < count; ++i) {
    // Entries are below the table's size by construction; the clamp keeps a
    // mismatched table from reading past it.
    out[i] = padded[std::min(static_cast<std::uint32_t>(samples_m[i]), entries - 1)];
  }
}
