// A small overlay for the view tests, registered as "viewer_probe": one
// point placed by the first press, hit within 5 device pixels, removed by
// a deletion key, stored as "x" and "y". It logs what the host asks of it.
#pragma once

#include <string>
#include <vector>

#include "overlay/overlay.h"

class Probe_overlay : public QK_Overlay {
 public:
  Probe_overlay(Image_view* view, Tagparse* config);
  ~Probe_overlay() override;

  int key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int, unsigned int,
                unsigned int, void*) override;
  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int button_release(int x, int y, int button, int, unsigned int, void*) override;
  int pointer_move(int x, int y, int, unsigned int, void*) override;
  int pick(int x, int y) override;
  void deactivate() override;
  void draw() override;
  void set(Image_display* surface, int x, int y, int width, int height) override;

  QK_Point point() const { return point_m; }
  Tagparse* config() const { return config_m; }
  int viewport_x() const { return viewport_x_m; }

  // Every call, e.g. "press 3 10,20" (id, pane point), "pick 3", "gone 3".
  static std::vector<std::string>& log_s();

 protected:
  int pick_test(int x, int y) override;
  void save_state(Pipe_overlay* record) const override;
  void restore_state(Pipe_overlay* record) override;
  int is_completely_created() const override { return complete_m; }

 private:
  void note(const std::string& what, int x, int y) const;

  QK_Point point_m;
  int complete_m = 0;
};
