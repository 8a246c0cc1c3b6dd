// The virtual-3D table of a view image: the stack's table of viewing
// angles, handed out with the image's own index as the one shown.
#include <algorithm>

#include "viewer/view_image.h"
#include "viewer/viewer_pipeline.h"

void View_image::set_virtual_3d_table(std::shared_ptr<const std::vector<float>> table,
                                      int index) const {
  virtual_3d_table_m = std::move(table);
  virtual_3d_index_m = index;
}

int View_image::get_virtual_3d_positions(std::unique_ptr<float[]>& table, unsigned& count) const {
  table.reset();
  count = 0;
  if (virtual_3d_table_m == nullptr || virtual_3d_table_m->size() < 2) return 0;
  const std::vector<float>& shared = *virtual_3d_table_m;
  table = std::make_unique<float[]>(shared.size());
  std::copy(shared.begin(), shared.end(), table.get());
  table[1] = static_cast<float>(virtual_3d_index_m);
  count = static_cast<unsigned>(shared.size());
  return 1;
}

int Viewer_pipeline::is_virtual_3d() const {
  return image_m != nullptr && image_m->has_virtual_3d_table() ? 1 : 0;
}
