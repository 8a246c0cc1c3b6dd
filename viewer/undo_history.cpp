#include "viewer/undo_history.h"

#include <algorithm>
#include <utility>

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

bool Undo_history::close_step(int image, const Records& now) {
  const auto found = images_m.find(image);
  if (found == images_m.end() && now.empty()) return false;
  Image_history& history = found != images_m.end() ? found->second : images_m[image];
  // Both maps in order of id: one merge walk finds what was made, removed or
  // changed.
  Step step;
  auto before = history.base.begin();
  auto after = now.begin();
  while (before != history.base.end() || after != now.end()) {
    if (after == now.end() || (before != history.base.end() && before->first < after->first)) {
      step.push_back({before->first, before->second, std::nullopt});
      ++before;
    } else if (before == history.base.end() || after->first < before->first) {
      step.push_back({after->first, std::nullopt, after->second});
      ++after;
    } else {
      if (!same_record(before->second, after->second))
        step.push_back({before->first, before->second, after->second});
      ++before;
      ++after;
    }
  }
  if (step.empty()) return false;
  history.base = now;
  history.redo.clear();
  history.undo.push_back(std::move(step));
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

const Undo_history::Records* Undo_history::take(int image, bool back) {
  const auto found = images_m.find(image);
  if (found == images_m.end()) return nullptr;
  Image_history& history = found->second;
  std::deque<Step>& from = back ? history.undo : history.redo;
  if (from.empty()) return nullptr;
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
