// A small host for the attribute tests: a DICOM image with attributes held
// as value lists, a cached image, a compressed state, a model attribute
// container, and a pipeline and view that hand them out.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/attribute_tag.h"
#include "host/attribute_value.h"
#include "host/compressed_state.h"
#include "host/image_attributes.h"
#include "host/image_data.h"
#include "host/model_attributes.h"
#include "host/tagparse.h"
#include "info/im_info_attribute.h"
#include "tests/support/test_host.h"

// Failure messages show the type and text of a value.
inline void PrintTo(const Attribute_value& value, std::ostream* os) {
  *os << "type " << value.get_type() << " \"" << value.get_string() << "\"";
}

// Answers from public fields that a test fills in. It starts as 0 x 0 pixels without attributes,
// so a test sets just what its case needs.
class Test_dicom_image : public Image {
 public:
  int get_width() const override { return width_m; }
  int get_height() const override { return height_m; }
  // The caller's default stands in for an unset field, so a stored 0 cannot be represented.
  unsigned short get_bits_per_sample(unsigned short d) const override {
    return bits_m != 0 ? bits_m : d;
  }
  unsigned short get_samples_per_pixel(unsigned short d) const override {
    return samples_m != 0 ? samples_m : d;
  }
  // The count pointer may be null. A missing tag sets the count to 0, but so does a tag stored
  // with an empty list, which still returns 1.
  int has_attribute(Dicom_tag tag, int* value_count) const override {
    const auto it = attributes_m.find(tag);
    if (value_count != nullptr)
      *value_count = it == attributes_m.end() ? 0 : static_cast<int>(it->second.size());
    return it != attributes_m.end() ? 1 : 0;
  }
  // The index counts from 0. A missing tag and an index past the last value both give no text,
  // whereas a stored empty string is given as a value.
  std::optional<std::string> get_attribute_text(Dicom_tag tag, unsigned long index,
                                                int /*flags*/) const override {
    const auto it = attributes_m.find(tag);
    if (it == attributes_m.end() || index >= it->second.size()) return std::nullopt;
    return it->second[index];
  }
  // The item is written only when 1 is returned.
  int get_view_code(Code_sequence_item& item) const override {
    if (!view_code_m) return 0;
    item = *view_code_m;
    return 1;
  }
  std::vector<Code_sequence_item> get_view_modifiers() const override { return modifiers_m; }

  // Replaces the whole value list of the tag; it does not append.
  void set(unsigned group, unsigned element, std::vector<std::string> values) {
    attributes_m[make_dicom_tag(group, element)] = std::move(values);
  }

  int width_m = 0;
  int height_m = 0;
  unsigned short bits_m = 0;     // 0: the caller's default
  unsigned short samples_m = 0;  // 0: the caller's default
  std::map<Dicom_tag, std::vector<std::string>> attributes_m;
  std::optional<Code_sequence_item> view_code_m;
  std::vector<Code_sequence_item> modifiers_m;
};

// An image that is no DICOM Image.
class Test_plain_image : public IPipe_image {
 public:
  // With the height below this makes 100 pixels, the number the default compression case counts
  // on.
  int get_width() const override { return 10; }
  int get_height() const override { return 10; }
};

// The byte size is a field of its own and is not computed from the dimensions, so a test must set
// both to match.
class Test_cached_image : public QK_image {
 public:
  int get_width() const override { return width_m; }
  int get_height() const override { return height_m; }
  std::size_t get_byte_size() const override { return bytes_m; }
  int width_m = 0;
  int height_m = 0;
  std::size_t bytes_m = 0;
};

// Counts as in use as soon as it is attached, because use_m starts at 1. Bytes, layers and
// fraction are independent fields; nothing keeps them consistent.
class Test_compressed_state : public Compressed_state {
 public:
  int use_compression() const override { return use_m; }
  long get_bytes() const override { return bytes_m; }
  int get_layer() const override { return layers_m; }
  double get_fraction_bytes() const override { return fraction_m; }
  int use_m = 1;
  long bytes_m = 0;
  int layers_m = 0;
  double fraction_m = 1.0;
};

