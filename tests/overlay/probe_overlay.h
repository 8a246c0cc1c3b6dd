// A minimal concrete overlay for testing the base class: its hit test,
// completeness and class keys are set by the test, and it exposes the base
// fields and protected helpers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/pipe_overlay.h"
#include "overlay/overlay.h"

class Probe_overlay : public QK_Overlay {
 public:
  Probe_overlay(Image_view* view, Tagparse* config) : QK_Overlay(view, config) { visible_m = 1; }

  using QK_Overlay::app_m;
  using QK_Overlay::archived_m;
  using QK_Overlay::color_m;
  using QK_Overlay::config_m;
  using QK_Overlay::output_m;
  using QK_Overlay::picked_m;
  using QK_Overlay::ps_overlay_m;
  using QK_Overlay::sr_overlay_m;
  using QK_Overlay::user_m;
  using QK_Overlay::viewport_height_m;
  using QK_Overlay::viewport_width_m;
  using QK_Overlay::viewport_x_m;
  using QK_Overlay::viewport_y_m;
  using QK_Overlay::visible_m;

  void draw() override { ++draws_m; }
  void set(Image_display* surface, int x, int y, int width, int height) override {
    store_layout(surface, x, y, width, height);
    apply_visibility_rule();
  }

  void notify_dirty() { dirty(); }
  int tissue_test(int x, int y) { return us_tissue_region_test(x, y); }
  QK_Rectangle clip_rect() const { return viewport_clip_rect(); }

  // The public frame of the base class (hidden by the overrides below).
  void save() const { static_cast<const QK_Overlay&>(*this).save_state(); }
  void restore() { static_cast<QK_Overlay&>(*this).restore_state(); }

  int complete_m = 1;
  int hit_m = 0;
  mutable int pick_tests_m = 0;
  int draws_m = 0;
  std::vector<std::pair<std::string, std::string>> keys_m = {{"type", "probe"}, {"x", "3"}};
  // The keys the class's own restore_state saw, and how often it ran.
  std::vector<State_dictionary::Entry> restored_m;
  int restores_m = 0;

 protected:
  int pick_test(int, int) override {
    ++pick_tests_m;
    return hit_m;
  }
  void save_state(Pipe_overlay* record) const override {
    for (const auto& [key, value] : keys_m) record->put_value(key, value);
  }
  void restore_state(Pipe_overlay* record) override {
    ++restores_m;
    restored_m = record->entries();
  }
  int is_completely_created() const override { return complete_m; }
};
