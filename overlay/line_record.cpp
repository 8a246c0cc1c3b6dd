/*
 * Writes the two ends of a line to a stored record and reads them back; both directions must use
 * the same four key names.
 */
#include "overlay/line_record.h"

#include "host/pipe_overlay.h"
#include "overlay/record_keys.h"

void put_line_keys(Pipe_overlay& record, const QK_Line& line) {
  record.put_value("sx", int_text(line.first_m.x_m));
  record.put_value("sy", int_text(line.first_m.y_m));
  record.put_value("ex", int_text(line.second_m.x_m));
  record.put_value("ey", int_text(line.second_m.y_m));
}

void read_line_keys(const Pipe_overlay& record, QK_Line& line, std::string_view where,
                    const Line_key_messages& messages, int level) {
  // Each entry ties a key to the address of its coordinate, so the reader fills in the caller's
  // line directly.
  const Coordinate_key keys[] = {
      {"sx", &line.first_m.x_m, messages.start_x},
      {"sy", &line.first_m.y_m, messages.start_y},
      {"ex", &line.second_m.x_m, messages.end_x},
      {"ey", &line.second_m.y_m, messages.end_y},
  };
  read_coordinate_keys(record, keys, where, level);
}
