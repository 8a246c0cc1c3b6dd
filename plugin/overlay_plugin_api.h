// The boundary between the workstation and its overlay plug-ins: the
// interface a plug-in implements (IOverlayPlugin), the two interfaces of
// the container object it talks back through (IOverlayPluginContainer,
// IOverlayView), and the two functions a plug-in library exports.
//
// Interfaces are abstract classes with intrusive reference counts and
// HRESULT results. Texts are UTF-8 strings; a byte array carries its lower
// bound; a drawing context is a Device_context. A plug-in includes this
// header and device_context.h and links nothing of the workstation.
//
// A plug-in library exports, with C linkage:
//   std::uint32_t overlay_plugin_interface_version();
//       the overlay_plugin_api_version it was built with;
//   HRESULT overlay_plugin_create(const char* class_id,
//                                 IOverlayPluginContainer* container,
//                                 IOverlayPlugin** plugin);
//       a new instance of the class for that container (one reference for
//       the caller); the instance may keep references to the container.
// The host refuses a library without both or with another version.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/com_types.h"
#include "host/image_display.h"
#include "plugin/device_context.h"

// Raised whenever a declaration of this header changes.
inline constexpr std::uint32_t overlay_plugin_api_version = 1;
inline constexpr const char* overlay_plugin_version_symbol = "overlay_plugin_interface_version";
inline constexpr const char* overlay_plugin_create_symbol = "overlay_plugin_create";

using VARIANT_BOOL = short;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// A vector of bytes whose first element has the index `lower_bound`.
struct Byte_array {
  long lower_bound = 0;
  std::vector<unsigned char> elements;
};

// {9A9EA097-A106-4209-B532-FDAA546560F0}
inline constexpr IID IID_IOverlayPluginContainer = {
    0x9A9EA097, 0xA106, 0x4209, {0xB5, 0x32, 0xFD, 0xAA, 0x54, 0x65, 0x60, 0xF0}};
// {2094FBC2-157F-423C-A12F-3F783825E57A}
inline constexpr IID IID_IOverlayView = {
    0x2094FBC2, 0x157F, 0x423C, {0xA1, 0x2F, 0x3F, 0x78, 0x38, 0x25, 0xE5, 0x7A}};
// {DF0B3D60-548F-101B-8E65-08002B2BD119}
inline constexpr IID IID_ISupportErrorInfo = {
    0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

class ISupportErrorInfo : public IUnknown {
 public:
  virtual HRESULT InterfaceSupportsErrorInfo(const IID& iid) = 0;
};

// The view as the plug-in sees it during a call: the drawing context and
// the image's window and lookup table.
class IOverlayView : public IUnknown {
 public:
  // The drawing context of the call now running (null between calls) and
  // the clip region of the last layout, in window pixels.
  virtual HRESULT GetDeviceContext(HDC* dc, long* left, long* top, long* right, long* bottom) = 0;
  virtual HRESULT GetGrayscaleWindow(double* center, double* width) = 0;
  // The image's lookup table; null when it has none. The caller owns it.
  virtual HRESULT GetLookupTable(std::unique_ptr<Byte_array>* table) = 0;
};

class IOverlayPluginContainer : public IUnknown {
 public:
  virtual HRESULT get_BaseImage(IUnknown** image) = 0;
  virtual HRESULT get_ContainerWindow(std::uint32_t* window) = 0;
  virtual HRESULT get_Picked(VARIANT_BOOL* picked) = 0;
  virtual HRESULT get_Archived(VARIANT_BOOL* archived) = 0;
  // A context that records the plug-in's own picture in image pixels; it
  // goes back through CommitMetafile, which keeps the picture for storing.
  virtual HRESULT CreateMetafile(HDC* dc) = 0;
  virtual HRESULT CommitMetafile(HDC dc) = 0;
  virtual HRESULT SetManualCalibration(double a, double b) = 0;
  virtual HRESULT SetGrayscaleWindow(double center, double width) = 0;
  // Brings image point (x, y) to the centre of the pane at `zoom` device
  // pixels per image pixel.
  virtual HRESULT SetViewport(long x, long y, double zoom) = 0;
  virtual HRESULT Invalidate() = 0;
  virtual HRESULT InvalidateRect(long left, long top, long right, long bottom) = 0;
};

// What a plug-in implements. Positions are window pixels; an answer is
// true only when it is VARIANT_TRUE. The host reads the answers only.
class IOverlayPlugin : public IUnknown {
 public:
  virtual HRESULT Draw(IOverlayView* view) = 0;
  virtual HRESULT get_IsComplete(VARIANT_BOOL* complete) = 0;
  virtual HRESULT get_State(std::string* state) = 0;
  virtual HRESULT put_State(const std::string& state) = 0;
  virtual HRESULT HitTest(IOverlayView* view, long x, long y, VARIANT_BOOL* hit) = 0;
  virtual HRESULT OnKeyDown(IOverlayView* view, unsigned int a, unsigned int b, unsigned int c,
                            VARIANT_BOOL* handled) = 0;
  virtual HRESULT OnKeyUp(IOverlayView* view, unsigned int a, unsigned int b, unsigned int c,
                          VARIANT_BOOL* handled) = 0;
  virtual HRESULT OnButtonDown(IOverlayView* view, long button, unsigned long flags, long x, long y,
                               VARIANT_BOOL* handled) = 0;
  virtual HRESULT OnButtonUp(IOverlayView* view, long button, unsigned long flags, long x, long y,
                             VARIANT_BOOL* handled) = 0;
  virtual HRESULT OnDoubleClick(IOverlayView* view, long button, unsigned long flags, long x,
                                long y, VARIANT_BOOL* handled) = 0;
  virtual HRESULT OnMouseMove(IOverlayView* view, unsigned long flags, long x, long y,
                              VARIANT_BOOL* handled) = 0;
  virtual HRESULT OnMouseWheel(IOverlayView* view, unsigned long flags, short delta, long x, long y,
                               VARIANT_BOOL* handled) = 0;
};

extern "C" {
using Overlay_plugin_version_function = std::uint32_t (*)();
using Overlay_plugin_create_function = HRESULT (*)(const char* class_id,
                                                   IOverlayPluginContainer* container,
                                                   IOverlayPlugin** plugin);
}
