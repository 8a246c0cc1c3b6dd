// The object a plug-in talks back through: made by its Plugin_overlay for
// that plug-in alone, with two interfaces. Through IOverlayPluginContainer
// the plug-in learns about its image (the base image, the view's window,
// whether its overlay is active or archived) and asks for things (a
// metafile for its picture, a manual calibration, a window/level, a
// viewport, a repaint); through IOverlayView it gets the drawing context
// of the call now running and the image's window and lookup table.
//
// The plug-in may keep references after the overlay is gone: the overlay
// then clears its pointer first, and every request is answered as having
// no overlay. Single-threaded: the reference count is not locked.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugin/overlay_plugin_api.h"

class Plugin_overlay;

class Plugin_overlay_container final : public IOverlayPluginContainer,
                                       public IOverlayView,
                                       public ISupportErrorInfo {
 public:
  // A new container with one reference for the caller; S_OK, or
  // E_OUTOFMEMORY with `container` null.
  static HRESULT create_instance(Plugin_overlay_container** container);
  // Containers alive in the process (the host's module stays loaded while
  // there are any).
  static long live_count_s();

  // Plain methods of the overlay and the host.
  void Initialize(Plugin_overlay* overlay) { overlay_m = overlay; }
  Plugin_overlay* get_plugin_overlay() const { return overlay_m; }
  void set_dc(HDC dc) { dc_m = dc; }
  HDC get_dc() const { return dc_m; }
  void set_clip_region(long left, long top, long right, long bottom);
  void remove_yourself();
  IOverlayPluginContainer* container_if() { return this; }
  IOverlayView* view_if() { return this; }

  // IUnknown, one for all three interfaces: IUnknown is answered with the
  // container interface, anything but the three with E_NOINTERFACE.
  HRESULT QueryInterface(const IID& iid, void** out) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;

  // ISupportErrorInfo.
  HRESULT InterfaceSupportsErrorInfo(const IID& iid) override;

  // IOverlayPluginContainer.
  HRESULT get_BaseImage(IUnknown** image) override;
  HRESULT get_ContainerWindow(std::uint32_t* window) override;
  HRESULT get_Picked(VARIANT_BOOL* picked) override;
  HRESULT get_Archived(VARIANT_BOOL* archived) override;
  HRESULT CreateMetafile(HDC* dc) override;
  HRESULT CommitMetafile(HDC dc) override;
  HRESULT SetManualCalibration(double a, double b) override;
  HRESULT SetGrayscaleWindow(double center, double width) override;
  HRESULT SetViewport(long x, long y, double zoom) override;
  HRESULT Invalidate() override;
  HRESULT InvalidateRect(long left, long top, long right, long bottom) override;

  // IOverlayView.
  HRESULT GetDeviceContext(HDC* dc, long* left, long* top, long* right, long* bottom) override;
  HRESULT GetGrayscaleWindow(double* center, double* width) override;
  HRESULT GetLookupTable(std::unique_ptr<Byte_array>* table) override;

 private:
  Plugin_overlay_container();
  ~Plugin_overlay_container() override;

  static std::atomic<long> live_s;

  std::uint32_t references_m = 0;
  Plugin_overlay* overlay_m = nullptr;
  HDC dc_m = nullptr;
  long clip_left_m = 0;
  long clip_top_m = 0;
  long clip_right_m = 0;
  long clip_bottom_m = 0;
};
