/*
 * Builds the paths of icon pictures and picks their size suffix from the display's second mode.
 * cad_library_file checks the library name first, then passes the joined relative name to
 * icon_file_path, which puts the configured folder in front.
 */
#include "cad/cad_bitmap_files.h"

#include "host/application.h"
#include "host/image_display.h"
#include "host/image_view.h"
#include "host/main_window.h"
#include "host/qk_log.h"
#include "host/tagparse.h"

namespace {

// Plain ASCII ranges, independent of the locale: '/' and bytes above 127 fail.
bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// The display test of a device description: valid, and a second mode of 4.
constexpr int highres_mode = 4;

}  // namespace

bool is_valid_cad_library_name(std::string_view name) {
  if (name.empty() || name.size() > max_cad_library_name || name == ".") return false;
  // Single dots pass the byte test below, so "a..b" has to be refused here.
  if (name.find("..") != std::string_view::npos) return false;
  for (const char c : name)
    if (!is_name_byte(c)) return false;
  return true;
}

std::string icon_file_path(const Application* app, std::string_view name) {
  const char* folder =
      app != nullptr ? app->get_config_value(std::string(icon_folder_key), 0) : nullptr;
  if (folder == nullptr || *folder == '\0') return std::string(name);
  std::string path = folder;
  // The folder is not empty here, so back() is valid; "icons" and "icons/" both give
  // "icons/a.xpm".
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

int is_highres_view(const Image_view* view) {
  const Main_window* window = view != nullptr ? view->get_main_window() : nullptr;
  const Image_display::Device_info* info = window != nullptr ? window->get_device_info() : nullptr;
  // The count is tested before modes_m[1] is read.
  if (info == nullptr || info->valid_m == 0 || info->mode_count_m < 2) return 0;
  return info->modes_m[1] == highres_mode ? 1 : 0;
}

std::string_view cad_size_suffix(int highres) { return highres != 0 ? "_high.xpm" : "_low.xpm"; }

std::string cad_library_file(const Application* app, std::string_view library,
                             std::string_view file, std::string_view where) {
  // Returns before the name check, which would log a warning for an empty name too.
  if (library.empty()) return {};
  if (!is_valid_cad_library_name(library)) {
    qk_log(qk_log_level::warning, where,
           "CAD library name refused (letters, digits, '.', '_' and '-' only): \"" +
               Tagparse::make_tp_secure_s(library) + "\"");
    return {};
  }
  std::string name(cad_libraries_folder);
  name += '/';
  name += library;
  name += '/';
  name += file;
  return icon_file_path(app, name);
}
