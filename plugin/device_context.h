// The drawing context a plug-in draws into: an enhanced metafile being
// recorded, with the device-context calls of the platform's graphics layer
// that plug-ins use. Logical coordinates go through the world transform to
// the device (pixels of the reference device the recording was made for).
//
// Pens: width 0 is one device pixel whatever the transform (a cosmetic
// pen); a larger width is in logical units and scales with the transform.
// Texts are UTF-8; they are recorded as UTF-16, so no character is lost.
//
// The context a plug-in is handed during a call is valid only until that
// call returns.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/image_display.h"
#include "host/qk_types.h"

// 0x00bbggrr, as the platform's colour references.
using COLORREF = std::uint32_t;

constexpr COLORREF make_colorref(int red, int green, int blue) {
  return static_cast<COLORREF>((red & 0xff) | ((green & 0xff) << 8) | ((blue & 0xff) << 16));
}

struct Device_context {
  // GetDeviceCaps indices.
  static constexpr int horzsize = 4;  // width of the device, millimetres
  static constexpr int vertsize = 6;  // height of the device, millimetres
  static constexpr int horzres = 8;   // width of the device, pixels
  static constexpr int vertres = 10;  // height of the device, pixels
  // Pen styles.
  static constexpr int ps_solid = 0;
  static constexpr int ps_dash = 1;
  static constexpr int ps_dot = 2;
  // Text alignment flags (SetTextAlign).
  static constexpr unsigned ta_left = 0;
  static constexpr unsigned ta_right = 2;
  static constexpr unsigned ta_center = 6;
  static constexpr unsigned ta_top = 0;
  static constexpr unsigned ta_bottom = 8;
  static constexpr unsigned ta_baseline = 24;
  // ModifyWorldTransform modes.
  static constexpr int mwt_identity = 1;
  static constexpr int mwt_leftmultiply = 2;
  static constexpr int mwt_rightmultiply = 3;

  virtual int GetDeviceCaps(int index) const = 0;

  // The world transform (logical -> device); non-zero on success.
  virtual int SetWorldTransform(const XFORM& xform) = 0;
  virtual int ModifyWorldTransform(const XFORM& xform, int mode) = 0;
  virtual int GetWorldTransform(XFORM& xform) const = 0;
  // Device <-> logical coordinates of `count` points, in place.
  virtual int DPtoLP(QK_Point* points, int count) const = 0;
  virtual int LPtoDP(QK_Point* points, int count) const = 0;

  // Drawing state: the pen for lines and outlines, the brush that fills
  // rectangles, ellipses and polygons (hollow: not filled), the text's
  // colour, alignment and font (height in logical units; a negative height
  // is the characters' height, as the platform's fonts; weight 400 normal,
  // 700 bold).
  virtual int SelectPen(COLORREF color, int width, int style) = 0;
  virtual int SelectSolidBrush(COLORREF color) = 0;
  virtual int SelectHollowBrush() = 0;
  virtual int SetTextColor(COLORREF color) = 0;
  virtual int SetTextAlign(unsigned flags) = 0;
  virtual int SelectFont(int height, int weight, std::string_view face) = 0;

  // Drawing.
  virtual int MoveTo(int x, int y) = 0;
  virtual int LineTo(int x, int y) = 0;
  virtual int Polyline(const QK_Point* points, int count) = 0;
  virtual int Polygon(const QK_Point* points, int count) = 0;
  // Corners of the bounding rectangle, the right and bottom edges excluded.
  virtual int Rectangle(int left, int top, int right, int bottom) = 0;
  virtual int Ellipse(int left, int top, int right, int bottom) = 0;
  virtual int TextOut(int x, int y, std::string_view utf8_text) = 0;

 protected:
  // A context is owned by whoever made it, never by the plug-in.
  virtual ~Device_context() = default;
};
