/*
 * Loads a plug-in's shared object and makes instances from it. Opening settles the real path
 * first, then loads the library, looks up both exported functions and compares the interface
 * version. A library that passes becomes an object that keeps the path and the create function,
 * but not the dlopen handle. Refusals go through one helper, so the log and the caller's error
 * text agree.
 */
#include "plugin/plugin_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "host/qk_log.h"

namespace {

constexpr const char* where = "Plugin_library::open";

bool refuse(const std::string& why, std::string& error) {
  error = why;
  qk_log(qk_log_level::error, where, why);
  return false;
}

// The library's path with every link followed, when it is a file inside
// the folder (itself with its links followed).
bool resolve_inside(const std::string& folder, const std::string& file, std::string& path,
                    std::string& error) {
  namespace fs = std::filesystem;
  if (folder.empty())
    return refuse("No plug-in folder is configured; \"" + file + "\" is refused.", error);
  std::error_code ec;
  const fs::path root = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(root, ec))
    return refuse("The plug-in folder \"" + folder + "\" does not exist.", error);
  const fs::path given = fs::path(file).is_absolute() ? fs::path(file) : fs::path(folder) / file;
  // canonical also resolves ".." parts, so "../x.so" is judged by where it leads, not by how it is
  // written.
  const fs::path resolved = fs::canonical(given, ec);
  if (ec) return refuse("The plug-in library \"" + given.string() + "\" does not exist.", error);
  // Inside means below the folder: its path followed by further parts.
  const auto [end_of_root, end_of_resolved] =
      std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
  // Paths are compared part by part, not by characters: below the root /opt/plug, /opt/plug/a.so
  // is accepted, while /opt/plugins/a.so is refused because "plugins" differs from "plug". The
  // second test refuses the folder itself.
  if (end_of_root != root.end() || end_of_resolved == resolved.end())
    return refuse("The plug-in library \"" + resolved.string() +
                      "\" lies outside the plug-in folder \"" + root.string() + "\"; refused.",
                  error);
  if (!fs::is_regular_file(resolved, ec))
    return refuse("The plug-in library \"" + resolved.string() + "\" is not a file; refused.",
                  error);
  path = resolved.string();
  return true;
}

}  // namespace

std::shared_ptr<Plugin_library> Plugin_library::open(const std::string& folder,
                                                     const std::string& file, std::string& error) {
  std::string path;
  if (!resolve_inside(folder, file, path, error)) return nullptr;
  // RTLD_NOW makes an unresolved function fail here instead of in a later call; RTLD_LOCAL keeps
  // the plug-in's symbols from serving libraries loaded after it. The path check has to come
  // first, since dlopen already runs the library's initialisers.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // Read at once, before another dl call can replace the message.
    const char* why = dlerror();
    refuse("The plug-in library \"" + path +
               "\" cannot be loaded: " + (why != nullptr ? why : "unknown reason") + ".",
           error);
    return nullptr;
  }
  const auto symbol = [&](const char* name) { return dlsym(handle, name); };
  void* version_symbol = symbol(overlay_plugin_version_symbol);
  void* create_symbol = symbol(overlay_plugin_create_symbol);
  std::string why;
  if (version_symbol == nullptr || create_symbol == nullptr) {
    why =
        "The plug-in library \"" + path + "\" has no function " +
        (version_symbol == nullptr ? overlay_plugin_version_symbol : overlay_plugin_create_symbol) +
        "; refused.";
  } else {
    // Asked before the create function is ever called; an older and a newer version are refused
    // alike.
    const auto version = reinterpret_cast<Overlay_plugin_version_function>(version_symbol)();
    if (version != overlay_plugin_api_version)
      why = "The plug-in library \"" + path + "\" was built for interface version " +
            std::to_string(version) + ", this workstation has version " +
            std::to_string(overlay_plugin_api_version) + "; refused.";
  }
  if (!why.empty()) {
    dlclose(handle);
    refuse(why, error);
    return nullptr;
  }
  // The constructor is private, so std::make_shared cannot be used. No dlclose follows on this
  // path, which keeps create_m valid.
  return std::shared_ptr<Plugin_library>(
      new Plugin_library(path, reinterpret_cast<Overlay_plugin_create_function>(create_symbol)));
}

HRESULT Plugin_library::create(const std::string& class_id, IOverlayPluginContainer* container,
                               Com_ptr<IOverlayPlugin>& plugin) const {
  // Emptied first, so a caller's old instance does not survive a failed call.
  plugin.reset();
  IOverlayPlugin* made = nullptr;
  const HRESULT hr = create_m(class_id.c_str(), container, &made);
  if (FAILED(hr)) {
    // A plug-in may report failure and still hand out an instance; its reference is given back
    // here.
    if (made != nullptr) made->Release();
    return hr;
  }
  if (made == nullptr) return E_FAIL;
  plugin = Com_ptr<IOverlayPlugin>::adopt(made);
  // Other success codes, such as S_FALSE, also reach the caller as S_OK.
  return S_OK;
}
