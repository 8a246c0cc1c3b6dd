// The frame of `overlay-viewer view` while a user drags: on a 4096 x 5120
// mammogram (16-bit pixels, 12 bits stored) in a 640 x 800 window, with 100
// circle statistics and a statistics polygon of 40 vertices over half the
// image, each event goes through the window's whole path: the event made a
// script command, the runner, the view and its pending repaint, the Cairo
// frame, the window's picture composed (views, tool strip) and handed to a
// window that copies it, as the SDL module does into its texture.
//
// Timed per frame: a drag of the polygon's vertex; the release that ends
// the drag (the polygon's statistics and the undo step are made here); an
// undo and a redo of that drag. Each is also given as a ratio to a plain
// copy of the window's pixels measured in the same run, and against the
// 16.7 ms of a frame at 60 Hz.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/overlay_viewer/render.h"
#include "apps/overlay_viewer/viewer_session.h"
#include "apps/overlay_viewer/window_session.h"
#include "bench/bench_support.h"
#include "bench/tissue_pixels.h"
#include "viewer/dicom_writer.h"
#include "viewer/temporary_files.h"

namespace {

using Clock = Bench_clock;

constexpr int image_width = 4096;
constexpr int image_height = 5120;
constexpr int window_width = 640;
constexpr int window_height = 800;
constexpr double frame_budget_ms = 1000.0 / 60.0;
constexpr double pi = 3.14159265358979323846;

// The picture copied as a window's texture takes it.
class Copying_window : public Window_backend {
 public:
  bool open(const std::string&, int, int, std::string&) override { return true; }
  bool next_event(Window_event&, int) override { return false; }
  bool present(const std::uint8_t* pixels, int width, int height, int stride,
               std::string&) override {
    texture_m.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
      std::memcpy(&texture_m[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4],
                  pixels + static_cast<std::ptrdiff_t>(y) * stride,
                  static_cast<std::size_t>(width) * 4);
    benchmark::DoNotOptimize(texture_m.data());
    return true;
  }
  bool read_pixels(int, int, int, int, std::vector<std::uint8_t>&, std::string&) override {
    return false;
  }

 private:
  std::vector<std::uint8_t> texture_m;
};

std::map<std::string, double>& results() {
  static std::map<std::string, double> kept;
  return kept;
}

void keep_fastest(const std::string& name, double ms) {
  auto [it, added] = results().emplace(name, ms);
  if (!added) it->second = std::min(it->second, ms);
}

Window_event pointer(Window_event::Kind kind, int x, int y) {
  Window_event event;
  event.kind = kind;
  event.x = x;
  event.y = y;
  event.button = 1;
  event.buttons = kind == Window_event::Kind::motion ? 1 : 0;
  return event;
}

Window_event key(char c, bool down = true) {
  Window_event event;
  event.kind = down ? Window_event::Kind::key_down : Window_event::Kind::key_up;
  event.key = Window_key::character;
  event.character = c;
  return event;
}

Window_event modifier(Window_key which, bool down) {
  Window_event event;
  event.kind = down ? Window_event::Kind::key_down : Window_event::Kind::key_up;
  event.key = which;
  return event;
}

// The window on the mammogram with its overlays, made by events.
class Scene {
 public:
  Scene() : work_m("bench-window") {
    Dicom_file_contents contents;
    contents.pixels = tissue_pixels(image_width, image_height);
    contents.bits_stored_m = 12;
    contents.attributes_m = {{0x00280030, "0.1\\0.1"}, {0x00281050, "2048"}, {0x00281051, "4096"}};
    std::string error;
    const std::string file = work_m.path() + "/mammogram.dcm";
    if (!write_dicom_file(contents, file, error)) std::fprintf(stderr, "%s\n", error.c_str());
    options_m.command = Viewer_options::Command::view;
    options_m.sources.push_back({Image_source::Kind::files, {file}});
    options_m.width = window_width;
    options_m.height = window_height;
    options_m.verbosity = 0;
    session_m = std::make_unique<Viewer_session>(options_m, quiet_m);
    if (!session_m->prepare(error) || !session_m->show("", error))
      std::fprintf(stderr, "%s\n", error.c_str());
    window_session_m = std::make_unique<Window_session>(*session_m, window_m, log_m);
    // 100 circle statistics of radius 60 image pixels on a grid.
    event(key('s'));
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j < 10; ++j) {
        const int x = 40 + j * 62;
        const int y = 40 + i * 75;
        click(x, y);
        click(x + 9, y);
      }
    // The polygon: 40 vertices on a circle over half the image.
    event(key('r'));
    for (int k = 0; k < 40; ++k) {
      const double a = 2 * pi * k / 40;
      const int x = static_cast<int>(320 + 250 * std::cos(a));
      const int y = static_cast<int>(400 + 250 * std::sin(a));
      if (k == 39) {
        event(pointer(Window_event::Kind::press, x, y));
        event(pointer(Window_event::Kind::release, x, y));
        Window_event second = pointer(Window_event::Kind::press, x, y);
        second.clicks = 2;
        event(second);
        event(pointer(Window_event::Kind::release, x, y));
      } else {
        click(x, y);
      }
    }
    event(key('n'));
  }

