// What a user waits for while working on a 4096 x 5120 mammogram (16-bit
// pixels, 12 bits stored) in a 640 x 800 pane of the reference host: each
// event goes through the view, the pending repaint and the Cairo surface's
// frame, the way the viewer's window shows it.
//
// Per event, for four subjects (a statistics polygon of 40 vertices over
// half the image, a circle statistics of radius 500 image pixels, a distance
// and a text annotation), each with 1, 100 and 1,000 other overlays (circle
// statistics of radius 60) on the image:
//   drag     one pointer drag of a vertex, rim, end or the text's frame
//   release  the release that ends such a drag (the statistics of the
//            polygon and the circle are computed here)
//   repaint  a full repaint of the view (as after an expose)
//   wl       a window/level change of the pane's pipeline
// and, on an image without other overlays, the time to create N small
// statistics polygons or N texts by events (N = 10, 100, 1,000), the time
// to type 1 KB and 16 KB into one text (a line feed every 64 characters,
// one frame per key), and the memory one histogram circle holds. Each
// creation and typing time is the fastest of three, for every N and size
// alike, so that their ratios compare like with like.
//
// Each time is also given as a ratio to a plain copy of the pane's pixels
// (640 x 800 x 4 bytes) measured in the same run. The summary prints every
// target as met or not met with the measured ratio to it.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/tissue_pixels.h"
#include "host/image_display.h"
#include "host/pipe_overlay.h"
#include "host/pipe_state.h"
#include "host/qk_types.h"
#include "overlay/overlay.h"
#include "viewer/cairo_display.h"
#include "viewer/dicom_image.h"
#include "viewer/pixel_buffer.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_view.h"

namespace {

using Clock = Bench_clock;

// Heap bytes in use, for the memory an overlay holds.
long long live_bytes() { return static_cast<long long>(mallinfo2().uordblks); }

constexpr int image_width = 4096;
constexpr int image_height = 5120;
constexpr int pane_width = 640;
constexpr int pane_height = 800;
constexpr double pi = 3.14159265358979323846;

const Pixel_buffer& shared_pixels() {
  static const Pixel_buffer pixels = tissue_pixels(image_width, image_height);
  return pixels;
}

std::unique_ptr<Dicom_image> mammogram() {
  Dicom_image_facts facts;
  facts.bits_stored_m = 12;
  facts.has_window_m = true;
  facts.window_center_m = 2048.0;
  facts.window_width_m = 4096.0;
  facts.spacing_m.pixel_spacing_m.set(0.1, 0.1);
  facts.spacing_m.imager_pixel_spacing_m.set(0.1, 0.1);
  return std::make_unique<Dicom_image>(shared_pixels(), facts);
}

struct Window_command : Pipe_modifier {
  explicit Window_command(double centre) : centre_m(centre) {}
  void modify_pipe(Image_pipeline* pipe) const override {
    if (auto* viewer_pipe = dynamic_cast<Viewer_pipeline*>(pipe))
      viewer_pipe->set_window(centre_m, 3000.0);
  }
  double centre_m;
};

// A view on the mammogram in one pane, shown on a Cairo surface.
class Scene {
 public:
  Scene() : display_m(pane_width, pane_height), view_m(&app_m) {
    view_m.set_display(&display_m);
    view_m.add_image(mammogram());
    frame();
  }

  Viewer_view& view() { return view_m; }
  Cairo_display& display() { return display_m; }

  // The pending repaint and the frame the window shows.
  void frame() {
    view_m.process_updates();
    benchmark::DoNotOptimize(display_m.render());
  }
  int press(int x, int y) {
    const int taken = view_m.press(x, y, 1);
    frame();
    return taken;
  }
  int release(int x, int y) {
    const int taken = view_m.release(x, y, 1);
    frame();
    return taken;
  }
  void click(int x, int y) {
    press(x, y);
    release(x, y);
  }
  int drag(int x, int y) {
    const int taken = view_m.drag(x, y, 1);
    frame();
    return taken;
  }
  void double_click(int x, int y) {
    view_m.press(x, y, 1);
    view_m.release(x, y, 1);
    view_m.double_click(x, y, 1);
    view_m.release(x, y, 1);
    frame();
  }
  void type(const std::string& text) {
    for (const char c : text) {
      view_m.key(qk_key::character, static_cast<unsigned char>(c));
      frame();
    }
  }
  void repaint() {
    view_m.update();
    benchmark::DoNotOptimize(display_m.render());
  }
  void window_level(double centre) {
    Window_command command(centre);
    view_m.apply_pipe_modifier(&command, 0);
    frame();
  }
  // Ends the active overlay's editing with a press on an empty corner.
  void press_outside() {
    press(pane_width - 2, pane_height - 2);
    release(pane_width - 2, pane_height - 2);
  }

