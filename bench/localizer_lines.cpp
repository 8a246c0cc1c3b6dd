// Localizer lines of a 2,000-slice source stack (axial, 0.5 mm apart) on a
// target view, against the plain projection of the 2,000 planes onto the
// target's plane (the cut of each plane, nothing else) measured in the same
// run.
//
//   projection    plane_cut of every slice onto the target: the baseline
//   relayout      the target overlay's set() onto the Cairo surface's
//                 retained list, lines already computed
//   walk          the source moved one slice: the target's update (which
//                 moves the highlight) and its set()
//   crosshair     the source's crosshair moved: the target's update (the
//                 marks of two slices) and its set()
//   recompute     every line computed again (a new target image) and set()
//
// Two targets: a sagittal image of 512 x 512 at 1 mm, which 1,024 of the
// slices cross (the others are rejected by their cut alone), and a coronal
// image of 512 x 2048 at 0.5 mm, which all 2,000 cross. The summary gives
// each time, its ratio to the projection and the target of 1 ms a relayout.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "host/image_attributes.h"
#include "host/image_pipeline.h"
#include "host/stack.h"
#include "host/view_container.h"
#include "host/view_kinds.h"
#include "reference/crosshair.h"
#include "reference/localizer_overlay.h"
#include "reference/plane_geometry.h"
#include "viewer/cairo_display.h"

namespace {

using Clock = Bench_clock;
constexpr int slices = 2000;
constexpr double slice_gap = 0.5;
constexpr int pane = 512;
constexpr const char* frame = "1.2.826.0.1.3680043.2.1125.99";

class Plane_image : public Image {
 public:
  explicit Plane_image(const Image_plane& plane) : plane_m(plane) {}
  int get_width() const override { return plane_m.width; }
  int get_height() const override { return plane_m.height; }
  int get_position(Vector& p) const override {
    p = plane_m.position;
    return 1;
  }
  int get_orientation(Vector& r, Vector& c) const override {
    r = plane_m.row;
    c = plane_m.column;
    return 1;
  }
  int get_pixel_spacing(double (&s)[2]) const override {
    s[0] = plane_m.row_spacing;
    s[1] = plane_m.column_spacing;
    return 1;
  }
  int get_frame_of_reference(std::string& uid) const override {
    uid = frame;
    return 1;
  }
  Image_plane plane_m;
};

class Plane_pyramid : public Pyramid {
 public:
  explicit Plane_pyramid(const Image_plane& plane) : image_m(plane) {}
  Image* get_full_image() const override { return const_cast<Plane_image*>(&image_m); }
  Plane_image image_m;
};

class Plane_stack : public Stack {
 public:
  int num_images() const override { return static_cast<int>(images_m.size()); }
  Pyramid* nth_image(int i) const override { return images_m[static_cast<std::size_t>(i)].get(); }
  std::vector<std::unique_ptr<Plane_pyramid>> images_m;
};

class Provider : public IStack_provider {
 public:
  Stack* get_stack(IStack_user*) override { return stack_m; }
  Stack* stack_m = nullptr;
};

class Container : public Image_view_container {
 public:
  IStack_provider* get_stack_provider(const Image_view*) const override { return provider_m; }
  IStack_provider* provider_m = nullptr;
};

// Image pixels fitted into the pane.
class Fit_pipeline : public Image_pipeline {
 public:
  void transform_point(QK_Point& p) const override {
    p.x_m = static_cast<int>(p.x_m * zoom_m);
    p.y_m = static_cast<int>(p.y_m * zoom_m);
  }
  void invert_point(QK_Point& p) const override {
    p.x_m = static_cast<int>(p.x_m / zoom_m);
    p.y_m = static_cast<int>(p.y_m / zoom_m);
  }
  const IPipe_image* get_pipe_image() const override { return image_m; }
  int get_view_width() const override { return pane; }
  int get_view_height() const override { return pane; }
  const Image* image_m = nullptr;
  double zoom_m = 1.0;
};

// One image on screen, from its stack's first displayed image on.
class View : public NT_Image_view {
 public:
  View(Plane_stack& stack, double zoom) : stack_m(stack) {
    provider_m.stack_m = &stack;
    container_m.provider_m = &provider_m;
    for (std::size_t i = 0; i < stack.images_m.size(); ++i) {
      auto pipe = std::make_unique<Fit_pipeline>();
      pipe->image_m = &stack.images_m[i]->image_m;
      pipe->zoom_m = zoom;
      pipes_m.push_back(std::move(pipe));
    }
  }
  int get_n_images() const override { return stack_m.num_images(); }
  int get_original_n_images() const override { return stack_m.num_images(); }
  int get_first_image() const override { return first_m; }
  void set_first_image(int i) override { first_m = i; }
  Image_pipeline* get_displayed_pipe(int i) const override {
    return i == first_m ? pipes_m[static_cast<std::size_t>(i)].get() : nullptr;
  }
  int get_pipe_index(const Image_pipeline* p) const override {
    for (std::size_t i = 0; i < pipes_m.size(); ++i)
      if (pipes_m[i].get() == p) return static_cast<int>(i);
    return -1;
  }
  int is_pipe_visible(int i) const override { return i == first_m ? 1 : 0; }
  int get_image_index_at(int x, int y) const override {
    return x >= 0 && y >= 0 && x < pane && y < pane ? first_m : -1;
  }
  Stack* get_stack_unsafe() const override { return &stack_m; }
  Image_view_container* get_container() const override { return &container_m; }
  Crosshair_overlay* get_crosshair_overlay() const override { return crosshair_m; }
  Fit_pipeline* pipe(int i) const { return pipes_m[static_cast<std::size_t>(i)].get(); }

