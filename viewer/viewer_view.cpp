#include "viewer/viewer_view.h"

#include <algorithm>

#include "host/application.h"
#include "host/image_display.h"
#include "host/message_router.h"
#include "host/pipe_state.h"
#include "host/qk_log.h"
#include "host/tagparse.h"
#include "overlay/overlay.h"
#include "viewer/dicom_image.h"
#include "viewer/frame_surface.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_view_internal.h"

Viewer_view::Viewer_view(Application* app) : app_m(app) {
  if (app_m != nullptr && app_m->get_message_router() != nullptr)
    app_m->get_message_router()->subscribe("image_dirty_msg", &Viewer_view::s_image_dirty, this);
}

Viewer_view::~Viewer_view() {
  if (app_m != nullptr && app_m->get_message_router() != nullptr)
    app_m->get_message_router()->unsubscribe("image_dirty_msg", &Viewer_view::s_image_dirty, this);
  // Overlays go before the pipelines and images they point at.
  active_m = nullptr;
  removed_m.clear();
  for (auto& image : images_m) image->overlays.clear();
}

void Viewer_view::s_image_dirty(Message* /*message*/, void* context) {
  auto* view = static_cast<Viewer_view*>(context);
  ++view->dirty_messages_m;
  // The change came from the overlay that took the event, which is marked.
  view->mark_changed(view->active_m);
  view->request_frame();
}

int Viewer_view::add_image(std::unique_ptr<Dicom_image> image) {
  if (image == nullptr) return -1;
  const int index = static_cast<int>(images_m.size());
  auto image_slot = std::make_unique<Image_slot>();
  image_slot->image = std::move(image);
  image_slot->pipe =
      std::make_unique<Viewer_pipeline>(image_slot->image.get(), index, this, &calibrations_m);
  images_m.push_back(std::move(image_slot));
  layout_panes();
  schedule_update(0);
  return index;
}

Viewer_view::Image_slot* Viewer_view::slot(int image_index) const {
  if (image_index < 0 || image_index >= static_cast<int>(images_m.size())) return nullptr;
  return images_m[static_cast<std::size_t>(image_index)].get();
}

Viewer_pipeline* Viewer_view::get_pipeline(int image_index) const {
  const Image_slot* s = slot(image_index);
  return s != nullptr ? s->pipe.get() : nullptr;
}

const Dicom_image* Viewer_view::get_image(int image_index) const {
  const Image_slot* s = slot(image_index);
  return s != nullptr ? s->image.get() : nullptr;
}

void Viewer_view::set_display(Image_display* display) {
  display_m = display;
  layout_panes();
  schedule_update(0);
}

void Viewer_view::set_tile_layout(int rows, int columns) {
  rows_m = std::clamp(rows, 1, 8);
  columns_m = std::clamp(columns, 1, 8);
  layout_panes();
  schedule_update(0);
}

void Viewer_view::set_first_image(int index) {
  const int last = std::max(get_n_images() - 1, 0);
  first_image_m = std::clamp(index, 0, last);
  active_image_m = std::clamp(active_image_m, first_image_m,
                              std::min(first_image_m + rows_m * columns_m - 1, last));
  layout_panes();
  schedule_update(0);
}

void Viewer_view::set_active_image(int image_index) {
  if (is_pipe_visible(image_index) != 0) active_image_m = image_index;
}

void Viewer_view::layout_panes() {
  int width = 0;
  int height = 0;
  if (display_m != nullptr) display_m->get_size(width, height);
  panes_m.clear();
  for (int row = 0; row < rows_m; ++row) {
    for (int column = 0; column < columns_m; ++column) {
      View_pane pane;
      pane.x_m = column * width / columns_m;
      pane.y_m = row * height / rows_m;
      pane.width_m = (column + 1) * width / columns_m - pane.x_m;
      pane.height_m = (row + 1) * height / rows_m - pane.y_m;
      const int image = first_image_m + row * columns_m + column;
      pane.image_index_m = image < get_n_images() ? image : -1;
      if (Viewer_pipeline* pipe = get_pipeline(pane.image_index_m))
        pipe->set_pane(pane.x_m, pane.y_m, pane.width_m, pane.height_m);
      panes_m.push_back(pane);
    }
  }
}

const View_pane* Viewer_view::pane_of_image(int image_index) const {
  for (const View_pane& pane : panes_m)
    if (pane.image_index_m == image_index && image_index >= 0) return &pane;
  return nullptr;
}

const View_pane* Viewer_view::pane_at(int x, int y) const {
  for (const View_pane& pane : panes_m)
    if (pane.contains(x, y)) return &pane;
  return nullptr;
}

int Viewer_view::is_pipe_visible(int index) const {
  return pane_of_image(index) != nullptr ? 1 : 0;
}

Image_pipeline* Viewer_view::get_current_pipe() const { return get_pipeline(active_image_m); }

Image_pipeline* Viewer_view::get_displayed_pipe(int index) const {
  return is_pipe_visible(index) != 0 ? get_pipeline(index) : nullptr;
}

int Viewer_view::get_pipe_index(const Image_pipeline* pipe) const {
  if (pipe == nullptr) return -1;
  for (std::size_t i = 0; i < images_m.size(); ++i)
    if (images_m[i]->pipe.get() == pipe) return static_cast<int>(i);
  return -1;
}

void Viewer_view::apply_pipe_modifier(Pipe_modifier* modifier, int image_index) {
  if (modifier == nullptr) return;
  Image_pipeline* pipe = get_pipeline(image_index);
  if (pipe == nullptr) pipe = get_current_pipe();
  if (pipe == nullptr) return;
  modifier->modify_pipe(pipe);
  schedule_update(0);
}

void Viewer_view::add_sync_operation(Pipe_modifier*& modifier) {
  // The view takes the command over; this host has no synchronised views.
  delete modifier;
  modifier = nullptr;
}

void Viewer_view::schedule_update(int /*reason*/) {
  mark_all_changed();
  request_frame();
}

void Viewer_view::paint_images() {
  auto* frame = dynamic_cast<Frame_surface*>(display_m);
  if (frame == nullptr) return;
  frame->begin_frame();
  for (const View_pane& pane : panes_m) {
    Image_slot* s = slot(pane.image_index_m);
    if (s == nullptr) continue;
    // Rendered again only when the pipeline changed since the last frame.
    if (!s->has_picture || s->picture_revision != s->pipe->get_revision()) {
      s->pipe->render(s->picture);
      s->picture_revision = s->pipe->get_revision();
      s->has_picture = true;
    }
    frame->put_pane_image(pane.x_m, pane.y_m, pane.width_m, pane.height_m, s->picture);
  }
}

Tagparse* Viewer_view::get_tool_config(std::string_view type) const {
  return tools_m != nullptr ? tools_m->find_tag(type) : nullptr;
}
