// When the statistics overlays compute: once for a release that changed
// the outline, never for a repaint, a window/level change, a pan or a zoom,
// on the reference host with its Recording surface.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/pipe_state.h"
#include "measure/base_area_overlay.h"
#include "measure/pixel_stats.h"
#include "measure/stat_circ_overlay.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/recording_display.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_view.h"

namespace {

// A pipeline command as the view tools give them.
struct Pipe_command : Pipe_modifier {
  enum Kind { window, pan, zoom } kind;
  explicit Pipe_command(Kind k) : kind(k) {}
  void modify_pipe(Image_pipeline* pipe) const override {
    auto* p = dynamic_cast<Viewer_pipeline*>(pipe);
    if (p == nullptr) return;
    if (kind == window) p->set_window(3000.0, 1500.0);
    if (kind == pan) p->set_pan_center(0.45, 0.55);
    if (kind == zoom) p->set_zoom(1.5);
  }
};

struct Statistics_case {
  const char* type;
  bool circle;
};

class Statistics_events : public testing::TestWithParam<Statistics_case> {
 protected:
  Statistics_events() : display_(200, 100), view_(&app_) {
    view_.set_display(&display_);
    view_.add_image(gradient_image(200, 100));  // fitted at zoom 1
    view_.update();
  }

  void click(int x, int y) {
    view_.press(x, y, 1);
    view_.process_updates();
    view_.release(x, y, 1);
    view_.process_updates();
  }
  // The overlay of the case made by events and left inactive.
  QK_Overlay* make() {
    QK_Overlay* overlay = view_.create_overlay(GetParam().type);
    if (GetParam().circle) {
      click(60, 50);
      click(80, 50);  // radius 20
    } else {
      click(20, 20);
      click(90, 20);
      click(90, 80);
      view_.press(20, 80, 1);
      view_.release(20, 80, 1);
      view_.double_click(20, 80, 1);
      view_.release(20, 80, 1);
      view_.process_updates();
    }
    click(190, 5);  // misses it: it is laid out as a retained picture
    return overlay;
  }
  std::string label(const QK_Overlay* overlay) const {
    if (const auto* region = dynamic_cast<const Base_area_overlay*>(overlay))
      return region->result_label().text_m;
    if (const auto* circle = dynamic_cast<const Stat_circ_overlay*>(overlay))
      return circle->result_label().text_m;
    return "?";
  }

  Viewer_application app_;
  Recording_display display_;
  Viewer_view view_;
};

TEST_P(Statistics_events, OnlyAReleaseThatChangedTheOutlineComputes) {
  const QK_Overlay* overlay = make();
  const std::string shown = label(overlay);
  ASSERT_NE(shown.find("Mean:"), std::string::npos) << shown;
  const std::uint64_t before = pixel_stats_computations();

  for (const auto kind : {Pipe_command::window, Pipe_command::pan, Pipe_command::zoom}) {
    SCOPED_TRACE(kind);
    Pipe_command command(kind);
    view_.apply_pipe_modifier(&command, 0);
    view_.process_updates();
    EXPECT_EQ(pixel_stats_computations(), before);
    EXPECT_EQ(label(overlay), shown);
  }
  view_.update();
  EXPECT_EQ(pixel_stats_computations(), before);
  view_.get_pipeline(0)->set_fit();
  view_.update();
  EXPECT_EQ(pixel_stats_computations(), before);

  // A drag of a vertex (the rim) computes nothing until its release.
  const int x = GetParam().circle ? 80 : 90;
  const int y = GetParam().circle ? 50 : 80;
  ASSERT_EQ(view_.press(x, y, 1), 1);
  view_.process_updates();
  view_.drag(x + 5, y - 5, 1);
  view_.process_updates();
  view_.drag(x + 10, y - 10, 1);
  view_.process_updates();
  EXPECT_EQ(pixel_stats_computations(), before);
  view_.release(x + 10, y - 10, 1);
  view_.process_updates();
  EXPECT_EQ(pixel_stats_computations(), before + 1);
  EXPECT_NE(label(overlay), shown);

  // What is shown is what a fresh overlay computes from the stored record.
  view_.save_records();
  const std::string changed = label(overlay);
  view_.discard_overlays(0);
  ASSERT_EQ(view_.restore_records(0), 1);
  view_.update();
  std::vector<QK_Overlay*> restored;
  view_.get_overlays(0, restored);
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(label(restored.front()), changed);
}

INSTANTIATE_TEST_SUITE_P(Overlays, Statistics_events,
                         testing::Values(Statistics_case{"measure_stat_area", false},
                                         Statistics_case{"measure_nm_stat_area", false},
                                         Statistics_case{"measure_hist_area", false},
                                         Statistics_case{"measure_stat_circ", true},
                                         Statistics_case{"measure_nm_stat_circ", true},
                                         Statistics_case{"measure_hist_circ", true}),
                         [](const testing::TestParamInfo<Statistics_case>& info) {
                           return std::string(info.param.type);
                         });

}  // namespace
