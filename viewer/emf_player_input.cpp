#include "viewer/emf_player_input.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "plugin/emf_format.h"

namespace {

// How a record's size is checked: at least `min` bytes, plus `per_item`
// bytes for each of the items counted at `count_offset` (0: no count).
struct Record_rule {
  std::uint32_t type;
  std::uint32_t min;
  std::uint32_t count_offset;
  std::uint32_t per_item;
};

namespace type {
constexpr std::uint32_t set_world_transform = 35;
constexpr std::uint32_t modify_world_transform = 36;
constexpr std::uint32_t polypolyline = 7;
constexpr std::uint32_t polypolygon = 8;
constexpr std::uint32_t create_pen = 38;
constexpr std::uint32_t ext_text_out_a = 83;
constexpr std::uint32_t ext_text_out_w = 84;
constexpr std::uint32_t polypolyline16 = 90;
constexpr std::uint32_t polypolygon16 = 91;
constexpr std::uint32_t ext_create_pen = 95;
}  // namespace type

// The records passed on (EMF record types). Points are 8 bytes, 4 in the
// 16-bit forms.
constexpr Record_rule rules[] = {
    {2, 28, 24, 8},   // EMR_POLYBEZIER
    {3, 28, 24, 8},   // EMR_POLYGON
    {4, 28, 24, 8},   // EMR_POLYLINE
    {5, 28, 24, 8},   // EMR_POLYBEZIERTO
    {6, 28, 24, 8},   // EMR_POLYLINETO
    {7, 32, 0, 0},    // EMR_POLYPOLYLINE
    {8, 32, 0, 0},    // EMR_POLYPOLYGON
    {9, 16, 0, 0},    // EMR_SETWINDOWEXTEX
    {10, 16, 0, 0},   // EMR_SETWINDOWORGEX
    {11, 16, 0, 0},   // EMR_SETVIEWPORTEXTEX
    {12, 16, 0, 0},   // EMR_SETVIEWPORTORGEX
    {17, 12, 0, 0},   // EMR_SETMAPMODE
    {18, 12, 0, 0},   // EMR_SETBKMODE
    {19, 12, 0, 0},   // EMR_SETPOLYFILLMODE
    {22, 12, 0, 0},   // EMR_SETTEXTALIGN
    {24, 12, 0, 0},   // EMR_SETTEXTCOLOR
    {25, 12, 0, 0},   // EMR_SETBKCOLOR
    {27, 16, 0, 0},   // EMR_MOVETOEX
    {30, 24, 0, 0},   // EMR_INTERSECTCLIPRECT
    {33, 8, 0, 0},    // EMR_SAVEDC
    {34, 12, 0, 0},   // EMR_RESTOREDC
    {35, 32, 0, 0},   // EMR_SETWORLDTRANSFORM
    {36, 36, 0, 0},   // EMR_MODIFYWORLDTRANSFORM
    {37, 12, 0, 0},   // EMR_SELECTOBJECT
    {38, 28, 0, 0},   // EMR_CREATEPEN
    {39, 24, 0, 0},   // EMR_CREATEBRUSHINDIRECT
    {40, 12, 0, 0},   // EMR_DELETEOBJECT
    {42, 24, 0, 0},   // EMR_ELLIPSE
    {43, 24, 0, 0},   // EMR_RECTANGLE
    {44, 32, 0, 0},   // EMR_ROUNDRECT
    {45, 40, 0, 0},   // EMR_ARC
    {46, 40, 0, 0},   // EMR_CHORD
    {47, 40, 0, 0},   // EMR_PIE
    {54, 16, 0, 0},   // EMR_LINETO
    {55, 40, 0, 0},   // EMR_ARCTO
    {58, 12, 0, 0},   // EMR_SETMITERLIMIT
    {59, 8, 0, 0},    // EMR_BEGINPATH
    {60, 8, 0, 0},    // EMR_ENDPATH
    {61, 8, 0, 0},    // EMR_CLOSEFIGURE
    {62, 24, 0, 0},   // EMR_FILLPATH
    {63, 24, 0, 0},   // EMR_STROKEANDFILLPATH
    {64, 24, 0, 0},   // EMR_STROKEPATH
    {68, 8, 0, 0},    // EMR_ABORTPATH
    {82, 104, 0, 0},  // EMR_EXTCREATEFONTINDIRECTW
    {83, 76, 0, 0},   // EMR_EXTTEXTOUTA
    {84, 76, 0, 0},   // EMR_EXTTEXTOUTW
    {85, 28, 24, 4},  // EMR_POLYBEZIER16
    {86, 28, 24, 4},  // EMR_POLYGON16
    {87, 28, 24, 4},  // EMR_POLYLINE16
    {88, 28, 24, 4},  // EMR_POLYBEZIERTO16
    {89, 28, 24, 4},  // EMR_POLYLINETO16
    {90, 32, 0, 0},   // EMR_POLYPOLYLINE16
    {91, 32, 0, 0},   // EMR_POLYPOLYGON16
    {95, 52, 48, 4},  // EMR_EXTCREATEPEN
};

const Record_rule* rule_of(std::uint32_t record_type) {
  for (const Record_rule& r : rules)
    if (r.type == record_type) return &r;
  return nullptr;
}

// needed <= size, in 64 bits so that no count overflows.
bool fits(std::uint64_t needed, std::uint32_t size) { return needed <= size; }

// Poly-polylines and poly-polygons: the polygon counts, then the points;
// the counts must add up to the points.
bool poly_poly_fits(const std::uint8_t* r, std::uint32_t size, std::uint32_t point_size) {
  const std::uint32_t polygons = read_u32(r + 24);
  const std::uint32_t points = read_u32(r + 28);
  if (!fits(32ull + 4ull * polygons + std::uint64_t{point_size} * points, size)) return false;
  std::uint64_t sum = 0;
  for (std::uint32_t i = 0; i < polygons; ++i) sum += read_u32(r + 32 + 4 * i);
  return sum == points;
}

// Texts: the characters and their spacings must lie inside the record.
bool text_fits(const std::uint8_t* r, std::uint32_t size, std::uint32_t char_size) {
  constexpr std::uint32_t emrtext = 36;
  const std::uint32_t chars = read_u32(r + emrtext + 8);
  const std::uint32_t off_string = read_u32(r + emrtext + 12);
  const std::uint32_t options = read_u32(r + emrtext + 16);
  const std::uint32_t off_dx = read_u32(r + emrtext + 36);
  constexpr std::uint32_t eto_pdy = 0x2000;  // two spacings a character
  const std::uint64_t dx_size = ((options & eto_pdy) != 0 ? 8ull : 4ull) * chars;
  if (chars == 0) return true;
  if (off_string < 76 || !fits(std::uint64_t{off_string} + std::uint64_t{char_size} * chars, size))
    return false;
  return off_dx == 0 || (off_dx >= 76 && fits(std::uint64_t{off_dx} + dx_size, size));
}

// World transforms within what any view uses: scales and shears far beyond
// the largest zoom, shifts far beyond any window. Others (a factor of 1e38,
// not a number) would take the rasterizer past its coordinates.
bool transform_usable(const std::uint8_t* r) {
  constexpr float max_linear = 1024.0F;
  constexpr float max_shift = 1.0e7F;
  for (int i = 0; i < 6; ++i) {
    float v = 0.0F;
    const std::uint32_t bits = read_u32(r + 8 + 4 * i);
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v) || std::fabs(v) > (i < 4 ? max_linear : max_shift)) return false;
  }
  return true;
}