  // `count` circle statistics of radius 60 image pixels spread over the
  // image, restored from records in one go.
  void add_circles(int count, const char* type = "measure_stat_circ", int radius = 60) {
    const int columns = std::max(1, static_cast<int>(std::sqrt(count * 0.8)));
    const int rows = (count + columns - 1) / columns;
    Record_store& store = view_m.get_record_store();
    for (int i = 0; i < count; ++i) {
      const int x = (i % columns + 1) * image_width / (columns + 1);
      const int y = (i / columns + 1) * image_height / (rows + 1);
      const int id = store.allocate_id(0);
      Pipe_overlay& record = store.create_record(0, id);
      record.put_value("type", type);
      record.put_value("x", std::to_string(x));
      record.put_value("y", std::to_string(y));
      record.put_value("radius", std::to_string(radius));
      record.put_value("rx", std::to_string(x + radius + 40));
      record.put_value("ry", std::to_string(y));
    }
    view_m.restore_records(0);
    frame();
  }

 private:
  Viewer_application app_m;
  Cairo_display display_m;
  Viewer_view view_m;
};

// The subjects, placed by events in pane coordinates; `grab` is where a
// press takes the part that the drag moves.
struct Subject {
  std::string name;
  QK_Point grab;
  void (*make)(Scene&);
};

std::vector<QK_Point> star_vertices() {
  // 20 points of radius 315 and 20 of radius 255 around the pane's centre:
  // about half of the pane, hence of the image.
  std::vector<QK_Point> points;
  for (int i = 0; i < 40; ++i) {
    const double r = i % 2 == 0 ? 315.0 : 255.0;
    points.emplace_back(static_cast<int>(std::lround(320 + r * std::cos(2 * pi * i / 40))),
                        static_cast<int>(std::lround(400 + r * std::sin(2 * pi * i / 40))));
  }
  return points;
}

void make_polygon(Scene& s) {
  s.view().create_overlay("measure_stat_area");
  const std::vector<QK_Point> points = star_vertices();
  for (std::size_t i = 0; i + 1 < points.size(); ++i) s.click(points[i].x_m, points[i].y_m);
  s.double_click(points.back().x_m, points.back().y_m);
}

void make_circle(Scene& s) {
  s.view().create_overlay("measure_stat_circ");
  s.click(320, 400);
  s.click(320 + 78, 400);  // 500 image pixels at zoom 0.15625
}

void make_distance(Scene& s) {
  s.view().create_overlay("measure_distance");
  s.click(100, 100);
  s.click(300, 150);
}

void make_text(Scene& s) {
  s.view().create_overlay("annotation_text");
  s.click(100, 700);
  s.type("Lesion 1");
}

const std::vector<Subject>& subjects() {
  static const std::vector<Subject> all = {
      {"polygon_40", star_vertices().front(), &make_polygon},
      {"circle_500", {320 + 78, 400}, &make_circle},
      {"distance", {300, 150}, &make_distance},
      {"text", {97, 695}, &make_text},  // the frame band left of the text
  };
  return all;
}

// Results kept for the summary: name -> fastest time (ms).
std::map<std::string, double>& results() {
  static std::map<std::string, double> r;
  return r;
}

void keep_fastest(const std::string& name, double ms) {
  auto [it, inserted] = results().emplace(name, ms);
  if (!inserted) it->second = std::min(it->second, ms);
}

void run_copy(benchmark::State& state) {
  std::vector<std::uint32_t> from(static_cast<std::size_t>(pane_width) * pane_height, 7);
  std::vector<std::uint32_t> to(from.size());
  double best = 1e30;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::memcpy(to.data(), from.data(), from.size() * sizeof from[0]);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    const double ms = ms_since(start);
    state.SetIterationTime(ms / 1000.0);
    best = std::min(best, ms);
  }
  keep_fastest("copy", best);
}

