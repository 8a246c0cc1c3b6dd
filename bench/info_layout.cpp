// The corner text of a 4 x 4 tiled view: 16 built-in mammograms in 320 x
// 320 tiles of a 1280 x 1280 Cairo surface of the reference host, with the
// example configuration's information text and icon bar in every tile.
//
//   relayout           every tile's information overlay laid out again (the
//                      retained drawing of a new frame), texts cached
//   relayout_resized   the same when the tile size changed, so every line
//                      is formatted and measured again
//   direct             the same strings, colours and clips drawn directly
//                      on the same surface (the baseline)
//   dynamic            the dynamic-update message of the surface: every
//                      tile's dynamic lines (window and zoom) drawn again
//   direct_dynamic     those lines drawn directly (its baseline)
//
// The summary gives the times (fastest repetition, ms per frame), the
// ratios to the baselines, the 240 Hz frame target (4.2 ms) as met or not,
// and the calls one dynamic update makes: only the dynamic lines, no
// retained drawing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/application.h"
#include "info/bitmap_bar.h"
#include "viewer/cairo_display.h"
#include "viewer/dicom_reader.h"
#include "viewer/synthetic_mammogram.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_info.h"
#include "viewer/viewer_view.h"

namespace {

constexpr int surface_side = 1280;
constexpr int tiles = 4;
constexpr double frame_ms_240hz = 4.2;

// One text call as the overlay made it: its clip, colour, text and mode.
struct Text_call {
  bool clipped;
  QK_Rectangle clip;
  std::string color;
  QK_String text;
  int mode;
  bool retained;
};

// A Cairo surface that notes the text calls it is given.
class Noting_display : public Cairo_display {
 public:
  using Cairo_display::Cairo_display;
  void set_clip_rect(const QK_Rectangle& rect) override {
    clip_m = rect;
    clipped_m = true;
    Cairo_display::set_clip_rect(rect);
  }
  void reset_clip() override {
    clipped_m = false;
    Cairo_display::reset_clip();
  }
  void set_color(const std::string& color) override {
    color_m = color;
    Cairo_display::set_color(color);
  }
  void add_string(const QK_String& text, int mode, int option) override {
    if (noting_m) calls_m.push_back({clipped_m, clip_m, color_m, text, mode, true});
    ++retained_calls_m;
    Cairo_display::add_string(text, mode, option);
  }
  void draw_string(const QK_String& text, int mode, int option) override {
    if (noting_m) calls_m.push_back({clipped_m, clip_m, color_m, text, mode, false});
    ++immediate_calls_m;
    Cairo_display::draw_string(text, mode, option);
  }
  void add_bitmap(const std::string& file, const QK_Rectangle& dest) override {
    ++retained_calls_m;
    Cairo_display::add_bitmap(file, dest);
  }
  void add_line(const QK_Line& line) override {
    ++retained_calls_m;
    Cairo_display::add_line(line);
  }

  bool noting_m = false;
  std::vector<Text_call> calls_m;
  long retained_calls_m = 0;
  long immediate_calls_m = 0;

 private:
  bool clipped_m = false;
  QK_Rectangle clip_m;
  std::string color_m = "#ffffff";
};

struct Tiled_view {
  Tiled_view() {
    std::string error;
    const std::filesystem::path examples(OVERLAY_EXAMPLES_DIR);
    if (!app.load_config((examples / "overlay-viewer.conf").string(), error)) std::abort();
    resolve_icon_folder(app.get_config(), (examples / "overlay-viewer.conf").string());
    qk_set_app(&app);
    const std::string file =
        (std::filesystem::temp_directory_path() / "bench-info-mammogram.dcm").string();
    if (!write_dicom_file(make_synthetic_mammogram(), file, error)) std::abort();
    view.set_display(&display);
    view.set_tile_layout(tiles, tiles);
    for (int i = 0; i < tiles * tiles; ++i) view.add_image(read_dicom_image(file, error));
    std::filesystem::remove(file);
    info = std::make_unique<Viewer_info_display>(&app, app.get_configuration());
    view.add_pane_layer(info.get());
    view.update();

    // What the overlays draw: one relayout and one dynamic update, noted.
    display.noting_m = true;
    display.begin_frame();
    relayout();
    display.refresh();
    const long retained_before = display.retained_calls_m;
    const long immediate_before = display.immediate_calls_m;
    info->view_state_changed(view, &display);
    dynamic_retained_calls = display.retained_calls_m - retained_before;
    dynamic_immediate_calls = display.immediate_calls_m - immediate_before;
    display.noting_m = false;
  }
  ~Tiled_view() {
    info.reset();
    qk_set_app(nullptr);
  }

