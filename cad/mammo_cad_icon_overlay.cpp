/*
 * Turns a finding's kind and library into a bitmap file and centres that bitmap on a point of the
 * image. The base class's set() does the measuring and drawing and calls get_positions() here,
 * which also records the rectangle that get_hit_rect() reports. Kind, library and origin are what
 * a record holds; the file name is derived from them again on restoring.
 */
#include "cad/mammo_cad_icon_overlay.h"

#include "cad/cad_bitmap_files.h"
#include "host/image_pipeline.h"
#include "host/pipe_overlay.h"
#include "overlay/record_frame.h"
#include "overlay/record_keys.h"

Mammo_cad_icon_overlay::Mammo_cad_icon_overlay(Image_view* view, std::string library,
                                               Mammo_cad_icon_overlay_type type, int ox, int oy)
    : Icon_overlay(view, std::string(), std::string()),
      cad_type_m(type),
      cad_library_m(std::move(library)),
      origin_x_m(ox),
      origin_y_m(oy) {
  update_bitmap_file("Mammo_cad_icon_overlay::Mammo_cad_icon_overlay");
}

Mammo_cad_icon_overlay::Mammo_cad_icon_overlay(Image_view* view)
    : Icon_overlay(view, std::string(), std::string()) {}

// Needs cad_type_m and cad_library_m to be set already, so it has to run again after either
// changes. A kind without a bitmap clears the file, which makes the base's set() draw nothing.
void Mammo_cad_icon_overlay::update_bitmap_file(std::string_view where) {
  std::string file;
  if (cad_type_m == MAMMO_CAD_DENSITY) {
    file = "density";
  } else if (cad_type_m == MAMMO_CAD_CALCIFICATION ||
             cad_type_m == MAMMO_CAD_CALCIFICATION_CLUSTER) {
    file = "calcification";
  } else {
    bitmap_file_m.clear();
    return;
  }
  file += cad_size_suffix(is_highres_view(im_view_m));
  bitmap_file_m = cad_library_file(app_m, cad_library_m, file, where);
}

void Mammo_cad_icon_overlay::get_positions(int, int, int bitmap_width, int bitmap_height, int, int,
                                           int, int& text_x, int& text_y, int& bitmap_x,
                                           int& bitmap_y) {
  text_x = 0;
  text_y = 0;
  // Without a view or pipe the point cannot be mapped: the bitmap stays at the 0, 0 that set()
  // passes in, and the hit rectangle keeps its former value.
  if (im_view_m == nullptr || pipe_m == nullptr) return;
  // The bitmap centred on the marked point.
  QK_Point p(origin_x_m, origin_y_m);
  pipe_m->transform_point(p);
  // A point mapped to (200, 150) with a bitmap of 33 x 20 gives the corner (184, 140) and the hit
  // rectangle (184, 140, 217, 160).
  bitmap_x = p.x_m - bitmap_width / 2;
  bitmap_y = p.y_m - bitmap_height / 2;
  hit_rect_m = CRect(bitmap_x, bitmap_y, bitmap_x + bitmap_width, bitmap_y + bitmap_height);
}

void Mammo_cad_icon_overlay::save_state(Pipe_overlay* record) const {
  if (!record_to_save(record, "Mammo_cad_icon_overlay::save_state")) return;
  record->put_value("type", "mammo_cad_icon");
  record->put_value("cad_type", cad_type_text(cad_type_m));
  record->put_value("cad_library", cad_library_m);
  record->put_value("ox", int_text(origin_x_m));
  record->put_value("oy", int_text(origin_y_m));
}

void Mammo_cad_icon_overlay::restore_state(Pipe_overlay* record) {
  constexpr std::string_view where = "Mammo_cad_icon_overlay::restore_state";
  if (!record_to_restore(record, where)) return;
  if (const char* type = record->get_value("cad_type")) {
    cad_type_m = cad_type_of_text(type);
  } else {
    qk_log(qk_log_level::warning, where, "CAD overlay type not set properly.");
  }
  if (const char* library = record->get_value("cad_library")) {
    cad_library_m = library;
  } else {
    qk_log(qk_log_level::warning, where, "CAD library is not set properly.");
  }
  // The old rectangle belongs to the previous marker, so it is emptied until the next layout. The
  // file is looked up only now, when kind and library have been read.
  hit_rect_m = CRect(0, 0, -1, -1);
  update_bitmap_file(where);
  read_coordinate_key(*record, "ox", origin_x_m, where, "Origin X-coordinate is not set properly.");
  read_coordinate_key(*record, "oy", origin_y_m, where, "Origin Y-coordinate is not set properly.");
}
