/*
 * Implements a test host whose view shows a stack of plane images as one row of square tiles.
 * Stack images are numbered singly and displayed images by slab, and the view converts between the
 * two where it reads the stack. Provider, pipelines and view hold plain pointers to the same stack
 * or its images, so a change of stack goes through replace_stack, which tells the borrowers first.
 * Counters and lists such as lent_m and outputs_m record calls for the tests.
 */
#include "tests/reference/reference_host.h"

#include <algorithm>
#include <cmath>

#include "reference/plane_source.h"
#include "viewer/recording_display.h"

int Plane_image::get_position(Vector& p) const {
  if (!has_position_m) return 0;
  p = plane_m.position;
  return 1;
}

int Plane_image::get_orientation(Vector& row, Vector& column) const {
  if (!has_orientation_m) return 0;
  row = plane_m.row;
  column = plane_m.column;
  return 1;
}

int Plane_image::get_pixel_spacing(double (&spacing)[2]) const {
  spacing[0] = has_spacing_m ? plane_m.row_spacing : 0.0;
  spacing[1] = has_spacing_m ? plane_m.column_spacing : 0.0;
  return has_spacing_m ? 1 : 0;
}

int Plane_image::get_frame_of_reference(std::string& uid) const {
  if (frame_m.empty()) return 0;
  uid = frame_m;
  return 1;
}

std::optional<std::string> Plane_image::get_attribute_text(Dicom_tag tag, unsigned long index,
                                                           int) const {
  const auto it = attributes_m.find(tag);
  if (it == attributes_m.end() || index >= it->second.size()) return std::nullopt;
  return it->second[index];
}

int Plane_image::has_attribute(Dicom_tag tag, int* count) const {
  const auto it = attributes_m.find(tag);
  if (count != nullptr) *count = it == attributes_m.end() ? 0 : static_cast<int>(it->second.size());
  return it == attributes_m.end() ? 0 : 1;
}

// Plane_record reports 0 for success and -1 for failure, so its results cannot be tested like
// those of Plane_image, where 1 is success and 0 means missing.
int Plane_record::get_position(Vector& p) const {
  if (!complete_m) return -1;
  p = plane_m.position;
  return 0;
}

int Plane_record::get_orientation(Vector& row, Vector& column) const {
  row = plane_m.row;
  column = plane_m.column;
  return 0;
}

int Plane_record::get_pixel_spacing(double& row_spacing, double& column_spacing) const {
  row_spacing = plane_m.row_spacing;
  column_spacing = plane_m.column_spacing;
  return 0;
}

int Plane_record::get_width(int& w) const {
  w = plane_m.width;
  return 0;
}

int Plane_record::get_height(int& h) const {
  h = plane_m.height;
  return 0;
}

int Plane_record::get_frame_of_reference(std::string& uid) const {
  if (frame_m.empty()) return -1;
  uid = frame_m;
  return 0;
}

namespace {
std::unique_ptr<Plane_pyramid> make_pyramid(const Image_plane& plane, const std::string& frame) {
  auto pyramid = std::make_unique<Plane_pyramid>();
  pyramid->image_m = std::make_unique<Plane_image>(plane, frame);
  return pyramid;
}
}  // namespace

// The returned reference stays valid as more images are added, because a growing vector moves the
// owning pointers, not the images.
Plane_image& Plane_stack::add_image(const Image_plane& plane, const std::string& frame) {
  images_m.push_back(make_pyramid(plane, frame));
  return *images_m.back()->image_m;
}

Plane_image& Plane_stack::add_scanogram(const Image_plane& plane, const std::string& frame) {
  scanograms_m.push_back(make_pyramid(plane, frame));
  return *scanograms_m.back()->image_m;
}

Pyramid* Plane_stack::nth_image(int index) const {
  return index >= 0 && index < num_images() ? images_m[index].get() : nullptr;
}

Pyramid* Plane_stack::scanogram(int index) const {
  return index >= 0 && index < has_scanogram() ? scanograms_m[index].get() : nullptr;
}

// A user that asks again is not entered twice, so lent_m grows by one per new entry; one that
// releases and then asks again counts anew. With no stack nobody is entered.
Stack* Lending_provider::get_stack(IStack_user* user) {
  if (stack_m != nullptr && std::find(users_m.begin(), users_m.end(), user) == users_m.end()) {
    users_m.push_back(user);
    ++lent_m;
  }
  return stack_m;
}