// One subject among `others` circles: each iteration is one press on the
// grabbed part (untimed), one drag (timed as "drag"), then the release
// (timed as "release"), then a repaint and a window/level change (timed).
void run_events(benchmark::State& state, const Subject* subject, int others) {
  Scene scene;
  scene.add_circles(others);
  subject->make(scene);
  scene.press_outside();
  double best[4] = {1e30, 1e30, 1e30, 1e30};
  int step = 0;
  for (auto _ : state) {
    const int dx = step++ % 2 == 0 ? -3 : 0;
    const QK_Point g = subject->grab;
    int taken = scene.press(g.x_m, g.y_m);
    auto start = Clock::now();
    taken &= scene.drag(g.x_m + dx - 1, g.y_m);
    best[0] = std::min(best[0], ms_since(start));
    taken &= scene.drag(g.x_m + dx, g.y_m);
    start = Clock::now();
    taken &= scene.release(g.x_m + dx, g.y_m);
    best[1] = std::min(best[1], ms_since(start));
    if (taken == 0) {
      state.SkipWithError("the subject did not take the press, drag and release");
      return;
    }
    start = Clock::now();
    scene.repaint();
    best[2] = std::min(best[2], ms_since(start));
    start = Clock::now();
    scene.window_level(step % 2 == 0 ? 2000.0 : 2100.0);
    best[3] = std::min(best[3], ms_since(start));
    state.SetIterationTime((best[0] + best[1] + best[2] + best[3]) / 1000.0);
    // The subject keeps the grab point: the next drag starts from it again.
    if (dx != 0) {
      scene.press(g.x_m + dx, g.y_m);
      scene.drag(g.x_m, g.y_m);
      scene.release(g.x_m, g.y_m);
    }
    scene.press_outside();
  }
  const std::string prefix = subject->name + "/" + std::to_string(others) + "/";
  keep_fastest(prefix + "drag", best[0]);
  keep_fastest(prefix + "release", best[1]);
  keep_fastest(prefix + "repaint", best[2]);
  keep_fastest(prefix + "wl", best[3]);
}

void make_small_polygon(Scene& s, int i) {
  const int x = 20 + (i % 30) * 20;
  const int y = 20 + (i / 30 % 38) * 20;
  s.view().create_overlay("measure_stat_area");
  s.click(x, y);
  s.click(x + 12, y);
  s.double_click(x + 6, y + 10);
}

void make_small_text(Scene& s, int i) {
  s.view().create_overlay("annotation_text");
  s.click(20 + (i % 20) * 30, 30 + (i / 20 % 38) * 20);
  std::string text = "T";
  text += std::to_string(i % 100);
  s.type(text);
}

void run_create(benchmark::State& state, bool texts, int n) {
  double best = 1e30;
  for (auto _ : state) {
    Scene scene;
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) texts ? make_small_text(scene, i) : make_small_polygon(scene, i);
    const double ms = ms_since(start);
    state.SetIterationTime(ms / 1000.0);
    best = std::min(best, ms);
  }
  keep_fastest(std::string(texts ? "create_text/" : "create_polygon/") + std::to_string(n), best);
}

std::string typed_text(int bytes) {
  std::string text;
  for (int i = 0; i < bytes; ++i) text += i % 64 == 63 ? '\n' : static_cast<char>('a' + i % 26);
  return text;
}

void run_typing(benchmark::State& state, int bytes) {
  const std::string text = typed_text(bytes);
  double best = 1e30;
  for (auto _ : state) {
    Scene scene;
    scene.view().create_overlay("annotation_text");
    scene.click(40, 60);
    const auto start = Clock::now();
    scene.type(text);
    const double ms = ms_since(start);
    state.SetIterationTime(ms / 1000.0);
    best = std::min(best, ms);
  }
  keep_fastest("type/" + std::to_string(bytes), best);
}

// A surface that keeps nothing: what remains allocated is the overlays' own.
class Null_display : public Image_display {
 public:
  void get_size(int& width, int& height) override {
    width = pane_width;
    height = pane_height;
  }
  void get_string_extent(const QK_String& text, int& ascent, int& descent, int& width) override {
    ascent = 10;
    descent = 3;
    width = static_cast<int>(text.text_m.size()) * 7;
  }
};

void run_memory(benchmark::State& state) {
  constexpr int count = 100;
  double per_overlay = 0.0;
  for (auto _ : state) {
    Viewer_application app;
    Null_display display;
    Viewer_view view(&app);
    view.set_display(&display);
    view.add_image(mammogram());
    Record_store& store = view.get_record_store();
    auto add_record = [&](int i) {
      Pipe_overlay& record = store.create_record(0, store.allocate_id(0));
      record.put_value("type", "measure_hist_circ");
      record.put_value("x", std::to_string(600 + 25 * i));
      record.put_value("y", std::to_string(2560));
      record.put_value("radius", "500");
      record.put_value("rx", "100");
      record.put_value("ry", "100");
    };
    // One overlay first: whatever a thread shares is then in place.
    add_record(0);
    view.restore_records(0);
    view.update();
    for (int i = 1; i <= count; ++i) add_record(i);
    const long long before = live_bytes();
    view.restore_records(0);
    view.update();
    per_overlay = static_cast<double>(live_bytes() - before) / count;
    state.SetIterationTime(1e-3);
  }
  keep_fastest("memory_per_hist_overlay", per_overlay);
}

