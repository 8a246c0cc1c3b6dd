/*
 * Rewrites SVG text in one pass, copying everything but the start tags it corrects. The pass keeps
 * a stack of matrices, one for each open group, with the caller's base at the bottom; an element's
 * own transform is applied before the top one. From the resulting matrix comes a single scale,
 * which turns limits in device pixels into limits in the element's units. Attributes are edited in
 * place as text, so positions found in a tag hold only until that tag is changed.
 */
#include "viewer/svg_strokes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

// The numbers of one function's argument list "(...)".
bool read_arguments(std::string_view text, std::size_t& i, std::vector<double>& args) {
  args.clear();
  while (i < text.size() && is_space(text[i])) ++i;
  if (i >= text.size() || text[i] != '(') return false;
  ++i;
  while (i < text.size() && text[i] != ')') {
    if (is_space(text[i])) {
      ++i;
      continue;
    }
    // A string view has no terminating zero, so strtod gets a copy, cut to 64 characters so that a
    // long list is not copied whole for each number.
    const std::string number(text.substr(i, 64));
    char* end = nullptr;
    const double v = std::strtod(number.c_str(), &end);
    if (end == number.c_str() || !std::isfinite(v)) return false;
    args.push_back(v);
    i += static_cast<std::size_t>(end - number.c_str());
  }
  if (i >= text.size()) return false;
  ++i;
  return true;
}

// An unknown function name or a wrong number of arguments gives false and leaves `m` unset, so
// callers must not use it then.
bool function_matrix(std::string_view name, const std::vector<double>& a, cairo_matrix_t& m) {
  const std::size_t n = a.size();
  if (name == "matrix" && n == 6) {
    cairo_matrix_init(&m, a[0], a[1], a[2], a[3], a[4], a[5]);
  } else if (name == "translate" && (n == 1 || n == 2)) {
    cairo_matrix_init_translate(&m, a[0], n == 2 ? a[1] : 0.0);
  } else if (name == "scale" && (n == 1 || n == 2)) {
    cairo_matrix_init_scale(&m, a[0], n == 2 ? a[1] : a[0]);
  } else if (name == "rotate" && (n == 1 || n == 3)) {
    const double r = a[0] * std::numbers::pi / 180.0;
    cairo_matrix_init_rotate(&m, r);
    if (n == 3) {
      cairo_matrix_t to;
      cairo_matrix_t back;
      cairo_matrix_init_translate(&to, a[1], a[2]);
      cairo_matrix_init_translate(&back, -a[1], -a[2]);
      cairo_matrix_t step;
      // cairo_matrix_multiply applies its first operand first: move the centre to the origin,
      // rotate, move back. With rotate(90 10 0) the point (10, 0) goes to (0, 0), stays there and
      // returns to (10, 0).
      cairo_matrix_multiply(&step, &back, &m);
      cairo_matrix_multiply(&m, &step, &to);
    }
  } else {
    return false;
  }
  return true;
}

// The value of attribute `name` in a start tag, or nothing; `begin` and
// `end` are the positions of the value inside the tag.
bool find_attribute(std::string_view tag, std::string_view name, std::size_t& begin,
                    std::size_t& end) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    const std::size_t after = at + name.size();
    // Only a whole name counts: it must follow a separator and be followed directly by = and a
    // quote. Without this, a search for width would stop at stroke-width, and one for x at rx.
    if (at == 0 || !is_space(tag[at - 1]) || after + 1 >= tag.size() || tag[after] != '=' ||
        (tag[after + 1] != '"' && tag[after + 1] != '\''))
      continue;
    const char quote = tag[after + 1];
    begin = after + 2;
    end = tag.find(quote, begin);
    return end != std::string_view::npos;
  }
  return false;
}

// The square root of the area scale, one factor for both directions: a matrix scaling by 2 across
// and 8 down gives 4. Mirroring makes the determinant negative, hence fabs.
double device_scale(const cairo_matrix_t& m) {
  return std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
}

// Largest stroke and text the surface draws, and the most dashes along a
// stroke's reach (beyond, they would be counted in the millions, at any
// scale).
constexpr double max_stroke_pixels = 256.0;
constexpr double max_font_pixels = 1024.0;
constexpr double max_dashes = 10000.0;

