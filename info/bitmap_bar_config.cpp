/*
 * Reads the icon bar's settings from the configuration tree and answers questions about picture
 * names and sizes. read_bitmap_bar_configuration() finds the bar's node, splits its icon list and
 * hands each name to read_icon(), which appends an icon only when its definition passes every
 * test. A bad icon therefore costs only itself, while a missing bar or list ends the reading
 * before `out` is touched.
 */
#include "info/bitmap_bar_config.h"

#include <algorithm>

#include "host/qk_log.h"
#include "host/tagparse.h"

namespace {

constexpr char list_separator = ':';

// The direct child of that name (a '.' in a name is no path).
const Tagparse* child_named(const Tagparse& parent, std::string_view name) {
  for (const auto& child : parent.children())
    if (child->get_name() == name) return child.get();
  return nullptr;
}

// Empty items are kept: "a:" gives "a" and "", and an empty text gives one empty item. A missing
// separator yields npos, which min() turns into the text's end; `begin` then moves past the size
// and stops the loop.
std::vector<std::string> split_list(std::string_view text) {
  std::vector<std::string> items;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    const std::size_t end = std::min(text.find(list_separator, begin), text.size());
    items.emplace_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return items;
}

// The sizes of an icon, ascending; values outside 1..max_icon_size are left out.
std::vector<int> read_sizes(std::string_view text) {
  std::vector<int> sizes;
  for (const std::string& item : split_list(text)) {
    const int size = str2int(item);
    // Inserting at the upper bound keeps the order nearest_icon_size() needs: "32:16:24" becomes
    // 16, 24, 32. Duplicates stay, side by side.
    if (size >= 1 && size <= max_icon_size)
      sizes.insert(std::upper_bound(sizes.begin(), sizes.end(), size), size);
  }
  return sizes;
}

void read_icon(const Tagparse& bar, const std::string& name, Bitmap_bar_configuration& out,
               std::string_view where) {
  const Tagparse* icon = child_named(bar, name);
  const char* sizes = icon != nullptr ? icon->tag_value("sizes") : nullptr;
  const char* active = icon != nullptr ? icon->tag_value("active") : nullptr;
  const char* inactive = icon != nullptr ? icon->tag_value("inactive") : nullptr;
  // An empty inactive name is allowed and means no picture, but the key itself must be present.
  if (sizes == nullptr || *sizes == '\0' || active == nullptr || inactive == nullptr) {
    qk_log(qk_log_level::warning, where, "Definition incomplete for bitmap " + name);
    return;
  }
  if (!is_safe_icon_stem(active) || !is_safe_icon_stem(inactive)) {
    qk_log(qk_log_level::warning, where,
           "Picture names of bitmap " + name + " must be file names in the icon folder");
    return;
  }
  Bitmap bitmap{name, active, inactive, read_sizes(sizes)};
  // Reached by a list such as "0:900", which is not empty but has no size within range.
  if (bitmap.sizes.empty()) {
    qk_log(qk_log_level::warning, where, "Invalid size for bitmap " + name);
    return;
  }
  out.bitmaps.push_back(std::move(bitmap));
}

}  // namespace

// Two dots are refused anywhere, so "a..b" fails too. An empty stem passes, which an icon without
// an inactive picture needs. The unsigned conversion lets bytes from 0x80 up through instead of
// treating them as negative control values.
bool is_safe_icon_stem(std::string_view stem) {
  if (stem.find("..") != std::string_view::npos) return false;
  return std::none_of(stem.begin(), stem.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f;
  });
}

std::string icon_file_name(const std::string& folder, const std::string& stem, int size) {
  std::string file = stem + "_" + std::to_string(size) + ".xpm";
  if (folder.empty()) return file;
  return folder.back() == '/' ? folder + file : folder + "/" + file;
}

// With sizes 16, 24, 32, an `f` of 19 gives 16 (3 against 5), 20 is a tie and gives 24, and 10
// gives 16. The binary search requires ascending sizes.
int nearest_icon_size(const std::vector<int>& sizes, int f) {
  if (sizes.empty()) return 0;
  const auto above = std::lower_bound(sizes.begin(), sizes.end(), f);
  if (above == sizes.end()) return sizes.back();
  if (above == sizes.begin()) return *above;
  const int below = *(above - 1);
  return f - below < *above - f ? below : *above;
}

bool read_bitmap_bar_configuration(const Tagparse* config, Bitmap_bar_configuration& out,
                                   std::string_view where) {
  const Tagparse* bar = config != nullptr ? child_named(*config, "bitmap_bar") : nullptr;
  if (bar == nullptr) {
    qk_log(qk_log_level::warning, where, "Bitmap bar not defined");
    return false;
  }
  const char* list = bar->tag_value("bitmaps");
  if (list == nullptr) {
    qk_log(qk_log_level::warning, where, "No bitmap bar bitmaps defined");
    return false;
  }
  if (const char* folder = bar->tag_value("folder")) out.folder = folder;
  for (const std::string& name : split_list(list)) read_icon(*bar, name, out, where);

  // The index in this table is the stored position, so its order must match the numbering of the
  // corners. An unknown word leaves the position as it was.
  static constexpr std::string_view positions[] = {"ul", "ur", "ll", "lr"};
  if (const char* position = bar->tag_value("position")) {
    for (int i = 0; i < 4; ++i)
      if (positions[i] == position) out.position = i;
  }
  if (const char* alignment = bar->tag_value("alignment")) {
    if (std::string_view(alignment) == "center") out.alignment = 1;
    if (std::string_view(alignment) == "edge") out.alignment = 0;
  }
  // True even if every icon was dropped; Bitmap_bar::create() checks the list itself for that.
  return true;
}
