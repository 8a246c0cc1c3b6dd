// The pixel-statistics loops against an exact scalar reference on any small
// image and any spans, inside or outside the grid: the sums of every
// instruction set (narrow values, wide values and the hand-over between
// them), the value counts with their range, and the engine's results. The
// pixel buffer holds exactly width x height values, so the address
// sanitizer catches any read beyond it.
//
// Input: type, width, height, a value mode with its centre and spread, the
// spans (row, first and last column as signed bytes), then the pixels.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "host/image_data.h"
#include "measure/pixel_kernels.h"
#include "measure/pixel_stats.h"

namespace {

using Input = Fuzz_input;

struct Image {
  int type = Pixel_storage::unsigned_16;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> u8;
  std::vector<std::uint16_t> u16;
  std::vector<std::int16_t> s16;

  const void* bits() const {
    if (type == Pixel_storage::unsigned_8) return u8.data();
    if (type == Pixel_storage::unsigned_16) return u16.data();
    return s16.data();
  }
  int raw(std::size_t i) const {
    if (type == Pixel_storage::unsigned_8) return u8[i];
    if (type == Pixel_storage::unsigned_16) return u16[i];
    return s16[i];
  }
};

// Values from the input: as they come (any of the type), or a centre plus
// a scaled signed byte, which lands on both sides of the narrow loop's bound.
Image read_image(Input& in) {
  static constexpr int types[] = {Pixel_storage::unsigned_8, Pixel_storage::unsigned_16,
                                  Pixel_storage::signed_16};
  Image image;
  image.type = types[in.byte() % 3];
  image.width = 1 + in.byte() % 80;
  image.height = 1 + in.byte() % 24;
  const bool narrow = (in.byte() & 1) != 0;
  const int centre = in.word();
  const int spread = 1 + in.byte() % 64;
  const auto n = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  image.u8.resize(image.type == Pixel_storage::unsigned_8 ? n : 0);
  image.u16.resize(image.type == Pixel_storage::unsigned_16 ? n : 0);
  image.s16.resize(image.type == Pixel_storage::signed_16 ? n : 0);
  for (std::size_t i = 0; i < n; ++i) {
    const int v = narrow ? centre + static_cast<std::int8_t>(in.byte()) * spread : in.word();
    if (image.type == Pixel_storage::unsigned_8) image.u8[i] = static_cast<std::uint8_t>(v);
    if (image.type == Pixel_storage::unsigned_16) image.u16[i] = static_cast<std::uint16_t>(v);
    if (image.type == Pixel_storage::signed_16) image.s16[i] = static_cast<std::int16_t>(v);
  }
  return image;
}

pixel_kernels::Sums exact_sums(const Image& image, const Pixel_span_list& spans,
                               std::vector<std::uint64_t>& counts) {
  pixel_kernels::Sums sums;
  for (const Pixel_span& s : spans) {
    if (s.y < 0 || s.y >= image.height) continue;
    for (int x = s.x_begin < 0 ? 0 : s.x_begin; x <= s.x_end && x < image.width; ++x) {
      const int v = image.raw(static_cast<std::size_t>(s.y) * image.width + x);
      if (sums.count == 0 || v < sums.minimum) sums.minimum = v;
      if (sums.count == 0 || v > sums.maximum) sums.maximum = v;
      ++sums.count;
      sums.sum += v;
      sums.sum2 += static_cast<unsigned __int128>(static_cast<std::int64_t>(v) * v);
      ++counts[static_cast<std::size_t>(v + (image.type == Pixel_storage::signed_16 ? 32768 : 0))];
    }
  }
  return sums;
}

// The image with every pixel repeated `widen` times along its row, and the
// spans widened alike: their sums are those of the image's spans times
// `widen`, with the same minimum and maximum. Spans this long are read the
// way long rows are (streamed, unclipped when all lie inside), which the
// small image's spans never reach.
constexpr int widen = 16;

Image widened(const Image& image) {
  Image wide = image;
  wide.width = image.width * widen;
  const auto n = static_cast<std::size_t>(wide.width) * static_cast<std::size_t>(image.height);
  wide.u8.assign(image.type == Pixel_storage::unsigned_8 ? n : 0, 0);
  wide.u16.assign(image.type == Pixel_storage::unsigned_16 ? n : 0, 0);
  wide.s16.assign(image.type == Pixel_storage::signed_16 ? n : 0, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t from = i / static_cast<std::size_t>(widen);
    if (image.type == Pixel_storage::unsigned_8) wide.u8[i] = image.u8[from];
    if (image.type == Pixel_storage::unsigned_16) wide.u16[i] = image.u16[from];
    if (image.type == Pixel_storage::signed_16) wide.s16[i] = image.s16[from];
  }
  return wide;
}

Pixel_span_list widened(const Pixel_span_list& spans) {
  Pixel_span_list wide;
  for (const Pixel_span& s : spans)
    wide.push_back({s.y, s.x_begin * widen, s.x_end * widen + widen - 1});
  return wide;
}

void check_sums(const pixel_kernels::Sums& a, const pixel_kernels::Sums& b) {
  if (a.count != b.count || a.sum != b.sum || a.sum2 != b.sum2)
    fuzz_fail("the vector sums differ from the exact ones");
  if (a.count > 0 && (a.minimum != b.minimum || a.maximum != b.maximum))
    fuzz_fail("the vector minimum or maximum differs from the exact one");
}

// The checks over whole value ranges run without coverage tracing: their
// comparisons say nothing about the code under test and would take most of
// the time.
#if defined(__clang__)
#define NOT_TRACED __attribute__((no_sanitize("coverage")))
#else
#define NOT_TRACED
#endif

// Equal counts inside [first, last] and the same total leave nothing
// outside it; the entries are cleared for the next check.
NOT_TRACED void check_table(std::vector<std::uint32_t>& table,
                            const std::vector<std::uint64_t>& expected, int first, int last,
                            std::int64_t count) {
  std::uint64_t total = 0;
  for (int i = first; i <= last; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (table[k] != expected[k]) fuzz_fail("a value count differs");
    total += table[k];
    table[k] = 0;
  }
  if (total != static_cast<std::uint64_t>(count)) fuzz_fail("counts outside the range");
}

NOT_TRACED void check_value_counts(const Value_counts& counts,
                                   const std::vector<std::uint64_t>& expected, int first, int last,
                                   int offset) {
  for (int i = first; i <= last; ++i)
    if (counts.count_of(i - offset) != expected[static_cast<std::size_t>(i)])
      fuzz_fail("the engine's value counts differ");
  if (first <= last &&
      (counts.count_of(first - offset - 1) != 0 || counts.count_of(last - offset + 1) != 0))
    fuzz_fail("the engine counts values outside the range");
}

NOT_TRACED void clear(std::vector<std::uint64_t>& counts, int first, int last) {
  for (int i = first; i <= last; ++i) counts[static_cast<std::size_t>(i)] = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const int span_count = in.byte() % 32;
  Pixel_span_list spans;
  for (int k = 0; k < span_count; ++k) {
    const int y = static_cast<std::int8_t>(in.byte()) / 4;
    const int x0 = static_cast<std::int8_t>(in.byte());
    spans.push_back({y, x0, x0 + in.byte() % 128});
  }
  const Image image = read_image(in);
  const Pixel_grid grid{image.bits(), image.width, image.height, image.type};

  // Tables reused from run to run; each check clears what it used.
  static std::vector<std::uint64_t> expected_counts(65536, 0);
  static std::vector<std::uint32_t> table(65536, 0);
  const pixel_kernels::Sums expected = exact_sums(image, spans, expected_counts);
  const int offset = image.type == Pixel_storage::signed_16 ? 32768 : 0;
  const int first = expected.minimum + offset;  // the values' entries, when any
  const int last = expected.count > 0 ? expected.maximum + offset : first - 1;
  for (const pixel_kernels::Kernels& kernels :
       {pixel_kernels::sse2_kernels(), pixel_kernels::best_kernels()}) {
    pixel_kernels::Sums sums;
    kernels.sums(grid, spans.data(), spans.data() + spans.size(), sums);
    check_sums(sums, expected);
    int lowest = 65536;
    int highest = -1;
    kernels.count(grid, spans.data(), spans.data() + spans.size(), table.data(), lowest, highest);
    if (expected.count > 0 ? lowest != first || highest != last : lowest <= highest)
      fuzz_fail("the counted range is not that of the values");
    check_table(table, expected_counts, first, last, expected.count);
  }

  // The same over the widened image: the sums of every set, `widen` times.
  {
    const Image wide_image = widened(image);
    const Pixel_span_list wide_spans = widened(spans);
    const Pixel_grid wide_grid{wide_image.bits(), wide_image.width, wide_image.height,
                               wide_image.type};
    pixel_kernels::Sums wide_expected = expected;
    wide_expected.count *= widen;
    wide_expected.sum *= widen;
    wide_expected.sum2 *= widen;
    for (const pixel_kernels::Kernels& kernels :
         {pixel_kernels::sse2_kernels(), pixel_kernels::best_kernels()}) {
      pixel_kernels::Sums sums;
      kernels.sums(wide_grid, wide_spans.data(), wide_spans.data() + wide_spans.size(), sums);
      check_sums(sums, wide_expected);
    }
  }

  // One engine and one table for every run, as an overlay keeps them.
  static Pixel_stats_engine engine;
  static Value_counts counts;
  const Pixel_stats stats = engine.compute(grid, spans, {}, &counts);
  if (stats.count != expected.count) fuzz_fail("the engine counts other pixels");
  check_value_counts(counts, expected_counts, first, last, offset);
  clear(expected_counts, first, last);
  return 0;
}
