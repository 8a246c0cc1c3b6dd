// Region and circle statistics on a 4096 x 5120 image of 16-bit pixels with
// 12-bit content (a mammogram). In the viewer a drag of a vertex, an edge or
// a circle computes no statistics (the outline is drawn as it follows the
// pointer); the release computes them once for the new outline, with the
// value counts for a histogram; repaints reuse them. What is timed here is
// that one computation. For each shape, measured in the same run:
//   engine        scan conversion + Pixel_stats_engine, no value counts
//   engine_counts the same with the value counts (for the histogram)
//   limit         the tightest read of exactly the same pixels from
//                 precomputed spans, vectorised (AVX2, and AVX-512 where the
//                 processor has it, as the engine then has), with and
//                 without prefetching: the fastest of these is the limit
//   floor         one table increment per pixel of the same spans into a
//                 table of the same size (4,096 entries for 12 bits), with
//                 and without prefetching, the faster: what counting costs
//   opencv        what a careful OpenCV user writes: one thread, the shape's
//                 bounding box, fillPoly / circle into a mask of that box,
//                 meanStdDev, minMaxLoc and calcHist (4,096 bins) with it
//   per_pixel     a point-in-shape test per pixel of the bounding box with a
//                 hash map of counts
// Every method's count, sum, minimum and maximum are compared with the
// engine's: equal where both rules take the same boundary pixels (the same
// spans; a disc by the same squared radius; fillPoly on an axis-aligned
// square), the difference reported where the rules differ. The summary
// prints the ratios per shape and each target as met or not met.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_support.h"
#include "host/image_data.h"
#include "measure/disc_spans.h"
#include "measure/pixel_stats.h"
#include "measure/polygon_spans.h"
#include "measure/span_prefetch.h"

namespace {

constexpr int image_width = 4096;
constexpr int image_height = 5120;
constexpr int stored_bits = 12;
constexpr int table_size = 1 << stored_bits;
constexpr double pi = 3.14159265358979323846;

struct Bench_image {
  std::vector<std::uint16_t> pixels;
  Pixel_grid grid() const {
    return {pixels.data(), image_width, image_height, Pixel_storage::unsigned_16, stored_bits, 0};
  }
  cv::Mat mat() const {
    return cv::Mat(image_height, image_width, CV_16UC1, const_cast<std::uint16_t*>(pixels.data()));
  }
};

// Smooth tissue-like structure plus noise, within 0 .. 4095.
const Bench_image& bench_image() {
  static const Bench_image image = [] {
    Bench_image im;
    im.pixels.resize(static_cast<std::size_t>(image_width) * image_height);
    std::mt19937 random(1);
    std::uniform_int_distribution<int> noise(-256, 256);
    for (int y = 0; y < image_height; ++y)
      for (int x = 0; x < image_width; ++x) {
        const double base = 2048.0 + 1200.0 * std::sin(x / 300.0) * std::cos(y / 400.0);
        const int v = std::clamp(static_cast<int>(base) + noise(random), 0, 4095);
        im.pixels[static_cast<std::size_t>(y) * image_width + x] = static_cast<std::uint16_t>(v);
      }
    return im;
  }();
  return image;
}

struct Shape {
  std::string name;
  std::vector<QK_Point> points;  // polygon vertices; empty for the circle
  QK_Point centre;
  int radius = 0;
  bool large = false;  // the shapes the targets apply to
};

std::vector<Shape> make_shapes() {
  std::vector<Shape> shapes;
  const QK_Point c(image_width / 2, image_height / 2);
  // A regular 12-gon of half the image's area: 3 r^2 = W H / 2.
  Shape convex{"convex_half", {}, c, 0, true};
  const double r = std::sqrt(image_width * static_cast<double>(image_height) / 6.0);
  for (int i = 0; i < 12; ++i)
    convex.points.emplace_back(static_cast<int>(c.x_m + r * std::cos(2 * pi * i / 12)),
                               static_cast<int>(c.y_m + r * std::sin(2 * pi * i / 12)));
  shapes.push_back(convex);
  // 20 points: area 20 R r sin(pi / 20), half of the image's.
  Shape star{"star_40", {}, c, 0, true};
  for (int i = 0; i < 40; ++i) {
    const double radius = i % 2 == 0 ? 2040.0 : 1645.0;
    star.points.emplace_back(static_cast<int>(c.x_m + radius * std::cos(2 * pi * i / 40)),
                             static_cast<int>(c.y_m + radius * std::sin(2 * pi * i / 40)));
  }
  shapes.push_back(star);
  shapes.push_back(
      {"square_100", {{1000, 1000}, {1099, 1000}, {1099, 1099}, {1000, 1099}}, {}, 0, false});
  shapes.push_back({"circle_500", {}, c, 500, true});
  return shapes;
}

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = make_shapes();
  return all;
}

