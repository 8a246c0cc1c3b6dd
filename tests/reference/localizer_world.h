// Several views of series in space, each with its localizer overlay laid
// out on a recording surface, as a host ties them together: the source's
// update tells the others, then every target updates and lays out.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "reference/crosshair.h"
#include "reference/localizer_overlay.h"
#include "tests/reference/line_capture.h"
#include "tests/reference/reference_host.h"

inline constexpr const char* ct_frame = "1.2.826.0.1.3680043.2.1125.1";
inline constexpr const char* highlight_color = "#ffffff";
inline constexpr const char* grey_color = "#737373";

struct Series {
  Series(Application* app, const std::vector<Image_plane>& planes, const std::string& frame,
         double zoom)
      : view(std::make_unique<Reference_view>(app, &stack)), surface(200, 200) {
    for (const Image_plane& p : planes) stack.add_image(p, frame);
    view->set_mapping(zoom);
    overlay =
        std::make_unique<Localizer_overlay>(view.get(), nullptr, 1, localizer_crosshair_navigation);
    follow_view();
  }
  // The host keeps the overlay on the view's first displayed image.
  void follow_view() { overlay->set_pipe(&view->pipe(view->get_first_image())); }
  void walk_to(int index) {
    view->set_first_image(index);
    follow_view();
  }
  void add_crosshair() {
    crosshair = std::make_unique<Crosshair_overlay>(view.get());
    view->crosshair_m = crosshair.get();
  }
  void layout() {
    surface.forget();
    overlay->set(&surface, 0, 0, view->tile_size(), view->tile_size());
  }
  const Image_plane& plane(int i) const { return stack.image(i).plane_m; }

  Plane_stack stack;
  std::unique_ptr<Reference_view> view;
  std::unique_ptr<Crosshair_overlay> crosshair;
  std::unique_ptr<Localizer_overlay> overlay;
  Line_capture surface;
};

class Localizer_world : public ::testing::Test {
 protected:
  Localizer_world() { Localizer_overlay::cmd_show_all_overlays_s(1); }
  ~Localizer_world() override {
    series_m.clear();
    Localizer_overlay::cmd_show_all_overlays_s(0);
  }

  Series& add(const std::vector<Image_plane>& planes, const std::string& frame = ct_frame,
              double zoom = 2.0) {
    series_m.push_back(std::make_unique<Series>(&app_m, planes, frame, zoom));
    return *series_m.back();
  }
  // The 20-slice axial stack at 2.5 mm from z = 0.
  Series& add_axial_stack(const std::string& frame = ct_frame) {
    std::vector<Image_plane> planes;
    for (int i = 0; i < 20; ++i) planes.push_back(test_planes::axial(2.5 * i));
    return add(planes, frame);
  }
  // What a host does after the source view changed.
  void refresh(Series& source) {
    source.overlay->update(1);
    for (auto& s : series_m) {
      if (s.get() == &source) continue;
      s->overlay->update(0);
      s->layout();
    }
  }

  Test_application app_m;
  std::vector<std::unique_ptr<Series>> series_m;
};
