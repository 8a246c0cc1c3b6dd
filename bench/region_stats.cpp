// Region and circle statistics on a 4096 x 5120 image of 16-bit pixels with
// 12-bit content, the work of every vertex drag on a mammogram. For each
// shape, measured in the same run:
//   engine        scan conversion + Pixel_stats_engine, no value counts
//   engine_counts the same with the value counts (for the histogram)
//   limit         a vectorised loop summing exactly the same pixels from
//                 precomputed spans: what reading the pixels costs
//   floor         (in the paired run) one table increment per pixel of the
//                 same spans: what counting values costs at the least
//   opencv        fillPoly / circle into a mask, meanStdDev, minMaxLoc and
//                 calcHist with the mask (speed only)
//   per_pixel     a point-in-shape test per pixel of the bounding box with a
//                 hash map of counts
// The summary prints the ratios per shape and whether the targets are met.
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

#include "host/image_data.h"
#include "measure/disc_spans.h"
#include "measure/pixel_stats.h"
#include "measure/polygon_spans.h"
#include "measure/span_prefetch.h"

namespace {

constexpr int image_width = 4096;
constexpr int image_height = 5120;
constexpr double pi = 3.14159265358979323846;

struct Bench_image {
  std::vector<std::uint16_t> pixels;
  Pixel_grid grid() const {
    return {pixels.data(), image_width, image_height, Pixel_storage::unsigned_16};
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
  Shape star{"star_40", {}, c, 0, true};
  for (int i = 0; i < 40; ++i) {
    const double radius = i % 2 == 0 ? 1950.0 : 900.0;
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
// turn into independent accumulators, the lines ahead asked for as the
// engine does. Each 16-bit value is taken as value - 32768 so that a
// multiply-add by one sums pairs into 32-bit lanes; the bias is added back
// per piece of a span.
__attribute__((target("avx2"))) inline __m256i load_flipped(const std::uint16_t* p, __m256i flip) {
  return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), flip);
}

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
      prefetcher.before_reading(2 * n);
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

// The least that counting values costs: one table increment per pixel of
// the same spans, plainly, with the same prefetching and no statistics. The
// table is never cleared; it only has to hold the increments.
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
      prefetcher.before_reading(2 * n);
      for (int i = 0; i < n; ++i) ++t[row[x + i]];
    }
  }
  return t[2048];
}

void run_limit(benchmark::State& state, const Shape& shape) {
  const Bench_image& image = bench_image();
  Polygon_scanner scanner;
  Pixel_span_list spans;
  spans_of(shape, scanner, edges_of(shape), spans);
  for (auto _ : state) benchmark::DoNotOptimize(sum_spans(image.pixels.data(), spans));
  state.counters["pixels"] = static_cast<double>(span_pixel_count(spans));
}

// Writes a buffer three times the size of the last-level cache, so that the
// next call finds the image's pixels in main memory only.
void evict_caches() {
  static std::vector<std::uint64_t> sweep(96u * 1024u * 1024u / sizeof(std::uint64_t));
  for (std::size_t i = 0; i < sweep.size(); i += 8) sweep[i] += i;
  benchmark::DoNotOptimize(sweep.data());
}

// The engine and the read limit measured in turns, the fastest of each
// kept, so that a disturbance of the machine hits both alike; the ratios
// are reported as counters. With `cold`, each timed call starts with the
// caches evicted: the pixels then come from main memory, as on the first
// computation over a shape or on a machine whose cache is smaller than it.
void run_paired(benchmark::State& state, const Shape& shape, bool cold) {
  using clock = std::chrono::steady_clock;
  const Bench_image& image = bench_image();
  Pixel_stats_engine engine;
  Value_counts counts;
  Polygon_scanner scanner;
  Pixel_span_list spans;
  Pixel_span_list limit_spans;
  const std::vector<QK_Line> edges = edges_of(shape);
  spans_of(shape, scanner, edges, limit_spans);
  std::vector<std::uint32_t> table(65536, 0);
  double best[4] = {1e30, 1e30, 1e30, 1e30};
  auto time = [cold](auto&& f) {
    if (cold) evict_caches();
    const auto start = clock::now();
    f();
    return std::chrono::duration<double, std::milli>(clock::now() - start).count();
  };
  for (auto _ : state) {
    best[0] = std::min(best[0], time([&] {
                         benchmark::DoNotOptimize(sum_spans(image.pixels.data(), limit_spans));
                       }));
    best[1] = std::min(best[1], time([&] {
                         spans_of(shape, scanner, edges, spans);
                         benchmark::DoNotOptimize(engine.compute(image.grid(), spans, {}, nullptr));
                       }));
    best[2] = std::min(best[2], time([&] {
                         spans_of(shape, scanner, edges, spans);
                         benchmark::DoNotOptimize(engine.compute(image.grid(), spans, {}, &counts));
                       }));
    best[3] =
        std::min(best[3], time([&] {
                   benchmark::DoNotOptimize(count_floor(image.pixels.data(), limit_spans, table));
                 }));
  }
  state.counters["engine/limit"] = best[1] / best[0];
  state.counters["counts/limit"] = best[2] / best[0];
  state.counters["floor/limit"] = best[3] / best[0];
}