  Plane_stack& stack_m;
  int first_m = 0;
  Crosshair_overlay* crosshair_m = nullptr;
  mutable Provider provider_m;
  mutable Container container_m;
  std::vector<std::unique_ptr<Fit_pipeline>> pipes_m;
};

// The source: 2,000 axial slices of 512 x 512 at 1 mm from z = 0.
Plane_stack& source_stack() {
  static Plane_stack stack = [] {
    Plane_stack s;
    for (int i = 0; i < slices; ++i)
      s.images_m.push_back(std::make_unique<Plane_pyramid>(
          Image_plane{{0, 0, slice_gap * i}, {1, 0, 0}, {0, 1, 0}, 1.0, 1.0, 512, 512}));
    return s;
  }();
  return stack;
}

struct Target_kind {
  const char* name;
  Image_plane plane;
};

const std::vector<Target_kind>& targets() {
  static const std::vector<Target_kind> kinds = {
      // Rows run down from z = 511: slices up to z = 511 (1,024 of them) cross it.
      {"sagittal", {{256, 0, 511}, {0, 1, 0}, {0, 0, -1}, 1.0, 1.0, 512, 512}},
      // 2,048 rows of 0.5 mm from z = 1020 down: every slice crosses it.
      {"coronal", {{0, 256, 1020}, {1, 0, 0}, {0, 0, -1}, 0.5, 1.0, 512, 2048}},
  };
  return kinds;
}

// The views and overlays of one measurement: source and target.
struct Scene {
  explicit Scene(const Target_kind& kind) : source(source_stack(), 1.0), target_stack() {
    target_stack.images_m.push_back(std::make_unique<Plane_pyramid>(kind.plane));
    target_stack.images_m.push_back(std::make_unique<Plane_pyramid>(kind.plane));
    target = std::make_unique<View>(target_stack, static_cast<double>(pane) / kind.plane.height);
    source_overlay = std::make_unique<Localizer_overlay>(&source, nullptr, 1, 1);
    source_overlay->set_pipe(source.pipe(0));
    target_overlay = std::make_unique<Localizer_overlay>(target.get(), nullptr, 1, 1);
    target_overlay->set_pipe(target->pipe(0));
    crosshair = std::make_unique<Crosshair_overlay>(&source);
    source.crosshair_m = crosshair.get();
    Localizer_overlay::cmd_show_all_overlays_s(1);
    source_overlay->set_active(1);
    source.set_first_image(slices / 2);
    source_overlay->update(1);
    target_overlay->update(0);
  }
  ~Scene() {
    source.crosshair_m = nullptr;
    Localizer_overlay::cmd_show_all_overlays_s(0);
  }
  void relayout() {
    surface.begin_frame();
    target_overlay->set(&surface, 0, 0, pane, pane);
  }

