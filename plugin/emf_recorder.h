// Records an enhanced metafile with libEMF, whose graphics calls write real
// EMF records. This header holds no type of libEMF (its device context,
// rectangle and transform live in emf_recorder.cpp alone), so the rest of
// the library keeps its own.
//
// libEMF keeps its objects in tables of its own; every call here takes one
// lock around them, so recordings on several threads do not meet there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The reference device libEMF records for (a screen of its own).
struct Emf_device_measures {
  int width_mm = 0;
  int height_mm = 0;
  int width_px = 0;
  int height_px = 0;
};

class Emf_recorder {
 public:
  // A new recording with the picture frame (left, top, right, bottom in
  // 0.01 mm), or null when libEMF cannot make one.
  static std::unique_ptr<Emf_recorder> create(const std::int32_t frame[4]);
  static Emf_device_measures reference_measures();

  Emf_recorder(const Emf_recorder&) = delete;
  Emf_recorder& operator=(const Emf_recorder&) = delete;
  // A recording not finished is discarded.
  ~Emf_recorder();

  // m: eM11, eM12, eM21, eM22, eDx, eDy. Mode as ModifyWorldTransform's.
  bool set_world_transform(const float m[6]);
  bool modify_world_transform(const float m[6], int mode);
  // Colours 0x00bbggrr. Width 0 is a cosmetic pen; style 0 solid, 1 dashed,
  // 2 dotted.
  bool select_pen(std::uint32_t color, int width, int style);
  bool select_brush(std::uint32_t color, bool hollow);
  bool set_text_color(std::uint32_t color);
  bool set_text_align(unsigned flags);
  bool select_font(int height, int weight, const std::u16string& face);
  bool move_to(int x, int y);
  bool line_to(int x, int y);
  // xy: count pairs of coordinates.
  bool polyline(const std::vector<int>& xy);
  bool polygon(const std::vector<int>& xy);
  bool rectangle(int left, int top, int right, int bottom);
  bool ellipse(int left, int top, int right, int bottom);
  bool text_out(int x, int y, const std::u16string& text);

  // Closes the recording and gives its bytes (empty when it failed).
  std::vector<std::uint8_t> finish();

 private:
  struct Impl;
  explicit Emf_recorder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_m;
};