  void relayout(int shrink = 0) {
    for (View_pane pane : view.get_panes()) {
      pane.height_m -= shrink;
      info->layout_pane(view, &display, pane);
    }
  }
  void replay(bool retained) {
    for (const Text_call& c : display.calls_m) {
      if (c.retained != retained) continue;
      if (c.clipped) display.set_clip_rect(c.clip);
      display.set_color(c.color);
      if (retained)
        display.Cairo_display::add_string(c.text, c.mode, 0);
      else
        display.Cairo_display::draw_string(c.text, c.mode, 0);
      if (c.clipped) display.reset_clip();
    }
  }

  Viewer_application app;
  Noting_display display{surface_side, surface_side};
  Viewer_view view{&app};
  std::unique_ptr<Viewer_info_display> info;
  long dynamic_retained_calls = 0;
  long dynamic_immediate_calls = 0;
};

Tiled_view& tiled() {
  static Tiled_view instance;
  return instance;
}

void run_relayout(benchmark::State& state) {
  Tiled_view& t = tiled();
  for (auto _ : state) {
    t.display.begin_frame();
    t.relayout();
  }
}

void run_relayout_resized(benchmark::State& state) {
  Tiled_view& t = tiled();
  int shrink = 0;
  for (auto _ : state) {
    t.display.begin_frame();
    shrink ^= 1;
    t.relayout(shrink);
  }
}

void run_direct(benchmark::State& state) {
  Tiled_view& t = tiled();
  for (auto _ : state) {
    t.display.begin_frame();
    t.replay(true);
  }
}

void run_dynamic(benchmark::State& state) {
  Tiled_view& t = tiled();
  t.display.begin_frame();
  t.relayout();
  for (auto _ : state) {
    t.display.refresh();
    t.info->view_state_changed(t.view, &t.display);
  }
}

void run_direct_dynamic(benchmark::State& state) {
  Tiled_view& t = tiled();
  for (auto _ : state) {
    t.display.refresh();
    t.replay(false);
  }
}

class Summary_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
        times_m[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  double time(const std::string& name) const {
    const auto it = times_m.find(name);
    return it == times_m.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> times_m;
};

double fastest(const std::vector<double>& times) {
  return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

void print_summary(const Summary_reporter& r) {
  const double relayout = r.time("relayout");
  const double resized = r.time("relayout_resized");
  const double direct = r.time("direct");
  const double dynamic = r.time("dynamic");
  const double direct_dynamic = r.time("direct_dynamic");
  std::size_t retained_texts = 0;
  for (const Text_call& c : tiled().display.calls_m) retained_texts += c.retained ? 1 : 0;
  std::printf("\n4 x 4 tiles of 320 x 320, %zu text calls a frame (shadows included)\n",
              retained_texts);
  std::printf("  relayout          %8.3f ms  x direct %6.2f\n", relayout, relayout / direct);
  std::printf("  relayout_resized  %8.3f ms  x direct %6.2f\n", resized, resized / direct);
  std::printf("  direct            %8.3f ms\n", direct);
  std::printf("  dynamic           %8.3f ms  x direct_dynamic %6.2f\n", dynamic,
              dynamic / direct_dynamic);
  std::printf("  direct_dynamic    %8.3f ms\n", direct_dynamic);
  std::printf(
      "one dynamic update: %ld immediate text calls (%d tiles x 2 lines x 2 with the\n"
      "shadow), %ld retained calls\n",
      tiled().dynamic_immediate_calls, tiles * tiles, tiled().dynamic_retained_calls);
  std::printf("\ntargets (single thread):\n");
  for (const auto& [what, ms] :
       {std::pair<const char*, double>{"relayout", relayout}, {"relayout_resized", resized}})
    std::printf("  %-18s %8.3f ms <= %.1f ms: %s\n", what, ms, frame_ms_240hz,
                ms <= frame_ms_240hz ? "met" : "NOT met");
  const bool only_dynamic =
      tiled().dynamic_retained_calls == 0 && tiled().dynamic_immediate_calls == 4L * tiles * tiles;
  std::printf("  dynamic update redraws only its lines: %s\n", only_dynamic ? "met" : "NOT met");
}

benchmark::internal::Benchmark* repeated(benchmark::internal::Benchmark* b) {
  return b->Unit(benchmark::kMillisecond)
      ->Repetitions(5)
      ->ComputeStatistics("min", fastest)
      ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
  tiled();
  repeated(benchmark::RegisterBenchmark("relayout", run_relayout));
  repeated(benchmark::RegisterBenchmark("relayout_resized", run_relayout_resized));
  repeated(benchmark::RegisterBenchmark("direct", run_direct));
  repeated(benchmark::RegisterBenchmark("dynamic", run_dynamic));
  repeated(benchmark::RegisterBenchmark("direct_dynamic", run_direct_dynamic));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Summary_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_summary(reporter);
  benchmark::Shutdown();
  return 0;
}
