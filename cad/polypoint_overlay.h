// Polypoint_overlay: point or ellipse markers at image points, the outline
// of a CAD finding that has no polyline. Dots of a fixed device size (the
// individual calcifications of a cluster) or one ellipse whose radii are in
// image pixels and scale with the view. Never picked; stored by its owner.
#pragma once

#include <string>
#include <vector>

#include "overlay/overlay.h"

class Polypoint_overlay : public QK_Overlay {
 public:
  // Filled dots of radius 1 device pixel at the points, in order.
  Polypoint_overlay(Image_view* view, const std::vector<QK_Point>& points);
  // One unfilled ellipse with radii in image pixels.
  Polypoint_overlay(Image_view* view, QK_Point centre, int xradius, int yradius);
  // Empty, for restoring: image radii 0, not filled.
  explicit Polypoint_overlay(Image_view* view);

 protected:
  int pick_test(int x, int y) override;

 public:
  void draw() override;
  void set(Image_display* surface, int x, int y, int width, int height) override;

 protected:
  void save_state(Pipe_overlay* record) const override;
  void restore_state(Pipe_overlay* record) override;
  int is_completely_created() const override;

 public:
  // The markers' bounding box in device pixels at the last drawn layout.
  CRect get_hit_rect() const { return hit_rect_m; }
  void save_state_ex(Pipe_overlay* record) const { save_state(record); }

  const std::vector<QK_Point>& get_points() const { return points_m; }

 protected:
  // Image pixels; (0, 0, -1, -1) while there are no points.
  struct Bound_box {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
  };

  std::vector<QK_Point> points_m;
  int xradius_m = 0;
  int yradius_m = 0;
  int image_radii_m = 1;  // 1: radii in image pixels; 0: device pixels
  int filled_m = 0;
  Bound_box bound_m;
  CRect hit_rect_m;

 private:
  // Grows bound_m by the marker at p (the first point sets all four sides):
  // by its radii when they are image pixels, else by the point alone.
  void update_bound_rect(QK_Point p);
  // Whether set() draws: the marks and switches of the view.
  bool is_shown() const;
  void update_hit_rect();

  // A "nodes" text refused for its size, written back unchanged.
  std::string refused_nodes_m;
};