std::string with_value(std::string_view tag, std::size_t begin, std::size_t end, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return std::string(tag.substr(0, begin)) + text + std::string(tag.substr(end));
}

// `ok` is false when the value does not start with a finite number; corrected_tag then leaves the
// attribute as it is.
double number_at(std::string_view tag, std::size_t begin, std::size_t end, bool& ok) {
  const std::string value(tag.substr(begin, end - begin));
  char* stop = nullptr;
  const double v = std::strtod(value.c_str(), &stop);
  ok = stop != value.c_str() && std::isfinite(v);
  return v;
}

// The sum (`largest` false) or the largest magnitude of the numbers of an
// attribute; infinite when one is no finite number.
double numbers_of(std::string_view tag, const char* name, bool largest) {
  std::size_t begin = 0;
  std::size_t end = 0;
  if (!find_attribute(tag, name, begin, end)) return 0.0;
  const std::string value(tag.substr(begin, end - begin));
  double result = 0.0;
  for (const char* p = value.c_str(); *p != '\0';) {
    char* stop = nullptr;
    const double v = std::strtod(p, &stop);
    if (stop == p) {
      // Path letters and separators are stepped over one character at a time, so "M10 20L-30 5"
      // yields 10, 20, -30 and 5, with 30 as the largest magnitude.
      ++p;
      continue;
    }
    if (!std::isfinite(v)) return HUGE_VAL;
    result = largest ? std::fmax(result, std::fabs(v)) : result + std::fabs(v);
    p = stop;
  }
  return result;
}

// The largest magnitude among the numbers of the element's geometry.
double geometry_reach(std::string_view tag) {
  double reach = 0.0;
  for (const char* name : {"x", "y", "width", "height", "cx", "cy", "rx", "ry", "r", "x1", "y1",
                           "x2", "y2", "d", "points"})
    reach = std::fmax(reach, numbers_of(tag, name, true));
  return reach;
}

// The start tag with its stroke width between one and max_stroke_pixels
// device pixels, its font size at most max_font_pixels, and no dashes when
// more than max_dashes would fit along its reach.
std::string corrected_tag(std::string_view tag, const cairo_matrix_t& ctm) {
  const double s = device_scale(ctm);
  // A collapsed or overflowing matrix has no usable scale, and the limits below are divided by it.
  if (!std::isfinite(s) || s <= 0.0) return std::string(tag);
  std::string out(tag);
  std::size_t begin = 0;
  std::size_t end = 0;
  bool ok = false;
  if (find_attribute(out, "stroke-width", begin, end)) {
    const double width = number_at(out, begin, end, ok);
    // At scale 0.5 a width of 1 covers half a pixel and becomes 1 / 0.5 = 2; at scale 4 a width of
    // 100 covers 400 pixels and becomes 256 / 4 = 64. `width` keeps the value read, so at most one
    // of the two tests holds and `begin` and `end` are not used again after a rewrite.
    if (ok && width * s < 1.0) out = with_value(out, begin, end, 1.0 / s);
    if (ok && width * s > max_stroke_pixels)
      out = with_value(out, begin, end, max_stroke_pixels / s);
  }
  if (find_attribute(out, "font-size", begin, end)) {
    const double size = number_at(out, begin, end, ok);
    if (ok && size * s > max_font_pixels) out = with_value(out, begin, end, max_font_pixels / s);
  }
  // Reach and dash lengths are both in the element's units, so the scale cancels out. Dashes "4,2"
  // add up to 6 and allow a reach of 60000. Dashes that add up to 0 go as soon as the reach is
  // above 0. The test is negated so that an infinite reach with finite dashes also drops them.
  if (find_attribute(out, "stroke-dasharray", begin, end) &&
      !(geometry_reach(out) <= max_dashes * numbers_of(out, "stroke-dasharray", false))) {
    // `begin` is at the value, so the search runs backwards to the name; end + 1 takes the closing
    // quote along.
    std::size_t name = out.rfind("stroke-dasharray", begin);
    out.erase(name, end + 1 - name);
  }
  return out;
}

