// Viewer_view: undo and redo of overlay changes. The history keeps records
// (undo_history.h); going back or forth replaces the image's records and
// makes again, through the type registry, the overlays whose record changed.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "viewer/viewer_view_internal.h"

void Viewer_view::rebase_undo_history() {
  undo_m.clear();
  for (const int image : records_m.get_image_indexes())
    undo_m.reset(image, records_m.image_records(image));
}

void Viewer_view::reset_undo_history() {
  save_records();
  rebase_undo_history();
}

void Viewer_view::close_undo_steps() {
  Operation_scope scope(*this);
  const bool compare_all = undo_all_m || (undo_touched_m.empty() && undo_removed_m.empty());
  std::map<int, std::vector<int>> touched;
  for (const auto& [image, id] : undo_removed_m) touched[image].push_back(id);
  // Saved in the order they were made, as a whole save does, so that the
  // ids a save gives do not depend on where the overlays live in memory.
  // Tools the view runs itself have no records and no place in that order.
  std::vector<std::pair<std::uint64_t, QK_Overlay*>> overlays;
  for (QK_Overlay* overlay : undo_touched_m)
    if (const auto made = sequence_m.find(overlay); made != sequence_m.end())
      overlays.emplace_back(made->second, overlay);
  std::sort(overlays.begin(), overlays.end());
  undo_touched_m.clear();
  undo_removed_m.clear();
  undo_all_m = false;
  if (compare_all) {
    // A change that reaches every overlay (a pipeline command, a repaint)
    // or one no event led to: every record is saved and compared.
    save_records();
    std::set<int> images;
    for (const int image : records_m.get_image_indexes()) images.insert(image);
    for (const int image : undo_m.images()) images.insert(image);
    for (const int image : images) undo_m.close_step(image, records_m.image_records(image));
    return;
  }
  for (const auto& [made, overlay] : overlays) {
    const int image = image_of(overlay);
    if (image < 0) continue;
    const int id = save_overlay(image, overlay);
    if (id >= 0) touched[image].push_back(id);
  }
  for (const auto& [index, ids] : touched) {
    const int image = index;  // clang before 16 cannot capture a structured binding
    undo_m.close_step(image, ids,
                      [this, image](int id) { return records_m.get_record(image, id); });
  }
}

bool Viewer_view::undo(int image_index) { return step_history(true, image_index); }

bool Viewer_view::redo(int image_index) { return step_history(false, image_index); }

bool Viewer_view::step_history(bool back, int image_index) {
  Operation_scope scope(*this);
  if (image_index < 0) image_index = active_image_m;
  Image_slot* s = slot(image_index);
  if (s == nullptr) return false;
  // A change announced and not yet taken is a step of its own first.
  if (take_posts() > 0) close_undo_steps();
  const Undo_history::Records* target = back ? undo_m.undo(image_index) : undo_m.redo(image_index);
  if (target == nullptr) return false;
  // Overlays whose record the step changes go; the others stay as they are.
  const Undo_history::Records current = records_m.image_records(image_index);
  auto& list = s->overlays;
  for (auto it = list.begin(); it != list.end();) {
    QK_Overlay* overlay = it->get();
    const auto stored = current.find(overlay->get_id());
    const auto wanted = target->find(overlay->get_id());
    const bool unchanged =
        stored == current.end() ||
        (wanted != target->end() && Undo_history::same_record(stored->second, wanted->second));
    if (unchanged) {
      ++it;
      continue;
    }
    if (active_m == overlay) active_m = nullptr;
    forget_overlay(overlay);
    removed_m.push_back(std::move(*it));
    it = list.erase(it);
  }
  records_m.replace_image_records(image_index, *target);
  restore_records(image_index);
  schedule_update(0);
  return true;
}
