// The pipeline a view makes for an image of the library's choosing: the
// scanogram a scout window shows. It takes its image from init (a stack's
// Pyramid of the reference host), its area of the surface from set_output,
// fits the image to that area and, on flush, puts the rendered picture on
// the surface over the view's panes. Everything else is the image
// pipeline's own.
#pragma once

#include <memory>

#include "host/image_pipeline.h"

class Viewer_pipeline;

class Scanogram_pipeline : public Image_pipeline {
 public:
  Scanogram_pipeline();
  ~Scanogram_pipeline() override;

  int init(const IImage_pipe_container* container, int id, Image_view* view,
           IImage_provider* provider, int flags) override;
  void set_output(Image_display* surface, int x, int y, int width, int height) override;
  void flush(int a, int b, int c) override;
  void restore_state(int what) override;
  int get_id() const override { return id_m; }

  void transform_point(QK_Point& point) const override;
  void invert_point(QK_Point& point) const override;
  const IPipe_image* get_pipe_image() const override;
  IImage_provider* get_image_provider() const override;
  void get_state(Internal_pipe_state& state) const override;
  void set_state(const Internal_pipe_state& state) override;
  int get_view_width() const override;
  int get_view_height() const override;
  void get_viewport_origin(int& x, int& y) const override;
  double get_zoom() const override;
  int get_pixel_size(double& x, double& y) const override;
  int get_rotation() const override;
  int is_flipped_horizontally() const override;
  Image_view* get_view() const override { return view_m; }

 private:
  std::unique_ptr<Viewer_pipeline> image_pipe_m;
  IImage_provider* provider_m = nullptr;
  Image_display* surface_m = nullptr;
  Image_view* view_m = nullptr;
  int id_m = 0;
  int x_m = 0;
  int y_m = 0;
};
