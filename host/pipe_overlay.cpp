/*
 * Holds overlay records as key/text pairs in a vector that is searched linearly, which keeps keys
 * in the order of their first put. Saving and loading carry the pairs to and from the child tags
 * of a Tagparse, and two records are compared by their significant keys.
 */
#include "host/pipe_overlay.h"

#include <algorithm>

#include "host/tagparse.h"

void State_dictionary::put_value(std::string_view key, std::string_view value) {
  for (auto& entry : entries_m) {
    if (entry.first == key) {
      entry.second.assign(value);
      return;
    }
  }
  entries_m.emplace_back(std::string(key), std::string(value));
}

const char* State_dictionary::get_value(std::string_view key) const {
  for (const auto& entry : entries_m)
    if (entry.first == key) return entry.second.c_str();
  return nullptr;
}

bool State_dictionary::remove_value(std::string_view key) {
  const auto it = std::find_if(entries_m.begin(), entries_m.end(),
                               [&](const Entry& e) { return e.first == key; });
  if (it == entries_m.end()) return false;
  entries_m.erase(it);
  return true;
}

void State_dictionary::save_to(Tagparse* tagparse) const {
  if (tagparse == nullptr) return;
  for (const auto& [key, value] : entries_m) tagparse->add_tag(key, value);
}

void State_dictionary::load_from(const Tagparse& tagparse) {
  entries_m.clear();
  // Going through put_value merges children of the same name: the last value wins, at the position
  // of the first.
  for (const auto& child : tagparse.children()) put_value(child->get_name(), child->get_value());
}

void Pipe_overlay::add_non_significant_tag(std::string_view key) { non_significant_m.emplace(key); }

bool Pipe_overlay::is_significant(std::string_view key) const {
  return non_significant_m.find(key) == non_significant_m.end();
}

bool Pipe_overlay::operator!=(const Pipe_overlay& other) const {
  // One-way check, so it runs in both directions: {a=1} is covered by {a=1, b=2}, but the reverse
  // finds b missing. A key marked non-significant on either side is skipped.
  auto covered = [](const Pipe_overlay& a, const Pipe_overlay& b) {
    for (const auto& [key, value] : a.entries_m) {
      if (!a.is_significant(key) || !b.is_significant(key)) continue;
      const char* theirs = b.get_value(key);
      if (theirs == nullptr || value != theirs) return false;
    }
    return true;
  };
  return !(covered(*this, other) && covered(other, *this));
}
