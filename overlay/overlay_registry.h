// The registry from a stored record's "type" to the constructor of its
// overlay class, so restoring an image's records needs no chain of type
// tests. Each overlay class adds itself with one line in its source file:
//
//   QK_REGISTER_OVERLAY("annotation_line", Line_overlay);
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Image_view;
class Pipe_overlay;
class QK_Overlay;
class Tagparse;

using Overlay_factory = std::unique_ptr<QK_Overlay> (*)(Image_view* view, Tagparse* config);

// Registers `type`; returns false (and keeps the first) when it is taken.
bool register_overlay_type(std::string type, Overlay_factory factory);
// A new overlay of the class stored as `type`, or null for an unknown type.
std::unique_ptr<QK_Overlay> make_overlay(std::string_view type, Image_view* view, Tagparse* config);
bool is_registered_overlay_type(std::string_view type);
// The registered type that restores a stored record: its "owner_type" when
// it has one (an overlay stored under the "type" of one of its parts names
// its own type there), else its "type"; null when it has neither.
const char* restoring_overlay_type(const Pipe_overlay& record);
// Every registered type, sorted.
std::vector<std::string> registered_overlay_types();

template <class Overlay>
std::unique_ptr<QK_Overlay> construct_overlay(Image_view* view, Tagparse* config) {
  return std::make_unique<Overlay>(view, config);
}

#define QK_REGISTER_OVERLAY_CONCAT2(a, b) a##b
#define QK_REGISTER_OVERLAY_CONCAT(a, b) QK_REGISTER_OVERLAY_CONCAT2(a, b)
#define QK_REGISTER_OVERLAY(type_text, Class)                            \
  namespace {                                                            \
  const bool QK_REGISTER_OVERLAY_CONCAT(registered_overlay_, __LINE__) = \
      register_overlay_type(type_text, &construct_overlay<Class>);       \
  }
