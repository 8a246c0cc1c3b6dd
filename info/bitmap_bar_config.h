// The configuration of the status icons, shared by every icon bar:
//
//   <bitmap_bar>
//     <folder>/usr/share/workstation/icons</folder>
//     <bitmaps>zoomed:rotate_90</bitmaps>
//     <zoomed><sizes>16:24:32</sizes><active>zoom_on</active><inactive></inactive></zoomed>
//     ...
//     <position>ur</position>        ul, ur, ll, lr
//     <alignment>edge</alignment>    edge or center
//   </bitmap_bar>
//
// A picture file is the stem, "_", the size and ".xpm" ("zoom_on_16.xpm")
// inside the folder. Stems are file names, never paths: one holding "/",
// "\", ".." or a control byte is refused, so no configuration reaches a file
// outside the icon folder. Sizes are pixels from 1 to max_icon_size.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class Tagparse;

inline constexpr int max_icon_size = 512;
inline constexpr int icon_position_none = 4;

struct Bitmap {
  std::string name;        // the icon's type, which selects its condition
  std::string active;      // file stem of the active picture
  std::string inactive;    // file stem of the inactive picture; "" draws nothing
  std::vector<int> sizes;  // ascending
};

struct Bitmap_bar_configuration {
  std::vector<Bitmap> bitmaps;        // in configuration order
  int position = icon_position_none;  // 0 ul, 1 ur, 2 ll, 3 lr, 4 none
  int alignment = 0;                  // 0 edge, 1 center
  std::string folder;                 // "" the host's working folder
};

// Reads the "bitmap_bar" child of `config` into `out` (which keeps what a
// missing key does not set), logging from `where`. True when the bar and
// its list of icons are defined; bad icon definitions are dropped with a
// WARNING each.
bool read_bitmap_bar_configuration(const Tagparse* config, Bitmap_bar_configuration& out,
                                   std::string_view where);

// True when `stem` names a file inside the icon folder.
bool is_safe_icon_stem(std::string_view stem);

// The picture file of `stem` at `size`, inside `folder`.
std::string icon_file_name(const std::string& folder, const std::string& stem, int size);

// Of ascending `sizes`, the one nearest to the font size `f`: ties take the
// larger, beyond the largest the largest; 0 without sizes.
int nearest_icon_size(const std::vector<int>& sizes, int f);