bool record_fits(const Record_rule& rule, const std::uint8_t* r, std::uint32_t size) {
  if (size < rule.min) return false;
  if (rule.count_offset != 0 && !fits(std::uint64_t{rule.min} + std::uint64_t{rule.per_item} *
                                                                    read_u32(r + rule.count_offset),
                                      size))
    return false;
  switch (rule.type) {
    case type::polypolyline:
    case type::polypolygon:
      return poly_poly_fits(r, size, 8);
    case type::polypolyline16:
    case type::polypolygon16:
      return poly_poly_fits(r, size, 4);
    case type::ext_text_out_a:
      return text_fits(r, size, 1);
    case type::ext_text_out_w:
      return text_fits(r, size, 2);
    case type::ext_create_pen:
      // No bitmap pattern: its header and bits would be read unchecked.
      return read_u32(r + 16) == 0 && read_u32(r + 24) == 0;
    case type::set_world_transform:
    case type::modify_world_transform:
      return transform_usable(r);
    default:
      return true;
  }
}

void put(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t b[4];
  write_u32(b, value);
  out.insert(out.end(), b, b + 4);
}

constexpr std::uint32_t ps_style_mask = 0x0000000F;
constexpr std::uint32_t ps_type_mask = 0x000F0000;
constexpr std::uint32_t ps_geometric = 0x00010000;
constexpr std::uint32_t ps_endcap_flat = 0x00000200;
constexpr std::uint32_t ps_join_miter = 0x00002000;
constexpr std::uint32_t bs_solid = 0;

// An extended geometric pen for the pen of a simple one: same handle
// index, style, width and colour; width 0 (cosmetic) stays 0.
void put_extended_pen(std::vector<std::uint8_t>& out, std::uint32_t handle, std::uint32_t style,
                      std::uint32_t width, std::uint32_t color) {
  put(out, type::ext_create_pen);
  put(out, 52);
  put(out, handle);
  for (int i = 0; i < 4; ++i) put(out, 0);  // no bitmap
  put(out, ps_geometric | (style & ps_style_mask) | ps_endcap_flat | ps_join_miter);
  put(out, width);
  put(out, bs_solid);
  put(out, color);
  put(out, 0);  // hatch
  put(out, 0);  // no style entries
}

