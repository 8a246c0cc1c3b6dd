/*
 * Draws the CAD summary group of a mammogram, or just a warning text when no_cad_m is set. The
 * work is split in two: initiate() measures the bitmaps and text and lays the group out as if its
 * left edge were at 0, and set() shifts that layout to the chosen side and draws it. initiate()
 * runs again only when the surface or viewport differs from the stored one, while the side is
 * decided at each drawing. Restoring a record forgets the stored surface to force a new layout.
 */
#include "cad/mammo_cad_manufact_icon_overlay.h"

#include <algorithm>
#include <cctype>

#include "cad/cad_bitmap_files.h"
#include "cad/own_record.h"
#include "host/attribute_value.h"
#include "host/image_display.h"
#include "host/pipe_overlay.h"
#include "host/tagparse.h"
#include "info/im_info_attribute.h"
#include "overlay/app_text.h"
#include "overlay/drawing_sink.h"
#include "overlay/overlay_registry.h"
#include "overlay/record_frame.h"
#include "overlay/record_keys.h"
#include "overlay/shadowed_figure.h"
#include "overlay/shadowed_text.h"

QK_REGISTER_OVERLAY("mammo_cad_manufact_icon", Mammo_cad_manufact_icon_overlay)

namespace {

constexpr int text_size = 12;
constexpr int highres_text_size = 24;
constexpr int text_style = 1;
constexpr const char* text_color = "#FFFFFF";
constexpr int left_margin = 28;   // the group's left edge from the viewport's
constexpr int right_margin = 30;  // its right edge from the viewport's, on the right
constexpr int logo_gap = 4;       // between logo and icons (besides their own pixel)
constexpr int icon_gap = 2;       // between the two icons
constexpr int text_gap = 6;       // between the icons' bottom and the text's top

// Returns 1 with the size filled in, or 0 when there is no bitmap to place. A file whose size
// cannot be had is emptied in the caller's member, so set() skips it as well.
int bitmap_size(Image_display& surface, std::string& file, int& width, int& height) {
  if (file.empty()) return 0;
  if (surface.get_bitmap_size(file, width, height) != 0) return 1;
  file.clear();  // not asked again
  return 0;
}

QK_Rectangle moved(const QK_Rectangle& rect, int dx) {
  return {rect.ul_m + QK_Point(dx, 0), rect.lr_m + QK_Point(dx, 0)};
}

}  // namespace

// no_cad_m keeps its initial 1 here, which selects the warning text and leaves out bitmaps and
// bracket.
Mammo_cad_manufact_icon_overlay::Mammo_cad_manufact_icon_overlay(
    Image_view* view, Mammo_cad_overlay_detail_level level)
    : QK_Overlay(view, nullptr), Mammo_cad_base_overlay(level) {
  set_sr_overlay(1);
}

Mammo_cad_manufact_icon_overlay::Mammo_cad_manufact_icon_overlay(
    Image_view* view, std::string library, std::string findings,
    Mammo_cad_overlay_detail_level level)
    : QK_Overlay(view, nullptr),
      Mammo_cad_base_overlay(level),
      cad_library_m(std::move(library)),
      findings_m(std::move(findings)),
      no_cad_m(0) {
  // Runs in the body because it reads cad_library_m, which the initializer list has just filled.
  update_files("Mammo_cad_manufact_icon_overlay::Mammo_cad_manufact_icon_overlay");
  set_sr_overlay(1);
}

Mammo_cad_manufact_icon_overlay::Mammo_cad_manufact_icon_overlay(Image_view* view,
                                                                 Pipe_overlay* record,
                                                                 Image_pipeline* pipe, int id)
    : QK_Overlay(view, nullptr), Mammo_cad_base_overlay(MAMMO_CAD_DETAIL_ICON) {
  // Pipe and id are in place before the record is read, and the library, findings and flag then
  // come from restore_state().
  pipe_m = pipe;
  id_m = id;
  restore_state_ex(record);
}

Mammo_cad_manufact_icon_overlay::Mammo_cad_manufact_icon_overlay(Image_view* view, Tagparse*)
    : Mammo_cad_manufact_icon_overlay(view, MAMMO_CAD_DETAIL_ICON) {}

int Mammo_cad_manufact_icon_overlay::pick_test(int, int) { return 0; }
void Mammo_cad_manufact_icon_overlay::draw() {}
int Mammo_cad_manufact_icon_overlay::is_completely_created() const { return 0; }

// Must follow each change of cad_library_m. The logo has one file for both display sizes, while
// the two icons take the size suffix.
void Mammo_cad_manufact_icon_overlay::update_files(std::string_view where) {
  highres_m = is_highres_view(im_view_m);
  const std::string suffix(cad_size_suffix(highres_m));
  manufact_file_m = cad_library_file(app_m, cad_library_m, "manufact.xpm", where);
  density_file_m = cad_library_file(app_m, cad_library_m, "density" + suffix, where);
  calcification_file_m = cad_library_file(app_m, cad_library_m, "calcification" + suffix, where);
}