void run_opencv(benchmark::State& state, const Shape& shape) {
  const cv::Mat image = bench_image().mat();
  cv::Mat mask(image_height, image_width, CV_8UC1);
  std::vector<cv::Point> points;
  for (const QK_Point& p : shape.points) points.emplace_back(p.x_m, p.y_m);
  cv::Mat hist;
  const int channels[] = {0};
  const int hist_size[] = {65536};
  const float range[] = {0.0F, 65536.0F};
  const float* ranges[] = {range};
  for (auto _ : state) {
    mask.setTo(0);
    if (points.empty())
      cv::circle(mask, {shape.centre.x_m, shape.centre.y_m}, shape.radius, 255, cv::FILLED);
    else
      cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{points}, 255);
    cv::Scalar mean;
    cv::Scalar deviation;
    cv::meanStdDev(image, mean, deviation, mask);
    double lo = 0.0;
    double hi = 0.0;
    cv::minMaxLoc(image, &lo, &hi, nullptr, nullptr, mask);
    cv::calcHist(&image, 1, channels, mask, hist, 1, hist_size, ranges);
    benchmark::DoNotOptimize(mean);
    benchmark::DoNotOptimize(hi);
    benchmark::DoNotOptimize(hist.data);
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

void run_per_pixel(benchmark::State& state, const Shape& shape) {
  const Bench_image& image = bench_image();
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
  const long long r2 = static_cast<long long>(shape.radius) * shape.radius;
  for (auto _ : state) {
    std::unordered_map<int, int> counts;
    double sum = 0.0;
    double sum2 = 0.0;
    for (int y = std::max(y0, 0); y <= std::min(y1, image_height - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, image_width - 1); ++x) {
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
    benchmark::DoNotOptimize(counts.size());
  }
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

void print_summary(const Summary_reporter& r) {
  std::printf("\n%-12s %8s %8s %8s %8s %9s | %7s %7s %7s %7s | %7s %7s %6s\n", "shape", "limit",
              "engine", "eng+cnt", "opencv", "per_pixel", "eng/lim", "cnt/lim", "flr/lim",
              "cnt/flr", "cv/eng", "cv/cnt", "pp/cnt");
  bool without_met = true;
  bool with_met = true;
  bool opencv_met = true;
  for (const Shape& s : shapes()) {
    const double limit = r.time(s.name + "/limit");
    const double engine = r.time(s.name + "/engine");
    const double counts = r.time(s.name + "/engine_counts");
    const double opencv = r.time(s.name + "/opencv");
    const double per_pixel = r.time(s.name + "/per_pixel");
    const double paired_engine = r.counter(s.name + "/paired:engine/limit");
    const double paired_counts = r.counter(s.name + "/paired:counts/limit");
    const double paired_floor = r.counter(s.name + "/paired:floor/limit");
    if (limit <= 0.0 || engine <= 0.0 || counts <= 0.0) continue;
    std::printf(
        "%-12s %8.3f %8.3f %8.3f %8.2f %9.1f | %7.2f %7.2f %7.2f %7.2f | %7.1f %7.1f %6.0f\n",
        s.name.c_str(), limit, engine, counts, opencv, per_pixel, paired_engine, paired_counts,
        paired_floor, paired_counts / paired_floor, opencv / engine, opencv / counts,
        per_pixel / counts);
    if (!s.large) continue;
    without_met = without_met && paired_engine <= 1.3;
    with_met = with_met && paired_counts <= 1.8;
    opencv_met = opencv_met && opencv / counts >= 10.0;
  }
  std::printf(
      "(times: fastest repetition, ms per call, single thread. Ratios eng/lim, cnt/lim, flr/lim:\n"
      " engine, engine with value counts and the bare counting loop (flr), each against the read\n"
      " limit, timed in turns with it, fastest of each)\n");
  std::printf("\nwith the caches evicted before each call (pixels from main memory):\n");
  std::printf("%-12s %7s %7s %7s\n", "shape", "eng/lim", "cnt/lim", "flr/lim");
  for (const Shape& s : shapes()) {
    const double engine = r.counter(s.name + "/paired_cold:engine/limit");
    if (engine <= 0.0) continue;
    std::printf("%-12s %7.2f %7.2f %7.2f\n", s.name.c_str(), engine,
                r.counter(s.name + "/paired_cold:counts/limit"),
                r.counter(s.name + "/paired_cold:floor/limit"));
  }
  std::printf("\ntargets on the large shapes, caches warm as in a drag:\n");
  std::printf("  without counts <= 1.3 x limit: %s\n", without_met ? "met" : "NOT met");
  std::printf("  with counts <= 1.8 x limit:    %s\n", with_met ? "met" : "NOT met");
  std::printf("  >= 10 x faster than OpenCV:    %s\n", opencv_met ? "met" : "NOT met");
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
  bench_image();
  constexpr int repetitions = 5;
  for (const Shape& s : shapes()) {
    repeated(benchmark::RegisterBenchmark((s.name + "/limit").c_str(), run_limit, s), repetitions);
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
    repeated(benchmark::RegisterBenchmark((s.name + "/opencv").c_str(), run_opencv, s), 2);
    repeated(benchmark::RegisterBenchmark((s.name + "/per_pixel").c_str(), run_per_pixel, s), 2)
        ->Iterations(s.large ? 2 : 50);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Summary_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_summary(reporter);
  benchmark::Shutdown();
  return 0;
}
