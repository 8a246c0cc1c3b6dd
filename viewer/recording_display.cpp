/*
 * Turns drawing and state calls into lines of text. Each such call goes to calls_m through record;
 * drawing calls pass through record_drawing, which also adds the current colour, width, style and
 * clip and files the line as immediate or retained. Between begin_retained_group and
 * end_retained_group, retained lines wait in pending_m and then replace that group's earlier ones
 * as a whole. retained_m is a joined copy of the groups and the loose lines, rebuilt whenever a
 * group ends or something is dropped.
 */
#include "viewer/recording_display.h"

#include "plugin/metafile_dc.h"

std::string Recording_display::format(const QK_Point& p) {
  return std::to_string(p.x_m) + "," + std::to_string(p.y_m);
}
std::string Recording_display::format(const QK_Line& line) {
  return format(line.first_m) + " " + format(line.second_m);
}
std::string Recording_display::format(const QK_Rectangle& rect) {
  return format(rect.ul_m) + " " + format(rect.lr_m);
}
// Centre 50,60 with radii 10 and 5 gives "50,60 r10,5".
std::string Recording_display::format(const QK_Ellipse& e) {
  return format(e.center_m) + " r" + std::to_string(e.x_radius_m) + "," +
         std::to_string(e.y_radius_m);
}
std::string Recording_display::format(const QK_String& s) {
  return format(s.position_m) + " \"" + s.text_m + "\" " + s.font_m.name_m + " " +
         std::to_string(s.font_m.size_m) + " " + std::to_string(s.font_m.style_m);
}

void Recording_display::record(const std::string& call) { calls_m.push_back(call); }

// The state is written into the line at the time of the call, so a later set_color does not alter
// it. With the initial state and a clip of 0,0 9,9, "draw_line 1,2 3,4" is kept as "draw_line 1,2
// 3,4 #ffffff w1 s0 clip 0,0 9,9"; calls_m gets the bare call.
void Recording_display::record_drawing(bool retained, const std::string& call) {
  record(call);
  std::string with_state = call + " " + color_m + " w" + std::to_string(line_width_m) + " s" +
                           std::to_string(line_style_m);
  if (clip_m) with_state += " clip " + format(*clip_m);
  if (!retained) {
    immediate_m.push_back(std::move(with_state));
    return;
  }
  // Held back until the group ends; until then retained() still shows the group's previous lines.
  if (group_m) {
    pending_m.push_back(std::move(with_state));
    return;
  }
  // Loose lines come last in the joined list, so appending here gives the same result as
  // join_retained without a rebuild.
  retained_m.push_back(with_state);
  loose_m.push_back(std::move(with_state));
}

void Recording_display::join_retained() {
  retained_m.clear();
  for (const auto& [key, calls] : groups_m)
    retained_m.insert(retained_m.end(), calls.begin(), calls.end());
  retained_m.insert(retained_m.end(), loose_m.begin(), loose_m.end());
}

// Beginning a group while another is open abandons the lines collected for the open one.
void Recording_display::begin_retained_group(std::uint64_t key) {
  group_m = key;
  pending_m.clear();
}

void Recording_display::end_retained_group() {
  if (!group_m) return;
  // A group that drew nothing loses its key, so its old lines vanish from retained(). After the
  // swap pending_m holds the replaced lines, which begin_retained_group clears before collecting
  // again.
  if (pending_m.empty())
    groups_m.erase(*group_m);
  else
    groups_m[*group_m].swap(pending_m);
  group_m.reset();
  join_retained();
}

// An unknown key changes nothing. Dropping the group that is open removes its old lines only;
// ending it puts the new ones in.
void Recording_display::drop_retained_group(std::uint64_t key) {
  groups_m.erase(key);
  join_retained();
}

void Recording_display::drop_loose_retained() {
  loose_m.clear();
  join_retained();
}

void Recording_display::refresh() {
  ++refresh_count_m;
  // Retained lines survive a refresh; only the immediate ones go.
  immediate_m.clear();
  record("refresh");
}

void Recording_display::get_size(int& width, int& height) {
  width = width_m;
  height = height_m;
}

// Appears in the call list only; neither drawing list changes.
void Recording_display::reset_area(int x, int y, int width, int height) {
  record("reset_area " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) +
         "," + std::to_string(height));
}

