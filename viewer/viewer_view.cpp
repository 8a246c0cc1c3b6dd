/*
 * Keeps a stack's images, each in a slot with its pipeline and overlays, matched to a grid of
 * tiles, and paints the tiles. One index names an image in the stack, in images_m and in a tile,
 * so slots are made in stack order. Whatever changes the stack, display, grid or first image calls
 * layout_panes, which rebuilds the tiles and hands presentation on to newly shown images, and then
 * schedule_update. Requests from other threads wait in the inbox until take_posts applies them on
 * the view's thread.
 */
#include "viewer/viewer_view.h"

#include <algorithm>
#include <thread>

#include "host/application.h"
#include "host/image_display.h"
#include "host/message_router.h"
#include "host/pipe_state.h"
#include "host/qk_log.h"
#include "host/tagparse.h"
#include "overlay/overlay.h"
#include "viewer/dicom_image.h"
#include "viewer/frame_surface.h"
#include "viewer/pane_layer.h"
#include "viewer/view_sync.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_reference.h"
#include "viewer/viewer_stack.h"
#include "viewer/viewer_tools.h"
#include "viewer/viewer_view_internal.h"

Viewer_view::Viewer_view(Application* app)
    : app_m(app), stack_m(std::make_shared<Viewer_stack>()), services_m(*this) {
  // The provider gets a plain pointer, so it has to be updated or cleared before stack_m lets a
  // stack go, as set_stack and the destructor do.
  services_m.stack_provider().set_stack(stack_m.get());
  if (app_m != nullptr && app_m->get_message_router() != nullptr)
    app_m->get_message_router()->subscribe("image_dirty_msg", &Viewer_view::s_image_dirty, this);
}

Viewer_view::~Viewer_view() {
  // The reference lines hold pipelines and stacks of this and other views.
  reference_m.reset();
  // Once out of its group, the view is no longer a target for commands other views send while it
  // is being torn down.
  view_sync_groups().leave(this);
  // What the layers made for this view points into it.
  while (!layers_m.empty()) remove_pane_layer(layers_m.back());
  if (app_m != nullptr && app_m->get_message_router() != nullptr)
    app_m->get_message_router()->unsubscribe("image_dirty_msg", &Viewer_view::s_image_dirty, this);
  // Users of the stack give it back, and overlays go, before the pipelines
  // and images they point at.
  services_m.stack_provider().set_stack(nullptr);
  active_m = nullptr;
  discard_view_overlays();
  removed_m.clear();
  for (auto& image : images_m) image->overlays.clear();
  images_m.clear();
}

// The bus may deliver on any thread: the message waits in the inbox.
void Viewer_view::s_image_dirty(Message* /*message*/, void* context) {
  static_cast<Viewer_view*>(context)->inbox_m.post_dirty();
}

void Viewer_view::post_sync_operation(std::shared_ptr<const Pipe_modifier> command) {
  inbox_m.post_command(std::move(command));
}

// The result counts dirty messages only: it is also 0 when just commands or a repaint request were
// taken, although a frame has then been requested.
int Viewer_view::take_posts() {
  View_inbox::Posts posts = inbox_m.take();
  if (posts.empty()) return 0;
  // Messages move from the inbox's pending count to this one, so get_dirty_messages, which adds
  // the two, keeps its total.
  dirty_messages_m += posts.dirty_messages;
  for (const auto& command : posts.commands) apply_to_displayed(*command, active_image_m);
  // A pipeline command changes what every overlay shows; a change of the
  // overlays came from the overlay that took the event, which is marked.
  if (!posts.commands.empty() || posts.repaint) mark_all_changed();
  mark_changed(active_m);
  request_frame();
  return posts.dirty_messages;
}

void Viewer_view::set_sync_group(int group) {
  sync_group_m = group;
  view_sync_groups().join(this, group);
}

// The index is read before the push, so it equals the slot's position and the pipeline knows its
// own image number. Slots live on the heap, so pointers to them survive growth of images_m.
Viewer_view::Image_slot* Viewer_view::make_slot(const View_image* image) {
  const int index = static_cast<int>(images_m.size());
  auto image_slot = std::make_unique<Image_slot>();
  image_slot->image = image;
  image_slot->pipe = std::make_unique<Viewer_pipeline>(image, index, this, &calibrations_m);
  images_m.push_back(std::move(image_slot));
  return images_m.back().get();
}

int Viewer_view::add_image(std::unique_ptr<Dicom_image> image) {
  if (image == nullptr) return -1;
  const int index = stack_m->add_image(std::move(image));
  make_slot(stack_m->image(index));
  // Each table starts with the number of images and holds the angles of them all, so one more
  // image makes the earlier tables out of date.
  assign_virtual_3d_tables(*stack_m);
  layout_panes();
  schedule_update(0);
  return index;
}

