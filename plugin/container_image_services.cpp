// Plugin_overlay_container: what the plug-in reads of its image and the
// window/level it may set. The viewport request is in container_viewport.cpp.
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/pipe_commands.h"
#include "host/qk_log.h"
#include "host/stack.h"
#include "plugin/container_services.h"
#include "plugin/plugin_overlay.h"
#include "plugin/plugin_overlay_container.h"

namespace {

// Entries of the largest lookup table handed out: every value of 24 stored
// bits, far beyond the 16 bits of real images.
constexpr long max_lookup_entries = 1L << 24;

}  // namespace

HRESULT Plugin_overlay_container::get_BaseImage(IUnknown** image) {
  constexpr const char* where = "Plugin_overlay_container::get_BaseImage";
  if (image == nullptr) return E_POINTER;
  *image = nullptr;
  const Image_pipeline* pipe = overlay_m != nullptr ? overlay_m->get_pipe() : nullptr;
  if (pipe == nullptr) {
    qk_log(qk_log_level::error, where, "Failed to get image pipe.");
    return E_FAIL;
  }
  const auto* pyramid = dynamic_cast<const Pyramid*>(pipe->get_image_provider());
  if (pyramid == nullptr) {
    qk_log(qk_log_level::error, where, "Failed to get image pyramid.");
    return E_FAIL;
  }
  IPyramid_api* api = pyramid->get_api();
  if (api == nullptr) {
    qk_log(qk_log_level::error, where, "Failed to get the pyramid API.");
    return E_FAIL;
  }
  IUnknown* base = nullptr;
  const HRESULT hr = api->get_base_image(&base);
  if (FAILED(hr) || base == nullptr) {
    qk_log(qk_log_level::error, where,
           "Failed to get the base image, HRESULT = " + std::to_string(FAILED(hr) ? hr : E_FAIL));
    if (base != nullptr) base->Release();
    return E_FAIL;
  }
  const HRESULT qi = base->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(image));
  base->Release();
  if (FAILED(qi)) {
    *image = nullptr;
    qk_log(qk_log_level::error, where,
           "Failed to QI for IUnknown, HRESULT = " + std::to_string(qi));
    return E_NOINTERFACE;
  }
  return S_OK;
}

HRESULT Plugin_overlay_container::SetGrayscaleWindow(double center, double width) {
  constexpr const char* where = "Plugin_overlay_container::SetGrayscaleWindow";
  Container_target target;
  if (!find_target(overlay_m, where, target)) return E_FAIL;
  // A window has a width; a centre or width that is no number would reach
  // every synchronised view.
  if (!std::isfinite(center) || !std::isfinite(width) || width <= 0.0) {
    qk_log(qk_log_level::error, where,
           "Invalid window: centre " + std::to_string(center) + ", width " + std::to_string(width) +
               ".");
    return E_INVALIDARG;
  }
  Internal_pipe_state state;
  target.pipe->get_state(state);
  apply_to_view(*target.view, std::make_unique<Modify_pipe_wl>(state, width, center, ""),
                target.image_index);
  return S_OK;
}

HRESULT Plugin_overlay_container::GetGrayscaleWindow(double* center, double* width) {
  if (center == nullptr || width == nullptr) return E_POINTER;
  const Image_pipeline* pipe = overlay_m != nullptr ? overlay_m->get_pipe() : nullptr;
  if (pipe == nullptr) {
    qk_log(qk_log_level::error, "Plugin_overlay_container::GetGrayscaleWindow",
           "Failed to get image pipe.");
    return E_FAIL;
  }
  Internal_pipe_state state;
  pipe->get_state(state);
  *center = state.window_center_m;
  *width = state.window_width_m;
  return S_OK;
}

HRESULT Plugin_overlay_container::GetLookupTable(std::unique_ptr<Byte_array>* table) {
  constexpr const char* where = "Plugin_overlay_container::GetLookupTable";
  if (table == nullptr) {
    qk_log(qk_log_level::error, where, "Invalid pointer");
    return E_POINTER;
  }
  table->reset();
  const Image_pipeline* pipe = overlay_m != nullptr ? overlay_m->get_pipe() : nullptr;
  if (pipe == nullptr) {
    qk_log(qk_log_level::error, where, "Failed to get image pipe.");
    return E_FAIL;
  }
  long first = 0;
  long end = 0;
  Auto_heap_storage_pointer<unsigned char> bytes;
  if (pipe->get_lookup_table(first, end, bytes) == 0) return S_OK;
  // Entries first .. end - 1 come from the table's bytes 0 .. end - first - 1:
  // the host's description must stay within them. The array has `end`
  // elements from index `first` on (so with a first value above 0 its last
  // `first` elements stay 0); a table of signed values (first below 0) gets
  // an array that holds all of its entries.
  if (end <= first || end > max_lookup_entries || first < -max_lookup_entries ||
      static_cast<unsigned long>(end - first) > bytes.size || bytes.data == nullptr) {
    qk_log(qk_log_level::error, where,
           "The lookup table's entries " + std::to_string(first) + " to " + std::to_string(end) +
               " do not fit its " + std::to_string(bytes.size) + " bytes.");
    return E_FAIL;
  }
  const long count = first >= 0 ? end : end - first;
  auto array = std::unique_ptr<Byte_array>(new (std::nothrow) Byte_array);
  try {
    if (array != nullptr) array->elements.assign(static_cast<std::size_t>(count), 0);
  } catch (const std::bad_alloc&) {
    array.reset();
  }
  if (array == nullptr) {
    qk_log(qk_log_level::error, where, "Out of memory.");
    return E_OUTOFMEMORY;
  }
  array->lower_bound = first;
  for (long i = first; i < end; ++i)
    array->elements[static_cast<std::size_t>(i - first)] = bytes.data[i - first];
  *table = std::move(array);
  return S_OK;
}
