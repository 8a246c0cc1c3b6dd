/*
 * Implements a small overlay host: a zooming pipeline, a record store, a surface that logs drawing
 * calls as text, and the view that ties them together. The view gives each overlay the pipeline
 * and an id, and the id also finds its record in the store. Events go to the active overlay and
 * may make it call back into the view to deactivate or remove itself. Removal is therefore only
 * queued, and each event method ends by disposing of the queue.
 */
#include "minimal_host.h"

#include <algorithm>

#include "overlay/overlay_registry.h"

Minimal_pipeline::Minimal_pipeline(int zoom, double spacing) : zoom_m(zoom), spacing_m(spacing) {}

// Image to device pixels, and invert_point() goes back: with zoom 2, 50,80 becomes 100,160. The
// zoom must not be 0.
void Minimal_pipeline::transform_point(QK_Point& point) const {
  point.x_m *= zoom_m;
  point.y_m *= zoom_m;
}

void Minimal_pipeline::invert_point(QK_Point& point) const {
  point.x_m /= zoom_m;
  point.y_m /= zoom_m;
}

// The spacing belongs to an image pixel, so the zoom does not enter into it.
int Minimal_pipeline::get_pixel_size(double& x, double& y) const {
  x = y = spacing_m;
  return 1;
}

void Minimal_pipeline::get_pixel_spacing_info(Pixel_spacing_info& info) const {
  // Clears whatever the caller left in the other fields before the spacing is set.
  info = {};
  info.pixel_spacing_m.set(spacing_m, spacing_m);
}

// Only image 0 exists. The pointer leads into the map itself and stays valid until that record is
// removed, since adding to a std::map moves no elements.
Pipe_overlay* Minimal_store::get_record(int image_index, int id) {
  const auto it = records_m.find(id);
  return image_index == 0 && it != records_m.end() ? &it->second : nullptr;
}

// Nothing to do: get_record() hands out the stored record itself, so changes made through it are
// already in the store.
void Minimal_store::record_changed(int /*image_index*/, int /*id*/) {}

void Printing_surface::get_size(int& width, int& height) {
  width = width_m;
  height = height_m;
}

void Printing_surface::draw_rectangle(const QK_Rectangle& rect, int filled) {
  calls_m.push_back("draw_rectangle " + text(rect) + (filled != 0 ? " filled" : ""));
}

void Printing_surface::add_rectangle(const QK_Rectangle& rect, int filled) {
  calls_m.push_back("add_rectangle " + text(rect) + (filled != 0 ? " filled" : ""));
}

// Mode and option are not logged, so calls that differ only in them look the same when pictures
// are compared.
void Printing_surface::draw_string(const QK_String& string, int /*mode*/, int /*option*/) {
  calls_m.push_back("draw_string " + text(string));
}

void Printing_surface::add_string(const QK_String& string, int /*mode*/, int /*option*/) {
  calls_m.push_back("add_string " + text(string));
}

// Size 12 and "Mass" give ascent 9, descent 3 and width 24. Multiplying before halving keeps odd
// sizes closer: 3 bytes at 13 give 19, not 18. The query itself is not logged.
void Printing_surface::get_string_extent(const QK_String& string, int& ascent, int& descent,
                                         int& width) {
  const int size = string.font_m.size_m;
  ascent = size * 3 / 4;
  descent = size / 4;
  width = static_cast<int>(string.text_m.size()) * size / 2;
}

void Printing_surface::set_line_width(int width) {
  calls_m.push_back("set_line_width " + std::to_string(width));
}

void Printing_surface::set_line_style(int style) {
  calls_m.push_back("set_line_style " + std::to_string(style));
}

void Printing_surface::set_clip_rect(const QK_Rectangle& rect) {
  calls_m.push_back("set_clip_rect " + text(rect));
}

std::string Printing_surface::text(const QK_Point& point) {
  return std::to_string(point.x_m) + "," + std::to_string(point.y_m);
}

std::string Printing_surface::text(const QK_Line& line) {
  return text(line.first_m) + " " + text(line.second_m);
}

std::string Printing_surface::text(const QK_Rectangle& rect) {
  return text(rect.ul_m) + " " + text(rect.lr_m);
}

std::string Printing_surface::text(const QK_String& string) {
  return text(string.position_m) + " \"" + string.text_m + "\"";
}

Minimal_view::Minimal_view(Minimal_application& app, Minimal_pipeline& pipe, Minimal_store& store)
    : app_m(app), pipe_m(pipe), store_m(store) {}