std::vector<QK_Line> edges_of(const Shape& s) {
  std::vector<QK_Line> edges;
  for (std::size_t i = 0; i < s.points.size(); ++i)
    edges.emplace_back(s.points[i], s.points[(i + 1) % s.points.size()]);
  return edges;
}

void spans_of(const Shape& s, Polygon_scanner& scanner, const std::vector<QK_Line>& edges,
              Pixel_span_list& spans) {
  if (s.points.empty()) {
    disc_spans(disc_through(s.centre, {s.centre.x_m + s.radius, s.centre.y_m}), image_width,
               image_height, spans);
  } else {
    scanner.scan(edges, image_width, image_height, spans);
  }
}

void run_spans(benchmark::State& state, const Shape& shape) {
  Polygon_scanner scanner;
  Pixel_span_list spans;
  const std::vector<QK_Line> edges = edges_of(shape);
  for (auto _ : state) {
    spans_of(shape, scanner, edges, spans);
    benchmark::DoNotOptimize(spans.data());
  }
}

void run_engine(benchmark::State& state, const Shape& shape, bool with_counts) {
  const Bench_image& image = bench_image();
  Pixel_stats_engine engine;
  Value_counts counts;
  Polygon_scanner scanner;
  Pixel_span_list spans;
  const std::vector<QK_Line> edges = edges_of(shape);
  std::int64_t pixels = 0;
  for (auto _ : state) {
    spans_of(shape, scanner, edges, spans);
    const Pixel_stats stats =
        engine.compute(image.grid(), spans, {1.0, -1024.0}, with_counts ? &counts : nullptr);
    benchmark::DoNotOptimize(stats);
    pixels = stats.count;
  }
  state.counters["pixels"] = static_cast<double>(pixels);
}

// The same pixels summed as fast as they can be read: AVX2, four vectors a
// turn into independent accumulators, with the lines ahead asked for as the
// engine does (Prefetch) or left to the hardware. Each 16-bit value is
// taken as value - 32768 so that a multiply-add by one sums pairs into
// 32-bit lanes; the bias is added back per piece of a span.
__attribute__((target("avx2"))) inline __m256i load_flipped(const std::uint16_t* p, __m256i flip) {
  return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), flip);
}

template <bool Prefetch>
__attribute__((target("avx2"))) std::int64_t sum_spans(const std::uint16_t* pixels,
                                                       const Pixel_span_list& spans) {
  const __m256i flip = _mm256_set1_epi16(-32768);
  const __m256i ones = _mm256_set1_epi16(1);
  constexpr int piece = 1024;  // pixels read between top-ups of the prefetches
  std::int64_t total = 0;
  Span_prefetcher prefetcher(pixels, image_width, image_height, 2, spans.data(),
                             spans.data() + spans.size());
  for (const Pixel_span& s : spans) {
    const std::uint16_t* row = pixels + static_cast<std::size_t>(s.y) * image_width;
    for (int x = s.x_begin; x <= s.x_end; x += piece) {
      const std::uint16_t* p = row + x;
      const int n = std::min(piece, s.x_end - x + 1);
      if constexpr (Prefetch) prefetcher.before_reading(2 * n);
      __m256i a0 = _mm256_setzero_si256();
      __m256i a1 = a0;
      __m256i a2 = a0;
      __m256i a3 = a0;
      int i = 0;
      for (; i + 64 <= n; i += 64) {
        a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(load_flipped(p + i, flip), ones));
        a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(load_flipped(p + i + 16, flip), ones));
        a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(load_flipped(p + i + 32, flip), ones));
        a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(load_flipped(p + i + 48, flip), ones));
      }
      for (; i + 16 <= n; i += 16)
        a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(load_flipped(p + i, flip), ones));
      const __m256i a = _mm256_add_epi32(_mm256_add_epi32(a0, a1), _mm256_add_epi32(a2, a3));
      alignas(32) std::int32_t lanes[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), a);
      std::int64_t sum = 32768LL * i;
      for (const std::int32_t lane : lanes) sum += lane;
      for (; i < n; ++i) sum += p[i];
      total += sum;
    }
  }
  return total;
}

