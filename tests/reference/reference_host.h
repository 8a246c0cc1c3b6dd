// A small host for the reference lines: images with plane geometry and a
// frame of reference, stacks of them with scanograms, a provider that lends
// a stack and can withdraw it, pipelines that scale image pixels into a
// tile, and views that walk their stack one tile per image.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/image_attributes.h"
#include "host/image_pipeline.h"
#include "host/main_window.h"
#include "host/stack.h"
#include "host/view_kinds.h"
#include "reference/plane_geometry.h"
#include "tests/support/test_host.h"

class Crosshair_overlay;

class Plane_image : public Image {
 public:
  Plane_image(const Image_plane& plane, std::string frame)
      : plane_m(plane), frame_m(std::move(frame)) {}

  int get_width() const override { return plane_m.width; }
  int get_height() const override { return plane_m.height; }
  int get_position(Vector& p) const override;
  int get_orientation(Vector& row, Vector& column) const override;
  int get_pixel_spacing(double (&spacing)[2]) const override;
  int get_frame_of_reference(std::string& uid) const override;
  std::optional<std::string> get_attribute_text(Dicom_tag tag, unsigned long index,
                                                int flags) const override;
  int has_attribute(Dicom_tag tag, int* count) const override;

  Image_plane plane_m;
  std::string frame_m;  // "" : no Frame of Reference UID
  bool has_position_m = true;
  bool has_orientation_m = true;
  bool has_spacing_m = true;
  std::map<Dicom_tag, std::vector<std::string>> attributes_m;
};

// A geometry record that answers from a plane (every getter, or none).
class Plane_record : public Geometry_record {
 public:
  explicit Plane_record(const Image_plane& plane, std::string frame)
      : plane_m(plane), frame_m(std::move(frame)) {}
  int get_position(Vector& p) const override;
  int get_orientation(Vector& row, Vector& column) const override;
  int get_pixel_spacing(double& row_spacing, double& column_spacing) const override;
  int get_width(int& w) const override;
  int get_height(int& h) const override;
  int get_frame_of_reference(std::string& uid) const override;
  Image_plane plane_m;
  std::string frame_m;
  bool complete_m = true;
};

class Plane_pyramid : public Pyramid {
 public:
  Image* get_full_image() const override { return image_m.get(); }
  const Geometry_record* get_geometry_record() const override { return record_m.get(); }
  std::unique_ptr<Plane_image> image_m;
  std::unique_ptr<Plane_record> record_m;
};

class Plane_stack : public Stack {
 public:
  Plane_image& add_image(const Image_plane& plane, const std::string& frame);
  Plane_image& add_scanogram(const Image_plane& plane, const std::string& frame);
  int num_images() const override { return static_cast<int>(images_m.size()); }
  Pyramid* nth_image(int index) const override;
  int has_scanogram() const override { return static_cast<int>(scanograms_m.size()); }
  Pyramid* scanogram(int index) const override;
  Plane_image& image(int index) const { return *images_m.at(index)->image_m; }

  std::vector<std::unique_ptr<Plane_pyramid>> images_m;
  std::vector<std::unique_ptr<Plane_pyramid>> scanograms_m;
};

class Lending_provider : public IStack_provider {
 public:
  Lending_provider() = default;
  Lending_provider(const Lending_provider&) = delete;
  Lending_provider& operator=(const Lending_provider&) = delete;
  // A provider that goes withdraws its stack from every user first.
  ~Lending_provider() override { withdraw(); }
  Stack* get_stack(IStack_user* user) override;
  void release(IStack_user* user) override;
  int is_scout_slice(int index, int pipe_id) const override;
  // Withdraws the stack from every user, as a host does when the view's
  // images change.
  void withdraw();

  Stack* stack_m = nullptr;
  std::vector<IStack_user*> users_m;
  std::set<int> scout_slices_m;
  int lent_m = 0;
};

// device = trunc(image * zoom) + viewport origin offset inside the pane.
class Plane_pipeline : public Image_pipeline {
 public:
  void transform_point(QK_Point& p) const override;
  void invert_point(QK_Point& p) const override;
  const IPipe_image* get_pipe_image() const override { return image_m; }
  void get_viewport_origin(int& x, int& y) const override;
  int get_view_width() const override { return view_width_m; }
  int get_view_height() const override { return view_height_m; }
  Image_view* get_view() const override { return view_m; }
  void get_state(Internal_pipe_state& state) const override { state = state_m; }
  // The made pipeline of a scanogram.
  int init(const IImage_pipe_container* container, int id, Image_view* view,
           IImage_provider* provider, int flags) override;
  void set_output(Image_display* surface, int x, int y, int width, int height) override;
  void flush(int, int, int) override { ++flushes_m; }
  void restore_state(int) override { ++restores_m; }
  int get_id() const override { return id_m; }

