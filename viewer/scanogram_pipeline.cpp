/*
 * Shows one image inside a rectangle of a shared surface by wrapping a Viewer_pipeline that init
 * makes. init has to succeed before set_output, which passes the pane's size on to that pipeline
 * without keeping it; flush then renders into a picture and places it at the remembered corner.
 * The state, geometry and coordinate calls go straight to the inner pipeline and give neutral
 * answers or do nothing until there is one.
 */
#include "viewer/scanogram_pipeline.h"

#include "host/image_display.h"
#include "viewer/frame_surface.h"
#include "viewer/view_image.h"
#include "viewer/viewer_pipeline.h"

// Defaulted here because unique_ptr needs the complete Viewer_pipeline to destroy it, and the
// header only declares that class.
Scanogram_pipeline::Scanogram_pipeline() = default;
Scanogram_pipeline::~Scanogram_pipeline() = default;

int Scanogram_pipeline::init(const IImage_pipe_container*, int id, Image_view* view,
                             IImage_provider* provider, int) {
  // A provider that is null or not a View_image ends init with 0 before any field changes, so an
  // earlier image stays in place.
  const auto* image = dynamic_cast<const View_image*>(provider);
  if (image == nullptr) return 0;
  id_m = id;
  view_m = view;
  provider_m = provider;
  // Not one of the view's images: no index, no manual calibration.
  image_pipe_m = std::make_unique<Viewer_pipeline>(image, -1, view, nullptr);
  image_pipe_m->set_fit();
  return 1;
}

void Scanogram_pipeline::set_output(Image_display* surface, int x, int y, int width, int height) {
  surface_m = surface;
  x_m = x;
  y_m = y;
  if (image_pipe_m != nullptr) image_pipe_m->set_pane(x, y, width, height);
}

void Scanogram_pipeline::flush(int, int, int) {
  // Only a Frame_surface can take a finished picture; with any other surface, or none set yet,
  // nothing is drawn.
  auto* frame = dynamic_cast<Frame_surface*>(surface_m);
  if (frame == nullptr || image_pipe_m == nullptr) return;
  Pane_picture picture;
  image_pipe_m->render(picture);
  frame->put_pane_picture(x_m, y_m, picture);
}

void Scanogram_pipeline::restore_state(int) {
  if (image_pipe_m != nullptr) image_pipe_m->set_fit();
}

void Scanogram_pipeline::transform_point(QK_Point& point) const {
  if (image_pipe_m != nullptr) image_pipe_m->transform_point(point);
}

void Scanogram_pipeline::invert_point(QK_Point& point) const {
  if (image_pipe_m != nullptr) image_pipe_m->invert_point(point);
}

const IPipe_image* Scanogram_pipeline::get_pipe_image() const {
  return image_pipe_m != nullptr ? image_pipe_m->get_pipe_image() : nullptr;
}

IImage_provider* Scanogram_pipeline::get_image_provider() const { return provider_m; }

// Without an inner pipeline the state is reset, so the caller's old values are not taken for an
// answer.
void Scanogram_pipeline::get_state(Internal_pipe_state& state) const {
  if (image_pipe_m != nullptr)
    image_pipe_m->get_state(state);
  else
    state = {};
}

void Scanogram_pipeline::set_state(const Internal_pipe_state& state) {
  if (image_pipe_m != nullptr) image_pipe_m->set_state(state);
}

int Scanogram_pipeline::get_view_width() const {
  return image_pipe_m != nullptr ? image_pipe_m->get_view_width() : 0;
}

int Scanogram_pipeline::get_view_height() const {
  return image_pipe_m != nullptr ? image_pipe_m->get_view_height() : 0;
}

void Scanogram_pipeline::get_viewport_origin(int& x, int& y) const {
  x = x_m;
  y = y_m;
}

double Scanogram_pipeline::get_zoom() const {
  return image_pipe_m != nullptr ? image_pipe_m->get_zoom() : 1.0;
}

int Scanogram_pipeline::get_pixel_size(double& x, double& y) const {
  if (image_pipe_m != nullptr) return image_pipe_m->get_pixel_size(x, y);
  x = y = 0.0;
  return 0;
}

int Scanogram_pipeline::get_rotation() const {
  return image_pipe_m != nullptr ? image_pipe_m->get_rotation() : 0;
}

int Scanogram_pipeline::is_flipped_horizontally() const {
  return image_pipe_m != nullptr ? image_pipe_m->is_flipped_horizontally() : 0;
}