// The same read with AVX-512, 32 lanes a vector, on processors that have it:
// the engine uses those instructions there, so the limit is allowed them too.
// Each read is one whole function for its instruction set: a span loop
// shared by both, calling a piece sum per set, read the circle of radius 500
// 40 % slower, which would leave the limit less tight.
// (GCC 12's AVX-512 intrinsics start from an undefined vector, which its own
// flow analysis reports as maybe uninitialised.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx512bw"))) inline __m512i load_flipped(const std::uint16_t* p,
                                                                        __m512i flip) {
  return _mm512_xor_si512(_mm512_loadu_si512(p), flip);
}

template <bool Prefetch>
__attribute__((target("avx2,avx512f,avx512bw"))) std::int64_t sum_spans_512(
    const std::uint16_t* pixels, const Pixel_span_list& spans) {
  const __m512i flip = _mm512_set1_epi16(-32768);
  const __m512i ones = _mm512_set1_epi16(1);
  constexpr int piece = 1024;
  std::int64_t total = 0;
  Span_prefetcher prefetcher(pixels, image_width, image_height, 2, spans.data(),
                             spans.data() + spans.size());
  for (const Pixel_span& s : spans) {
    const std::uint16_t* row = pixels + static_cast<std::size_t>(s.y) * image_width;
    for (int x = s.x_begin; x <= s.x_end; x += piece) {
      const std::uint16_t* p = row + x;
      const int n = std::min(piece, s.x_end - x + 1);
      if constexpr (Prefetch) prefetcher.before_reading(2 * n);
      __m512i a0 = _mm512_setzero_si512();
      __m512i a1 = a0;
      __m512i a2 = a0;
      __m512i a3 = a0;
      int i = 0;
      for (; i + 128 <= n; i += 128) {
        a0 = _mm512_add_epi32(a0, _mm512_madd_epi16(load_flipped(p + i, flip), ones));
        a1 = _mm512_add_epi32(a1, _mm512_madd_epi16(load_flipped(p + i + 32, flip), ones));
        a2 = _mm512_add_epi32(a2, _mm512_madd_epi16(load_flipped(p + i + 64, flip), ones));
        a3 = _mm512_add_epi32(a3, _mm512_madd_epi16(load_flipped(p + i + 96, flip), ones));
      }
      for (; i + 32 <= n; i += 32)
        a0 = _mm512_add_epi32(a0, _mm512_madd_epi16(load_flipped(p + i, flip), ones));
      std::int64_t sum = 32768LL * i + _mm512_reduce_add_epi32(_mm512_add_epi32(
                                           _mm512_add_epi32(a0, a1), _mm512_add_epi32(a2, a3)));
      if (i + 16 <= n) {
        const __m256i v =
            _mm256_madd_epi16(load_flipped(p + i, _mm256_set1_epi16(-32768)), _mm256_set1_epi16(1));
        alignas(32) std::int32_t lanes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
        sum += 32768LL * 16;
        for (const std::int32_t lane : lanes) sum += lane;
        i += 16;
      }
      for (; i < n; ++i) sum += p[i];
      total += sum;
    }
  }
  return total;
}

#pragma GCC diagnostic pop

// The ways of reading the spans the limit is the fastest of.
enum class Read { avx2, avx2_prefetch, avx512, avx512_prefetch };

std::vector<Read> limit_reads() {
  std::vector<Read> reads{Read::avx2, Read::avx2_prefetch};
  if (__builtin_cpu_supports("avx512bw")) {
    reads.push_back(Read::avx512);
    reads.push_back(Read::avx512_prefetch);
  }
  return reads;
}

const char* read_name(Read read) {
  switch (read) {
    case Read::avx2:
      return "limit_plain";
    case Read::avx2_prefetch:
      return "limit";
    case Read::avx512:
      return "limit_512_plain";
    case Read::avx512_prefetch:
      return "limit_512";
  }
  return "";
}