void Viewer_view::set_stack(std::shared_ptr<Viewer_stack> stack) {
  Operation_scope scope(*this);
  if (stack == nullptr) stack = std::make_shared<Viewer_stack>();
  // Users give the old stack back before its images go.
  if (reference_m != nullptr) reference_m->stack_changing();
  services_m.stack_provider().set_stack(stack.get());
  active_m = nullptr;
  for (Pane_layer* layer : layers_m) layer->forget_view(*this);
  for (auto& image : images_m)
    for (auto& overlay : image->overlays) removed_m.push_back(std::move(overlay));
  // Overlays still running a handler keep their pipelines until disposed of.
  dispose_removed_overlays();
  // The slots point at images of the old stack without owning them, so they go before stack_m
  // drops its share of that stack.
  images_m.clear();
  // With no earlier tiles to compare, follow_shown_images copies nothing, so the new stack's
  // images do not inherit zoom or window from the old one.
  panes_m.clear();
  stack_m = std::move(stack);
  for (int i = 0; i < stack_m->size(); ++i) make_slot(stack_m->image(i));
  assign_virtual_3d_tables(*stack_m);
  first_image_m = 0;
  active_image_m = 0;
  layout_panes();
  if (reference_m != nullptr) reference_m->stack_changed();
  schedule_update(0);
  // The overlays went with the images; the records stay the base.
  rebase_undo_history();
}

// An empty tile's index of -1 gives null here, which lets callers pass a tile's image index
// without checking it first.
Viewer_view::Image_slot* Viewer_view::slot(int image_index) const {
  if (image_index < 0 || image_index >= static_cast<int>(images_m.size())) return nullptr;
  return images_m[static_cast<std::size_t>(image_index)].get();
}

Viewer_pipeline* Viewer_view::get_pipeline(int image_index) const {
  const Image_slot* s = slot(image_index);
  return s != nullptr ? s->pipe.get() : nullptr;
}

const View_image* Viewer_view::get_image(int image_index) const {
  const Image_slot* s = slot(image_index);
  return s != nullptr ? s->image : nullptr;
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
  // Keeps the active image among the tiles: with 10 images in a 2 by 2 grid, index 4 limits it to
  // 4 through 7. The first image is at most the last, so the lower bound never exceeds the upper
  // one, as std::clamp requires.
  active_image_m = std::clamp(active_image_m, first_image_m,
                              std::min(first_image_m + rows_m * columns_m - 1, last));
  layout_panes();
  schedule_update(0);
}

void Viewer_view::set_active_image(int image_index) {
  // A request for an image that no tile shows is ignored and the active image stays as it was.
  if (is_pipe_visible(image_index) != 0) active_image_m = image_index;
}

void Viewer_view::layout_panes() {
  // Without a display the size stays 0 by 0; the tiles still get their images, but they contain no
  // point, so pane_at finds none.
  int width = 0;
  int height = 0;
  if (display_m != nullptr) display_m->get_size(width, height);
  const std::vector<View_pane> before = std::move(panes_m);
  panes_m.clear();
  for (int row = 0; row < rows_m; ++row) {
    for (int column = 0; column < columns_m; ++column) {
      View_pane pane;
      pane.x_m = column * width / columns_m;
      pane.y_m = row * height / rows_m;
      // Each width is the difference of two rounded edges, so tiles meet without gaps and fill the
      // surface: 100 pixels in 3 columns give 33, 33 and 34.
      pane.width_m = (column + 1) * width / columns_m - pane.x_m;
      pane.height_m = (row + 1) * height / rows_m - pane.y_m;
      const int image = first_image_m + row * columns_m + column;
      pane.image_index_m = image < get_n_images() ? image : -1;
      panes_m.push_back(pane);
    }
  }
  // Runs once panes_m is complete, because it asks which images are still visible and would
  // otherwise release the pixels of some that are.
  follow_shown_images(before);
  for (const View_pane& pane : panes_m)
    if (Viewer_pipeline* pipe = get_pipeline(pane.image_index_m))
      pipe->set_pane(pane.x_m, pane.y_m, pane.width_m, pane.height_m);
}

// Works in two passes: tiles present both before and after hand their presentation to the image
// now in the same place, then images that left the grid give up their pixels. The order matters,
// since the first pass still reads the state of images that are leaving.
void Viewer_view::follow_shown_images(const std::vector<View_pane>& before) {
  for (std::size_t i = 0; i < panes_m.size() && i < before.size(); ++i) {
    const int old_image = before[i].image_index_m;
    const int new_image = panes_m[i].image_index_m;
    Viewer_pipeline* from = get_pipeline(old_image);
    Viewer_pipeline* to = get_pipeline(new_image);
    if (from == nullptr || to == nullptr || from == to) continue;
    Internal_pipe_state state;
    from->get_state(state);
    Internal_pipe_state own;
    to->get_state(own);
    // The presentation follows; the image's own window only between images
    // of the same kind (grey or colour).
    if (from->get_image()->facts().is_colour() != to->get_image()->facts().is_colour()) {
      state.window_center_m = own.window_center_m;
      state.window_width_m = own.window_width_m;
      state.window_description_m = own.window_description_m;
    }
    to->set_state(state);
  }
  for (const View_pane& pane : before) {
    // An image that only moved to another tile is still visible and keeps its pixels and picture.
    if (pane.image_index_m < 0 || is_pipe_visible(pane.image_index_m) != 0) continue;
    if (Image_slot* s = slot(pane.image_index_m)) {
      s->pipe->release_pixels();
      s->picture = Pane_picture();
      // Makes paint_images render again when the image returns, even if the pipeline's revision
      // has not changed.
      s->has_picture = false;
    }
  }
}

