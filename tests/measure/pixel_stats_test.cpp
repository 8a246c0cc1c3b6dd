// The pixel-statistics engine against hand-worked values and a two-pass
// reference over random images, shapes and rescales.
#include "measure/pixel_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "host/image_data.h"
#include "measure/disc_spans.h"
#include "measure/pixel_kernels.h"
#include "measure/polygon_spans.h"

namespace {

// An image whose pixel buffer has exactly width x height elements, so the
// address sanitizer catches any read outside it.
struct Test_image {
  // One of the three vectors holds the pixels, chosen by type; the other two stay empty. The
  // pixels lie row by row with no padding.
  int width = 0;
  int height = 0;
  int type = Pixel_storage::unsigned_16;
  std::vector<std::uint8_t> u8;
  std::vector<std::uint16_t> u16;
  std::vector<std::int16_t> s16;

  // The grid points into this image's vector and does not own it, so the image must outlive the
  // grid and its vector must not be reassigned meanwhile. bits_stored is not set here; tests that
  // need it set it on the returned copy.
  Pixel_grid grid() const {
    const void* bits = type == Pixel_storage::unsigned_8    ? static_cast<const void*>(u8.data())
                       : type == Pixel_storage::unsigned_16 ? static_cast<const void*>(u16.data())
                                                            : static_cast<const void*>(s16.data());
    return {bits, width, height, type};
  }
  // Reads a pixel in its stored form, before any rescale. x and y are not checked, so callers must
  // keep them inside the image.
  int raw(int x, int y) const {
    const auto i =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    if (type == Pixel_storage::unsigned_8) return u8[i];
    if (type == Pixel_storage::unsigned_16) return u16[i];
    return s16[i];
  }
  // The casts keep the low bits of v, so a value outside the type's range would be stored as
  // another one.
  void set(int x, int y, int v) {
    const auto i =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    if (type == Pixel_storage::unsigned_8) u8[i] = static_cast<std::uint8_t>(v);
    if (type == Pixel_storage::unsigned_16) u16[i] = static_cast<std::uint16_t>(v);
    if (type == Pixel_storage::signed_16) s16[i] = static_cast<std::int16_t>(v);
  }
};

Test_image make_image(int type, int width, int height, int fill = 0) {
  Test_image image;
  image.width = width;
  image.height = height;
  image.type = type;
  const auto n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (type == Pixel_storage::unsigned_8) image.u8.assign(n, static_cast<std::uint8_t>(fill));
  if (type == Pixel_storage::unsigned_16) image.u16.assign(n, static_cast<std::uint16_t>(fill));
  if (type == Pixel_storage::signed_16) image.s16.assign(n, static_cast<std::int16_t>(fill));
  return image;
}

Test_image random_image(int type, int width, int height, std::mt19937& random) {
  Test_image image = make_image(type, width, height);
  // The bounds cover the full range of the type: 0 to 255, 0 to 65535 or -32768 to 32767. The
  // generator is taken by reference, so successive images differ.
  const int lo = type == Pixel_storage::signed_16 ? -32768 : 0;
  const int hi = type == Pixel_storage::unsigned_8 ? 255 : lo + 65535;
  std::uniform_int_distribution<int> value(lo, hi);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.set(x, y, value(random));
  return image;
}

// The expected statistics, together with how often each rescaled value occurs.
struct Reference {
  Pixel_stats stats;
  std::map<double, std::uint64_t> counts;
};

// Two passes in double: mean first, then the squared deviations.
Reference two_pass(const Test_image& image, const Pixel_span_list& spans, Rescale rescale) {
  // Reads pixels without clipping, so the spans must already lie inside the image; for lists that
  // reach outside there is exact_sums.
  Reference ref;
  double total = 0.0;
  std::int64_t n = 0;
  for (const Pixel_span& s : spans)
    for (int x = s.x_begin; x <= s.x_end; ++x) {
      const double v = rescale.apply(image.raw(x, s.y));
      total += v;
      ++n;
      ++ref.counts[v];
      // The first pixel sets both extremes, so the zeros in a fresh Pixel_stats cannot pass for a
      // minimum or maximum.
      if (n == 1 || v < ref.stats.minimum) ref.stats.minimum = v;
      if (n == 1 || v > ref.stats.maximum) ref.stats.maximum = v;
    }
  ref.stats.count = n;
  ref.stats.total = total;
  if (n == 0) return ref;
  ref.stats.mean = total / static_cast<double>(n);
  double squares = 0.0;
  for (const Pixel_span& s : spans)
    for (int x = s.x_begin; x <= s.x_end; ++x) {
      const double d = rescale.apply(image.raw(x, s.y)) - ref.stats.mean;
      squares += d * d;
    }
  // Sample deviation with n - 1 below the line. For 10 and 20 the mean is 15, the squares add up
  // to 50, and sqrt(50 / 1) is about 7.07. With one pixel the division would be by zero, so the
  // deviation keeps its initial value.
  if (n > 1) ref.stats.deviation = std::sqrt(squares / static_cast<double>(n - 1));
  return ref;
}

void expect_close(double actual, double expected, const char* what) {
  // The tolerance is relative to the larger magnitude, but never to less than 1. Near zero it thus
  // becomes an absolute 1e-9, and a deviation of 1e-12 still passes for 0.
  const double scale = std::max({std::fabs(expected), std::fabs(actual), 1.0});
  EXPECT_LE(std::fabs(actual - expected) / scale, 1e-9)
      << what << ": " << actual << " vs " << expected;
}

void expect_equal_stats(const Pixel_stats& actual, const Pixel_stats& expected) {
  // Counts must agree exactly. The other results go through a tolerance, since the reference adds
  // up doubles in a different order of steps.
  EXPECT_EQ(actual.count, expected.count);
  expect_close(actual.total, expected.total, "total");
  expect_close(actual.mean, expected.mean, "mean");
  expect_close(actual.deviation, expected.deviation, "deviation");
  expect_close(actual.minimum, expected.minimum, "minimum");
  expect_close(actual.maximum, expected.maximum, "maximum");
}

std::map<double, std::uint64_t> counts_of(const Value_counts& counts) {
  std::map<double, std::uint64_t> map;
  // The += merges repeated reports of a value, which may come up when different raw values rescale
  // to the same number.
  counts.for_each([&](double v, std::uint64_t c) { map[v] += c; });
  return map;
}

Pixel_span_list row(int y, int x0, int x1) { return {{y, x0, x1}}; }

TEST(Pixel_stats, TwoPixelsGiveMeanAndSampleDeviation) {
  Test_image image = make_image(Pixel_storage::unsigned_16, 4, 1);
  image.set(1, 0, 10);
  image.set(2, 0, 20);
  Pixel_stats_engine engine;
  // Pixels 0 and 3 stay 0, so a run that took in a neighbour would show in the count and in the
  // minimum.
  const Pixel_stats stats = engine.compute(image.grid(), row(0, 1, 2), {});
  EXPECT_EQ(stats.count, 2);
  EXPECT_DOUBLE_EQ(stats.mean, 15.0);
  EXPECT_NEAR(stats.deviation, 7.0710678118654755, 1e-12);
  EXPECT_DOUBLE_EQ(stats.total, 30.0);
  EXPECT_DOUBLE_EQ(stats.minimum, 10.0);
  EXPECT_DOUBLE_EQ(stats.maximum, 20.0);
}

TEST(Pixel_stats, OnePixelHasNoDeviationAndNoPixelsGiveZeros) {
  Test_image image = make_image(Pixel_storage::unsigned_8, 3, 3, 42);
  Pixel_stats_engine engine;
  const Pixel_stats one = engine.compute(image.grid(), row(1, 1, 1), {});
  EXPECT_EQ(one.count, 1);
  EXPECT_DOUBLE_EQ(one.mean, 42.0);
  EXPECT_DOUBLE_EQ(one.deviation, 0.0);
  Value_counts counts;
  // An empty span list must give plain zeros, not the starting values of a search for extremes,
  // and must leave the table of counts empty.
  const Pixel_stats none = engine.compute(image.grid(), {}, {}, &counts);
  EXPECT_EQ(none.count, 0);
  EXPECT_DOUBLE_EQ(none.mean, 0.0);
  EXPECT_DOUBLE_EQ(none.minimum, 0.0);
  EXPECT_DOUBLE_EQ(none.maximum, 0.0);
  EXPECT_TRUE(counts.empty());
}

TEST(Pixel_stats, RescaleAppliesToEveryResult) {
  // Slope 2, intercept -1024: a raw 1000 counts as 976.
  Test_image image = make_image(Pixel_storage::unsigned_16, 2, 1, 1000);
  Pixel_stats_engine engine;
  Value_counts counts;
  const Pixel_stats stats = engine.compute(image.grid(), row(0, 0, 1), {2.0, -1024.0}, &counts);
  EXPECT_DOUBLE_EQ(stats.mean, 976.0);
  EXPECT_DOUBLE_EQ(stats.total, 1952.0);
  EXPECT_DOUBLE_EQ(stats.minimum, 976.0);
  EXPECT_EQ(counts_of(counts), (std::map<double, std::uint64_t>{{976.0, 2}}));
  // A negative slope swaps minimum and maximum.
  image.set(1, 0, 1010);
  // Raw 1000 and 1010 become -1000 and -1010, so the raw maximum supplies the minimum. The
  // deviation depends on the slope's size and not its sign: both values lie 5 from the mean of
  // -1005, which gives sqrt(50).
  const Pixel_stats flipped = engine.compute(image.grid(), row(0, 0, 1), {-1.0, 0.0});
  EXPECT_DOUBLE_EQ(flipped.minimum, -1010.0);
  EXPECT_DOUBLE_EQ(flipped.maximum, -1000.0);
  EXPECT_DOUBLE_EQ(flipped.deviation, std::sqrt(50.0));
}

TEST(Pixel_stats, SpansOutsideTheGridAreClipped) {
  Test_image image = make_image(Pixel_storage::signed_16, 5, 4, -7);
  Pixel_stats_engine engine;
  Value_counts counts;
  const Pixel_span_list spans{{-1, 0, 4}, {0, -100, 100}, {3, 4, 9}, {4, 0, 4}, {2, 6, 9}};
  // The engine is asked once without and once with a table of counts, and both ways must clip
  // alike. Of the five spans, one lies above the image, one below and one to the right of it; the
  // remaining two give 5 + 1 = 6 pixels.
  for (Value_counts* c : {static_cast<Value_counts*>(nullptr), &counts}) {
    const Pixel_stats stats = engine.compute(image.grid(), spans, {}, c);
    EXPECT_EQ(stats.count, 6);  // row 0 whole, pixel (4, 3)
    EXPECT_DOUBLE_EQ(stats.mean, -7.0);
  }
}

TEST(Pixel_stats, UnknownStorageOrMissingPixelsCountNothing) {
  Test_image image = make_image(Pixel_storage::unsigned_16, 2, 2, 5);
  Pixel_grid grid = image.grid();
  grid.data_type = 2;
  Pixel_stats_engine engine;
  EXPECT_EQ(engine.compute(grid, row(0, 0, 1), {}).count, 0);
  // The grid is taken afresh, so that the missing pixels are tested with a valid storage type.
  grid = image.grid();
  grid.bits = nullptr;
  EXPECT_EQ(engine.compute(grid, row(0, 0, 1), {}).count, 0);
}

// Long runs cross the flush intervals of the vector sums; extreme values
// probe the 16-bit multiply-add limits.
struct Extreme_case {
  const char* name;
  int type;
  int value;
};

class Extreme_runs : public testing::TestWithParam<Extreme_case> {};

TEST_P(Extreme_runs, LongRunsOfOneValueAreExact) {
  // For 65535 the total is 65535 * 599999 = 39320934465, far beyond 32 bits. For -32768 the
  // squares of just two neighbours add up to 2^31, one more than a signed 32-bit lane can hold.
  const Extreme_case& c = GetParam();
  const int width = 600000;
  Test_image image = make_image(c.type, width, 1, c.value);
  // The pixel after the run holds a different value. If it were taken in, the minimum of u16_max,
  // for example, would drop from 65535 to 1.
  image.set(width - 1, 0, c.type == Pixel_storage::signed_16 ? 0 : 1);
  Pixel_stats_engine engine;
  Value_counts counts;
  for (Value_counts* cv : {static_cast<Value_counts*>(nullptr), &counts}) {
    const Pixel_stats stats = engine.compute(image.grid(), row(0, 0, width - 2), {}, cv);
    EXPECT_EQ(stats.count, width - 1);
    EXPECT_DOUBLE_EQ(stats.total, static_cast<double>(c.value) * (width - 1));
    EXPECT_DOUBLE_EQ(stats.mean, c.value);
    EXPECT_DOUBLE_EQ(stats.deviation, 0.0);
    EXPECT_DOUBLE_EQ(stats.minimum, c.value);
  }
  EXPECT_EQ(counts.count_of(c.value), static_cast<std::uint64_t>(width - 1));
}

INSTANTIATE_TEST_SUITE_P(Values, Extreme_runs,
                         testing::Values(Extreme_case{"u8_max", Pixel_storage::unsigned_8, 255},
                                         Extreme_case{"u16_zero", Pixel_storage::unsigned_16, 0},
                                         Extreme_case{"u16_max", Pixel_storage::unsigned_16, 65535},
                                         Extreme_case{"s16_min", Pixel_storage::signed_16, -32768},
                                         Extreme_case{"s16_max", Pixel_storage::signed_16, 32767}),
                         [](const testing::TestParamInfo<Extreme_case>& info) {
                           return std::string(info.param.name);
                         });

void expect_equal_sums(const pixel_kernels::Sums& actual, const pixel_kernels::Sums& expected) {
  EXPECT_EQ(actual.count, expected.count);
  EXPECT_EQ(actual.sum, expected.sum);
  // Compared through EXPECT_TRUE, which prints the expression's text and needs no way to print the
  // operands; GoogleTest may have none for 128-bit integers.
  EXPECT_TRUE(actual.sum2 == expected.sum2);
  EXPECT_EQ(actual.minimum, expected.minimum);
  EXPECT_EQ(actual.maximum, expected.maximum);
}

// The instruction sets this processor runs, SSE2 first.
std::vector<pixel_kernels::Kernels> runnable_kernel_sets() {
  // SSE2 is part of the x86-64 baseline and so needs no check. The order matters, because the
  // comparison test takes sets[0] as its reference.
  std::vector<pixel_kernels::Kernels> sets{pixel_kernels::sse2_kernels()};
#if defined(__x86_64__) && defined(__GNUC__)
  // Asked of the processor at run time, since running an instruction it lacks would end the
  // program.
  if (__builtin_cpu_supports("avx2")) sets.push_back(pixel_kernels::avx2_kernels());
  if (__builtin_cpu_supports("avx512bw")) sets.push_back(pixel_kernels::avx512_kernels());
#endif
  return sets;
}

TEST(Pixel_stats, EveryInstructionSetGivesTheSameResults) {
  std::mt19937 random(3);
  for (int type :
       {Pixel_storage::unsigned_8, Pixel_storage::unsigned_16, Pixel_storage::signed_16}) {
    const Test_image image = random_image(type, 300, 30, random);
    // Runs of every length around the vector widths and four-vector turns
    // of each set, some clipped.
    Pixel_span_list spans;
    // Row y has a run of 8 * y + y % 4 + 4 pixels before clipping, from 4 on row 0 to 237 on row
    // 29. The runs of rows 0, 1 and 2 begin at -3, -2 and -1 and are clipped on the left.
    for (int y = 0; y < 30; ++y) spans.push_back({y, y - 3, 9 * y + (y % 4)});
    const std::vector<pixel_kernels::Kernels> sets = runnable_kernel_sets();
    pixel_kernels::Sums a;
    sets[0].sums(image.grid(), spans.data(), spans.data() + spans.size(), a);
    std::vector<std::uint32_t> ta(65536, 0);
    // The range starts out empty, with the low end above the last index and the high end below the
    // first, so the first value counted sets both.
    int lo_a = 65536, hi_a = -1;
    sets[0].count(image.grid(), spans.data(), spans.data() + spans.size(), ta.data(), lo_a, hi_a);
    // The range touched is exactly that of the values counted.
    const int offset = type == Pixel_storage::signed_16 ? 32768 : 0;
    EXPECT_EQ(lo_a, a.minimum + offset);
    EXPECT_EQ(hi_a, a.maximum + offset);
    for (std::size_t k = 1; k < sets.size(); ++k) {
      SCOPED_TRACE(k);
      pixel_kernels::Sums b;
      sets[k].sums(image.grid(), spans.data(), spans.data() + spans.size(), b);
      expect_equal_sums(b, a);
      std::vector<std::uint32_t> tb(65536, 0);
      int lo_b = 65536, hi_b = -1;
      sets[k].count(image.grid(), spans.data(), spans.data() + spans.size(), tb.data(), lo_b, hi_b);
      EXPECT_EQ(ta, tb);
      EXPECT_EQ(lo_b, lo_a);
      EXPECT_EQ(hi_b, hi_a);
    }
  }
}

// The sums as exact integers, pixel by pixel, over the spans clipped to the grid.
pixel_kernels::Sums exact_sums(const Test_image& image, const Pixel_span_list& spans) {
  pixel_kernels::Sums sums;
  for (const Pixel_span& s : spans) {
    if (s.y < 0 || s.y >= image.height) continue;
    for (int x = std::max(s.x_begin, 0); x <= std::min(s.x_end, image.width - 1); ++x) {
      const int v = image.raw(x, s.y);
      if (sums.count == 0 || v < sums.minimum) sums.minimum = v;
      if (sums.count == 0 || v > sums.maximum) sums.maximum = v;
      ++sums.count;
      sums.sum += v;
      // The product is formed in 64 bits, where the square of 65535 fits; the running sum has 128.
      sums.sum2 += static_cast<unsigned __int128>(static_cast<std::int64_t>(v) * v);
    }
  }
  return sums;
}

// Span lists that take each of the loops' ways through a run: long spans
// inside the grid (read as they are, their lines left to the hardware),
// the same with one span partly outside (clipped), and short spans (lines
// asked for ahead). Lengths run through every remainder of the widest
// vector's four-vector turn, and the last rows reach the end of the grid,
// where a tail vector cannot read past the run.
struct Span_list_case {
  const char* name;
  bool long_spans;
  bool one_outside;
};

class Span_lists : public testing::TestWithParam<Span_list_case> {};

TEST_P(Span_lists, EveryInstructionSetSumsWhatADirectSumGives) {
  const Span_list_case& c = GetParam();
  constexpr int width = 1500;
  constexpr int height = 140;
  std::mt19937 random(11);
  for (int type :
       {Pixel_storage::unsigned_8, Pixel_storage::unsigned_16, Pixel_storage::signed_16}) {
    SCOPED_TRACE(type);
    // Values near one another, so that the narrow sums hold throughout.
    Test_image image = make_image(type, width, height);
    std::uniform_int_distribution<int> value(type == Pixel_storage::signed_16 ? -900 : 0, 1000);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image.set(x, y, value(random));
    Pixel_span_list spans;
    for (int y = 0; y < height; ++y) {
      // Long runs have 1100 to 1239 pixels, short ones 1 to 70.
      const int length = c.long_spans ? 1100 + y : 1 + y % 70;
      // The last rows end at the grid's last pixel.
      const int x_end = y >= height - 3 ? width - 1 : (y * 7) % (width - length) + length - 1;
      spans.push_back({y, x_end - length + 1, x_end});
    }
    // Clipped to columns 0 to 40. It comes after the last row, so this list is also not in row
    // order.
    if (c.one_outside) spans.push_back({height / 2, -20, 40});
    const pixel_kernels::Sums expected = exact_sums(image, spans);
    for (const pixel_kernels::Kernels& set : runnable_kernel_sets()) {
      pixel_kernels::Sums sums;
      set.sums(image.grid(), spans.data(), spans.data() + spans.size(), sums);
      expect_equal_sums(sums, expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, Span_lists,
                         testing::Values(Span_list_case{"long_inside", true, false},
                                         Span_list_case{"long_one_outside", true, true},
                                         Span_list_case{"short_inside", false, false}),
                         [](const testing::TestParamInfo<Span_list_case>& info) {
                           return std::string(info.param.name);
                         });

// Tables sized to the stored bits count what the whole-range table counts,
// also when a host's pixels break their stored bits (the table then gives
// way to the whole range), with every instruction set.
struct Stored_bits_case {
  const char* name;
  int type;
  int bits;
  int low;  // values drawn from low .. high
  int high;
  int rogue;  // one more pixel of this value
};

class Stored_bits : public testing::TestWithParam<Stored_bits_case> {};

TEST_P(Stored_bits, SmallTablesCountWhatTheWholeRangeCounts) {
  const Stored_bits_case& c = GetParam();
  std::mt19937 random(5);
  std::uniform_int_distribution<int> value(c.low, c.high);
  Test_image image = make_image(c.type, 70, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 70; ++x) image.set(x, y, value(random));
  // Row 18 is covered from column 3 to 69, so the rogue pixel is certain to be counted.
  image.set(40, 18, c.rogue);
  Pixel_span_list spans;
  for (int y = 0; y < 20; ++y) spans.push_back({y, y % 5, 69 - y % 3});
  // Same pixels, but with the stored bits filled in. The engine's results for this grid and for
  // the plain one must agree even if the rogue value does not fit the smaller table.
  Pixel_grid small = image.grid();
  small.bits_stored = c.bits;
  Pixel_stats_engine engine;
  Value_counts whole;
  Value_counts sized;
  const Pixel_stats expected = engine.compute(image.grid(), spans, {}, &whole);
  const Pixel_stats stats = engine.compute(small, spans, {}, &sized);
  EXPECT_EQ(counts_of(sized), counts_of(whole));
  EXPECT_EQ(stats.count, expected.count);
  EXPECT_DOUBLE_EQ(stats.minimum, expected.minimum);
  EXPECT_DOUBLE_EQ(stats.maximum, expected.maximum);
  EXPECT_DOUBLE_EQ(stats.deviation, expected.deviation);

  // The kernel's count returns whether the values it met fit the table. After a false the table is
  // not complete, so the loop checks nothing further for that set.
  const bool fits = c.rogue >= c.low && c.rogue <= c.high;
  for (const pixel_kernels::Kernels& kernels : runnable_kernel_sets()) {
    // The buffer holds table_count tables of 2^table_bits entries, one after another, and a kernel
    // may spread its counts over them.
    const std::size_t entries = std::size_t{1} << pixel_kernels::table_bits(small);
    std::vector<std::uint32_t> table(entries * pixel_kernels::table_count(small), 0);
    int lowest = 1 << 16;
    int highest = -1;
    EXPECT_EQ(kernels.count(small, spans.data(), spans.data() + spans.size(), table.data(), lowest,
                            highest),
              fits);
    if (!fits) continue;
    // Value v sits at entry v + zero, so the lowest and highest entries are the minimum and
    // maximum shifted by the same amount.
    const int zero = pixel_kernels::table_index_of_zero(small);
    EXPECT_EQ(lowest, static_cast<int>(expected.minimum) + zero);
    EXPECT_EQ(highest, static_cast<int>(expected.maximum) + zero);
    for (int i = lowest; i <= highest; ++i) {
      std::uint64_t count = 0;
      // The count of a value is the sum of its entry in each table, found at i, i + entries, i + 2
      // * entries and so on.
      for (std::size_t k = 0; k < table.size(); k += entries)
        count += table[k + static_cast<std::size_t>(i)];
      EXPECT_EQ(count, whole.count_of(i - zero)) << i;
    }
  }
}

// Twelve bits hold 0 to 4095 unsigned and -2048 to 2047 signed. The rogue values 4095 and -2048
// just fit, while 4096 and -2049 are one step outside.
INSTANTIATE_TEST_SUITE_P(
    Tables, Stored_bits,
    testing::Values(
        Stored_bits_case{"u16_12_bits", Pixel_storage::unsigned_16, 12, 0, 4095, 4095},
        Stored_bits_case{"u16_value_beyond", Pixel_storage::unsigned_16, 12, 0, 4095, 4096},
        Stored_bits_case{"s16_12_bits", Pixel_storage::signed_16, 12, -2048, 2047, -2048},
        Stored_bits_case{"s16_value_below", Pixel_storage::signed_16, 12, -2048, 2047, -2049},
        Stored_bits_case{"s16_value_above", Pixel_storage::signed_16, 12, -2048, 2047, 30000},
        Stored_bits_case{"u8_ignores_bits", Pixel_storage::unsigned_8, 8, 0, 255, 255}),
    [](const testing::TestParamInfo<Stored_bits_case>& info) {
      return std::string(info.param.name);
    });

// Value contents for the vector sums, which keep narrow values relative to
// a centre taken from the first pixel and hand wide ones to an exact loop:
// narrow throughout, at the bound, just beyond it, one far value late in
// the shape, and differences that wrap around the 16-bit lanes.
struct Content_case {
  const char* name;
  int type;
  int lo;  // pixels drawn from [lo, hi]
  int hi;
  int first;               // the shape's first pixel
  int outlier;             // one pixel late in the shape, or no_outlier
  bool ends_only = false;  // only lo and hi are drawn
};

// 1048576 lies beyond what a 16-bit pixel can hold, so it cannot be mistaken for a real outlier.
constexpr int no_outlier = 1 << 20;

class Value_contents : public testing::TestWithParam<Content_case> {};

TEST_P(Value_contents, VectorSumsAreExact) {
  const Content_case& c = GetParam();
  std::mt19937 random(11);
  const int width = 2500;
  const int height = 40;
  Test_image image = make_image(c.type, width, height);
  std::uniform_int_distribution<int> value(c.lo, c.hi);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.set(x, y, c.ends_only ? (random() % 2 == 0 ? c.lo : c.hi) : value(random));
  // Runs of every length around the vector widths and the chunks, the last
  // ending at the grid's last pixel.
  Pixel_span_list spans;
  for (int y = 0; y < height; ++y) {
    // The random length may be 0, which gives a run ending one before its start and so covering no
    // pixel.
    const int length = y % 3 == 0 ? 1 + (y * 7) % 40 : static_cast<int>(random() % width);
    const int x0 = y == 0 ? 0 : static_cast<int>(random() % (width - length + 1));
    spans.push_back({y, x0, x0 + length - 1});
  }
  spans.push_back({height - 1, width - 5, width - 1});
  // Row 0 has a run of one pixel at column 0 and comes first in the list, so this is the pixel the
  // vector sums take their centre from. It is set after the random fill, which would otherwise
  // overwrite it.
  image.set(0, 0, c.first);
  if (c.outlier != no_outlier) {
    // There are 41 spans, so this is index 30, on row 30. That row's length is not random but 1 +
    // 210 % 40 = 11, so the middle pixel is sure to lie in the run.
    const Pixel_span& late = spans[spans.size() * 3 / 4];
    image.set((late.x_begin + late.x_end) / 2, late.y, c.outlier);
  }
  const pixel_kernels::Sums expected = exact_sums(image, spans);
  for (const pixel_kernels::Kernels& kernels : runnable_kernel_sets()) {
    pixel_kernels::Sums sums;
    kernels.sums(image.grid(), spans.data(), spans.data() + spans.size(), sums);
    expect_equal_sums(sums, expected);
  }
  Pixel_stats_engine engine;
  // The same spans also go through the engine with a rescale, compared within the tolerance
  // instead of exactly.
  expect_equal_stats(engine.compute(image.grid(), spans, {0.5, -3.0}),
                     two_pass(image, spans, {0.5, -3.0}).stats);
}

// With 20000 as the centre, u16_at_the_bound uses just 14208 and 25792, both 5792 away, and the
// next case adds a single 25793. In the wrapping cases the outlier is 65535 from the centre, which
// a signed 16-bit lane would show as -1.
INSTANTIATE_TEST_SUITE_P(
    Contents, Value_contents,
    testing::Values(
        Content_case{"u16_12_bit", Pixel_storage::unsigned_16, 0, 4095, 0, no_outlier},
        Content_case{"u16_narrow_high", Pixel_storage::unsigned_16, 57000, 63000, 60000,
                     no_outlier},
        Content_case{"u16_at_the_bound", Pixel_storage::unsigned_16, 20000 - 5792, 20000 + 5792,
                     20000, no_outlier, true},
        Content_case{"u16_beyond_the_bound", Pixel_storage::unsigned_16, 20000 - 5792, 20000 + 5792,
                     20000, 20000 + 5793, true},
        Content_case{"u16_late_outlier", Pixel_storage::unsigned_16, 0, 4095, 100, 65535},
        Content_case{"u16_difference_wraps", Pixel_storage::unsigned_16, 0, 100, 0, 65535},
        Content_case{"u16_full_range", Pixel_storage::unsigned_16, 0, 65535, 0, no_outlier},
        Content_case{"s16_ct_like", Pixel_storage::signed_16, -1024, 3071, -1000, no_outlier},
        Content_case{"s16_low_end", Pixel_storage::signed_16, -32768, -28000, -30000, no_outlier},
        Content_case{"s16_difference_wraps", Pixel_storage::signed_16, -32768, -32700, -32768,
                     32767},
        Content_case{"s16_full_range", Pixel_storage::signed_16, -32768, 32767, 0, no_outlier},
        Content_case{"u8_full_range", Pixel_storage::unsigned_8, 0, 255, 255, no_outlier}),
    [](const testing::TestParamInfo<Content_case>& info) { return std::string(info.param.name); });

// A region of more bytes than a second-level cache holds is read with its
// lines asked for far ahead, across spans of every length: the results stay
// exact, with and without counts, for every instruction set.
TEST(Pixel_stats, RegionsBeyondTheInnerCachesAreExact) {
  std::mt19937 random(17);
  Test_image image = make_image(Pixel_storage::unsigned_16, 2400, 1100);
  std::uniform_int_distribution<int> value(0, 4095);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) image.set(x, y, value(random));
  Pixel_grid grid = image.grid();
  grid.bits_stored = 12;
  Pixel_span_list spans;
  for (int y = 0; y < image.height; ++y) {
    const int x0 = static_cast<int>(random() % 300);
    // A run has at least 1801 pixels and ends at column 2380 or before, so the short extra run on
    // every seventh row, from column 2390, does not meet it.
    spans.push_back({y, x0, std::min(x0 + 1800 + static_cast<int>(random() % 700), 2380)});
    if (y % 7 == 0) spans.push_back({y, 2390, 2390 + y % 9});
  }
  // Two bytes for each pixel. The list must reach far_list, or the test would not exercise the
  // reading far ahead that it is about.
  ASSERT_GE(span_pixel_count(spans) * 2, Span_prefetcher::far_list);
  const pixel_kernels::Sums expected = exact_sums(image, spans);
  for (const pixel_kernels::Kernels& kernels : runnable_kernel_sets()) {
    pixel_kernels::Sums sums;
    kernels.sums(grid, spans.data(), spans.data() + spans.size(), sums);
    expect_equal_sums(sums, expected);
  }
  Pixel_stats_engine engine;
  Value_counts counts;
  const Reference ref = two_pass(image, spans, {1.0, 0.0});
  expect_equal_stats(engine.compute(grid, spans, {1.0, 0.0}, &counts), ref.stats);
  EXPECT_EQ(counts_of(counts), ref.counts);
}

TEST(Pixel_stats, EqualsTheTwoPassReferenceOnRandomShapes) {
  std::mt19937 random(5);
  Pixel_stats_engine engine;  // one engine and one table for every call
  Value_counts counts;
  Polygon_scanner scanner;
  Pixel_span_list spans;
  // Taken in turn by round % 4. Even rounds scan polygons and odd ones discs, so polygons meet the
  // first and third rescale, and discs the second and the one with the negative slope.
  const Rescale rescales[] = {{1.0, 0.0}, {2.0, -1024.0}, {0.5, 10.25}, {-1.5, 3.0}};
  for (int type :
       {Pixel_storage::unsigned_8, Pixel_storage::unsigned_16, Pixel_storage::signed_16}) {
    const Test_image image = random_image(type, 97, 61, random);
    for (int round = 0; round < 40; ++round) {
      if (round % 2 == 0) {
        std::vector<QK_Line> edges;
        const int n = 3 + static_cast<int>(random() % 12);
        std::vector<QK_Point> points;
        for (int i = 0; i < n; ++i)
          points.emplace_back(static_cast<int>(random() % 130) - 15,
                              static_cast<int>(random() % 90) - 15);
        for (int i = 0; i < n; ++i) edges.emplace_back(points[i], points[(i + 1) % n]);
        if (scanner.scan(edges, image.width, image.height, spans) != Polygon_scan_result::ok)
          continue;
      } else {
        const QK_Point centre(static_cast<int>(random() % 120) - 10,
                              static_cast<int>(random() % 80) - 10);
        const QK_Point rim(centre.x_m + static_cast<int>(random() % 40), centre.y_m);
        disc_spans(disc_through(centre, rim), image.width, image.height, spans);
      }
      const Rescale rescale = rescales[round % 4];
      const Reference ref = two_pass(image, spans, rescale);
      expect_equal_stats(engine.compute(image.grid(), spans, rescale), ref.stats);
      // The same table of counts is passed again in each round, so values left over from an
      // earlier shape would show up in the comparison below.
      expect_equal_stats(engine.compute(image.grid(), spans, rescale, &counts), ref.stats);
      EXPECT_EQ(counts_of(counts), ref.counts);
    }
  }
}

}  // namespace

namespace {

TEST(Pixel_stats, LargeShapesGiveTheSameCountsAsSmallOnes) {
  // Many pixels of full-range values fill the whole table, which must be
  // merged and cleared for the small shape that follows.
  std::mt19937 random(9);
  Pixel_stats_engine engine;
  Value_counts counts;
  for (int type :
       {Pixel_storage::unsigned_8, Pixel_storage::unsigned_16, Pixel_storage::signed_16}) {
    const Test_image image = random_image(type, 700, 400, random);
    Pixel_span_list spans;
    // The disc has radius 400 and the image's corners are about 403 from its centre, so nearly all
    // of the 280000 pixels are inside, more than the 262144 asserted next.
    disc_spans(disc_through({350, 200}, {750, 200}), image.width, image.height, spans);
    ASSERT_GT(span_pixel_count(spans), 1 << 18);
    const Rescale rescale{0.25, -7.0};
    const Reference ref = two_pass(image, spans, rescale);
    expect_equal_stats(engine.compute(image.grid(), spans, rescale, &counts), ref.stats);
    EXPECT_EQ(counts_of(counts), ref.counts);
    // A small shape afterwards finds the table clean.
    const Pixel_span_list small{{3, 10, 20}};
    // Eleven pixels after more than 262144: an entry not cleared after the large shape would add
    // values or counts that the reference does not have.
    expect_equal_stats(engine.compute(image.grid(), small, rescale, &counts),
                       two_pass(image, small, rescale).stats);
    EXPECT_EQ(counts_of(counts), two_pass(image, small, rescale).counts);
  }
}

}  // namespace