// Model attributes by tag name, for one pipeline and one image index.
class Test_model_container : public IImage_pipe_container,
                             public IImage_pipe_entry,
                             public IAttribute_source {
 public:
  // One object plays all three roles. The lookup goes from pipeline to entry to attribute source
  // and gets this same object at each step, or null when the pipeline or the image index is not
  // the configured one.
  const IImage_pipe_entry* get_entry(const Image_pipeline* pipe) const override {
    return pipe == pipe_m ? this : nullptr;
  }
  const IAttribute_source* get_attribute_source(int image_index) const override {
    return image_index == image_index_m ? this : nullptr;
  }
  int get_attribute(const Attribute_tag& tag, Attribute_value& value) const override {
    const auto it = values_m.find(tag.get_name());
    // A tag that is not a model tag is refused even when its name is in the map, and the value
    // then stays as it was.
    if (!tag.is_model() || it == values_m.end()) return 0;
    value = it->second;
    return 1;
  }
  // Must be set to the pipeline under test; while it is null, no real pipeline finds an entry.
  const Image_pipeline* pipe_m = nullptr;
  int image_index_m = 0;
  std::map<std::string, Attribute_value> values_m;
};

// Hands out what the test puts into its fields. The pointers are not owned, so their targets must
// live as long as the pipeline is used; null means that there is nothing to give.
class Info_pipeline : public Test_pipeline {
 public:
  const IPipe_image* get_pipe_image() const override { return pipe_image_m; }
  const Compressed_state* get_compressed_state() const override { return compressed_m; }
  int get_original_image_laterality() const override { return laterality_m; }
  int get_view_width() const override { return view_width_m; }
  int get_view_height() const override { return view_height_m; }
  int is_hardware_rendering() const override { return hardware_m; }
  int is_resampled() const override { return resampled_m; }
  const IImage_pipe_container* get_image_pipe_container() const override { return container_m; }
  int get_image_index() const override { return image_index_m; }

  const IPipe_image* pipe_image_m = nullptr;
  const Compressed_state* compressed_m = nullptr;
  int laterality_m = 0;
  int view_width_m = 0;
  int view_height_m = 0;
  int hardware_m = 0;
  int resampled_m = 0;
  const IImage_pipe_container* container_m = nullptr;
  int image_index_m = 0;
};

// Adds the image count and the sync group to the basic test view; group 0 stands for no group.
class Info_view : public Test_view {
 public:
  int get_real_num_images() const override { return real_num_images_m; }
  int get_sync_group() const override { return sync_group_m; }
  int real_num_images_m = 0;
  int sync_group_m = 0;
};

// A pipeline shown in a view with a DICOM image; the application is
// installed for localisation while the host lives.
struct Info_host {
  // Links view and pipeline in both directions, since tokens start from the pipeline and reach the
  // view through it. The application is installed globally, so two hosts alive at once would
  // disturb each other.
  Info_host() {
    view.app_m = &app;
    view.pipe_m = &pipe;
    pipe.view_m = &view;
    pipe.pipe_image_m = &image;
    qk_set_app(&app);
  }
  // Runs before the members are destroyed, so the global pointer never refers to a dead
  // application.
  ~Info_host() { qk_set_app(nullptr); }
  // A copy would keep pointers into the original, and its destructor would uninstall the
  // application too early.
  Info_host(const Info_host&) = delete;
  Info_host& operator=(const Info_host&) = delete;

  // Evaluates `expression` through a section of that text.
  int evaluate(const std::string& expression, Attribute_value& value,
               unsigned long value_index = 0) {
    // The section lives only for this call; its text value is the expression to evaluate.
    Tagparse section("Data");
    section.set_value(expression);
    return get_im_info_attribute(&pipe, &section, value, value_index);
  }

  Test_application app;
  Test_dicom_image image;
  Info_pipeline pipe;
  Info_view view;
};
