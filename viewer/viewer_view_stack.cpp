// Viewer_view: walking the stack, the stack facts the overlays read and the
// slice nearest to a point in space.
#include <optional>

#include "host/vector.h"
#include "reference/plane_geometry.h"
#include "reference/plane_source.h"
#include "viewer/viewer_stack.h"
#include "viewer/viewer_view_internal.h"

void Viewer_view::next_image(int /*how*/) { set_first_image(first_image_m + 1); }

void Viewer_view::previous_image(int /*how*/) { set_first_image(first_image_m - 1); }

Stack* Viewer_view::get_stack_unsafe() const { return stack_m.get(); }

int Viewer_view::get_image_index_at(int x, int y) const {
  const View_pane* pane = pane_at(x, y);
  return pane != nullptr ? pane->image_index_m : -1;
}

int Viewer_view::set_reduced_image_quality(int on) {
  reduced_quality_m = on != 0 ? 1 : 0;
  return 1;
}

int Viewer_view::is_showing_stack() const { return get_n_images() > 1 ? 1 : 0; }

int Viewer_view::is_showing_multiframe() const { return stack_m->is_multiframe() ? 1 : 0; }

// Images added one by one form a collection; a series or a multi-frame
// image is a stack.
int Viewer_view::is_collection() const {
  return get_n_images() > 1 && stack_m->label().empty() ? 1 : 0;
}

int Viewer_view::get_index_of_nearest_slice(const Vector* point, int& index) const {
  if (point == nullptr) return 0;
  // A tie keeps the image nearer to the starting guess.
  const int found = nearest_plane(get_n_images(), *point, index, [this](int i) {
    const Plane_reading reading = read_image_plane(get_image(i), Spacing_need::optional);
    return reading.ok() ? std::optional<Image_plane>(reading.plane) : std::nullopt;
  });
  if (found < 0) return 0;
  index = found;
  return 1;
}

std::unique_ptr<Image_pipeline> Viewer_view::create_pipeline(const Tagparse* /*palette*/) {
  return std::make_unique<Viewer_pipeline>(nullptr, -1, this, &calibrations_m);
}
