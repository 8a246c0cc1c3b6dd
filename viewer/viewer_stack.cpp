/*
 * Builds the list of images a view walks, from ready-made images or from the frames of an opened
 * file, with a second list for scanograms. Slices made from a file are given pointers to this
 * stack's cache and header keeper, so they must not outlive the stack. Lookups hand out plain
 * pointers to images the stack still owns.
 */
#include "viewer/viewer_stack.h"

#include "viewer/dicom_file.h"
#include "viewer/stack_slice.h"

Viewer_stack::~Viewer_stack() {
  // Decoded images go before the slices that are their keys.
  cache_m.clear();
  images_m.clear();
  scanograms_m.clear();
}

std::unique_ptr<Viewer_stack> Viewer_stack::from_file(const std::string& path, std::string& error) {
  std::shared_ptr<Dicom_file> file = Dicom_file::open(path, Dicom_file::Keep::header, error);
  if (file == nullptr) return nullptr;
  auto stack = std::make_unique<Viewer_stack>();
  for (int frame = 0; frame < file->frame_count(); ++frame) stack->add_frame(file, frame);
  stack->multiframe_m = file->frame_count() > 1;
  for (const std::string& warning : file->warnings()) stack->add_warning(path + ": " + warning);
  stack->set_label(path);
  return stack;
}

// Null is refused with -1, so an index of 0 or more names an image that is really in the list.
int Viewer_stack::add_image(std::unique_ptr<View_image> image) {
  if (image == nullptr) return -1;
  images_m.push_back(std::move(image));
  return size() - 1;
}

void Viewer_stack::add_frame(const std::shared_ptr<const Dicom_file>& file, int frame) {
  images_m.push_back(std::make_unique<Stack_slice>(file, frame, &cache_m, &headers_m));
}

void Viewer_stack::add_scanogram(std::unique_ptr<View_image> image) {
  if (image != nullptr) scanograms_m.push_back(std::move(image));
}

void Viewer_stack::add_scanogram_frame(const std::shared_ptr<const Dicom_file>& file, int frame) {
  scanograms_m.push_back(std::make_unique<Stack_slice>(file, frame, &cache_m, &headers_m));
}

View_image* Viewer_stack::image(int index) const {
  if (index < 0 || index >= size()) return nullptr;
  return images_m[static_cast<std::size_t>(index)].get();
}

// has_scanogram() returns the number of scanograms, so it serves as the upper bound here.
View_image* Viewer_stack::scanogram_image(int index) const {
  if (index < 0 || index >= has_scanogram()) return nullptr;
  return scanograms_m[static_cast<std::size_t>(index)].get();
}
