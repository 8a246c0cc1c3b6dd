/*
 * Turns drawing calls on a device context into an enhanced metafile. create_enh_metafile wraps an
 * Emf_recorder in a Recording_dc and enters its address in one process-wide set. Drawing goes on
 * to the recorder, while the context keeps its own copy of the world transform for converting
 * points and for pictures played into it. close_enh_metafile takes the context out of the set, has
 * the recorded bytes checked and attaches those pictures. The reference device answers measures
 * and refuses drawing.
 */
#include "plugin/metafile_dc.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <set>

#include "plugin/emf_recorder.h"
#include "plugin/utf16.h"

namespace {

// device = logical * a then b.
XFORM compose(const XFORM& a, const XFORM& b) {
  // Points are row vectors, so the order matters. With `a` doubling and `b` moving by 10, x = 3
  // gives 3 * 2 + 10 = 16; with the two swapped it gives (3 + 10) * 2 = 26.
  XFORM r;
  r.eM11 = a.eM11 * b.eM11 + a.eM12 * b.eM21;
  r.eM12 = a.eM11 * b.eM12 + a.eM12 * b.eM22;
  r.eM21 = a.eM21 * b.eM11 + a.eM22 * b.eM21;
  r.eM22 = a.eM21 * b.eM12 + a.eM22 * b.eM22;
  r.eDx = a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx;
  r.eDy = a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy;
  return r;
}

int round_to_int(double v) {
  // Converting a NaN or an out-of-range double to int is undefined, so NaN and infinities become 0
  // and large values stop at the limits of int. Halves round away from zero: 2.5 gives 3 and -2.5
  // gives -3.
  if (!std::isfinite(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(std::lround(v));
}

// The element order is the one Emf_recorder expects when it rebuilds libEMF's own XFORM from the
// six floats.
void as_array(const XFORM& x, float m[6]) {
  m[0] = x.eM11;
  m[1] = x.eM12;
  m[2] = x.eM21;
  m[3] = x.eM22;
  m[4] = x.eDx;
  m[5] = x.eDy;
}

bool finite(const XFORM& x) {
  return std::isfinite(x.eM11) && std::isfinite(x.eM12) && std::isfinite(x.eM21) &&
         std::isfinite(x.eM22) && std::isfinite(x.eDx) && std::isfinite(x.eDy);
}

// The device the measures of frames and headers come from.
class Reference_dc final : public Device_context {
 public:
  // Makes a short libEMF recording to learn the measures; as the only instance is the static one
  // in reference_dc, this happens once per process.
  Reference_dc() : measures_m(Emf_recorder::reference_measures()) {}
  int GetDeviceCaps(int index) const override {
    switch (index) {
      case horzsize:
        return measures_m.width_mm;
      case vertsize:
        return measures_m.height_mm;
      case horzres:
        return measures_m.width_px;
      case vertres:
        return measures_m.height_px;
      default:
        return 0;
    }
  }
  int SetWorldTransform(const XFORM&) override { return 0; }
  int ModifyWorldTransform(const XFORM&, int) override { return 0; }
  int GetWorldTransform(XFORM& xform) const override {
    xform = XFORM{};
    return 1;
  }
  // Success with the points unchanged fits the identity that GetWorldTransform reports.
  int DPtoLP(QK_Point*, int) const override { return 1; }
  int LPtoDP(QK_Point*, int) const override { return 1; }
  int SelectPen(COLORREF, int, int) override { return 0; }
  int SelectSolidBrush(COLORREF) override { return 0; }
  int SelectHollowBrush() override { return 0; }
  int SetTextColor(COLORREF) override { return 0; }
  int SetTextAlign(unsigned) override { return 0; }
  int SelectFont(int, int, std::string_view) override { return 0; }
  int MoveTo(int, int) override { return 0; }
  int LineTo(int, int) override { return 0; }
  int Polyline(const QK_Point*, int) override { return 0; }
  int Polygon(const QK_Point*, int) override { return 0; }
  int Rectangle(int, int, int, int) override { return 0; }
  int Ellipse(int, int, int, int) override { return 0; }
  int TextOut(int, int, std::string_view) override { return 0; }

 private:
  Emf_device_measures measures_m;
};

// A context that records. Its methods answer 1 or 0 where the recorder answers true or false, and
// texts are converted from UTF-8 to the UTF-16 that the recorder takes.
class Recording_dc final : public Device_context {
 public:
  explicit Recording_dc(std::unique_ptr<Emf_recorder> recorder) : recorder_m(std::move(recorder)) {}

  int GetDeviceCaps(int index) const override { return reference_dc()->GetDeviceCaps(index); }

  int SetWorldTransform(const XFORM& xform) override {
    if (!finite(xform)) return 0;
    float m[6];
    as_array(xform, m);
    if (!recorder_m->set_world_transform(m)) return 0;
    // Stored only after the recorder took the transform, so a refused call leaves world_m in step
    // with the recording.
    world_m = xform;
    return 1;
  }
  int ModifyWorldTransform(const XFORM& xform, int mode) override {
    XFORM next;
    switch (mode) {
      case mwt_identity:
        next = XFORM{};
        break;
      case mwt_leftmultiply:
        // A left multiplication applies the new transform before the current one, a right
        // multiplication after it.
        next = compose(xform, world_m);
        break;
      case mwt_rightmultiply:
        next = compose(world_m, xform);
        break;
      default:
        return 0;
    }
    // Two finite transforms can still overflow when multiplied, so the product is tested before
    // anything is recorded.
    if (!finite(next)) return 0;
    float m[6];
    as_array(xform, m);
    // The recorder gets the factor and the mode, not the product: libEMF does its own
    // multiplication, and world_m must follow the same rule. The mode goes on unchanged, so the
    // mwt_ values must be those of ModifyWorldTransform.
    if (!recorder_m->modify_world_transform(m, mode)) return 0;
    world_m = next;
    return 1;
  }
  int GetWorldTransform(XFORM& xform) const override {
    xform = world_m;
    return 1;
  }
  int LPtoDP(QK_Point* points, int count) const override {
    if (points == nullptr || count < 0) return 0;
    const XFORM& w = world_m;
    for (int i = 0; i < count; ++i) {
      const double x = points[i].x_m;
      const double y = points[i].y_m;
      // With a scale of 2 and eDx = 10, the logical point (3, 4) becomes (3 * 2 + 10, 4 * 2) =
      // (16, 8).
      points[i] = {round_to_int(x * w.eM11 + y * w.eM21 + w.eDx),
                   round_to_int(x * w.eM12 + y * w.eM22 + w.eDy)};
    }
    return 1;
  }
  int DPtoLP(QK_Point* points, int count) const override {
    if (points == nullptr || count < 0) return 0;
    const XFORM& w = world_m;
    const double det = static_cast<double>(w.eM11) * w.eM22 - static_cast<double>(w.eM12) * w.eM21;
    // A transform that flattens the plane has no inverse; the points are then left as they came.
    if (det == 0.0 || !std::isfinite(det)) return 0;
    for (int i = 0; i < count; ++i) {
      const double x = points[i].x_m - static_cast<double>(w.eDx);
      const double y = points[i].y_m - static_cast<double>(w.eDy);
      // Takes off the translation, then applies the inverse matrix. Device point (16, 8) under a
      // scale of 2 and eDx = 10 gives x = 6, y = 8 and det = 4, so (6 * 2 / 4, 8 * 2 / 4) = (3,
      // 4).
      points[i] = {round_to_int((x * w.eM22 - y * w.eM21) / det),
                   round_to_int((y * w.eM11 - x * w.eM12) / det)};
    }
    return 1;
  }

  int SelectPen(COLORREF color, int width, int style) override {
    // The recorder casts the width to an unsigned DWORD, where -1 would become 4294967295;
    // negative widths are therefore taken as 0.
    return recorder_m->select_pen(color, width < 0 ? 0 : width, style) ? 1 : 0;
  }
  int SelectSolidBrush(COLORREF color) override {
    return recorder_m->select_brush(color, false) ? 1 : 0;
  }
  int SelectHollowBrush() override { return recorder_m->select_brush(0, true) ? 1 : 0; }
  int SetTextColor(COLORREF color) override { return recorder_m->set_text_color(color) ? 1 : 0; }
  int SetTextAlign(unsigned flags) override { return recorder_m->set_text_align(flags) ? 1 : 0; }
  int SelectFont(int height, int weight, std::string_view face) override {
    return recorder_m->select_font(height, weight, utf8_to_utf16(face)) ? 1 : 0;
  }
  int MoveTo(int x, int y) override { return recorder_m->move_to(x, y) ? 1 : 0; }
  int LineTo(int x, int y) override { return recorder_m->line_to(x, y) ? 1 : 0; }
  int Polyline(const QK_Point* points, int count) override {
    return recorder_m->polyline(coordinates(points, count)) ? 1 : 0;
  }
  int Polygon(const QK_Point* points, int count) override {
    return recorder_m->polygon(coordinates(points, count)) ? 1 : 0;
  }
  int Rectangle(int left, int top, int right, int bottom) override {
    return recorder_m->rectangle(left, top, right, bottom) ? 1 : 0;
  }
  int Ellipse(int left, int top, int right, int bottom) override {
    return recorder_m->ellipse(left, top, right, bottom) ? 1 : 0;
  }
  int TextOut(int x, int y, std::string_view utf8_text) override {
    return recorder_m->text_out(x, y, utf8_to_utf16(utf8_text)) ? 1 : 0;
  }

  void place(const Enh_metafile& picture, const RECT& dest) {
    // Copies the picture, so the caller may delete its metafile right after playing it. The world
    // transform is kept as it is now; later changes to the context do not move the picture.
    placed_m.push_back({std::make_shared<const Enh_metafile>(picture), dest, world_m});
  }
  Enh_metafile_ptr finish() {
    std::vector<std::uint8_t> bits = recorder_m->finish();
    if (bits.empty()) return nullptr;
    // The recorder's bytes pass the same check as stored ones, so a recording above
    // max_picture_bytes ends as null here.
    Enh_metafile_ptr metafile(set_enh_metafile_bits(bits.size(), bits.data()));
    if (metafile != nullptr) metafile->placed = std::move(placed_m);
    return metafile;
  }

 private:
  static std::vector<int> coordinates(const QK_Point* points, int count) {
    std::vector<int> xy;
    // An empty list makes the recorder's polyline and polygon fail, so a null array or a count of
    // 0 or less draws nothing and returns 0.
    if (points == nullptr || count <= 0) return xy;
    xy.reserve(2 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      xy.push_back(points[i].x_m);
      xy.push_back(points[i].y_m);
    }
    return xy;
  }

  std::unique_ptr<Emf_recorder> recorder_m;
  XFORM world_m;
  std::vector<Placed_picture> placed_m;
};

// The open recordings, so that a handle is checked before it is used (and
// before it is taken for a recording).
class Open_recordings {
 public:
  void add(Recording_dc* dc) {
    std::lock_guard<std::mutex> lock(lock_m);
    open_m.insert(dc);
  }
  // The recording of `dc` taken out of the set, or null.
  std::unique_ptr<Recording_dc> take(HDC dc) {
    // Looking up and removing under one lock means that of two closes of the same handle only one
    // gets the recording; the other gets null.
    std::lock_guard<std::mutex> lock(lock_m);
    if (open_m.erase(dc) == 0) return nullptr;
    return std::unique_ptr<Recording_dc>(static_cast<Recording_dc*>(dc));
  }
  Recording_dc* find(HDC dc) {
    std::lock_guard<std::mutex> lock(lock_m);
    // The lookup compares addresses and never follows the pointer, so a stale or foreign handle
    // can be asked about. Membership is what justifies the downcast, as only add fills the set,
    // with Recording_dc objects.
    return open_m.count(dc) != 0 ? static_cast<Recording_dc*>(dc) : nullptr;
  }

 private:
  std::mutex lock_m;
  std::set<const Device_context*> open_m;
};

Open_recordings& open_recordings() {
  static Open_recordings recordings;
  return recordings;
}

}  // namespace

HDC reference_dc() {
  // The first call takes the libEMF lock through the constructor, so it must not come from code
  // that already holds that lock.
  static Reference_dc screen;
  return &screen;
}

HDC create_enh_metafile(HDC reference, const RECT* frame) {
  if (frame == nullptr) return nullptr;
  (void)reference;  // libEMF records for its own screen, whose measures the reference gives
  const std::int32_t rect[4] = {
      static_cast<std::int32_t>(frame->left), static_cast<std::int32_t>(frame->top),
      static_cast<std::int32_t>(frame->right), static_cast<std::int32_t>(frame->bottom)};
  std::unique_ptr<Emf_recorder> recorder = Emf_recorder::create(rect);
  if (recorder == nullptr) return nullptr;
  auto* dc = new Recording_dc(std::move(recorder));
  // From here the set's entry is what makes the handle usable; ownership stays with the handle
  // until take wraps it in a unique_ptr again.
  open_recordings().add(dc);
  return dc;
}

HENHMETAFILE close_enh_metafile(HDC dc) {
  std::unique_ptr<Recording_dc> recording = open_recordings().take(dc);
  if (recording == nullptr) return nullptr;
  // The Recording_dc is destroyed on return, whether or not finish gave a metafile, so the handle
  // is spent either way. The caller owns the result.
  return recording->finish().release();
}

int play_enh_metafile(HDC dc, HENHMETAFILE metafile, const RECT* dest) {
  if (metafile == nullptr || dest == nullptr) return 0;
  Recording_dc* recording = open_recordings().find(dc);
  // The reference device is never in the set, so playing into it returns 0.
  if (recording == nullptr) return 0;
  recording->place(*metafile, *dest);
  return 1;
}

int is_recording_dc(HDC dc) { return open_recordings().find(dc) != nullptr ? 1 : 0; }
