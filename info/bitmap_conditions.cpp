// When each status icon is active: one condition per icon type, asked of the
// view and of the pane's displayed pipe at every drawing.
#include <map>
#include <string_view>

#include "host/image_data.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/pipe_state.h"
#include "host/view_kinds.h"
#include "info/bitmap_bar.h"

namespace {

// What a condition may look at: the view, the pane's displayed image index
// and its pipe (null when the pane shows none).
struct Pane_facts {
  // Borrowed, like the pipe, for the length of one is_active() call; conditions must not keep
  // either.
  const Image_view& view;
  // Filled with pane_m, the same index that selects the pipe.
  int image;
  const Image_pipeline* pipe;
};

using Condition = bool (*)(const Pane_facts&);

// Needs the fit state off and a part of the image out of sight on at least one axis: visible
// fractions of 0.5 and 1.0 light the icon, 1.0 and 1.0 do not.
bool zoomed(const Pane_facts& f) {
  if (f.pipe == nullptr) return false;
  Internal_pipe_state state;
  f.pipe->get_state(state);
  return state.fit_m == 0 && (state.visible_fraction_x_m < 1.0 || state.visible_fraction_y_m < 1.0);
}

// Looks only at the image the pipe has cached; while there is none, the icon stays inactive.
bool compressed(const Pane_facts& f) {
  const QK_image* image = f.pipe != nullptr ? f.pipe->get_cached_image() : nullptr;
  return image != nullptr && image->is_compressed() != 0;
}

// The match is exact, so an angle other than 90, 180 or 270 lights none of the rotation icons.
bool rotation_is(const Pane_facts& f, int degrees) {
  return f.pipe != nullptr && f.pipe->get_rotation() == degrees;
}

// The level is a template argument because a Condition is a plain function pointer and cannot
// carry a captured value.
template <int level>
bool quality_is(const Pane_facts& f) {
  return f.pipe != nullptr && f.view.get_quality_level(f.image) == level;
}

// The pointer form of the cast gives null for other kinds of views, which makes the icon inactive
// instead of throwing.
bool overlay_plugin(const Pane_facts& f) {
  const auto* plugin_view = dynamic_cast<const QKV5_Image_view*>(&f.view);
  return plugin_view != nullptr && plugin_view->get_overlay_plugin_state(f.image) != 0;
}

// Guards the rejection icons, which thus stay inactive on thumbnail views.
bool not_icon_view(const Pane_facts& f) {
  return dynamic_cast<const QKV5_Icon_view*>(&f.view) == nullptr;
}

// Null when the view is of another kind, so callers test the result before using it.
const NT_Image_view* window_view(const Pane_facts& f) {
  return dynamic_cast<const NT_Image_view*>(&f.view);
}

// Built once, on the first call, and only read afterwards. The keys are views of string literals,
// which outlive the table. To support a new icon type, add an entry whose lambda captures nothing,
// since only such a lambda converts to Condition.
const std::map<std::string_view, Condition>& conditions() {
  static const std::map<std::string_view, Condition> table = {
      {"individual_edit", [](const Pane_facts& f) { return f.view.is_individual_edit() != 0; }},
      {"synch", [](const Pane_facts& f) { return f.view.is_synchronized() != 0; }},
      {"tag",
       [](const Pane_facts& f) {
         // Demands slab mode 1 exactly, whereas the "slabs" icon accepts any mode but 0.
         return f.view.get_slab_mode() == 1 && f.view.get_tag_state(f.image) != 0;
       }},
      {"stack",
       [](const Pane_facts& f) {
         // Excluding virtual 3D pipes keeps this icon and "virtual_3d" from being active together.
         return f.pipe != nullptr && f.pipe->is_virtual_3d() == 0 && f.view.is_showing_stack() != 0;
       }},
      {"multiframe", [](const Pane_facts& f) { return f.view.is_showing_multiframe() != 0; }},
      {"collection", [](const Pane_facts& f) { return f.view.is_collection() != 0; }},
      {"edge_enhance",
       [](const Pane_facts& f) { return f.pipe != nullptr && f.pipe->is_edge_enhanced() != 0; }},
      {"ps_not_disp", [](const Pane_facts& f) { return f.view.is_ps_not_displayed(f.image) != 0; }},
      {"ps", [](const Pane_facts& f) { return f.view.is_ps_displayed(f.image) != 0; }},
      {"compressed", compressed},
      {"overlay_plugin", overlay_plugin},
      {"slabs", [](const Pane_facts& f) { return f.view.get_slab_mode() != 0; }},
      {"slabs_warning", [](const Pane_facts& f) { return f.view.get_slab_warning() != 0; }},
      {"virtual_3d",
       [](const Pane_facts& f) { return f.pipe != nullptr && f.pipe->is_virtual_3d() != 0; }},
      {"quality1", quality_is<1>},
      {"quality2", quality_is<2>},
      {"quality3", quality_is<3>},
      {"quality4", quality_is<4>},
      {"crop_warning",
       [](const Pane_facts& f) { return f.pipe != nullptr && f.pipe->is_cropping_applied() != 0; }},
      {"rotate_90", [](const Pane_facts& f) { return rotation_is(f, 90); }},
      {"rotate_180", [](const Pane_facts& f) { return rotation_is(f, 180); }},
      {"rotate_270", [](const Pane_facts& f) { return rotation_is(f, 270); }},
      {"flip_horizontal",
       [](const Pane_facts& f) {
         return f.pipe != nullptr && f.pipe->is_flipped_horizontally() != 0;
       }},
      {"flip_vertical",
       [](const Pane_facts& f) {
         return f.pipe != nullptr && f.pipe->is_flipped_vertically() != 0;
       }},
      {"rejected_new",
       [](const Pane_facts& f) {
         // The kind test comes first, so a thumbnail view is not even asked.
         return not_icon_view(f) && f.view.is_rejected_new(f.image) != 0;
       }},
      {"rejected_analyzed",
       [](const Pane_facts& f) {
         return not_icon_view(f) && f.view.is_rejected_analyzed(f.image) != 0;
       }},
      {"cad",
       [](const Pane_facts& f) {
         // The null test must stay on the left: && then skips the call for views without that
         // query.
         return window_view(f) != nullptr && window_view(f)->has_cad_marks(f.image) != 0;
       }},
      {"zoomed", zoomed},
      {"non_square",
       [](const Pane_facts& f) {
         return f.pipe != nullptr && f.pipe->original_pixels_are_non_square() != 0;
       }},
      {"do_not_archive",
       [](const Pane_facts& f) {
         return window_view(f) != nullptr && window_view(f)->is_do_not_archive(f.image) != 0;
       }},
      {"dcm_olys_not_disp", [](const Pane_facts& f) { return f.view.is_hiding_dcm_olys() != 0; }},
  };
  return table;
}

}  // namespace

// An unknown icon name is logged once per bar and counts as inactive, so display() still draws its
// inactive picture if it has one. A missing view makes every icon inactive.
int Bitmap_bar::is_active(const Bitmap& icon) {
  if (im_view_m == nullptr) return 0;
  const auto it = conditions().find(icon.name);
  if (it == conditions().end()) {
    warn_once("Bitmap type not supported: " + icon.name);
    return 0;
  }
  // Gathered anew for each icon, so a changed view shows at the next drawing. The pipe may be
  // null, and conditions that use it check that first.
  const Pane_facts facts{*im_view_m, pane_m, im_view_m->get_displayed_pipe(pane_m)};
  return it->second(facts) ? 1 : 0;
}
