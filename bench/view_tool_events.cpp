// One event of each view tool, as the user waits for it on a 4096 x 5120
// mammogram (16-bit pixels, 12 bits stored) in a 640 x 800 pane of the
// reference host with 20 measurements on the image (10 circle statistics,
// 10 distances): the drag event goes through the view to the tool, the
// tool's command changes the pane's pipeline, and the pending repaint
// renders the pane and lays out every overlay on the Cairo surface.
//
//   wl    one window/level drag event (the target: at most 4.2 ms, 240 Hz)
//   pan   one pan drag event
//   zoom  one zoom drag event
//
// Each is given as the median and the fastest of its runs, as a ratio to a
// plain copy of the pane's pixels (640 x 800 x 4 bytes) measured in the
// same run, with the number of statistics computed per event (none are
// expected: no outline, image or rescale changes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "host/pipe_overlay.h"
#include "measure/pixel_stats.h"
#include "overlay/overlay.h"
#include "viewer/cairo_display.h"
#include "viewer/dicom_image.h"
#include "viewer/pixel_buffer.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_view.h"

namespace {

using Clock = Bench_clock;

constexpr int image_width = 4096;
constexpr int image_height = 5120;
constexpr int pane_width = 640;
constexpr int pane_height = 800;
constexpr double target_ms = 4.2;

// 12-bit content with structure at every scale (the window's lookup table
// sees every value), made once.
const Pixel_buffer& shared_pixels() {
  static const Pixel_buffer pixels = [] {
    Pixel_buffer p(image_width, image_height, Pixel_storage::unsigned_16);
    for (int y = 0; y < image_height; ++y)
      for (int x = 0; x < image_width; ++x) p.set_value(x, y, ((x * 3) ^ (y * 5)) & 4095);
    return p;
  }();
  return pixels;
}

// 12 bits stored, the window of the whole range, a pixel spacing for the
// measurements.
std::unique_ptr<Dicom_image> mammogram() {
  Dicom_image_facts facts;
  facts.bits_stored_m = 12;
  facts.spacing_m.pixel_spacing_m.set(0.085, 0.085);
  return std::make_unique<Dicom_image>(shared_pixels(), std::move(facts));
}

struct Tool_case {
  const char* name;
  const char* type;
  int mode;
  double zoom;  // 0: fitted
};

const Tool_case tool_cases[] = {
    {"wl", "window_level", 5, 0.0},
    {"pan", "pan", 1, 0.5},
    {"zoom", "zoom", 2, 0.5},
};

// The view with the 20 measurements restored from records, and the tool.
class Scene {
 public:
  explicit Scene(const Tool_case& tool) : display_m(pane_width, pane_height), view_m(&app_m) {
    view_m.set_display(&display_m);
    view_m.add_image(mammogram());
    Record_store& store = view_m.get_record_store();
    for (int i = 0; i < 10; ++i) {
      const int x = 400 + (i % 5) * 800;
      const int y = 800 + (i / 5) * 2400;
      Pipe_overlay& circle = store.create_record(0, store.allocate_id(0));
      circle.put_value("type", "measure_stat_circ");
      circle.put_value("x", std::to_string(x));
      circle.put_value("y", std::to_string(y));
      circle.put_value("radius", "150");
      circle.put_value("rx", std::to_string(x + 200));
      circle.put_value("ry", std::to_string(y));
      Pipe_overlay& distance = store.create_record(0, store.allocate_id(0));
      distance.put_value("type", "measure_distance");
      distance.put_value("sx", std::to_string(x));
      distance.put_value("sy", std::to_string(y + 600));
      distance.put_value("ex", std::to_string(x + 500));
      distance.put_value("ey", std::to_string(y + 900));
      distance.put_value("rx", std::to_string(x + 40));
      distance.put_value("ry", std::to_string(y + 560));
    }
    view_m.restore_records(0);
    if (tool.zoom > 0.0) view_m.get_pipeline(0)->set_zoom(tool.zoom);
    view_m.set_interaction_mode(tool.mode);
    view_m.create_overlay(tool.type);
    frame();
  }

  void frame() {
    view_m.process_updates();
    benchmark::DoNotOptimize(display_m.render());
  }
  Viewer_view& view() { return view_m; }

 private:
  Viewer_application app_m;
  Cairo_display display_m;
  Viewer_view view_m;
};

struct Result {
  std::vector<double> ms;
  double statistics_per_event = 0.0;
};

std::map<std::string, Result>& results() {
  static std::map<std::string, Result> r;
  return r;
}

void run_copy(benchmark::State& state) {
  std::vector<std::uint32_t> from(static_cast<std::size_t>(pane_width) * pane_height, 7);
  std::vector<std::uint32_t> to(from.size());
  Result& r = results()["copy"];
  for (auto _ : state) {
    const auto start = Clock::now();
    std::memcpy(to.data(), from.data(), from.size() * sizeof from[0]);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    const double ms = ms_since(start);
    state.SetIterationTime(ms / 1000.0);
    r.ms.push_back(ms);
  }
}

// Each iteration: a press (untimed), one timed drag event with its frame,
// the release (untimed). The drags alternate up and down so the window,
// pan or zoom stays near its start.
void run_tool(benchmark::State& state, const Tool_case* tool) {
  Scene scene(*tool);
  Result& r = results()[tool->name];
  std::uint64_t statistics = 0;
  int events = 0;
  int step = 0;
  for (auto _ : state) {
    const int d = step++ % 2 == 0 ? 6 : -6;
    scene.view().press(320, 400, 1);
    scene.frame();
    const std::uint64_t before = pixel_stats_computations();
    const auto start = Clock::now();
    scene.view().drag(320 + d, 400 - d, 1);
    scene.frame();
    const double ms = ms_since(start);
    statistics += pixel_stats_computations() - before;
    ++events;
    state.SetIterationTime(ms / 1000.0);
    r.ms.push_back(ms);
    scene.view().release(320 + d, 400 - d, 1);
    scene.frame();
  }
  r.statistics_per_event = events > 0 ? static_cast<double>(statistics) / events : 0.0;
}

double median(std::vector<double> v) {
  if (v.empty()) return -1.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double fastest(const std::vector<double>& v) {
  return v.empty() ? -1.0 : *std::min_element(v.begin(), v.end());
}

void print_summary() {
  const double copy = median(results()["copy"].ms);
  std::printf("\nplain copy of the pane's pixels: median %.4f ms\n\n", copy);
  std::printf("%-6s %12s %12s %12s %12s %16s\n", "event", "median ms", "fastest ms", "x copy",
              "fastest x copy", "statistics/event");
  for (const Tool_case& t : tool_cases) {
    const Result& r = results()[t.name];
    const double m = median(r.ms);
    const double f = fastest(r.ms);
    std::printf("%-6s %12.3f %12.3f %12.1f %12.1f %16.2f\n", t.name, m, f, m / copy, f / copy,
                r.statistics_per_event);
  }
  const double wl = median(results()["wl"].ms);
  std::printf("\nwindow/level drag event: median %.3f ms, target %.1f ms (ratio %.2f): %s\n", wl,
              target_ms, wl / target_ms, wl <= target_ms ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  shared_pixels();
  benchmark::RegisterBenchmark("copy", run_copy)->UseManualTime()->Iterations(400);
  for (const Tool_case& t : tool_cases)
    benchmark::RegisterBenchmark(t.name, run_tool, &t)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(60);
  return run_benchmarks(argc, argv, print_summary);
}