// The test for a non-negative index keeps -1 from matching an empty tile, so is_pipe_visible(-1)
// is 0.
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
  if (modifier != nullptr) apply_to_displayed(*modifier, image_index);
}

// The chosen pipeline is modified first, even when no tile shows it, and is skipped in the loop so
// that a relative change is not applied to it twice. An invalid index falls back to the active
// image.
void Viewer_view::apply_to_displayed(const Pipe_modifier& modifier, int image_index) {
  Image_pipeline* first = get_pipeline(image_index);
  if (first == nullptr) first = get_current_pipe();
  if (first == nullptr) return;
  modifier.modify_pipe(first);
  for (const View_pane& pane : panes_m) {
    Image_pipeline* pipe = get_pipeline(pane.image_index_m);
    if (pipe != nullptr && pipe != first) modifier.modify_pipe(pipe);
  }
  schedule_update(0);
}

void Viewer_view::add_sync_operation(Pipe_modifier*& modifier) {
  // The view takes the command over; every other view of its group gets it.
  const std::shared_ptr<const Pipe_modifier> command(modifier);
  // Ownership now lies with the shared pointer; clearing the caller's pointer keeps the caller
  // from deleting the command as well.
  modifier = nullptr;
  view_sync_groups().send(this, sync_group_m, command);
}

void Viewer_view::schedule_update(int /*reason*/) {
  // Message handlers may ask from the router's thread (another pane's): the
  // request then waits in the inbox for the view's own thread.
  if (!on_view_thread()) {
    inbox_m.post_repaint();
    return;
  }
  mark_all_changed();
  request_frame();
}

// During an operation only the thread running it counts as the view's, even if the view was made
// on another. Between operations the stored id is empty and the home thread counts.
bool Viewer_view::on_view_thread() const {
  const std::thread::id here = std::this_thread::get_id();
  const std::thread::id operating = operating_thread_m.load(std::memory_order_acquire);
  return operating == here || (operating == std::thread::id() && here == home_thread_m);
}

void Viewer_view::paint_images() {
  auto* frame = dynamic_cast<Frame_surface*>(display_m);
  // A display that is not a Frame_surface, or none at all, gets no image pictures from here.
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
    frame->put_pane_picture(pane.x_m, pane.y_m, s->picture);
  }
}

void Viewer_view::redraw_immediate(bool refresh) {
  if (display_m == nullptr) return;
  const bool active_shown =
      active_m != nullptr && (pane_of_image(image_of(active_m)) != nullptr ||
                              (reference_m != nullptr && reference_m->owns(active_m)));
  // The drawing of an overlay that is no longer active (deactivated,
  // removed, discarded) goes with it.
  if (refresh || active_shown || immediate_drawn_m) display_m->refresh();
  // Remembered for the next call, which must refresh once more to wipe this drawing even if the
  // overlay is no longer active by then.
  immediate_drawn_m = active_shown;
  if (active_shown) active_m->draw();
  for (Pane_layer* layer : layers_m) layer->view_state_changed(*this, display_m);
}

void Viewer_view::update_window_level() {
  Operation_scope scope(*this);
  redraw_immediate(true);
}

void Viewer_view::add_pane_layer(Pane_layer* layer) {
  if (layer == nullptr || std::find(layers_m.begin(), layers_m.end(), layer) != layers_m.end())
    return;
  // The link is kept on both sides, in layers_m and in the layer's views_m; detach_pane_layer
  // removes both ends.
  layers_m.push_back(layer);
  layer->views_m.push_back(this);
  schedule_update(0);
}

void Viewer_view::remove_pane_layer(Pane_layer* layer) {
  if (std::find(layers_m.begin(), layers_m.end(), layer) == layers_m.end()) return;
  // The layer drops what it made for this view while the two are still linked; detach_pane_layer
  // alone does not call the layer.
  layer->forget_view(*this);
  detach_pane_layer(layer);
  schedule_update(0);
}

void Viewer_view::detach_pane_layer(Pane_layer* layer) {
  layers_m.erase(std::remove(layers_m.begin(), layers_m.end(), layer), layers_m.end());
  auto& views = layer->views_m;
  views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

View_reference& Viewer_view::reference_lines() {
  if (reference_m == nullptr) reference_m = std::make_unique<View_reference>(*this);
  return *reference_m;
}

Tagparse* Viewer_view::get_tool_config(std::string_view type) const {
  return tools_m != nullptr ? tools_m->find_tag(type) : nullptr;
}
