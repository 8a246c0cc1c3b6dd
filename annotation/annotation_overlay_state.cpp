// The stored record of Annotation_overlay: type, anchor in image pixels and
// the escaped text.
#include "annotation/annotation_overlay.h"
#include "host/pipe_overlay.h"
#include "host/tagparse.h"
#include "overlay/overlay_registry.h"
#include "overlay/record_frame.h"
#include "overlay/record_keys.h"

// The name matches the "type" value that save_state writes, which ties a stored record to this
// class.
QK_REGISTER_OVERLAY("annotation_text", Annotation_overlay)

void Annotation_overlay::save_state(Pipe_overlay* record) const {
  if (!record_to_save(record, "Annotation_overlay::save_state")) return;
  QK_String text;
  get_string(text);
  record->put_value("type", "annotation_text");
  record->put_value("ox", int_text(origin_m.x_m));
  record->put_value("oy", int_text(origin_m.y_m));
  // The text is escaped here and unescaped in restore_state; the two calls must stay a pair.
  record->put_value("text", Tagparse::make_tp_secure_s(text.text_m));
}

void Annotation_overlay::restore_state(Pipe_overlay* record) {
  static constexpr const char* where = "Annotation_overlay::restore_state";
  if (!record_to_restore(record, where)) return;
  read_coordinate_key(*record, "ox", origin_m.x_m, where, "X-coordinate is not set properly.");
  read_coordinate_key(*record, "oy", origin_m.y_m, where, "Y-coordinate is not set properly.");
  const char* text = record->get_value("text");
  // A record without a text gives an empty item. The position passed here is in image pixels; set
  // and draw replace it with the device position through anchor_first_line.
  QK_String item(origin_m, text != nullptr ? Tagparse::restore_tp_secure_s(text) : std::string());
  item.font_m = QK_Font{"helvetica", 12, 0};
  create(item, row_m, col_m, 0);
  // Marks the annotation as placed, so the next press picks it instead of creating a new text over
  // the restored one.
  created_m = 1;
}
