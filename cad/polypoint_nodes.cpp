/*
 * Converts marker points to and from their record text; reading collects the good points and
 * counts the bad pieces, leaving any logging to the caller.
 */
#include "cad/polypoint_nodes.h"

#include <charconv>

#include "overlay/record_keys.h"

namespace {

bool read_number(std::string_view text, int& value) {
  long long number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  // Requiring stop at the end refuses "12a". A number too big for long long is refused as well,
  // while one that fits is clamped.
  if (text.empty() || error != std::errc() || stop != end) return false;
  value = clamp_coordinate(number);
  return true;
}

bool read_piece(std::string_view piece, QK_Point& p) {
  const std::size_t colon = piece.find(':');
  if (colon == std::string_view::npos) return false;
  // Only the first colon splits, so "1:2:3" fails on "2:3". A failure may leave x set; the caller
  // drops the point.
  return read_number(piece.substr(0, colon), p.x_m) && read_number(piece.substr(colon + 1), p.y_m);
}

}  // namespace

std::string format_polypoint_nodes(const std::vector<QK_Point>& points) {
  std::string text;
  for (const QK_Point& p : points) {
    if (!text.empty()) text += ';';
    text += int_text(p.x_m) + ':' + int_text(p.y_m);
  }
  return text;
}

Polypoint_nodes parse_polypoint_nodes(std::string_view text) {
  Polypoint_nodes nodes;
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    const std::string_view piece = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (piece.empty()) continue;
    QK_Point p;
    if (!read_piece(piece, p)) {
      if (nodes.refused++ == 0) nodes.first_refused = piece;
      continue;
    }
    // Tested before adding, so exactly 10000 points pass and the next valid one empties the list.
    if (nodes.points.size() == max_polypoint_points) {
      nodes.points.clear();
      nodes.too_many = true;
      return nodes;
    }
    nodes.points.push_back(p);
  }
  return nodes;
}
