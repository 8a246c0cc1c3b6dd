// Cross: a small measurement plug-in, built as a shared object of its own.
//
// The first left press places a cross on the image point under the
// pointer, labelled with that point and the window the image is shown
// with; a drag moves the cross; the wheel widens (up) or narrows (down) the
// window; a double click centres the view on the cross at twice the zoom.
// Whenever what it shows changes it commits a picture of itself, so that a
// workstation without the plug-in still shows it. Its state text is
// "x y arm font": the image point and the cross's and label's sizes in
// image pixels, fixed when the cross was placed.
//
// It uses the plug-in boundary only (overlay_plugin_api.h) and links
// nothing of the workstation.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plugin/com_object.h"
#include "plugin/overlay_plugin_api.h"

namespace {

constexpr const char* class_id = "{3C7D2B1E-5A4F-4E21-9C0B-6D2E8F1A7B90}";
constexpr COLORREF yellow = make_colorref(255, 255, 0);
constexpr int arm_pixels = 12;    // half the cross, device pixels when placed
constexpr int font_pixels = 14;   // label height, device pixels when placed
constexpr int hit_tolerance = 3;  // device pixels around the cross
constexpr double wheel_factor = 1.25;

// Device pixels per image pixel of a drawing context.
double scale_of(HDC dc) {
  XFORM x;
  if (dc == nullptr || dc->GetWorldTransform(x) == 0) return 1.0;
  const double s = std::sqrt(
      std::fabs(static_cast<double>(x.eM11) * x.eM22 - static_cast<double>(x.eM12) * x.eM21));
  return s > 0.0 && std::isfinite(s) ? s : 1.0;
}

HDC call_context(IOverlayView* view) {
  HDC dc = nullptr;
  long left = 0;
  long top = 0;
  long right = 0;
  long bottom = 0;
  if (view == nullptr || FAILED(view->GetDeviceContext(&dc, &left, &top, &right, &bottom)))
    return nullptr;
  return dc;
}

class Cross_plugin final : public Com_object<IOverlayPlugin> {
 public:
  explicit Cross_plugin(IOverlayPluginContainer* container) : container_m(container) {
    container_m->AddRef();
  }

