#include "annotation/polyline_nodes.h"

#include <cctype>

#include "overlay/record_keys.h"

namespace {

// Beyond this magnitude a number only saturates (then clamped).
constexpr long long saturation = 1LL << 40;

// Reads an integer as "%d" does: blanks, an optional sign, digits. Returns
// false, consuming nothing, when there are no digits.
bool scan_int(std::string_view& text, int& value) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t digits = at;
  long long magnitude = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at)
    if (magnitude < saturation) magnitude = magnitude * 10 + (text[at] - '0');
  if (at == digits) return false;
  value = clamp_coordinate(negative ? -magnitude : magnitude);
  text.remove_prefix(at);
  return true;
}

// "%d:%d" into p; what the token does not supply stays as it was.
void scan_point(std::string_view token, QK_Point& p) {
  if (!scan_int(token, p.x_m)) return;
  if (token.empty() || token.front() != ':') return;
  token.remove_prefix(1);
  scan_int(token, p.y_m);
}

void append_point(std::string& text, const QK_Point& p) {
  if (!text.empty()) text += ';';
  text += int_text(p.x_m);
  text += ':';
  text += int_text(p.y_m);
}

}  // namespace

std::string format_polyline_nodes(const std::vector<QK_Line>& segments) {
  std::string text;
  for (const QK_Line& segment : segments) {
    append_point(text, segment.first_m);
    append_point(text, segment.second_m);
  }
  return text;
}

bool parse_polyline_nodes(std::string_view text, std::vector<QK_Line>& segments) {
  segments.clear();
  QK_Point point;
  QK_Point vertex;
  std::size_t vertices = 0;
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    const std::string_view token = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (token.empty()) continue;
    scan_point(token, point);
    if (vertices > 0 && point == vertex) continue;
    if (++vertices > max_polyline_vertices) {
      segments.clear();
      return false;
    }
    if (vertices > 1) segments.emplace_back(vertex, point);
    vertex = point;
  }
  return true;
}