  View source;
  Plane_stack target_stack;
  std::unique_ptr<View> target;
  std::unique_ptr<Localizer_overlay> source_overlay;
  std::unique_ptr<Localizer_overlay> target_overlay;
  std::unique_ptr<Crosshair_overlay> crosshair;
  Cairo_display surface{pane, pane};
};

std::map<std::string, double>& results() {
  static std::map<std::string, double> r;
  return r;
}

template <class Body>
void timed(benchmark::State& state, const std::string& name, Body body) {
  double best = 1e30;
  for (auto _ : state) {
    const auto start = Clock::now();
    body();
    const double ms = ms_since(start);
    state.SetIterationTime(ms / 1000.0);
    best = std::min(best, ms);
  }
  results()[name] = best;
}

void run_projection(benchmark::State& state, const Target_kind* kind) {
  const Plane_stack& stack = source_stack();
  std::vector<Image_plane> planes;
  for (const auto& p : stack.images_m) planes.push_back(p->image_m.plane_m);
  timed(state, std::string("projection/") + kind->name, [&] {
    double sum = 0.0;
    for (const Image_plane& plane : planes) {
      if (const auto cut = plane_cut(kind->plane, plane)) sum += cut->first.y + cut->second.y;
    }
    benchmark::DoNotOptimize(sum);
  });
}

void run_scene(benchmark::State& state, const Target_kind* kind, const std::string& what) {
  Scene scene(*kind);
  int step = 0;
  timed(state, what + "/" + kind->name, [&] {
    ++step;
    if (what == "walk") {
      scene.source.set_first_image(slices / 2 + step % 100);
      scene.source_overlay->update(0);
      scene.target_overlay->update(0);
    } else if (what == "crosshair") {
      scene.crosshair->set(&scene.surface, 0, 0, pane, pane);
      scene.crosshair->double_click(100 + step % 200, 200, 1, 0, 0, nullptr);
      scene.source_overlay->update(0);
      scene.target_overlay->update(0);
    } else if (what == "recompute") {
      scene.target->set_first_image(step % 2);
      scene.target_overlay->set_pipe(scene.target->pipe(step % 2));
      scene.target_overlay->update(0);
    }
    scene.relayout();
  });
  int lines = 0;
  for (const auto& line : scene.target_overlay->get_lines()) lines += line ? 1 : 0;
  state.counters["lines"] = lines;
}

void print_summary() {
  std::printf(
      "\nlocalizer lines, 2,000 source slices (best of the runs, ms; ratio to projection):\n");
  bool all_met = true;
  for (const Target_kind& kind : targets()) {
    const double base = results()[std::string("projection/") + kind.name];
    std::printf("  %-9s projection %8.4f\n", kind.name, base);
    for (const char* what : {"relayout", "walk", "crosshair", "recompute"}) {
      const double ms = results()[std::string(what) + "/" + kind.name];
      const bool relayout = std::string(what) != "recompute";
      const bool met = ms <= 1.0;
      if (relayout) all_met = all_met && met;
      std::printf("  %-9s %-10s %8.4f  ratio %6.2f%s\n", kind.name, what, ms, ms / base,
                  relayout ? (met ? "  (<= 1 ms: met)" : "  (<= 1 ms: NOT met)") : "");
    }
  }
  std::printf("target: <= 1 ms per relayout (relayout, walk, crosshair): %s\n",
              all_met ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  for (const Target_kind& kind : targets()) {
    benchmark::RegisterBenchmark((std::string("projection/") + kind.name).c_str(), run_projection,
                                 &kind)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(200);
    for (const char* what : {"relayout", "walk", "crosshair", "recompute"})
      benchmark::RegisterBenchmark((std::string(what) + "/" + kind.name).c_str(), run_scene, &kind,
                                   std::string(what))
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond)
          ->Iterations(200);
  }
  return run_benchmarks(argc, argv, print_summary);
}
