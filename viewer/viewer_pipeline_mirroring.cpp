// Mirrored synchronisation of the reference host's pipelines: views of the
// left and the right breast are shown as mirror images of each other, so a
// synchronised pan of one moves the other the other way horizontally.
#include "host/application.h"
#include "host/image_view.h"
#include "overlay/app_text.h"
#include "viewer/viewer_pipeline.h"

namespace {

constexpr IM_ORIG_LAT right_side = 1;
constexpr IM_ORIG_LAT left_side = 2;

// Whether an image of this laterality, stored flip and horizontal flip is
// shown as a right breast is shown unflipped.
bool shown_as_right(IM_ORIG_LAT laterality, int flip, int flipped) {
  const bool mirrored = (flip != 0) != (flipped != 0);
  return (laterality == right_side) != mirrored;
}

}  // namespace

int Viewer_pipeline::get_mirrored_sync_enabled() const {
  int on = 0;
  const Application* app = view_m != nullptr ? view_m->get_application() : nullptr;
  return read_config_int(app, "viewer.mirrored_sync", on) && on == 1 ? 1 : 0;
}

int Viewer_pipeline::same_mirroring(IM_ORIG_LAT laterality, int flip,
                                    int flipped_horizontally) const {
  const IM_ORIG_LAT own = get_original_image_laterality();
  const bool sided = own == right_side || own == left_side;
  // Images without a side are never mirror images of others.
  if (!sided || (laterality != right_side && laterality != left_side)) return 1;
  return shown_as_right(own, get_original_image_flip(), is_flipped_horizontally()) ==
                 shown_as_right(laterality, flip, flipped_horizontally)
             ? 1
             : 0;
}