  // The overlays of the image and the steps its history holds.
  std::size_t overlays() { return session_m->grid().view(0).overlay_count(0); }
  std::size_t steps() { return session_m->grid().view(0).get_undo_history().undo_count(0); }

  // One frame: the event handled, the picture composed and shown.
  void event(const Window_event& e) {
    window_session_m->handle(e);
    std::string error;
    window_session_m->present(error);
  }
  void click(int x, int y) {
    event(pointer(Window_event::Kind::press, x, y));
    event(pointer(Window_event::Kind::release, x, y));
  }

 private:
  Temporary_directory work_m;
  Viewer_options options_m;
  Null_stream quiet_m;
  std::ostringstream log_m;
  Copying_window window_m;
  std::unique_ptr<Viewer_session> session_m;
  std::unique_ptr<Window_session> window_session_m;
};

Scene& scene() {
  static Scene kept;
  return kept;
}

void run_copy(benchmark::State& state) {
  std::vector<std::uint8_t> from(static_cast<std::size_t>(window_width) * window_height * 4, 7);
  std::vector<std::uint8_t> to(from.size());
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    const double ms = ms_since(start);
    state.SetIterationTime(ms / 1000.0);
    keep_fastest("copy", ms);
  }
}

// Drags the polygon's first vertex (at (570, 400) in the window) out and
// back, then undoes and redoes that drag.
void run_drag(benchmark::State& state) {
  Scene& s = scene();
  constexpr int steps = 20;
  for (auto _ : state) {
    s.event(pointer(Window_event::Kind::press, 570, 400));
    double slowest = 0.0;
    double total = 0.0;
    for (int i = 1; i <= steps; ++i) {
      const Clock::time_point start = Clock::now();
      s.event(pointer(Window_event::Kind::motion, 570 + i, 400 + i / 2));
      const double ms = ms_since(start);
      slowest = std::max(slowest, ms);
      total += ms;
    }
    keep_fastest("drag", total / steps);
    keep_fastest("slowest drag frame", slowest);
    const std::size_t steps_before = s.steps();
    Clock::time_point start = Clock::now();
    s.event(pointer(Window_event::Kind::release, 570 + steps, 400 + steps / 2));
    keep_fastest("release", ms_since(start));
    if (s.steps() != steps_before + 1) state.SkipWithError("the drag moved nothing");
    s.event(modifier(Window_key::ctrl, true));
    start = Clock::now();
    s.event(key('z'));
    keep_fastest("undo", ms_since(start));
    s.event(modifier(Window_key::shift, true));
    start = Clock::now();
    s.event(key('z'));
    keep_fastest("redo", ms_since(start));
    s.event(modifier(Window_key::shift, false));
    s.event(key('z'));  // back where the vertex was, for the next round
    s.event(modifier(Window_key::ctrl, false));
    state.SetIterationTime(total / steps / 1000.0);
  }
}

void print_summary() {
  const auto& r = results();
  const double copy = r.at("copy");
  std::printf("\n%zu overlays on the image\n", scene().overlays());
  std::printf("plain copy of the window's pixels (640 x 800 x 4 bytes): %.4f ms\n\n", copy);
  std::printf("%-28s %9s %9s %12s\n", "frame", "ms", "x copy", "x 16.7 ms");
  for (const char* name : {"drag", "slowest drag frame", "release", "undo", "redo"}) {
    const auto it = r.find(name);
    if (it == r.end()) continue;
    std::printf("%-28s %9.3f %9.1f %12.3f  %s\n", name, it->second, it->second / copy,
                it->second / frame_budget_ms,
                it->second <= frame_budget_ms ? "within a frame" : "NOT within a frame");
  }
  std::printf(
      "(drag: the mean of the 20 drag frames of a round; slowest drag frame: the longest of a "
      "round; each the best of 5 rounds)\n");
}

}  // namespace

int main(int argc, char** argv) {
  scene();
  benchmark::RegisterBenchmark("copy", run_copy)->UseManualTime()->Iterations(200);
  benchmark::RegisterBenchmark("window drag frame", run_drag)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  return run_benchmarks(argc, argv, print_summary);
}
