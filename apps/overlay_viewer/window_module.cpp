#include "apps/overlay_viewer/window_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef OVERLAY_VIEWER_MODULE_DIR
#define OVERLAY_VIEWER_MODULE_DIR ""
#endif

namespace {

constexpr const char* module_name = "overlay-viewer-window.so";

// Beside the program (a build tree), then in the installed module folder,
// named relative to the program's folder.
std::vector<std::string> module_candidates() {
  std::vector<std::string> candidates;
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return candidates;
  const std::filesystem::path folder = program.parent_path();
  candidates.push_back((folder / module_name).string());
  if (*OVERLAY_VIEWER_MODULE_DIR != '\0')
    candidates.push_back(
        (folder / OVERLAY_VIEWER_MODULE_DIR / module_name).lexically_normal().string());
  return candidates;
}

}  // namespace

std::unique_ptr<Window_backend> load_window_backend(std::string& error) {
  error = "the window module " + std::string(module_name) + " is not installed";
  for (const std::string& path : module_candidates()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    // Kept loaded for the rest of the run: the window's code lives there.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* why = dlerror();
      error = "cannot load " + path + ": " + (why != nullptr ? why : "unknown reason");
      return nullptr;
    }
    auto make = reinterpret_cast<Make_window_backend>(dlsym(module, OVERLAY_VIEWER_WINDOW_ENTRY));
    if (make == nullptr) {
      error = path + " is not a window module of this version of overlay-viewer";
      dlclose(module);
      return nullptr;
    }
    std::unique_ptr<Window_backend> window(make());
    if (window == nullptr) error = path + " made no window";
    return window;
  }
  return nullptr;
}

bool display_available(std::string& why) {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  // A video driver named explicitly (SDL_VIDEODRIVER=offscreen ...) is
  // the user's choice; otherwise X11 or Wayland must be there.
  if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER")) return true;
  why = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set (render needs none)";
  return false;
}