// Horizontal positions here are relative to the group's left edge, since set() adds the final
// offset. Vertical ones are already those of the viewport.
void Mammo_cad_manufact_icon_overlay::initiate(Image_display* surface, int x, int y, int w, int h) {
  store_layout(surface, x, y, w, h);
  if (surface == nullptr) return;
  int top = h / 2;
  int cursor = 1;
  int logo_width = 0;
  int logo_height = 0;
  if (bitmap_size(*surface, manufact_file_m, logo_width, logo_height) != 0) {
    // With a logo the whole row starts at the logo's top, so that the logo is centred vertically;
    // without one the icons start at half the height.
    top = (h - logo_height) / 2;
    manufact_rect_m = QK_Rectangle(1, top, logo_width + 1, top + logo_height);
    // A logo 40 wide occupies 1 to 41, so the icons start at 45. Without a logo they start at 1.
    cursor = logo_width + 1 + logo_gap;
  }
  const int start = cursor;
  int pair_width = 0;
  int pair_height = 0;
  int icon_width = 0;
  int icon_height = 0;
  if (bitmap_size(*surface, density_file_m, icon_width, icon_height) != 0) {
    density_rect_m = QK_Rectangle(cursor, top, cursor + icon_width, top + icon_height);
    pair_width = icon_width;
    if (icon_height > 0) pair_height = icon_height;
    cursor += icon_width + icon_gap;
  }
  if (bitmap_size(*surface, calcification_file_m, icon_width, icon_height) != 0) {
    calcification_rect_m = QK_Rectangle(cursor, top, cursor + icon_width, top + icon_height);
    // With start at 45 and two icons 20 wide, the first spans 45 to 65, the cursor moves to 67 and
    // the pair is 67 - 45 + 20 = 42 wide. If the density icon is missing, the cursor is still at
    // start and the width is that of this icon alone.
    pair_width = cursor - start + icon_width;
    pair_height = std::max(pair_height, icon_height);
  }

  text_string_m.font_m =
      QK_Font{"helvetica", highres_m != 0 ? highres_text_size : text_size, text_style};
  text_string_m.text_m =
      no_cad_m != 0 ? localize_text(app_m, "Warning: Image not CAD processed") : findings_m;
  int ascent = 0;
  int descent = 0;
  int text_width = 0;
  surface->get_string_extent(text_string_m, ascent, descent, text_width);
  // The text is centred under the icons but may not reach left of them, where it would run under
  // the logo. For a pair 42 wide at 45, a text of 30 starts at 51; a text of 100 would start at 16
  // and is held at 45.
  const int text_x = std::max(start, start + (pair_width - text_width) / 2);
  // The position is a baseline, so the ascent is added to put the top of the letters text_gap
  // below the icons.
  text_string_m.position_m = QK_Point(text_x, top + pair_height + text_gap + ascent);

  if (no_cad_m == 0) {
    // Ticks at both ends and in the middle, joined by two bars.
    const int b = top + pair_height;
    // For start 45 and a pair 42 wide, the middle tick stands at 45 + 43 / 2 = 66 and the right
    // one at 87.
    const int m = start + (pair_width + 1) / 2;
    const int end = start + pair_width;
    bracket_lines_m[0] = QK_Line(start, b + 1, start, b + 3);
    bracket_lines_m[1] = QK_Line(end, b + 1, end, b + 3);
    bracket_lines_m[2] = QK_Line(start + 1, b + 3, m, b + 3);
    bracket_lines_m[3] = QK_Line(m, b + 4, m, b + 5);
    bracket_lines_m[4] = QK_Line(m + 1, b + 3, end, b + 3);
  }
  // The right edge of the group is that of the icons or of the text, whichever lies further out:
  // 87 for the text of 30 above, 145 for the text of 100. set() needs it to align the group on the
  // right.
  extent_m = std::max(start + pair_width, text_x + text_width);
}