void Lending_provider::release(IStack_user* user) { std::erase(users_m, user); }

int Lending_provider::is_scout_slice(int index, int) const {
  return scout_slices_m.count(index) != 0 ? 1 : 0;
}

void Lending_provider::withdraw() {
  // Works on a copy with the list already cleared, since a user may call release from within
  // release_stack and so erase from users_m during the loop. stack_m itself stays set.
  const std::vector<IStack_user*> users = users_m;
  users_m.clear();
  for (IStack_user* user : users) user->release_stack(stack_m);
}

void Plane_pipeline::transform_point(QK_Point& p) const {
  p.x_m = static_cast<int>(p.x_m * zoom_m + offset_x_m);
  p.y_m = static_cast<int>(p.y_m * zoom_m + offset_y_m);
}

// With zoom 1.5 and offset 10, image x 33 maps to 59.5 and so to 59, and 59 maps back to 32.67 and
// so to 32: a round trip can lose a pixel. zoom_m must not be zero.
void Plane_pipeline::invert_point(QK_Point& p) const {
  p.x_m = static_cast<int>((p.x_m - offset_x_m) / zoom_m);
  p.y_m = static_cast<int>((p.y_m - offset_y_m) / zoom_m);
}

void Plane_pipeline::get_viewport_origin(int& x, int& y) const {
  x = origin_x_m;
  y = origin_y_m;
}

int Plane_pipeline::init(const IImage_pipe_container*, int id, Image_view* view,
                         IImage_provider* provider, int) {
  id_m = id;
  view_m = view;
  const auto* pyramid = dynamic_cast<const Pyramid*>(provider);
  image_m = pyramid != nullptr ? pyramid->get_full_image() : nullptr;
  return image_m != nullptr ? 1 : 0;
}

void Plane_pipeline::set_output(Image_display*, int x, int y, int width, int height) {
  outputs_m.push_back(Recording_display::format(QK_Rectangle(x, y, width, height)));
  view_width_m = width;
  view_height_m = height;
  origin_x_m = x;
  origin_y_m = y;
}

Reference_view::Reference_view(Application* app, Plane_stack* stack, int tile_size, int columns)
    : app_m(app), stack_m(stack), tile_size_m(tile_size), columns_m(columns) {
  provider_m.stack_m = stack;
  container_m.provider_m = &provider_m;
  window_m.rect_m = CRect(0, 0, tile_size * columns, tile_size);
}

Reference_view::~Reference_view() = default;

void Reference_view::replace_stack(Plane_stack* stack) {
  // Users must be told while provider_m still holds the old stack, and the pipelines go because
  // their image_m points into it. References from pipe() are invalid afterwards; zoom, offset and
  // slab factor carry over.
  provider_m.withdraw();
  pipes_m.clear();
  stack_m = stack;
  provider_m.stack_m = stack;
  first_m = 0;
}

// Rounds up, so a partly filled last slab still counts: 20 images with slab_m 3 give (20 + 2) / 3
// = 7.
int Reference_view::get_n_images() const { return (stack_m->num_images() + slab_m - 1) / slab_m; }

int Reference_view::get_original_index(unsigned index) const {
  return static_cast<int>(index) * slab_m;
}

// Both ends are inclusive. With 20 images in slabs of 3, index 6 gives min 18 and max 19, cut from
// 20 by the last image.
void Reference_view::get_original_min_max_index(unsigned index, unsigned& min,
                                                unsigned& max) const {
  min = index * static_cast<unsigned>(slab_m);
  max = std::min<unsigned>(min + slab_m - 1, static_cast<unsigned>(stack_m->num_images() - 1));
}

int Reference_view::get_displayed_index(int stack_index) const { return stack_index / slab_m; }

