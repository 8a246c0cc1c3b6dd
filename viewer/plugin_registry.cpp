/*
 * Reads the configured plug-ins into a list, finds them by class or menu identifier, and opens
 * their libraries on demand. read() replaces the list; library() remembers by file name what was
 * loaded and what was refused, so entries that name the same file share one library.
 */
#include "viewer/plugin_registry.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "host/qk_log.h"
#include "host/tagparse.h"
#include "plugin/plugin_library.h"

namespace {

constexpr const char* where = "Plugin_registry::read";

// A positive decimal menu identifier, or 0.
long menu_id_of(const char* text) {
  if (text == nullptr) return 0;
  // strtol() sets errno on overflow but does not clear it on success, so an older error would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const long id = std::strtol(text, &end, 10);
  // The whole text must be the number: "12" gives 12, while "12a", "", "-3" and a number too large
  // for long give 0.
  return end != text && *end == '\0' && errno == 0 && id > 0 ? id : 0;
}

}  // namespace

void Plugin_registry::read(const Tagparse* plugins, const std::string& base_folder) {
  // The lock is held while find_class() and find_menu() are called below. They must not take it
  // themselves, as a std::mutex cannot be locked twice by one thread.
  std::lock_guard<std::mutex> guard(lock_m);
  entries_m.clear();
  folder_m.clear();
  if (plugins == nullptr) return;
  if (const char* folder = plugins->tag_value("folder"); folder != nullptr && *folder != '\0') {
    const std::filesystem::path path(folder);
    folder_m = path.is_absolute() || base_folder.empty()
                   ? path.string()
                   : (std::filesystem::path(base_folder) / path).string();
  }
  int number = 0;
  for (const auto& child : plugins->children()) {
    if (child->get_name() != "plugin") continue;
    // Entries left out are counted too, so the number in a warning is the place in the
    // configuration.
    ++number;
    Entry entry;
    entry.class_id = tpdata2str(child.get(), "guid", "");
    entry.library = tpdata2str(child.get(), "library", "");
    entry.menu_id = menu_id_of(child->tag_value("menu_id"));
    entry.name = tpdata2str(child.get(), "name", entry.class_id);
    std::string problem;
    // Identifiers are compared with the accepted entries only: the first holder wins, and an entry
    // left out reserves nothing.
    if (entry.class_id.empty() || entry.library.empty()) {
      problem = "has no <guid> or no <library>";
    } else if (entry.menu_id == 0) {
      problem = "has no positive <menu_id>";
    } else if (find_class(entry.class_id) != nullptr || find_menu(entry.menu_id) != nullptr) {
      problem = "repeats a class or menu identifier";
    }
    if (!problem.empty()) {
      qk_log(qk_log_level::warning, where,
             "Plug-in " + std::to_string(number) + " " + problem + "; left out.");
      continue;
    }
    entries_m.push_back(std::move(entry));
  }
}

// The pointer leads into entries_m and is valid until the next read().
const Plugin_registry::Entry* Plugin_registry::find_class(std::string_view class_id) const {
  for (const Entry& e : entries_m)
    if (e.class_id == class_id) return &e;
  return nullptr;
}

const Plugin_registry::Entry* Plugin_registry::find_menu(long menu_id) const {
  for (const Entry& e : entries_m)
    if (e.menu_id == menu_id) return &e;
  return nullptr;
}

std::shared_ptr<Plugin_library> Plugin_registry::library(const Entry& entry) {
  // Held during the opening as well, so two panes that ask for the same library at once load it
  // once.
  std::lock_guard<std::mutex> guard(lock_m);
  if (!available_m) {
    qk_log(
        qk_log_level::error, "Plugin_registry::library",
        "Plug-ins are not available; " + entry.class_id + " (" + entry.name + ") is not loaded.");
    return nullptr;
  }
  if (const auto it = loaded_m.find(entry.library); it != loaded_m.end()) return it->second;
  if (refused_m.count(entry.library) != 0) return nullptr;
  std::string error;
  std::shared_ptr<Plugin_library> loaded = Plugin_library::open(folder_m, entry.library, error);
  if (loaded == nullptr) {
    refused_m.insert(entry.library);
    return nullptr;
  }
  loaded_m[entry.library] = loaded;
  return loaded;
}

// Acts on later library() calls, even for libraries already loaded; plug-ins already made keep the
// library they hold.
void Plugin_registry::set_available(bool on) {
  std::lock_guard<std::mutex> guard(lock_m);
  available_m = on;
}

bool Plugin_registry::is_available() const {
  std::lock_guard<std::mutex> guard(lock_m);
  return available_m;
}