// Null passes straight through, so a caller can hand over the registry's result unchecked. The id
// must be set before the record is created under it.
QK_Overlay* Minimal_view::add(std::unique_ptr<QK_Overlay> overlay) {
  if (overlay == nullptr) return nullptr;
  overlay->set_pipe(&pipe_m);
  overlay->set_id(next_id_m++);
  store_m.create_record(overlay->get_id());
  if (active_m != nullptr) active_m->deactivate();
  overlay->set_picked();
  // Taken before the move below, which leaves overlay empty.
  active_m = overlay.get();
  overlays_m.push_back(std::move(overlay));
  return active_m;
}

// The record only supplies the type; restore_state() gets no argument, so the pipeline and id are
// set first. The overlay does not become active.
QK_Overlay* Minimal_view::restore(int id, const Pipe_overlay& record) {
  const char* type = restoring_overlay_type(record);
  std::unique_ptr<QK_Overlay> overlay = make_overlay(type != nullptr ? type : "", this, nullptr);
  if (overlay == nullptr) return nullptr;
  overlay->set_pipe(&pipe_m);
  overlay->set_id(id);
  overlay->restore_state();
  // Keeps later ids clear of restored ones: after restoring 1 and 2, add() continues with 3.
  next_id_m = std::max(next_id_m, id + 1);
  overlays_m.push_back(std::move(overlay));
  return overlays_m.back().get();
}

void Minimal_view::press(int x, int y) {
  if (active_m == nullptr || active_m->button_press(x, y, 1, 0, 0, nullptr) == 0) {
    // Not taken: the newest overlay under the pointer becomes active.
    for (auto it = overlays_m.rbegin(); it != overlays_m.rend(); ++it) {
      // New overlays are appended, so the reverse walk meets the newest first. The one picked also
      // receives this press; if none is, active_m stays as it is.
      if ((*it)->pick(x, y) != 0) {
        active_m = it->get();
        active_m->button_press(x, y, 1, 0, 0, nullptr);
        break;
      }
    }
  }
  dispose_removed();
}

void Minimal_view::move(int x, int y) {
  if (active_m != nullptr) active_m->pointer_move(x, y, 0, 0, nullptr);
  dispose_removed();
}

void Minimal_view::drag(int x, int y) {
  if (active_m != nullptr) active_m->pointer_drag(x, y, 1, 0, 0, nullptr);
  dispose_removed();
}

void Minimal_view::release(int x, int y) {
  if (active_m != nullptr) active_m->button_release(x, y, 1, 0, 0, nullptr);
  dispose_removed();
}

void Minimal_view::type(const std::string& text) {
  for (const char c : text) {
    // Tested for every character, since a key press can deactivate or remove the overlay.
    if (active_m == nullptr) break;
    // The cast keeps bytes above 127 positive where char is signed: 0xE4 arrives as 228, not -28.
    active_m->key_press(0, 0, qk_key::character, static_cast<unsigned char>(c), 0, 0, 0, 0,
                        nullptr);
  }
  dispose_removed();
}

void Minimal_view::layout(Image_display& surface, int width, int height) {
  for (const auto& overlay : overlays_m) overlay->set(&surface, 0, 0, width, height);
  // Drawn last, so the active overlay ends up on top of the others.
  if (active_m != nullptr) active_m->draw();
}

void Minimal_view::save_all() const {
  for (const auto& overlay : overlays_m) overlay->save_state();
}

Image_pipeline* Minimal_view::get_displayed_pipe(int index) const {
  return index == 0 ? &pipe_m : nullptr;
}

// The inverse of get_displayed_pipe(): 0 for the one pipeline, -1 for any other.
int Minimal_view::get_pipe_index(const Image_pipeline* pipe) const {
  return pipe == &pipe_m ? 0 : -1;
}

void Minimal_view::deactivate_overlay(QK_Overlay* overlay) {
  if (active_m == overlay) active_m = nullptr;
}

// Usually reached from inside the overlay's own event method, so deleting it here would destroy an
// object that is still running.
void Minimal_view::remove_overlay(QK_Overlay* overlay) {
  deactivate_overlay(overlay);
  removed_m.push_back(overlay);
}

void Minimal_view::dispose_removed() {
  // The queue is emptied before the loop, so a removal requested meanwhile goes into a fresh list.
  // The id is read first, because erase_if() destroys the overlay.
  for (QK_Overlay* overlay : std::exchange(removed_m, {})) {
    store_m.remove_record(overlay->get_id());
    std::erase_if(overlays_m, [overlay](const auto& owned) { return owned.get() == overlay; });
  }
}
