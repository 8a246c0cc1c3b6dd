// The one source file that sees libEMF: its HDC, RECT and XFORM stay here.
#include "plugin/emf_recorder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Last: its headers define macros (min, max) that the standard ones meet.
#include <libEMF/emf.h>
#undef min
#undef max

namespace {

// libEMF's object tables are process-wide.
std::mutex& libemf_lock() {
  // Built on first use, which C++ makes thread-safe. The mutex is not recursive, so the public
  // methods of Emf_recorder take it once and the helpers in Impl rely on their caller holding it.
  static std::mutex lock;
  return lock;
}

DWORD pen_style(int style) {
  switch (style) {
    case 1:
      return PS_DASH;
    case 2:
      return PS_DOT;
    // Style 0 and unknown values alike draw solid, so a bad style never makes select_pen fail.
    default:
      return PS_SOLID;
  }
}

}  // namespace

// The state of one recording. open_memstream keeps the addresses of `buffer` and `size` and writes
// to them later, so an Impl must stay where it was allocated; moving the unique_ptr that owns it
// is fine.
struct Emf_recorder::Impl {
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* stream = nullptr;
  HDC dc = 0;
  // The objects this recording selected last, deleted when replaced.
  HGDIOBJ pen = 0;
  HGDIOBJ brush = 0;
  HGDIOBJ font = 0;

  // Selects `object` in place of `current` and deletes the one replaced.
  bool replace(HGDIOBJ& current, HGDIOBJ object) {
    // A failed creation arrives here as 0 and leaves the current object selected. Otherwise the
    // new object goes in first, since GDI objects must not be deleted while a context has them
    // selected. On the first call `current` is 0 and the stock object that drops out is left
    // alone.
    if (object == 0) return false;
    SelectObject(dc, object);
    if (current != 0) DeleteObject(current);
    current = object;
    return true;
  }

  // Does nothing when no object of this kind was made, as the context then still holds a stock
  // one. Clearing `object` keeps a second close from deleting it again.
  void release(HGDIOBJ& object, int stock) {
    if (object == 0) return;
    SelectObject(dc, GetStockObject(stock));
    DeleteObject(object);
    object = 0;
  }

  std::vector<std::uint8_t> close() {
    std::vector<std::uint8_t> bits;
    if (dc != 0) {
      // The stock objects go back in before this recording's are deleted.
      release(pen, BLACK_PEN);
      release(brush, WHITE_BRUSH);
      release(font, SYSTEM_FONT);
      // The context is closed before the stream, because libEMF still needs the stream to write
      // the metafile out. The handle it returns is dropped at once: only the bytes in the memory
      // stream are wanted.
      HENHMETAFILE metafile = CloseEnhMetaFileWithFILE(dc);
      dc = 0;
      if (metafile != 0) DeleteEnhMetaFile(metafile);
    }
    if (stream != nullptr) {
      // `buffer` and `size` are only certain after a flush or close of the stream, so the copy
      // waits for fclose. If that fails the result stays empty, which callers read as a failed
      // recording.
      const bool flushed = std::fclose(stream) == 0;
      stream = nullptr;
      if (flushed && buffer != nullptr) bits.assign(buffer, buffer + size);
    }
    // The memory of open_memstream belongs to the caller and must outlive the stream; freeing null
    // is harmless.
    std::free(buffer);
    buffer = nullptr;
    size = 0;
    return bits;
  }
};

Emf_recorder::Emf_recorder(std::unique_ptr<Impl> impl) : impl_m(std::move(impl)) {}

Emf_recorder::~Emf_recorder() {
  std::lock_guard<std::mutex> lock(libemf_lock());
  // After finish this finds dc, stream and buffer already cleared and does nothing; otherwise it
  // closes the recording and drops the bytes.
  impl_m->close();
}

std::unique_ptr<Emf_recorder> Emf_recorder::create(const std::int32_t frame[4]) {
  std::lock_guard<std::mutex> lock(libemf_lock());
  auto impl = std::make_unique<Impl>();
  impl->stream = open_memstream(&impl->buffer, &impl->size);
  if (impl->stream == nullptr) return nullptr;
  RECT rect;
  rect.left = frame[0];
  rect.top = frame[1];
  rect.right = frame[2];
  rect.bottom = frame[3];
  impl->dc = CreateEnhMetaFileWithFILEA(0, impl->stream, &rect, nullptr);
  if (impl->dc == 0) {
    // With dc still 0, close skips the libEMF part and only closes the stream and frees its
    // buffer.
    impl->close();
    return nullptr;
  }
  // Texts over the image never paint a background box.
  SetBkMode(impl->dc, TRANSPARENT);
  // Plain new, since make_unique cannot reach the private constructor.
  return std::unique_ptr<Emf_recorder>(new Emf_recorder(std::move(impl)));
}

Emf_device_measures Emf_recorder::reference_measures() {
  std::lock_guard<std::mutex> lock(libemf_lock());
  Emf_device_measures measures;
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  if (stream == nullptr) return measures;
  // A throwaway recording is opened only to get a context that can be asked for its measures. They
  // must be read before the context is closed, and all four stay 0 when no stream or context can
  // be made.
  RECT rect{0, 0, 100, 100};
  HDC dc = CreateEnhMetaFileWithFILEA(0, stream, &rect, nullptr);
  if (dc != 0) {
    measures.width_mm = GetDeviceCaps(dc, HORZSIZE);
    measures.height_mm = GetDeviceCaps(dc, VERTSIZE);
    measures.width_px = GetDeviceCaps(dc, HORZRES);
    measures.height_px = GetDeviceCaps(dc, VERTRES);
    HENHMETAFILE metafile = CloseEnhMetaFileWithFILE(dc);
    if (metafile != 0) DeleteEnhMetaFile(metafile);
  }
  std::fclose(stream);
  std::free(buffer);
  return measures;
}

