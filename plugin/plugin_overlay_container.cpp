// Plugin_overlay_container: identity, reference count, the drawing context
// and the requests that go to the overlay itself. The image services
// (window/level, viewport, lookup table, base image) are in
// container_image_services.cpp.
#include "plugin/plugin_overlay_container.h"

#include <new>

#include "host/image_view.h"
#include "host/main_window.h"
#include "host/qk_log.h"
#include "host/view_kinds.h"
#include "plugin/plugin_overlay.h"

namespace {

void log_error(const char* method, const char* message) {
  qk_log(qk_log_level::error, std::string("Plugin_overlay_container::") + method, message);
}

}  // namespace

// Counts containers across the whole process, and is atomic where the reference count of one
// container is a plain integer.
std::atomic<long> Plugin_overlay_container::live_s{0};

Plugin_overlay_container::Plugin_overlay_container() { ++live_s; }
Plugin_overlay_container::~Plugin_overlay_container() { --live_s; }

long Plugin_overlay_container::live_count_s() { return live_s.load(); }

// The object starts with a count of zero, so the AddRef here supplies the caller's reference.
// Constructor and destructor are private: a container is made here and ends in the Release that
// brings the count to zero.
HRESULT Plugin_overlay_container::create_instance(Plugin_overlay_container** container) {
  if (container == nullptr) return E_POINTER;
  *container = new (std::nothrow) Plugin_overlay_container;
  if (*container == nullptr) return E_OUTOFMEMORY;
  (*container)->AddRef();
  return S_OK;
}

// The corners are inclusive. Plugin_overlay::set passes x + width - 1, so a viewport at 10 that is
// 100 wide arrives as left 10 and right 109. The values stay until the next layout.
void Plugin_overlay_container::set_clip_region(long left, long top, long right, long bottom) {
  clip_left_m = left;
  clip_top_m = top;
  clip_right_m = right;
  clip_bottom_m = bottom;
}

void Plugin_overlay_container::remove_yourself() {
  if (overlay_m != nullptr) overlay_m->remove_yourself();
}

