/*
 * Maps type names to factory functions so that overlays can be created by name. One mutex guards
 * the map, and each function holds it only while touching the map.
 */
#include "overlay/overlay_registry.h"

#include <map>
#include <mutex>

#include "host/pipe_overlay.h"
#include "overlay/overlay.h"

namespace {

struct Registry {
  std::mutex lock;
  // The transparent comparison std::less<> lets find() take a string_view without building a
  // std::string.
  std::map<std::string, Overlay_factory, std::less<>> factories;
};

// Constructed on first use, so registrations from static initialisers of
// any translation unit find it ready.
Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

bool register_overlay_type(std::string type, Overlay_factory factory) {
  if (factory == nullptr) return false;  // make_overlay would call it
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // emplace() keeps an existing entry, so registering a name twice returns false and the first
  // factory stays.
  return r.factories.emplace(std::move(type), factory).second;
}

std::unique_ptr<QK_Overlay> make_overlay(std::string_view type, Image_view* view,
                                         Tagparse* config) {
  Overlay_factory factory = nullptr;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.factories.find(type);
    if (it == r.factories.end()) return nullptr;
    factory = it->second;
  }
  // Called after the lock is released: std::mutex is not recursive, so a factory that used the
  // registry under the lock could deadlock.
  return factory(view, config);
}

bool is_registered_overlay_type(std::string_view type) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.factories.find(type) != r.factories.end();
}

const char* restoring_overlay_type(const Pipe_overlay& record) {
  // "owner_type" takes precedence over "type" when the record has both.
  const char* owner = record.get_value("owner_type");
  return owner != nullptr ? owner : record.get_value("type");
}

std::vector<std::string> registered_overlay_types() {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::vector<std::string> types;
  types.reserve(r.factories.size());
  // The map is ordered by key, so the names come out sorted.
  for (const auto& entry : r.factories) types.push_back(entry.first);
  return types;
}