// The end of a markup construct starting at `i` (a comment, a CDATA
// section, a declaration or a tag), just past it; npos when cut off.
std::size_t end_of_markup(std::string_view svg, std::size_t i) {
  if (svg.compare(i, 4, "<!--") == 0) {
    const std::size_t e = svg.find("-->", i + 4);
    return e == std::string_view::npos ? e : e + 3;
  }
  if (svg.compare(i, 9, "<![CDATA[") == 0) {
    const std::size_t e = svg.find("]]>", i + 9);
    return e == std::string_view::npos ? e : e + 3;
  }
  // A > inside a quoted value does not end the tag.
  char quote = 0;
  for (std::size_t k = i + 1; k < svg.size(); ++k) {
    const char c = svg[k];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return k + 1;
    }
  }
  return std::string_view::npos;
}

std::string_view tag_name(std::string_view tag) {
  // Skips the opening <. For an end tag the caller cuts that off first, so the character skipped
  // is the slash.
  std::size_t k = 1;
  while (k < tag.size() && !is_space(tag[k]) && tag[k] != '>' && tag[k] != '/') ++k;
  return tag.substr(1, k - 1);
}

}  // namespace

bool apply_svg_transform(std::string_view list, const cairo_matrix_t& outer,
                         cairo_matrix_t& result) {
  result = outer;
  // Each function read goes in front of those before it: in "translate(10,0) scale(2)" the point
  // (1, 0) is first scaled to 2, then moved to 12. `result` is replaced only once the whole list
  // has been read.
  cairo_matrix_t m = outer;
  std::vector<double> args;
  for (std::size_t i = 0; i < list.size();) {
    if (is_space(list[i])) {
      ++i;
      continue;
    }
    std::size_t k = i;
    while (k < list.size() && list[k] != '(' && !is_space(list[k])) ++k;
    const std::string_view name = list.substr(i, k - i);
    i = k;
    cairo_matrix_t f;
    if (!read_arguments(list, i, args) || !function_matrix(name, args, f)) return false;
    cairo_matrix_t next;
    cairo_matrix_multiply(&next, &f, &m);  // f first, then what holds around it
    m = next;
  }
  result = m;
  return true;
}

std::string correct_svg_for_surface(std::string_view svg, const cairo_matrix_t& base) {
  std::string out;
  out.reserve(svg.size() + 64);
  std::vector<cairo_matrix_t> groups{base};
  std::size_t i = 0;
  while (i < svg.size()) {
    const std::size_t open = svg.find('<', i);
    if (open == std::string_view::npos) break;
    out.append(svg.substr(i, open - i));
    const std::size_t close = end_of_markup(svg, open);
    if (close == std::string_view::npos) {
      // Markup that is cut off is left alone: the append after the loop copies it from its <
      // onwards.
      i = open;
      break;
    }
    const std::string_view tag = svg.substr(open, close - open);
    i = close;
    if (tag.size() < 2 || tag[1] == '!' || tag[1] == '?') {
      out.append(tag);
      continue;
    }
    if (tag[1] == '/') {
      // The base matrix stays even when there are more end tags than groups, so groups.back() is
      // valid throughout.
      if (tag_name(tag.substr(1)) == "g" && groups.size() > 1) groups.pop_back();
      out.append(tag);
      continue;
    }
    const std::string_view name = tag_name(tag);
    const bool empty_element = tag.size() >= 2 && tag[tag.size() - 2] == '/';
    cairo_matrix_t ctm = groups.back();
    std::size_t begin = 0;
    std::size_t end = 0;
    // An unreadable list leaves the surrounding group's matrix in `ctm`.
    if (find_attribute(tag, "transform", begin, end))
      apply_svg_transform(tag.substr(begin, end - begin), groups.back(), ctm);
    if (name == "svg" && !find_attribute(tag, "shape-rendering", begin, end)) {
      out.append("<svg shape-rendering=\"crispEdges\"");
      // The 4 is the length of "<svg", already written with the new attribute.
      out.append(tag.substr(4));
      continue;
    }
    out.append(corrected_tag(tag, ctm));
    // A self-closing group has no end tag to pop its matrix, so pushing one would shift the scale
    // of everything after it.
    if (name == "g" && !empty_element) groups.push_back(ctm);
  }
  out.append(svg.substr(i));
  return out;
}