std::int64_t read_spans(Read read, const std::uint16_t* pixels, const Pixel_span_list& spans) {
  switch (read) {
    case Read::avx2:
      return sum_spans<false>(pixels, spans);
    case Read::avx2_prefetch:
      return sum_spans<true>(pixels, spans);
    case Read::avx512:
      return sum_spans_512<false>(pixels, spans);
    case Read::avx512_prefetch:
      return sum_spans_512<true>(pixels, spans);
  }
  return 0;
}

// The least that counting values costs: one increment per pixel of the
// same spans into a table of the engine's size (one entry per value the
// stored bits allow), plainly, no statistics. The table is never cleared;
// it only has to hold the increments.
template <bool Prefetch>
std::int64_t count_floor(const std::uint16_t* pixels, const Pixel_span_list& spans,
                         std::vector<std::uint32_t>& table) {
  constexpr int piece = 1024;
  Span_prefetcher prefetcher(pixels, image_width, image_height, 2, spans.data(),
                             spans.data() + spans.size());
  std::uint32_t* t = table.data();
  for (const Pixel_span& s : spans) {
    const std::uint16_t* row = pixels + static_cast<std::size_t>(s.y) * image_width;
    for (int x = s.x_begin; x <= s.x_end; x += piece) {
      const int n = std::min(piece, s.x_end - x + 1);
      if constexpr (Prefetch) prefetcher.before_reading(2 * n);
      for (int i = 0; i < n; ++i) ++t[row[x + i]];
    }
  }
  return t[2048];
}

void run_limit(benchmark::State& state, const Shape& shape, Read read) {
  const Bench_image& image = bench_image();
  Polygon_scanner scanner;
  Pixel_span_list spans;
  spans_of(shape, scanner, edges_of(shape), spans);
  for (auto _ : state) benchmark::DoNotOptimize(read_spans(read, image.pixels.data(), spans));
  state.counters["pixels"] = static_cast<double>(span_pixel_count(spans));
}

// Writes a buffer three times the size of the last-level cache, so that the
// next call finds the image's pixels in main memory only.
void evict_caches() {
  static std::vector<std::uint64_t> sweep(96u * 1024u * 1024u / sizeof(std::uint64_t));
  for (std::size_t i = 0; i < sweep.size(); i += 8) sweep[i] += i;
  benchmark::DoNotOptimize(sweep.data());
}

// The shape's bounding box, limited to the image.
cv::Rect bounding_box(const Shape& shape) {
  int x0 = shape.centre.x_m - shape.radius;
  int x1 = shape.centre.x_m + shape.radius;
  int y0 = shape.centre.y_m - shape.radius;
  int y1 = shape.centre.y_m + shape.radius;
  if (!shape.points.empty()) {
    x0 = y0 = 1 << 30;
    x1 = y1 = -(1 << 30);
    for (const QK_Point& p : shape.points) {
      x0 = std::min(x0, p.x_m);
      x1 = std::max(x1, p.x_m);
      y0 = std::min(y0, p.y_m);
      y1 = std::max(y1, p.y_m);
    }
  }
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, image_width - 1);
  y1 = std::min(y1, image_height - 1);
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Count, sum, minimum and maximum of the raw values a method took.
struct Tally {
  std::int64_t count = 0;
  std::int64_t sum = 0;
  int minimum = 0;
  int maximum = 0;
};

// OpenCV on the bounding box: the mask of the shape in the box, then the
// statistics and the histogram of the box's pixels under it.
struct Opencv_result {
  cv::Scalar mean;
  cv::Scalar deviation;
  double low = 0.0;
  double high = 0.0;
  cv::Mat hist;
};

