// The keys of a straight line's two ends in a stored record: "sx", "sy"
// (the first end) and "ex", "ey" (the second end), integers in the pixels
// the line is held in.
#pragma once

#include <string_view>

#include "host/qk_log.h"
#include "host/qk_types.h"

class Pipe_overlay;

void put_line_keys(Pipe_overlay& record, const QK_Line& line);

// What a class logs for each missing key, in the order sx, sy, ex, ey.
struct Line_key_messages {
  std::string_view start_x;
  std::string_view start_y;
  std::string_view end_x;
  std::string_view end_y;
};

// Reads the four keys (clamped coordinates); a missing key logs its message
// at `level` from `where` and leaves that coordinate unchanged.
void read_line_keys(const Pipe_overlay& record, QK_Line& line, std::string_view where,
                    const Line_key_messages& messages, int level = qk_log_level::warning);
