// Statistics_cache: the statistics are computed again exactly when the
// outline, the pixels or the rescale changed, and a histogram made from the
// counts stays right when other computations used the thread's tables.
#include "measure/statistics_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/image_data.h"

namespace {

// The grid points into the vector without copying it, so an Image must outlive the inputs made
// from it and its vector must not grow meanwhile.
struct Image {
  std::vector<std::uint16_t> pixels;
  Pixel_grid grid(unsigned long long id) const {
    return {pixels.data(), 40, 30, Pixel_storage::unsigned_16, 12, id};
  }
};

Image ramp() {
  Image image;
  for (int i = 0; i < 40 * 30; ++i) image.pixels.push_back(static_cast<std::uint16_t>(i % 97));
  return image;
}

// The edges run round the square from (2, 2) to (2 + size, 2 + size). Sizes up to 27 stay inside
// the 30 rows of the grid.
Statistics_inputs square(const Image& image, unsigned long long id, int size, bool counts) {
  const std::vector<QK_Line> edges = {
      QK_Line(2, 2, 2 + size, 2), QK_Line(2 + size, 2, 2 + size, 2 + size),
      QK_Line(2 + size, 2 + size, 2, 2 + size), QK_Line(2, 2 + size, 2, 2)};
  return {Statistics_outline::polygon, edges, image.grid(id), {1.0, 0.0}, counts};
}

TEST(Statistics_cache, ComputesAgainOnlyWhenAnInputChanged) {
  Image image = ramp();
  struct Step {
    const char* what;
    Statistics_inputs inputs;
    bool computes;
  };
  Statistics_inputs rescaled = square(image, 7, 10, false);
  rescaled.rescale = {2.0, -5.0};
  // The order of the rows matters, as each tells whether the cache computes after the row before
  // it. The pixels themselves never change: a different id alone makes them count as other pixels,
  // and id 0 names none, so it computes every time.
  const Step steps[] = {
      {"first", square(image, 7, 10, false), true},
      {"same again", square(image, 7, 10, false), false},
      {"other outline", square(image, 7, 12, false), true},
      {"other pixels", square(image, 8, 12, false), true},
      {"pixels without a name", square(image, 0, 12, false), true},
      {"still without a name", square(image, 0, 12, false), true},
      {"other rescale", rescaled, true},
      {"counting values", square(image, 8, 12, true), true},
      {"a disc",
       {Statistics_outline::disc, {QK_Line(20, 15, 25, 15)}, image.grid(8), {}, false},
       true},
  };
  Statistics_cache cache;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::uint64_t before = pixel_stats_computations();
    Pixel_stats stats;
    ASSERT_EQ(cache.get(step.inputs, stats), Statistics_status::ok);
    // Checked before the fresh cache below computes, as that would add to the same counter.
    EXPECT_EQ(pixel_stats_computations() - before, step.computes ? 1u : 0u);
    Pixel_stats fresh;
    Statistics_cache().get(step.inputs, fresh);
    EXPECT_EQ(stats.count, fresh.count);
    EXPECT_DOUBLE_EQ(stats.mean, fresh.mean);
    EXPECT_DOUBLE_EQ(stats.maximum, fresh.maximum);
  }
}

TEST(Statistics_cache, HistogramsComeFromTheirOwnCounts) {
  Image image = ramp();
  Statistics_cache small;
  Statistics_cache large;
  Pixel_stats s;
  Pixel_stats l;
  small.get(square(image, 3, 4, true), s);
  large.get(square(image, 3, 20, true), l);  // the shared counts are now the large square's
  Histogram from_cache;
  // The curve must not come from the counts that the large square left behind: it has to equal the
  // one from a cache that ran alone.
  ASSERT_EQ(small.make_histogram(from_cache, s.maximum, s.minimum, 40, 20), 1);
  Statistics_cache alone;
  alone.get(square(image, 3, 4, true), s);
  Histogram expected;
  ASSERT_EQ(alone.make_histogram(expected, s.maximum, s.minimum, 40, 20), 1);
  EXPECT_EQ(from_cache.bins(), expected.bins());
  // The same size again gives the kept curve without a computation.
  const std::uint64_t before = pixel_stats_computations();
  Histogram again;
  // The position set by the caller has to survive when the kept curve is handed over, as the last
  // check shows.
  again.set_position({5, 6});
  ASSERT_EQ(small.make_histogram(again, s.maximum, s.minimum, 40, 20), 1);
  EXPECT_EQ(pixel_stats_computations(), before);
  EXPECT_EQ(again.bins(), expected.bins());
  EXPECT_EQ(again.position(), QK_Point(5, 6));
}

}  // namespace
