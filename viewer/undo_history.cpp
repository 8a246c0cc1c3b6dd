/*
 * Keeps, for each image, a base set of records and two stacks of steps. `close_step` compares new
 * records with the base, stores the differences as a step and brings the base forward; `take`
 * moves a step from one stack to the other and puts its opposite side into the base. The base
 * therefore always stands between the newest undo step and the newest redo step, and steps must be
 * applied in stack order.
 */
#include "viewer/undo_history.h"

#include <algorithm>
#include <utility>

// At least one step is kept, otherwise `close_step` would drop the step it had just added.
Undo_history::Undo_history(std::size_t steps_per_image)
    : steps_per_image_m(std::max<std::size_t>(steps_per_image, 1)) {}

bool Undo_history::same_record(const Pipe_overlay& a, const Pipe_overlay& b) {
  return a.get_id() == b.get_id() && a.entries() == b.entries();
}

void Undo_history::reset(int image, Records records) {
  Image_history& history = images_m[image];
  history.base = std::move(records);
  history.undo.clear();
  history.redo.clear();
}

// Ids come from both sides: one found only in the base is a removal, one found only in `now` a new
// record. The overload drops the duplicates.
bool Undo_history::close_step(int image, const Records& now) {
  std::vector<int> ids;
  if (const auto found = images_m.find(image); found != images_m.end())
    for (const auto& [id, record] : found->second.base) ids.push_back(id);
  for (const auto& [id, record] : now) ids.push_back(id);
  return close_step(image, ids, [&now](int id) {
    const auto it = now.find(id);
    return it != now.end() ? &it->second : nullptr;
  });
}

bool Undo_history::close_step(int image, const std::vector<int>& ids,
                              const std::function<const Pipe_overlay*(int id)>& now) {
  std::vector<int> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  const auto found = images_m.find(image);
  Step step;
  for (const int id : sorted) {
    const Pipe_overlay* after = now(id);
    const Pipe_overlay* before = nullptr;
    if (found != images_m.end()) {
      const auto it = found->second.base.find(id);
      if (it != found->second.base.end()) before = &it->second;
    }
    if (before == nullptr && after == nullptr) continue;
    if (before != nullptr && after != nullptr && same_record(*before, *after)) continue;
    step.push_back({id, before != nullptr ? std::optional<Pipe_overlay>(*before) : std::nullopt,
                    after != nullptr ? std::optional<Pipe_overlay>(*after) : std::nullopt});
  }
  // The image is only looked up until here, so a call without changes adds no empty entry for
  // `images()` to list.
  if (step.empty()) return false;
  Image_history& history = images_m[image];
  apply(history.base, step, true);
  history.redo.clear();
  history.undo.push_back(std::move(step));
  // Dropping the oldest step leaves the base as it is; undo just reaches less far back. With a
  // limit of 256, the 257th step pushes out the first.
  if (history.undo.size() > steps_per_image_m) history.undo.pop_front();
  return true;
}

void Undo_history::apply(Records& base, const Step& step, bool after) {
  for (const Change& change : step) {
    const std::optional<Pipe_overlay>& record = after ? change.after : change.before;
    if (record)
      base.insert_or_assign(change.id, *record);
    else
      base.erase(change.id);
  }
}

const Undo_history::Records* Undo_history::undo(int image) { return take(image, true); }

const Undo_history::Records* Undo_history::redo(int image) { return take(image, false); }

// The returned pointer is to the live base, not a copy: a later step, undo or redo of the image
// changes what it shows, and `clear` leaves it dangling.
const Undo_history::Records* Undo_history::take(int image, bool back) {
  const auto found = images_m.find(image);
  if (found == images_m.end()) return nullptr;
  Image_history& history = found->second;
  std::deque<Step>& from = back ? history.undo : history.redo;
  if (from.empty()) return nullptr;
  // Must run before the step is moved away. Undo applies the befores, redo the afters.
  apply(history.base, from.back(), !back);
  (back ? history.redo : history.undo).push_back(std::move(from.back()));
  from.pop_back();
  return &history.base;
}

std::vector<int> Undo_history::images() const {
  std::vector<int> indexes;
  for (const auto& [image, history] : images_m) indexes.push_back(image);
  return indexes;
}

std::size_t Undo_history::undo_count(int image) const {
  const auto found = images_m.find(image);
  return found != images_m.end() ? found->second.undo.size() : 0;
}

std::size_t Undo_history::redo_count(int image) const {
  const auto found = images_m.find(image);
  return found != images_m.end() ? found->second.redo.size() : 0;
}