Opencv_result opencv_statistics(const cv::Mat& image, const Shape& shape, const cv::Rect& box,
                                cv::Mat& mask) {
  const cv::Mat roi = image(box);
  mask.setTo(0);
  if (shape.points.empty()) {
    cv::circle(mask, {shape.centre.x_m - box.x, shape.centre.y_m - box.y}, shape.radius, 255,
               cv::FILLED);
  } else {
    std::vector<cv::Point> points;
    for (const QK_Point& p : shape.points) points.emplace_back(p.x_m - box.x, p.y_m - box.y);
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{points}, 255);
  }
  Opencv_result r;
  cv::meanStdDev(roi, r.mean, r.deviation, mask);
  cv::minMaxLoc(roi, &r.low, &r.high, nullptr, nullptr, mask);
  const int channels[] = {0};
  const int hist_size[] = {table_size};
  const float range[] = {0.0F, static_cast<float>(table_size)};
  const float* ranges[] = {range};
  cv::calcHist(&roi, 1, channels, mask, r.hist, 1, hist_size, ranges);
  return r;
}

// The engine, the read limits, the counting floors and (warm only, on every
// tenth turn: it takes ten times as long) OpenCV measured in turns, the
// fastest of each kept, so that a disturbance of the machine hits all
// alike; the ratios are reported as counters. With `cold`, each timed call
// starts with the caches evicted: the pixels then come from main memory, as
// on the first computation over a shape or on a machine whose cache is
// smaller than it.
void run_paired(benchmark::State& state, const Shape& shape, bool cold) {
  const Bench_image& image = bench_image();
  Pixel_stats_engine engine;
  Value_counts counts;
  Polygon_scanner scanner;
  Pixel_span_list spans;
  Pixel_span_list limit_spans;
  const std::vector<QK_Line> edges = edges_of(shape);
  spans_of(shape, scanner, edges, limit_spans);
  std::vector<std::uint32_t> table(table_size, 0);
  const cv::Mat cv_image = image.mat();
  const cv::Rect box = bounding_box(shape);
  cv::Mat mask(box.height, box.width, CV_8UC1);
  int turn = 0;
  const std::vector<Read> reads = limit_reads();
  std::vector<double> best_read(reads.size(), 1e30);
  enum { engine_plain, engine_counts, floor_pf, floor_plain, opencv, n_timed };
  double best[n_timed];
  std::fill(best, best + n_timed, 1e30);
  auto time = [cold](auto&& f) {
    if (cold) evict_caches();
    const auto start = Bench_clock::now();
    f();
    return ms_since(start);
  };
  const std::uint16_t* px = image.pixels.data();
  for (auto _ : state) {
    for (std::size_t k = 0; k < reads.size(); ++k)
      best_read[k] =
          std::min(best_read[k],
                   time([&] { benchmark::DoNotOptimize(read_spans(reads[k], px, limit_spans)); }));
    best[engine_plain] =
        std::min(best[engine_plain], time([&] {
                   spans_of(shape, scanner, edges, spans);
                   benchmark::DoNotOptimize(engine.compute(image.grid(), spans, {}, nullptr));
                 }));
    best[engine_counts] =
        std::min(best[engine_counts], time([&] {
                   spans_of(shape, scanner, edges, spans);
                   benchmark::DoNotOptimize(engine.compute(image.grid(), spans, {}, &counts));
                 }));
    best[floor_pf] = std::min(best[floor_pf], time([&] {
                                benchmark::DoNotOptimize(count_floor<true>(px, limit_spans, table));
                              }));
    best[floor_plain] = std::min(
        best[floor_plain],
        time([&] { benchmark::DoNotOptimize(count_floor<false>(px, limit_spans, table)); }));
    if (!cold && turn++ % 10 == 0)
      best[opencv] = std::min(best[opencv], time([&] {
                                const Opencv_result r =
                                    opencv_statistics(cv_image, shape, box, mask);
                                benchmark::DoNotOptimize(r.hist.data);
                              }));
  }
  const double limit = *std::min_element(best_read.begin(), best_read.end());
  const double floor = std::min(best[floor_pf], best[floor_plain]);
  state.counters["engine/limit"] = best[engine_plain] / limit;
  state.counters["counts/limit"] = best[engine_counts] / limit;
  state.counters["counts/floor"] = best[engine_counts] / floor;
  state.counters["floor/limit"] = floor / limit;
  state.counters["limit_ms"] = limit;
  if (!cold) state.counters["opencv/counts"] = best[opencv] / best[engine_counts];
}