  const Image* image_m = nullptr;
  double zoom_m = 1.0;
  double offset_x_m = 0.0;
  double offset_y_m = 0.0;
  int origin_x_m = 0;
  int origin_y_m = 0;
  int view_width_m = 0;
  int view_height_m = 0;
  Image_view* view_m = nullptr;
  Internal_pipe_state state_m;
  int id_m = 0;
  int flushes_m = 0;
  int restores_m = 0;
  std::vector<std::string> outputs_m;
};

class Fixed_window : public View_window {
 public:
  void get_client_rect(CRect& rect) const override { rect = rect_m; }
  CRect rect_m;
};

class Plane_main_window : public Main_window {
 public:
  Application* get_application() const override { return app_m; }
  Application* app_m = nullptr;
};

class Reference_container : public Image_view_container {
 public:
  IStack_provider* get_stack_provider(const Image_view*) const override { return provider_m; }
  Display_set* get_display_set(const Image_view*) const override { return display_set_m; }
  IStack_provider* provider_m = nullptr;
  Display_set* display_set_m = nullptr;
};

// Shows its stack one image per tile in one row of `columns` tiles, each
// tile_size x tile_size device pixels, from its first image on. With a slab
// factor above 1 each displayed image stands for that many stack images.
class Reference_view : public NT_Image_view {
 public:
  Reference_view(Application* app, Plane_stack* stack, int tile_size = 200, int columns = 1);
  ~Reference_view() override;

  Application* get_application() const override { return app_m; }
  void deactivate_overlay(QK_Overlay* overlay) override { deactivated_m.push_back(overlay); }
  void schedule_update(int reason) override { updates_m.push_back(reason); }
  Image_pipeline* get_displayed_pipe(int index) const override;
  int get_pipe_index(const Image_pipeline* pipe) const override;
  int is_pipe_visible(int index) const override;
  std::unique_ptr<Image_pipeline> create_pipeline(const Tagparse* palette) override;
  int get_tile_rows() const override { return 1; }
  int get_tile_columns() const override { return columns_m; }
  int get_image_index_at(int x, int y) const override;
  int get_n_images() const override;
  int get_original_n_images() const override { return stack_m->num_images(); }
  int get_real_num_images() const override { return get_n_images(); }
  int get_first_image() const override { return first_m; }
  void set_first_image(int index) override;
  void notify_first_image_changed() override { ++notified_m; }
  int get_original_index(unsigned index) const override;
  void get_original_min_max_index(unsigned index, unsigned& min, unsigned& max) const override;
  int get_displayed_index(int stack_index) const override;
  int get_index_of_nearest_slice(const Vector* point, int& index) const override;
  Stack* get_stack_unsafe() const override { return stack_m; }
  int get_slab_mode() const override { return slab_m > 1 ? 1 : 0; }
  int is_collection() const override { return collection_m; }
  Crosshair_overlay* get_crosshair_overlay() const override { return crosshair_m; }
  Main_window* get_main_window() const override { return main_window_m; }
  Image_view_container* get_container() const override { return &container_m; }
  View_window* get_window() const override { return &window_m; }

  // Other images: the stack is withdrawn from its users and the view's
  // pipelines go with the old images.
  void replace_stack(Plane_stack* stack);
  // The pipeline of displayed image i (made on first use).
  Plane_pipeline& pipe(int displayed_index) const;
  // Every pipeline's zoom and offset.
  void set_mapping(double zoom, double offset_x = 0, double offset_y = 0);
  int tile_size() const { return tile_size_m; }

  Application* app_m;
  Plane_stack* stack_m;
  int tile_size_m;
  int columns_m;
  int first_m = 0;
  int slab_m = 1;
  int collection_m = 0;
  int notified_m = 0;
  int set_first_calls_m = 0;
  bool nearest_fails_m = false;
  Crosshair_overlay* crosshair_m = nullptr;
  Main_window* main_window_m = nullptr;
  mutable Lending_provider provider_m;
  mutable Reference_container container_m;
  mutable Fixed_window window_m;
  std::vector<int> updates_m;
  std::vector<QK_Overlay*> deactivated_m;
  // The last pipeline made for the library (owned by whoever asked), and how many.
  Plane_pipeline* last_made_m = nullptr;
  int made_m = 0;

 private:
  mutable std::map<int, std::unique_ptr<Plane_pipeline>> pipes_m;
  double zoom_m = 1.0;
  double offset_x_m = 0.0;
  double offset_y_m = 0.0;
};

// Planes of the test data: a 20-slice axial stack at 2.5 mm and the views
// across it, each a 100 x 100 image of 1 mm pixels unless said otherwise.
namespace test_planes {
Image_plane axial(double z, int size = 100, double spacing = 1.0);
Image_plane coronal(double y, int size = 100);
Image_plane sagittal(double x, int size = 100);
// An axial plane turned by `degrees` about the x axis through (0, 50, z).
Image_plane oblique(double degrees, double z, int size = 100);
}  // namespace test_planes