void Recording_display::draw_line(const QK_Line& line) {
  record_drawing(false, "draw_line " + format(line));
}
void Recording_display::add_line(const QK_Line& line) {
  record_drawing(true, "add_line " + format(line));
}
void Recording_display::draw_rectangle(const QK_Rectangle& rect, int filled) {
  record_drawing(false, "draw_rectangle " + format(rect) + " f" + std::to_string(filled));
}
void Recording_display::add_rectangle(const QK_Rectangle& rect, int filled) {
  record_drawing(true, "add_rectangle " + format(rect) + " f" + std::to_string(filled));
}
void Recording_display::draw_ellipse(const QK_Ellipse& ellipse, int filled) {
  record_drawing(false, "draw_ellipse " + format(ellipse) + " f" + std::to_string(filled));
}
void Recording_display::add_ellipse(const QK_Ellipse& ellipse, int filled) {
  record_drawing(true, "add_ellipse " + format(ellipse) + " f" + std::to_string(filled));
}
void Recording_display::draw_string(const QK_String& text, int mode, int option) {
  record_drawing(false, "draw_string " + format(text) + " m" + std::to_string(mode) + " o" +
                            std::to_string(option));
}
void Recording_display::add_string(const QK_String& text, int mode, int option) {
  record_drawing(true, "add_string " + format(text) + " m" + std::to_string(mode) + " o" +
                           std::to_string(option));
}
void Recording_display::add_arc(const QK_Arc& arc, int mode) {
  record_drawing(true, "add_arc " + format(arc.center_m) + " r" + std::to_string(arc.radius_m) +
                           " " + std::to_string(arc.start_angle_m) + " " +
                           std::to_string(arc.end_angle_m) + " m" + std::to_string(mode));
}
void Recording_display::add_bitmap(const std::string& file, const QK_Rectangle& dest) {
  record_drawing(true, "add_bitmap " + file + " " + format(dest));
}

int Recording_display::get_bitmap_size(const std::string& file, int& width, int& height) {
  // The first entry with the name wins, so adding a bitmap again with another size has no effect.
  // An unknown file gives 0 and a size of 0 by 0.
  for (const auto& [name, size] : bitmaps_m) {
    if (name == file) {
      width = size.first;
      height = size.second;
      return 1;
    }
  }
  width = height = 0;
  return 0;
}

void Recording_display::add_known_bitmap(const std::string& file, int width, int height) {
  bitmaps_m.emplace_back(file, std::make_pair(width, height));
}

namespace {

// "L,T R,B N bytes": the rectangle and the size of the picture.
std::string metafile_call(const char* name, HENHMETAFILE metafile, const RECT* dest) {
  std::string call = name;
  // A null rectangle is left out of the line: "add_enh_metafile 812 bytes".
  if (dest != nullptr)
    call += " " + std::to_string(dest->left) + "," + std::to_string(dest->top) + " " +
            std::to_string(dest->right) + "," + std::to_string(dest->bottom);
  // Passing no buffer asks for the size of the picture alone.
  return call + " " + std::to_string(get_enh_metafile_bits(metafile, 0, nullptr)) + " bytes";
}

}  // namespace

void Recording_display::draw_enh_metafile(HENHMETAFILE metafile, const RECT* dest) {
  record_drawing(false, metafile_call("draw_enh_metafile", metafile, dest));
}
void Recording_display::add_enh_metafile(HENHMETAFILE metafile, const RECT* dest) {
  record_drawing(true, metafile_call("add_enh_metafile", metafile, dest));
}
HDC Recording_display::get_dc() { return reference_dc(); }

void Recording_display::get_string_extent(const QK_String& text, int& ascent, int& descent,
                                          int& width) {
  const int size = text.font_m.size_m;
  // Integer division rounds down: size 13 gives ascent 9 and descent 3, together 12, and a text of
  // 3 bytes is 3 * 7 = 21 wide.
  ascent = size * 3 / 4;
  descent = size / 4;
  width = static_cast<int>(text.text_m.size()) * ((size + 1) / 2);
}

void Recording_display::set_color(const std::string& color) {
  color_m = color;
  record("set_color " + color);
}
void Recording_display::set_line_width(int width) {
  line_width_m = width;
  record("set_line_width " + std::to_string(width));
}
void Recording_display::set_line_style(int style) {
  line_style_m = style;
  record("set_line_style " + std::to_string(style));
}
void Recording_display::set_clip_rect(const QK_Rectangle& rect) {
  clip_m = rect;
  record("set_clip_rect " + format(rect));
}
void Recording_display::reset_clip() {
  clip_m.reset();
  record("reset_clip");
}

// Not recorded as a call. Colour, line width, style and clip carry over into the new frame, and a
// group still open is forgotten, so a late end_retained_group does nothing.
void Recording_display::begin_frame() {
  groups_m.clear();
  loose_m.clear();
  retained_m.clear();
  group_m.reset();
  immediate_m.clear();
}

// Empties the recordings and the refresh count, but keeps the drawing state and the known bitmaps.
void Recording_display::clear() {
  calls_m.clear();
  begin_frame();
  refresh_count_m = 0;
}