void run_opencv(benchmark::State& state, const Shape& shape) {
  const cv::Mat image = bench_image().mat();
  const cv::Rect box = bounding_box(shape);
  cv::Mat mask(box.height, box.width, CV_8UC1);
  for (auto _ : state) {
    const Opencv_result r = opencv_statistics(image, shape, box, mask);
    benchmark::DoNotOptimize(r.mean);
    benchmark::DoNotOptimize(r.high);
    benchmark::DoNotOptimize(r.hist.data);
  }
}

bool inside_polygon(const std::vector<QK_Point>& p, double x, double y) {
  bool inside = false;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    if ((p[i].y_m > y) != (p[j].y_m > y) &&
        x < (p[j].x_m - p[i].x_m) * (y - p[i].y_m) / static_cast<double>(p[j].y_m - p[i].y_m) +
                p[i].x_m)
      inside = !inside;
  }
  return inside;
}

// A pixel-centre test over the bounding box, with a hash map of counts.
Tally per_pixel_statistics(const Shape& shape, std::unordered_map<int, int>& counts) {
  const Bench_image& image = bench_image();
  const cv::Rect box = bounding_box(shape);
  const long long r2 = static_cast<long long>(shape.radius) * shape.radius;
  counts.clear();
  double sum = 0.0;
  double sum2 = 0.0;
  for (int y = box.y; y < box.y + box.height; ++y)
    for (int x = box.x; x < box.x + box.width; ++x) {
      const bool inside =
          shape.points.empty()
              ? static_cast<long long>(x - shape.centre.x_m) * (x - shape.centre.x_m) +
                        static_cast<long long>(y - shape.centre.y_m) * (y - shape.centre.y_m) <=
                    r2
              : inside_polygon(shape.points, x + 0.5, y + 0.5);
      if (!inside) continue;
      const int v = image.pixels[static_cast<std::size_t>(y) * image_width + x];
      ++counts[v];
      sum += v;
      sum2 += static_cast<double>(v) * v;
    }
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(sum2);
  Tally t;
  bool first = true;
  for (const auto& [v, c] : counts) {
    t.count += c;
    t.sum += static_cast<std::int64_t>(v) * c;
    t.minimum = first ? v : std::min(t.minimum, v);
    t.maximum = first ? v : std::max(t.maximum, v);
    first = false;
  }
  return t;
}

void run_per_pixel(benchmark::State& state, const Shape& shape) {
  std::unordered_map<int, int> counts;
  for (auto _ : state) benchmark::DoNotOptimize(per_pixel_statistics(shape, counts));
}

// What each method took, for the check of results.
struct Check_row {
  std::string shape;
  std::string method;
  Tally tally;
  bool same_rule;  // takes the engine's boundary pixels
};

std::vector<Check_row> check_results() {
  const Bench_image& image = bench_image();
  std::vector<Check_row> rows;
  for (const Shape& s : shapes()) {
    Polygon_scanner scanner;
    Pixel_span_list spans;
    spans_of(s, scanner, edges_of(s), spans);
    Pixel_stats_engine engine;
    Value_counts counts;
    const Pixel_stats stats = engine.compute(image.grid(), spans, {}, &counts);
    const Tally engine_tally{stats.count, static_cast<std::int64_t>(stats.total),
                             static_cast<int>(stats.minimum), static_cast<int>(stats.maximum)};
    rows.push_back({s.name, "engine", engine_tally, true});
    const Pixel_stats plain = engine.compute(image.grid(), spans, {}, nullptr);
    rows.push_back({s.name,
                    "engine (no counts)",
                    {plain.count, static_cast<std::int64_t>(plain.total),
                     static_cast<int>(plain.minimum), static_cast<int>(plain.maximum)},
                    true});
    for (const Read read : limit_reads()) {
      const Tally limit{span_pixel_count(spans), read_spans(read, image.pixels.data(), spans),
                        engine_tally.minimum, engine_tally.maximum};
      rows.push_back({s.name, std::string(read_name(read)) + " (sum)", limit, true});
    }

    const cv::Rect box = bounding_box(s);
    cv::Mat mask(box.height, box.width, CV_8UC1);
    const Opencv_result r = opencv_statistics(image.mat(), s, box, mask);
    Tally cv_tally;
    for (int v = 0; v < table_size; ++v) {
      const auto c = static_cast<std::int64_t>(r.hist.at<float>(v));
      cv_tally.count += c;
      cv_tally.sum += c * v;
    }
    cv_tally.minimum = static_cast<int>(r.low);
    cv_tally.maximum = static_cast<int>(r.high);
    // fillPoly takes the same pixels as the scan conversion on an
    // axis-aligned square only.
    rows.push_back({s.name, "opencv", cv_tally, s.name == "square_100"});
    std::unordered_map<int, int> pixel_counts;
    // The per-pixel test of a disc is the engine's squared radius.
    rows.push_back({s.name, "per_pixel", per_pixel_statistics(s, pixel_counts), s.points.empty()});
  }
  return rows;
}