Plane_pipeline& Reference_view::pipe(int index) const {
  std::unique_ptr<Plane_pipeline>& slot = pipes_m[index];
  if (slot == nullptr) {
    slot = std::make_unique<Plane_pipeline>();
    const int stack_index = get_original_index(static_cast<unsigned>(index));
    slot->image_m = stack_index < stack_m->num_images() ? &stack_m->image(stack_index) : nullptr;
    slot->view_m = const_cast<Reference_view*>(this);
    slot->zoom_m = zoom_m;
    slot->offset_x_m = offset_x_m;
    slot->offset_y_m = offset_y_m;
    slot->view_width_m = slot->view_height_m = tile_size_m;
  }
  // Worked out on each call, not just on creation, because first_m may have moved. With 200 pixel
  // tiles, three columns and first_m 2, index 4 lies at x = 400 and index 5 gets -1.
  const int tile = index - first_m;
  slot->origin_x_m = tile >= 0 && tile < columns_m ? tile * tile_size_m : -1;
  slot->origin_y_m = 0;
  return *slot;
}

void Reference_view::set_mapping(double zoom, double offset_x, double offset_y) {
  zoom_m = zoom;
  offset_x_m = offset_x;
  offset_y_m = offset_y;
  // Pipelines already made hold their own copy of the mapping; later ones take it from the view in
  // pipe().
  for (auto& [index, p] : pipes_m) {
    p->zoom_m = zoom;
    p->offset_x_m = offset_x;
    p->offset_y_m = offset_y;
  }
}

int Reference_view::is_pipe_visible(int index) const {
  return index >= first_m && index < first_m + columns_m && index < get_n_images() ? 1 : 0;
}

Image_pipeline* Reference_view::get_displayed_pipe(int index) const {
  return is_pipe_visible(index) != 0 ? &pipe(index) : nullptr;
}

int Reference_view::get_pipe_index(const Image_pipeline* p) const {
  for (const auto& [index, slot] : pipes_m) {
    if (slot.get() == p) return index;
  }
  return -1;
}

std::unique_ptr<Image_pipeline> Reference_view::create_pipeline(const Tagparse*) {
  auto made = std::make_unique<Plane_pipeline>();
  last_made_m = made.get();
  ++made_m;
  return made;
}

int Reference_view::get_image_index_at(int x, int y) const {
  if (x < 0 || y < 0 || y >= tile_size_m || x >= tile_size_m * columns_m) return -1;
  const int index = first_m + x / tile_size_m;
  return index < get_n_images() ? index : -1;
}

void Reference_view::set_first_image(int index) {
  ++set_first_calls_m;
  // The inner max keeps the upper bound at 0 for an empty stack, since std::clamp needs its bounds
  // in order.
  first_m = std::clamp(index, 0, std::max(0, get_n_images() - 1));
}

// index is read and written: it comes in as a displayed index, is turned into a stack index for
// the search, and goes out as the displayed image that holds the slice found. On failure it keeps
// its value.
int Reference_view::get_index_of_nearest_slice(const Vector* point, int& index) const {
  if (nearest_fails_m || point == nullptr) return 0;
  const int found = nearest_plane(stack_m->num_images(), *point, get_original_index(index),
                                  [&](int i) -> std::optional<Image_plane> {
                                    const Plane_reading r =
                                        read_pyramid_plane(stack_m->nth_image(i));
                                    if (!r.ok()) return std::nullopt;
                                    return r.plane;
                                  });
  if (found < 0) return 0;
  index = get_displayed_index(found);
  return 1;
}

namespace test_planes {

Image_plane axial(double z, int size, double spacing) {
  return {{0, 0, z}, {1, 0, 0}, {0, 1, 0}, spacing, spacing, size, size};
}

Image_plane coronal(double y, int size) {
  return {{0, y, 80}, {1, 0, 0}, {0, 0, -1}, 1.0, 1.0, size, size};
}

Image_plane sagittal(double x, int size) {
  return {{x, 0, 80}, {0, 1, 0}, {0, 0, -1}, 1.0, 1.0, size, size};
}

// The column direction keeps unit length and the first pixel stays at (0, 0, z); at 20 degrees row
// 50 lies 50 * sin(20) = 17.1 mm above z.
Image_plane oblique(double degrees, double z, int size) {
  const double a = degrees * 3.14159265358979323846 / 180.0;
  return {{0, 0, z}, {1, 0, 0}, {0, std::cos(a), std::sin(a)}, 1.0, 1.0, size, size};
}

}  // namespace test_planes
