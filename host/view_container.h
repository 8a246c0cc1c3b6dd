// The container of a view: the host object that holds a view's display set,
// its calibration store and its stack provider and gives them for a view.
// Every operation defaults to "absent" (null).
#pragma once

#include <vector>

class Calibration_store;
class IStack_provider;
class Image_view;

// Which images of its stack a view shows, and how its text is sized.
class Display_set {
 public:
  virtual ~Display_set() = default;
  // Non-zero when it filled `indices` with the displayed image indices.
  virtual int fill_index_list(std::vector<int>& indices) const {
    indices.clear();
    return 0;
  }
  // Non-zero when the information level of the view is fixed at 0.
  virtual int is_fixed_level() const { return 0; }
  // The default font size of the view's texts.
  virtual int get_default_font_size() const { return 12; }
};

class Image_view_container {
 public:
  virtual ~Image_view_container() = default;
  virtual IStack_provider* get_stack_provider(const Image_view* /*view*/) const { return nullptr; }
  virtual Calibration_store* get_calibration_store(const Image_view* /*view*/) const {
    return nullptr;
  }
  virtual Display_set* get_display_set(const Image_view* /*view*/) const { return nullptr; }
};