struct Target {
  std::string what;
  double measured;
  double limit;  // met when measured <= limit
  std::string unit;
};

void print_summary() {
  const auto& r = results();
  const auto get = [&](const std::string& name) {
    const auto it = r.find(name);
    return it == r.end() ? -1.0 : it->second;
  };
  const double copy = get("copy");
  std::printf("\nplain copy of the pane's pixels: %.4f ms\n", copy);
  std::printf("\n%-12s %6s | %9s %9s %9s %9s | x copy: %8s %8s %8s %8s\n", "subject", "others",
              "drag", "release", "repaint", "wl", "drag", "release", "repaint", "wl");
  std::vector<Target> targets;
  static const char* const events[] = {"drag", "release", "repaint", "wl"};
  for (const Subject& s : subjects())
    for (const int others : {1, 100, 1000}) {
      const std::string prefix = s.name + "/" + std::to_string(others) + "/";
      double t[4];
      for (int e = 0; e < 4; ++e) t[e] = get(prefix + events[e]);
      if (t[0] < 0) continue;
      std::printf("%-12s %6d | %9.3f %9.3f %9.3f %9.3f |         %8.1f %8.1f %8.1f %8.1f\n",
                  s.name.c_str(), others, t[0], t[1], t[2], t[3], t[0] / copy, t[1] / copy,
                  t[2] / copy, t[3] / copy);
      if (others == 1) continue;
      for (int e = 0; e < 4; ++e)
        targets.push_back({prefix + events[e], t[e], others == 100 ? 4.2 : 16.7, "ms"});
    }
  std::printf("(ms per event: the view's handling, the pending repaint and the frame)\n\n");
  for (const char* kind : {"create_polygon", "create_text"}) {
    const double n10 = get(std::string(kind) + "/10");
    const double n100 = get(std::string(kind) + "/100");
    const double n1000 = get(std::string(kind) + "/1000");
    std::printf("%-15s N=10: %9.1f ms  N=100: %9.1f ms  N=1000: %9.1f ms  (1000/100: %.1f)\n", kind,
                n10, n100, n1000, n1000 / n100);
    if (n100 > 0 && n1000 > 0)
      targets.push_back({std::string(kind) + " 1000 vs 100", n1000 / n100, 10.0, "x"});
  }
  const double type1 = get("type/1024");
  const double type16 = get("type/16384");
  std::printf("typing           1 KB: %9.1f ms  16 KB: %9.1f ms  (16 KB / 1 KB: %.1f)\n", type1,
              type16, type16 / type1);
  if (type1 > 0 && type16 > 0)
    targets.push_back({"typing 16 KB vs 1 KB", type16 / type1, 20.0, "x"});
  const double memory = get("memory_per_hist_overlay");
  std::printf("memory per histogram circle: %.0f bytes\n", memory);
  if (memory >= 0) targets.push_back({"memory per histogram overlay", memory / 1024.0, 16.0, "KB"});

  std::printf("\ntargets (single thread):\n");
  for (const Target& t : targets)
    std::printf("  %-36s %10.3f %-2s <= %6.1f %-2s  ratio %6.2f  %s\n", t.what.c_str(), t.measured,
                t.unit.c_str(), t.limit, t.unit.c_str(), t.measured / t.limit,
                t.measured <= t.limit ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  shared_pixels();
  benchmark::RegisterBenchmark("copy", run_copy)->UseManualTime()->Iterations(200);
  for (const Subject& s : subjects())
    for (const int others : {1, 100, 1000})
      benchmark::RegisterBenchmark((s.name + "/" + std::to_string(others)).c_str(), run_events, &s,
                                   others)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(others == 1000 ? 60 : 12);
  for (const bool texts : {false, true})
    for (const int n : {10, 100, 1000})
      benchmark::RegisterBenchmark(
          (std::string(texts ? "create_text/" : "create_polygon/") + std::to_string(n)).c_str(),
          run_create, texts, n)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3);
  for (const int bytes : {1024, 16384})
    benchmark::RegisterBenchmark(("type/" + std::to_string(bytes)).c_str(), run_typing, bytes)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  benchmark::RegisterBenchmark("memory_per_hist_overlay", run_memory)
      ->UseManualTime()
      ->Iterations(1);
  return run_benchmarks(argc, argv, print_summary);
}