// The result is nulled before the comparison, so a caller that gets E_NOINTERFACE holds no stale
// pointer.
HRESULT Plugin_overlay_container::QueryInterface(const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Each cast selects the base whose method table the caller will use; the three bases lie at
  // different addresses, so they can't be exchanged. IUnknown is given the same address whichever
  // interface is asked, which COM's identity comparison relies on.
  if (iid == IID_IOverlayPluginContainer || iid == IID_IUnknown) {
    *out = static_cast<IOverlayPluginContainer*>(this);
  } else if (iid == IID_IOverlayView) {
    *out = static_cast<IOverlayView*>(this);
  } else if (iid == IID_ISupportErrorInfo) {
    *out = static_cast<ISupportErrorInfo*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

std::uint32_t Plugin_overlay_container::AddRef() { return ++references_m; }

std::uint32_t Plugin_overlay_container::Release() {
  // The count is copied to a local because `delete this` ends the life of references_m, and the
  // return value is still needed afterwards.
  const std::uint32_t left = --references_m;
  if (left == 0) delete this;
  return left;
}

HRESULT Plugin_overlay_container::InterfaceSupportsErrorInfo(const IID& iid) {
  return iid == IID_IOverlayPluginContainer || iid == IID_IOverlayView ? S_OK : S_FALSE;
}

// No overlay, a view of another kind and a view without a window all end as a null view_window,
// hence one message and E_FAIL for the three. The result is zero in those cases.
HRESULT Plugin_overlay_container::get_ContainerWindow(std::uint32_t* window) {
  if (window == nullptr) return E_POINTER;
  *window = 0;
  // A view with a window of its own gives it.
  const auto* view =
      overlay_m != nullptr ? dynamic_cast<const NT_Image_view*>(overlay_m->get_view()) : nullptr;
  const View_window* view_window = view != nullptr ? view->get_window() : nullptr;
  if (view_window == nullptr) {
    log_error("get_ContainerWindow", "Failed to get image view");
    return E_FAIL;
  }
  *window = view_window->get_handle();
  return S_OK;
}

// The overlay's flag is an int where nonzero means yes. It is turned into exactly VARIANT_TRUE,
// which is -1 and not 1, so that a plug-in comparing for equality gets the right answer.
HRESULT Plugin_overlay_container::get_Picked(VARIANT_BOOL* picked) {
  if (picked == nullptr) return E_POINTER;
  *picked = VARIANT_FALSE;
  if (overlay_m == nullptr) return E_FAIL;
  *picked = overlay_m->picked() != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT Plugin_overlay_container::get_Archived(VARIANT_BOOL* archived) {
  if (archived == nullptr) return E_POINTER;
  *archived = VARIANT_FALSE;
  if (overlay_m == nullptr) return E_FAIL;
  *archived = overlay_m->is_archived() != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// The context handed out stays listed in the overlay until CommitMetafile returns it. When one of
// the overlay's own checks fails, the log holds its specific reason first and then the general one
// from here.
HRESULT Plugin_overlay_container::CreateMetafile(HDC* dc) {
  if (dc == nullptr) {
    log_error("CreateMetafile", "Supplied metafile handle pointer is NULL.");
    return E_POINTER;
  }
  *dc = nullptr;
  if (overlay_m == nullptr) {
    log_error("CreateMetafile", "Plugin overlay member is NULL.");
    return E_FAIL;
  }
  *dc = overlay_m->create_metafile_dc();
  if (*dc == nullptr) {
    log_error("CreateMetafile", "Failed to create metafile DC.");
    return E_FAIL;
  }
  return S_OK;
}

HRESULT Plugin_overlay_container::CommitMetafile(HDC dc) {
  if (dc == nullptr) {
    log_error("CommitMetafile", "Supplied metafile handle is NULL.");
    return E_INVALIDARG;
  }
  // A container that outlived its overlay ends here, before the handle is looked at.
  if (overlay_m == nullptr) {
    log_error("CommitMetafile", "Plugin overlay member is NULL.");
    return E_FAIL;
  }
  // A handle that is no picture context of this overlay (the drawing
  // context, one committed already, anything else) is never closed.
  if (!overlay_m->commit_metafile_dc(dc)) {
    log_error("CommitMetafile", "Supplied handle is no metafile made by CreateMetafile.");
    return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT Plugin_overlay_container::SetManualCalibration(double a, double b) {
  if (overlay_m == nullptr) {
    log_error("SetManualCalibration", "Plugin overlay member is NULL.");
    return E_FAIL;
  }
  return static_cast<HRESULT>(overlay_m->set_manual_calibration(a, b));
}

HRESULT Plugin_overlay_container::Invalidate() {
  if (overlay_m == nullptr) {
    log_error("Invalidate", "No plugin overlay.");
    return E_FAIL;
  }
  overlay_m->invalidate();
  return S_OK;
}

// The rectangle is ignored and the whole overlay is invalidated, so a failure is logged under the
// name Invalidate.
HRESULT Plugin_overlay_container::InvalidateRect(long, long, long, long) { return Invalidate(); }

HRESULT Plugin_overlay_container::GetDeviceContext(HDC* dc, long* left, long* top, long* right,
                                                   long* bottom) {
  // All five pointers are tested before the first write, so E_POINTER leaves the caller's
  // variables as they were. Outside a call into the plug-in the answer is still S_OK, but with a
  // null context, since Setup_device_context withdraws it on closing.
  if (dc == nullptr || left == nullptr || top == nullptr || right == nullptr || bottom == nullptr)
    return E_POINTER;
  *dc = dc_m;
  *left = clip_left_m;
  *top = clip_top_m;
  *right = clip_right_m;
  *bottom = clip_bottom_m;
  return S_OK;
}
