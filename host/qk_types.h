// Value types shared by the host and every overlay: points, lines,
// rectangles, ellipses, arcs, fonts, strings, device rectangles, vectors
// and key codes.
#pragma once

#include <string>

struct QK_Point {
  int x_m = 0;
  int y_m = 0;

  QK_Point() = default;
  QK_Point(int x, int y) : x_m(x), y_m(y) {}

  QK_Point operator+(const QK_Point& o) const { return {x_m + o.x_m, y_m + o.y_m}; }
  QK_Point operator-(const QK_Point& o) const { return {x_m - o.x_m, y_m - o.y_m}; }
  QK_Point& operator+=(const QK_Point& o) {
    x_m += o.x_m;
    y_m += o.y_m;
    return *this;
  }
  QK_Point& operator-=(const QK_Point& o) {
    x_m -= o.x_m;
    y_m -= o.y_m;
    return *this;
  }
  // Scaling truncates toward zero like every real-to-integer conversion here.
  QK_Point operator*(double f) const {
    return {static_cast<int>(x_m * f), static_cast<int>(y_m * f)};
  }
  bool operator==(const QK_Point& o) const = default;
};

struct QK_Line {
  QK_Point first_m;
  QK_Point second_m;

  QK_Line() = default;
  QK_Line(const QK_Point& a, const QK_Point& b) : first_m(a), second_m(b) {}
  QK_Line(int x1, int y1, int x2, int y2) : first_m(x1, y1), second_m(x2, y2) {}

  // Moves both ends.
  QK_Line& operator+=(const QK_Point& d) {
    first_m += d;
    second_m += d;
    return *this;
  }
  bool operator==(const QK_Line& o) const = default;
};

// Corners in either order; bounds are inclusive.
struct QK_Rectangle {
  QK_Point ul_m;
  QK_Point lr_m;

  QK_Rectangle() = default;
  QK_Rectangle(const QK_Point& a, const QK_Point& b) : ul_m(a), lr_m(b) {}
  QK_Rectangle(int x1, int y1, int x2, int y2) : ul_m(x1, y1), lr_m(x2, y2) {}
  bool operator==(const QK_Rectangle& o) const = default;
};

// Centre and two radii; a circle uses the x radius.
struct QK_Ellipse {
  QK_Point center_m;
  int x_radius_m = 0;
  int y_radius_m = 0;

  QK_Ellipse() = default;
  QK_Ellipse(const QK_Point& c, int rx, int ry) : center_m(c), x_radius_m(rx), y_radius_m(ry) {}
  bool operator==(const QK_Ellipse& o) const = default;
};

// Angles in degrees; 0 to 360 is a full circle.
struct QK_Arc {
  QK_Point center_m;
  int radius_m = 0;
  double start_angle_m = 0.0;
  double end_angle_m = 360.0;
  bool operator==(const QK_Arc& o) const = default;
};

struct QK_Font {
  std::string name_m = "helvetica";
  int size_m = 12;
  int style_m = 0;  // 0 plain
  bool operator==(const QK_Font& o) const = default;
};

// A text at a position (left end of the baseline) with a font.
struct QK_String {
  QK_Point position_m;
  int attribute_m = 0;
  QK_Font font_m;
  std::string text_m;

  QK_String() = default;
  explicit QK_String(std::string text) : text_m(std::move(text)) {}
  QK_String(const QK_Point& p, std::string text) : position_m(p), text_m(std::move(text)) {}
  bool operator==(const QK_String& o) const = default;
};

// Device-pixel point and rectangle used by tooltips and hit rectangles.
struct CPoint {
  int x = 0;
  int y = 0;
  CPoint() = default;
  CPoint(int px, int py) : x(px), y(py) {}
  bool operator==(const CPoint& o) const = default;
};

// Right and bottom are exclusive, as for a window rectangle.
struct CRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  CRect() = default;
  CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
  bool PtInRect(const CPoint& p) const {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const CRect& o) const = default;
};

// A world transform: device = (x * eM11 + y * eM21 + eDx, x * eM12 + y * eM22 + eDy).
struct XFORM {
  float eM11 = 1.0F;
  float eM12 = 0.0F;
  float eM21 = 0.0F;
  float eM22 = 1.0F;
  float eDx = 0.0F;
  float eDy = 0.0F;
};

using QK_KEY = int;

// Key codes routed to overlays.
namespace qk_key {
inline constexpr QK_KEY character = 1024;  // the character arrives separately
inline constexpr QK_KEY modifier_1 = 1049;
inline constexpr QK_KEY modifier_2 = 1050;
inline constexpr QK_KEY text_start = 1058;
inline constexpr QK_KEY delete_key = 1060;
inline constexpr QK_KEY text_end = 1061;
inline constexpr QK_KEY arrow_first = 1063;
inline constexpr QK_KEY arrow_last = 1066;
inline constexpr unsigned char backspace_char = 8;
}  // namespace qk_key