// Keeps each benchmark's best repetition (real time per iteration) for the
// summary: on a shared machine the fastest of a few runs is the one least
// disturbed by other work.
class Summary_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
        times_m[run.run_name.function_name] = run.GetAdjustedRealTime();
      for (const auto& [name, counter] : run.counters)
        counters_m[run.run_name.function_name + ":" + name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double time(const std::string& name) const {
    const auto it = times_m.find(name);
    return it == times_m.end() ? 0.0 : it->second;
  }
  double counter(const std::string& name) const {
    const auto it = counters_m.find(name);
    return it == counters_m.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> times_m;
  std::map<std::string, double> counters_m;
};

bool print_checks() {
  std::printf(
      "\nresults of every method (raw values; equal where the rules take the same pixels):\n");
  std::printf("%-12s %-20s %10s %14s %6s %6s  %s\n", "shape", "method", "count", "sum", "min",
              "max", "against the engine");
  bool all_equal = true;
  Tally engine;
  for (const Check_row& row : check_results()) {
    const Tally& t = row.tally;
    if (row.method == "engine") engine = t;
    const bool equal = t.count == engine.count && t.sum == engine.sum &&
                       t.minimum == engine.minimum && t.maximum == engine.maximum;
    std::string verdict;
    if (row.method == "engine")
      verdict = "-";
    else if (equal)
      verdict = row.same_rule ? "checked equal" : "equal";
    else
      verdict = std::string(row.same_rule ? "DIFFERENT (same rule!) " : "other boundary rule: ") +
                std::to_string(t.count - engine.count) + " pixels, sum " +
                std::to_string(t.sum - engine.sum);
    if (row.same_rule && !equal) all_equal = false;
    std::printf("%-12s %-20s %10lld %14lld %6d %6d  %s\n", row.shape.c_str(), row.method.c_str(),
                static_cast<long long>(t.count), static_cast<long long>(t.sum), t.minimum,
                t.maximum, verdict.c_str());
  }
  std::printf("every method that takes the engine's pixels agrees: %s\n", all_equal ? "yes" : "NO");
  return all_equal;
}

void print_summary(const Summary_reporter& r) {
  std::printf("\n%-12s %8s %8s %8s %8s %9s | %7s %7s %7s %7s | %7s %7s %6s\n", "shape", "limit",
              "engine", "eng+cnt", "opencv", "per_pixel", "eng/lim", "cnt/lim", "flr/lim",
              "cnt/flr", "cv/eng", "cv/cnt", "pp/cnt");
  struct Target_result {
    std::string what;
    double ratio;
    double limit;
    bool at_most;
  };
  std::vector<Target_result> targets;
  for (const Shape& s : shapes()) {
    double limit = 1e30;
    for (const Read read : limit_reads())
      limit = std::min(limit, r.time(s.name + "/" + read_name(read)));
    const double engine = r.time(s.name + "/engine");
    const double counts = r.time(s.name + "/engine_counts");
    const double opencv = r.time(s.name + "/opencv");
    const double per_pixel = r.time(s.name + "/per_pixel");
    const double paired_engine = r.counter(s.name + "/paired:engine/limit");
    const double paired_counts = r.counter(s.name + "/paired:counts/limit");
    const double paired_floor = r.counter(s.name + "/paired:floor/limit");
    const double counts_floor = r.counter(s.name + "/paired:counts/floor");
    const double paired_opencv = r.counter(s.name + "/paired:opencv/counts");
    if (limit <= 0.0 || engine <= 0.0 || counts <= 0.0) continue;
    std::printf(
        "%-12s %8.3f %8.3f %8.3f %8.2f %9.1f | %7.2f %7.2f %7.2f %7.2f | %7.1f %7.1f %6.0f\n",
        s.name.c_str(), limit, engine, counts, opencv, per_pixel, paired_engine, paired_counts,
        paired_floor, counts_floor, opencv / engine, paired_opencv, per_pixel / counts);
    if (!s.large) continue;
    targets.push_back({s.name + ": without counts / limit", paired_engine, 1.5, true});
    targets.push_back({s.name + ": with counts / counting floor", counts_floor, 1.1, true});
    targets.push_back({s.name + ": OpenCV / engine with counts", paired_opencv, 10.0, false});
  }
  std::printf(
      "(times: fastest repetition, ms per call, single thread. Ratios eng/lim, cnt/lim, flr/lim,\n"
      " cnt/flr: engine, engine with value counts and the bare counting loop (flr) against the\n"
      " read limit, and the engine with counts against that loop; cv/cnt: OpenCV against the\n"
      " engine with counts; all timed in turns, fastest of each; limit and floor are the faster\n"
      " of with and without prefetching; cv/eng from the separate runs)\n");
  std::printf("\nwith the caches evicted before each call (pixels from main memory):\n");
  std::printf("%-12s %7s %7s %7s %7s\n", "shape", "eng/lim", "cnt/lim", "flr/lim", "cnt/flr");
  for (const Shape& s : shapes()) {
    const double engine = r.counter(s.name + "/paired_cold:engine/limit");
    if (engine <= 0.0) continue;
    std::printf("%-12s %7.2f %7.2f %7.2f %7.2f\n", s.name.c_str(), engine,
                r.counter(s.name + "/paired_cold:counts/limit"),
                r.counter(s.name + "/paired_cold:floor/limit"),
                r.counter(s.name + "/paired_cold:counts/floor"));
  }
  std::printf(
      "\ntargets on the large shapes, caches warm as after the drag that precedes a release:\n");
  for (const Target_result& t : targets) {
    const bool met = t.at_most ? t.ratio <= t.limit : t.ratio >= t.limit;
    std::printf("  %-44s %7.2f %s %5.1f  %s\n", t.what.c_str(), t.ratio,
                t.at_most ? "<=" : ">=", t.limit, met ? "met" : "NOT met");
  }
}

}  // namespace