  HRESULT Draw(IOverlayView* view) override {
    if (placed_m) draw(call_context(view), view);
    return S_OK;
  }
  HRESULT get_IsComplete(VARIANT_BOOL* complete) override {
    if (complete == nullptr) return E_POINTER;
    *complete = placed_m ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_State(std::string* state) override {
    if (state == nullptr) return E_POINTER;
    *state = placed_m ? std::to_string(x_m) + " " + std::to_string(y_m) + " " +
                            std::to_string(arm_m) + " " + std::to_string(font_m)
                      : "";
    return S_OK;
  }
  HRESULT put_State(const std::string& state) override {
    long x = 0;
    long y = 0;
    int arm = 0;
    int font = 0;
    if (std::sscanf(state.c_str(), "%ld %ld %d %d", &x, &y, &arm, &font) != 4 || arm <= 0 ||
        font <= 0 || arm > 100000 || font > 100000)
      return E_INVALIDARG;
    x_m = x;
    y_m = y;
    arm_m = arm;
    font_m = font;
    placed_m = true;
    return S_OK;
  }
  HRESULT HitTest(IOverlayView* view, long x, long y, VARIANT_BOOL* hit) override {
    if (hit == nullptr) return E_POINTER;
    *hit = hits(call_context(view), x, y) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT OnKeyDown(IOverlayView*, unsigned int, unsigned int, unsigned int,
                    VARIANT_BOOL* handled) override {
    return answer(handled, false);
  }
  HRESULT OnKeyUp(IOverlayView*, unsigned int, unsigned int, unsigned int,
                  VARIANT_BOOL* handled) override {
    return answer(handled, false);
  }
  HRESULT OnButtonDown(IOverlayView* view, long button, unsigned long, long x, long y,
                       VARIANT_BOOL* handled) override {
    HDC dc = call_context(view);
    if (button != 1 || dc == nullptr) return answer(handled, false);
    if (!placed_m) {
      // Sizes in image pixels that look the same at the zoom of now.
      const double s = scale_of(dc);
      arm_m = std::max(1, static_cast<int>(std::lround(arm_pixels / s)));
      font_m = std::max(1, static_cast<int>(std::lround(font_pixels / s)));
      placed_m = true;
    } else if (!hits(dc, x, y)) {
      return answer(handled, false);
    }
    dragging_m = true;
    move_to(dc, x, y);
    return answer(handled, true);
  }
  HRESULT OnMouseMove(IOverlayView* view, unsigned long, long x, long y,
                      VARIANT_BOOL* handled) override {
    if (!dragging_m) return answer(handled, false);
    move_to(call_context(view), x, y);
    return answer(handled, true);
  }
  HRESULT OnButtonUp(IOverlayView* view, long, unsigned long, long, long,
                     VARIANT_BOOL* handled) override {
    if (!dragging_m) return answer(handled, false);
    dragging_m = false;
    commit(view);
    return answer(handled, true);
  }
  HRESULT OnDoubleClick(IOverlayView* view, long, unsigned long, long, long,
                        VARIANT_BOOL* handled) override {
    if (!placed_m) return answer(handled, false);
    container_m->SetViewport(x_m, y_m, 2.0 * scale_of(call_context(view)));
    return answer(handled, true);
  }
  HRESULT OnMouseWheel(IOverlayView* view, unsigned long, short delta, long, long,
                       VARIANT_BOOL* handled) override {
    double center = 0.0;
    double width = 0.0;
    if (!placed_m || FAILED(view->GetGrayscaleWindow(&center, &width)))
      return answer(handled, false);
    width = delta > 0 ? width * wheel_factor : width / wheel_factor;
    if (FAILED(container_m->SetGrayscaleWindow(center, width))) return answer(handled, false);
    commit(view);
    return answer(handled, true);
  }

 private:
  ~Cross_plugin() override { container_m->Release(); }

  static HRESULT answer(VARIANT_BOOL* out, bool yes) {
    if (out == nullptr) return E_POINTER;
    *out = yes ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  // The cross follows the window position (x, y).
  void move_to(HDC dc, long x, long y) {
    QK_Point p(static_cast<int>(x), static_cast<int>(y));
    if (dc == nullptr || dc->DPtoLP(&p, 1) == 0) return;
    x_m = p.x_m;
    y_m = p.y_m;
    container_m->Invalidate();
  }

  bool hits(HDC dc, long x, long y) const {
    if (!placed_m || dc == nullptr) return false;
    QK_Point c(static_cast<int>(x_m), static_cast<int>(y_m));
    dc->LPtoDP(&c, 1);
    const long reach = std::lround(arm_m * scale_of(dc)) + hit_tolerance;
    return std::labs(x - c.x_m) <= reach && std::labs(y - c.y_m) <= reach;
  }

  // The cross and its label, in image pixels.
  void draw(HDC dc, IOverlayView* view) const {
    if (dc == nullptr) return;
    const int x = static_cast<int>(x_m);
    const int y = static_cast<int>(y_m);
    dc->SelectPen(yellow, 0, Device_context::ps_solid);
    dc->MoveTo(x - arm_m, y);
    dc->LineTo(x + arm_m + 1, y);
    dc->MoveTo(x, y - arm_m);
    dc->LineTo(x, y + arm_m + 1);
    double center = 0.0;
    double width = 0.0;
    char label[96];
    if (view != nullptr && SUCCEEDED(view->GetGrayscaleWindow(&center, &width))) {
      std::snprintf(label, sizeof label, "%ld, %ld  W %.0f C %.0f", x_m, y_m, width, center);
    } else {
      std::snprintf(label, sizeof label, "%ld, %ld", x_m, y_m);
    }
    dc->SelectFont(-font_m, 400, "DejaVu Sans");
    dc->SetTextColor(yellow);
    dc->SetTextAlign(Device_context::ta_left | Device_context::ta_baseline);
    dc->TextOut(x + arm_m + 2, y - 2, label);
  }

  // A picture of what the cross shows now, for the workstation to store.
  void commit(IOverlayView* view) {
    HDC picture = nullptr;
    if (FAILED(container_m->CreateMetafile(&picture)) || picture == nullptr) return;
    draw(picture, view);
    container_m->CommitMetafile(picture);
  }

  IOverlayPluginContainer* container_m;
  bool placed_m = false;
  bool dragging_m = false;
  long x_m = 0;
  long y_m = 0;
  int arm_m = arm_pixels;
  int font_m = font_pixels;
};

}  // namespace

extern "C" std::uint32_t overlay_plugin_interface_version() { return overlay_plugin_api_version; }

extern "C" HRESULT overlay_plugin_create(const char* requested, IOverlayPluginContainer* container,
                                         IOverlayPlugin** plugin) {
  if (plugin == nullptr) return E_POINTER;
  *plugin = nullptr;
  if (requested == nullptr || container == nullptr) return E_INVALIDARG;
  if (std::strcmp(requested, class_id) != 0) return E_FAIL;
  auto* made = new Cross_plugin(container);
  made->AddRef();
  *plugin = made;
  return S_OK;
}
