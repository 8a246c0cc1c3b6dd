// Where the icon overlays find their pictures. Pictures lie under the icon
// folder of the application configuration ("overlay.icon_folder"; without
// it, names are relative to the working folder); a CAD library's pictures
// lie in "mammo_cad_libs/<library>/" there, in two sizes chosen by the
// display: "_low.xpm" normally, "_high.xpm" on a high-resolution display.
//
// Library names come from stored records and CAD result files, so they are
// outside input: only names of letters, digits, '.', '_' and '-' without
// ".." are put into a path, and the path always stays under the folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class Application;
class Image_view;

inline constexpr std::string_view icon_folder_key = "overlay.icon_folder";
inline constexpr std::string_view cad_libraries_folder = "mammo_cad_libs";
inline constexpr std::size_t max_cad_library_name = 128;

// Letters, digits, '.', '_' and '-' only, not empty, no "..", not ".", at
// most max_cad_library_name bytes.
bool is_valid_cad_library_name(std::string_view name);

// `name` under the configured icon folder ("folder/name"), or `name` alone.
std::string icon_file_path(const Application* app, std::string_view name);

// 1 when the view's main window has a device description that is valid
// and whose second mode is 4 (a high-resolution display), else 0.
int is_highres_view(const Image_view* view);
// "_high.xpm" or "_low.xpm".
std::string_view cad_size_suffix(int highres);

// The picture `file` of a CAD library: icon folder, "mammo_cad_libs",
// the library, the file. "" for an empty library; "" with a WARNING from
// `where` for a refused library name.
std::string cad_library_file(const Application* app, std::string_view library,
                             std::string_view file, std::string_view where);