int clamp_to_int(double v) {
  constexpr double limit = 1.0e9;
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::fmax(-limit, std::fmin(limit, v)));
}

}  // namespace

bool prepare_player_input(const std::uint8_t* bits, std::size_t size, Emf_player_input& input,
                          std::string& why) {
  input = {};
  if (!check_emf(bits, size, why)) return false;
  Emf_header header;
  read_emf_header(bits, size, header, why);
  // 0.01 mm per device pixel of the reference device, micrometres first.
  double units_x = 0.0;
  double units_y = 0.0;
  if (header.device_cx > 0 && header.device_cy > 0) {
    if (header.micrometers_cx > 0 && header.micrometers_cy > 0) {
      units_x = header.micrometers_cx / 10.0 / header.device_cx;
      units_y = header.micrometers_cy / 10.0 / header.device_cy;
    } else if (header.millimeters_cx > 0 && header.millimeters_cy > 0) {
      units_x = header.millimeters_cx * 100.0 / header.device_cx;
      units_y = header.millimeters_cy * 100.0 / header.device_cy;
    }
  }
  if (units_x <= 0.0 || units_y <= 0.0) {
    why = "the picture's reference device has no size";
    return false;
  }
  input.frame_left = header.frame.left / units_x;
  input.frame_top = header.frame.top / units_y;
  input.frame_right = header.frame.right / units_x;
  input.frame_bottom = header.frame.bottom / units_y;
  if (!(input.frame_right > input.frame_left) || !(input.frame_bottom > input.frame_top)) {
    why = "the picture's frame is empty";
    return false;
  }
  input.bounds_left = clamp_to_int(std::floor(input.frame_left));
  input.bounds_top = clamp_to_int(std::floor(input.frame_top));
  const int bounds_right = clamp_to_int(std::ceil(input.frame_right)) + 1;
  const int bounds_bottom = clamp_to_int(std::ceil(input.frame_bottom)) + 1;
  input.bounds_width = bounds_right - input.bounds_left;
  input.bounds_height = bounds_bottom - input.bounds_top;

  std::vector<std::uint8_t>& out = input.bits;
  out.assign(bits, bits + header.header_size);
  std::uint32_t records = 1;
  for (std::size_t offset = header.header_size; offset < size;) {
    const std::uint8_t* r = bits + offset;
    const std::uint32_t record_type = read_u32(r);
    const std::uint32_t record_size = read_u32(r + 4);
    offset += record_size;
    if (record_type == emf_record::eof) continue;  // one of our own ends the copy
    const Record_rule* rule = rule_of(record_type);
    if (rule == nullptr || !record_fits(*rule, r, record_size)) {
      ++input.records_left_out;
      continue;
    }
    if (record_type == type::create_pen) {
      put_extended_pen(out, read_u32(r + 8), read_u32(r + 12), read_u32(r + 16), read_u32(r + 24));
    } else if (record_type == type::ext_create_pen && (read_u32(r + 28) & ps_type_mask) == 0) {
      // A cosmetic extended pen: one device pixel, like width 0.
      put_extended_pen(out, read_u32(r + 8), read_u32(r + 28), 0, read_u32(r + 40));
    } else {
      out.insert(out.end(), r, r + record_size);
    }
    ++records;
  }
  put(out, emf_record::eof);
  put(out, 20);
  put(out, 0);   // no palette
  put(out, 16);  // where a palette would start
  put(out, 20);
  ++records;
  // The copy holds no description and no pixel format: their offsets
  // would point past its end.
  for (const std::size_t field : {std::size_t{60}, std::size_t{64}, std::size_t{68}})
    write_u32(out.data() + field, 0);
  if (header.header_size >= 100) {
    write_u32(out.data() + 88, 0);
    write_u32(out.data() + 92, 0);
  }
  const std::int32_t bounds[4] = {input.bounds_left, input.bounds_top, bounds_right, bounds_bottom};
  for (int i = 0; i < 4; ++i)
    write_u32(out.data() + emf_header_bounds_offset + 4 * i, static_cast<std::uint32_t>(bounds[i]));
  if (out.size() > std::numeric_limits<std::uint32_t>::max()) {
    why = "the picture is too large";
    return false;
  }
  write_u32(out.data() + emf_header_n_bytes_offset, static_cast<std::uint32_t>(out.size()));
  write_u32(out.data() + emf_header_n_records_offset, records);
  return true;
}