bool Emf_recorder::set_world_transform(const float m[6]) {
  std::lock_guard<std::mutex> lock(libemf_lock());
  const XFORM xform{m[0], m[1], m[2], m[3], m[4], m[5]};
  return SetWorldTransform(impl_m->dc, &xform) != 0;
}

bool Emf_recorder::modify_world_transform(const float m[6], int mode) {
  std::lock_guard<std::mutex> lock(libemf_lock());
  const XFORM xform{m[0], m[1], m[2], m[3], m[4], m[5]};
  return ModifyWorldTransform(impl_m->dc, &xform, static_cast<DWORD>(mode)) != 0;
}

bool Emf_recorder::select_pen(std::uint32_t color, int width, int style) {
  std::lock_guard<std::mutex> lock(libemf_lock());
  // An extended geometric pen: its width is what readers take (width 0
  // stands for one device pixel). Flat ends and mitred corners.
  LOGBRUSH brush{BS_SOLID, color, 0};
  const DWORD flags = PS_GEOMETRIC | pen_style(style) | PS_ENDCAP_FLAT | PS_JOIN_MITER;
  // The 0 and nullptr give no dash pattern of our own, which only PS_USERSTYLE would take. If no
  // pen can be made, replace returns false and the former pen goes on drawing.
  return impl_m->replace(impl_m->pen,
                         ExtCreatePen(flags, static_cast<DWORD>(width), &brush, 0, nullptr));
}

bool Emf_recorder::select_brush(std::uint32_t color, bool hollow) {
  std::lock_guard<std::mutex> lock(libemf_lock());
  if (hollow) {
    // Stock objects are never deleted.
    SelectObject(impl_m->dc, GetStockObject(NULL_BRUSH));
    if (impl_m->brush != 0) DeleteObject(impl_m->brush);
    // Zero says that a stock brush is selected, so neither the next replace nor close deletes the
    // old brush a second time.
    impl_m->brush = 0;
    return true;
  }
  return impl_m->replace(impl_m->brush, CreateSolidBrush(color));
}

bool Emf_recorder::set_text_color(std::uint32_t color) {
  std::lock_guard<std::mutex> lock(libemf_lock());
  return SetTextColor(impl_m->dc, color) != CLR_INVALID;
}

bool Emf_recorder::set_text_align(unsigned flags) {
  std::lock_guard<std::mutex> lock(libemf_lock());
  // Success returns the former flags, and 0 is a valid set of them (left and top), so the test is
  // against GDI_ERROR and not against zero.
  return SetTextAlign(impl_m->dc, flags) != GDI_ERROR;
}

bool Emf_recorder::select_font(int height, int weight, const std::u16string& face) {
  std::lock_guard<std::mutex> lock(libemf_lock());
  // LF_FACESIZE counts the terminating null, so a longer name is cut to one unit less. The cast
  // below needs a WCHAR as wide as char16_t.
  std::u16string name = face.substr(0, LF_FACESIZE - 1);
  return impl_m->replace(impl_m->font,
                         CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH, reinterpret_cast<LPCWSTR>(name.c_str())));
}

bool Emf_recorder::move_to(int x, int y) {
  std::lock_guard<std::mutex> lock(libemf_lock());
  return MoveToEx(impl_m->dc, x, y, nullptr) != 0;
}

bool Emf_recorder::line_to(int x, int y) {
  std::lock_guard<std::mutex> lock(libemf_lock());
  return LineTo(impl_m->dc, x, y) != 0;
}

namespace {

std::vector<POINT> points_of(const std::vector<int>& xy) {
  // The halving drops an odd last value: five ints give two points.
  std::vector<POINT> points(xy.size() / 2);
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i].x = xy[2 * i];
    points[i].y = xy[2 * i + 1];
  }
  return points;
}

}  // namespace

bool Emf_recorder::polyline(const std::vector<int>& xy) {
  std::lock_guard<std::mutex> lock(libemf_lock());
  const std::vector<POINT> points = points_of(xy);
  // No points is a failure and writes no record, unlike text_out, where an empty text counts as
  // drawn.
  return !points.empty() &&
         Polyline(impl_m->dc, points.data(), static_cast<INT>(points.size())) != 0;
}

bool Emf_recorder::polygon(const std::vector<int>& xy) {
  std::lock_guard<std::mutex> lock(libemf_lock());
  const std::vector<POINT> points = points_of(xy);
  return !points.empty() &&
         Polygon(impl_m->dc, points.data(), static_cast<INT>(points.size())) != 0;
}

bool Emf_recorder::rectangle(int left, int top, int right, int bottom) {
  std::lock_guard<std::mutex> lock(libemf_lock());
  return Rectangle(impl_m->dc, left, top, right, bottom) != 0;
}

bool Emf_recorder::ellipse(int left, int top, int right, int bottom) {
  std::lock_guard<std::mutex> lock(libemf_lock());
  return Ellipse(impl_m->dc, left, top, right, bottom) != 0;
}

bool Emf_recorder::text_out(int x, int y, const std::u16string& text) {
  std::lock_guard<std::mutex> lock(libemf_lock());
  if (text.empty()) return true;
  // The length is in UTF-16 units, not characters: one outside the basic plane counts as two.
  return TextOutW(impl_m->dc, x, y, reinterpret_cast<LPCWSTR>(text.c_str()),
                  static_cast<INT>(text.size())) != 0;
}

std::vector<std::uint8_t> Emf_recorder::finish() {
  std::lock_guard<std::mutex> lock(libemf_lock());
  // Ends the recording for good: dc is 0 afterwards, so no drawing call may follow, and a second
  // finish gives an empty vector.
  return impl_m->close();
}
