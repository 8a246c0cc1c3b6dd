// minimal-host: makes a distance measurement and a text annotation from the
// overlay type registry, feeds them the events a user would make, lays them
// out, stores their records, restores them into a fresh view and prints what
// they drew at each step. Exits non-zero when something is missing.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/message_router.h"
#include "minimal_host.h"
#include "overlay/overlay_registry.h"

namespace {

constexpr int pane_width = 640;
constexpr int pane_height = 480;

void print_calls(const char* step, const std::vector<std::string>& calls) {
  std::printf("== %s\n", step);
  for (const std::string& call : calls) std::printf("  %s\n", call.c_str());
}

void print_records(const Minimal_store& store) {
  std::printf("== stored records\n");
  for (const auto& [id, record] : store.records()) {
    std::printf("  record %d\n", id);
    for (const auto& [key, value] : record.entries()) {
      std::printf("    %s = %s\n", key.c_str(), value.c_str());
    }
  }
}

// Counts "image_dirty_msg", which overlays send after each finished change.
void count_change(Message* /*message*/, void* count) { ++*static_cast<int*>(count); }

}  // namespace

int main() {
  Minimal_application app;
  Minimal_pipeline pipe(2, 0.1);  // shown twice enlarged, 0.1 mm pixels
  Minimal_store store;
  Minimal_view view(app, pipe, store);
  Printing_surface surface(pane_width, pane_height);
  int changes = 0;
  app.get_message_router()->subscribe("image_dirty_msg", &count_change, &changes);

  // A distance: the first click places both ends, the second end follows
  // the pointer, the second click fixes it. The host lays a new overlay out
  // before its first event.
  if (view.add(make_overlay("measure_distance", &view, nullptr)) == nullptr) {
    std::fprintf(stderr, "the registry has no measure_distance\n");
    return 1;
  }
  view.layout(surface, pane_width, pane_height);
  surface.take_calls();
  view.press(100, 100);
  view.release(100, 100);
  view.move(250, 100);
  surface.take_calls();
  view.move(400, 160);  // each move draws the line again
  print_calls("drawn as the distance follows the pointer", surface.take_calls());
  view.press(400, 160);
  view.release(400, 160);
  surface.take_calls();

  // A text annotation: a press places it, typing writes it, a press beside
  // it ends the editing.
  view.add(make_overlay("annotation_text", &view, nullptr));
  view.layout(surface, pane_width, pane_height);
  surface.take_calls();
  view.press(120, 300);
  view.release(120, 300);
  view.type("Mas");
  surface.take_calls();
  view.type("s");  // each key draws the text again
  print_calls("drawn as the text is typed", surface.take_calls());
  view.press(600, 450);
  view.release(600, 450);
  surface.take_calls();

  view.layout(surface, pane_width, pane_height);
  const std::vector<std::string> picture = surface.take_calls();
  print_calls("layout of both overlays", picture);
  std::printf("== image_dirty_msg sent %d times\n", changes);

  view.save_all();
  print_records(store);

  // A fresh view restores the overlays from their records through the
  // registry: the record's type names the class.
  Minimal_view restored(app, pipe, store);
  for (const auto& [id, record] : store.records()) restored.restore(id, record);
  restored.layout(surface, pane_width, pane_height);
  const std::vector<std::string> restored_picture = surface.take_calls();
  const bool same = restored_picture == picture;
  std::printf("== restored %zu overlays: %s picture\n", restored.overlay_count(),
              same ? "the same" : "a different");
  if (!same) print_calls("layout of the restored overlays", restored_picture);
  return same && view.overlay_count() == 2 && restored.overlay_count() == 2 ? 0 : 1;
}
