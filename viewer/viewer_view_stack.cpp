// Viewer_view: walking the stack, the stack facts the overlays read and the
// slice nearest to a point in space.
#include <cmath>
#include <limits>

#include "host/vector.h"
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
  double best = std::numeric_limits<double>::infinity();
  int found = -1;
  for (int i = 0; i < get_n_images(); ++i) {
    const View_image* image = get_image(i);
    Vector position;
    Vector row;
    Vector column;
    if (image == nullptr || image->get_position(position) == 0 ||
        image->get_orientation(row, column) == 0)
      continue;
    const Vector normal = row.cross(column);
    const double length = normal.length();
    if (!(length > 0.0)) continue;
    const double distance = std::fabs((*point - position).dot(normal)) / length;
    // A tie keeps the image nearer to the starting guess.
    if (distance < best || (distance == best && std::abs(i - index) < std::abs(found - index))) {
      best = distance;
      found = i;
    }
  }
  if (found < 0) return 0;
  index = found;
  return 1;
}