// Decides the side from the image's orientation letters, after adjusting them to the rotation of
// the display. Without a pipe, or when no letters can be had, the answer is 0 and the group stays
// on the left.
int Mammo_cad_manufact_icon_overlay::display_on_right() {
  if (pipe_m == nullptr) return 0;
  // Patient Orientation (0020,0020): the directions of rows and columns.
  Tagparse section("dummy");
  section.set_value("[20,20,CS]");
  Attribute_value row_letters;
  Attribute_value column_letters;
  get_im_info_attribute(pipe_m, &section, row_letters, 0);
  get_im_info_attribute(pipe_m, &section, column_letters, 1);
  // The calculation is tried only when either stored value is not text, and its 0 means that it
  // found no letters either.
  if (!(row_letters.is_text() && column_letters.is_text()) &&
      calculate_orientation_strings(row_letters, column_letters, pipe_m) == 0)
    return 0;
  std::string rightward;
  std::string downward;
  rotation_adjust_orientation_strings(row_letters, column_letters, rightward, downward, pipe_m);
  // One A anywhere is enough, so an oblique direction such as "AF" counts as anterior. The cast is
  // needed because toupper is undefined for negative char values.
  return std::any_of(rightward.begin(), rightward.end(),
                     [](char c) { return std::toupper(static_cast<unsigned char>(c)) == 'A'; })
             ? 1
             : 0;
}

void Mammo_cad_manufact_icon_overlay::set(Image_display* surface, int x, int y, int width,
                                          int height) {
  // The comparison includes the surface, so a null output_m left by restore_state() leads to a new
  // layout as soon as a real surface arrives.
  if (surface != output_m || x != viewport_x_m || y != viewport_y_m || width != viewport_width_m ||
      height != viewport_height_m)
    initiate(surface, x, y, width, height);
  if (surface == nullptr) return;
  const Drawing_sink sink(*surface, Draw_mode::retained);
  sink.set_clip_rect(viewport_clip_rect());
  // In a viewport 500 wide, an extent of 87 gives an offset of 500 - 87 - 30 = 383 on the right,
  // which ends the group at 470.
  const int dx = display_on_right() != 0 ? width - extent_m - right_margin : left_margin;

  // The shift is applied to copies. Moving the stored layout itself would push the group further
  // along at each set() that keeps the layout.
  QK_String text = text_string_m;
  text.position_m += QK_Point(dx, 0);
  draw_shadowed_text(sink, text, text_color);
  if (no_cad_m == 0) {
    const std::pair<const std::string*, const QK_Rectangle*> bitmaps[] = {
        {&manufact_file_m, &manufact_rect_m},
        {&density_file_m, &density_rect_m},
        {&calcification_file_m, &calcification_rect_m}};
    // A file that is empty or was cleared while measuring has no valid rectangle and is passed
    // over.
    for (const auto& [file, rect] : bitmaps)
      if (!file->empty()) surface->add_bitmap(*file, moved(*rect, dx));
    std::vector<Figure_part> bracket;
    for (const QK_Line& line : bracket_lines_m)
      bracket.emplace_back(QK_Line(line.first_m + QK_Point(dx, 0), line.second_m + QK_Point(dx, 0)),
                           QK_Point(1, 1));
    sink.set_color(overlay_color::shadow);
    draw_shadowed_figure(sink, bracket, text_color);
  }
  sink.reset_clip();
}

void Mammo_cad_manufact_icon_overlay::save_state(Pipe_overlay* record) const {
  if (!record_to_save(record, "Mammo_cad_manufact_icon_overlay::save_state")) return;
  record->put_value("sr", "1");
  record->put_value("type", "mammo_cad_manufact_icon");
  record->put_value("cad_library", cad_library_m);
  // The findings are free text, so they are encoded for the record here and decoded by the
  // matching call in restore_state().
  record->put_value("findings", Tagparse::make_tp_secure_s(findings_m));
  record->put_value("no_cad", int_text(no_cad_m));
}

void Mammo_cad_manufact_icon_overlay::save_state() const {
  // The record's id is unsigned, so a negative id_m is stored as 0 instead of wrapping to a huge
  // number.
  Pipe_overlay record(static_cast<unsigned>(id_m < 0 ? 0 : id_m));
  save_state(&record);
  store_own_record(*this, record);
}

void Mammo_cad_manufact_icon_overlay::restore_state(Pipe_overlay* record) {
  constexpr std::string_view where = "Mammo_cad_manufact_icon_overlay::restore_state";
  if (!record_to_restore(record, where)) return;
  if (const char* library = record->get_value("cad_library")) {
    cad_library_m = library;
  } else {
    qk_log(qk_log_level::warning, where, "CAD library is not set properly.");
  }
  // Has to come after the library is read, as the three file names are built from it.
  update_files(where);
  if (const char* findings = record->get_value("findings")) {
    findings_m = Tagparse::restore_tp_secure_s(findings);
  } else {
    qk_log(qk_log_level::warning, where, "Findings string not set properly");
  }
  // Without "no_cad" the flag follows the library, as the constructors set it.
  if (!read_int_key(*record, "no_cad", no_cad_m, where, "No cad flag is not set properly."))
    no_cad_m = cad_library_m.empty() ? 1 : 0;
  // Laid out again at the next set().
  output_m = nullptr;
}