double fastest(const std::vector<double>& times) {
  return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

// Each measurement is repeated; the summary takes the fastest repetition.
benchmark::internal::Benchmark* repeated(benchmark::internal::Benchmark* b, int repetitions) {
  return b->Unit(benchmark::kMillisecond)
      ->Repetitions(repetitions)
      ->ComputeStatistics("min", fastest)
      ->ReportAggregatesOnly(true);
}

int main(int argc, char** argv) {
  // One thread for OpenCV, as for the engine: the targets compare single threads.
  cv::setNumThreads(1);
  bench_image();
  constexpr int repetitions = 5;
  for (const Shape& s : shapes()) {
    for (const Read read : limit_reads())
      repeated(benchmark::RegisterBenchmark((s.name + "/" + read_name(read)).c_str(), run_limit, s,
                                            read),
               repetitions);
    repeated(benchmark::RegisterBenchmark((s.name + "/spans").c_str(), run_spans, s), repetitions);
    repeated(benchmark::RegisterBenchmark((s.name + "/engine").c_str(), run_engine, s, false),
             repetitions);
    repeated(benchmark::RegisterBenchmark((s.name + "/engine_counts").c_str(), run_engine, s, true),
             repetitions);
    benchmark::RegisterBenchmark((s.name + "/paired").c_str(), run_paired, s, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(s.points.size() > 4 ? 200 : 2000);
    if (s.large)
      benchmark::RegisterBenchmark((s.name + "/paired_cold").c_str(), run_paired, s, true)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(40);
    repeated(benchmark::RegisterBenchmark((s.name + "/opencv").c_str(), run_opencv, s), 3);
    repeated(benchmark::RegisterBenchmark((s.name + "/per_pixel").c_str(), run_per_pixel, s), 2)
        ->Iterations(s.large ? 2 : 50);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Summary_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const bool checked = print_checks();
  print_summary(reporter);
  benchmark::Shutdown();
  return checked ? 0 : 1;
}
