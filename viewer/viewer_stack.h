// The reference host's stack: the images a view walks through, in stack
// order, with the scanograms taken with them. Images read from files decode
// lazily through the stack's bounded frame cache; images made in memory
// are held decoded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/stack.h"
#include "viewer/frame_cache.h"
#include "viewer/header_keeper.h"
#include "viewer/view_image.h"

class Dicom_file;

class Viewer_stack : public Stack {
 public:
  Viewer_stack() = default;
  Viewer_stack(const Viewer_stack&) = delete;
  Viewer_stack& operator=(const Viewer_stack&) = delete;
  ~Viewer_stack() override;

  // Every frame of a file, in order (one image for a single-frame file).
  static std::unique_ptr<Viewer_stack> from_file(const std::string& path, std::string& error);

  // Appends an image; the stack owns it. Returns its index.
  int add_image(std::unique_ptr<View_image> image);
  // Appends one frame of an opened file, as an image or as a scanogram.
  void add_frame(const std::shared_ptr<const Dicom_file>& file, int frame);
  void add_scanogram(std::unique_ptr<View_image> image);
  void add_scanogram_frame(const std::shared_ptr<const Dicom_file>& file, int frame);

  int size() const { return static_cast<int>(images_m.size()); }
  View_image* image(int index) const;
  View_image* scanogram_image(int index) const;

  // Stack.
  int num_images() const override { return size(); }
  Pyramid* nth_image(int index) const override { return image(index); }
  int has_scanogram() const override { return static_cast<int>(scanograms_m.size()); }
  Pyramid* scanogram(int index) const override { return scanogram_image(index); }

  // What the stack is, for messages ("CT series 1.2.3, 20 images").
  const std::string& label() const { return label_m; }
  void set_label(std::string label) { label_m = std::move(label); }
  // Problems met while the stack was made; its images are still usable.
  const std::vector<std::string>& warnings() const { return warnings_m; }
  void add_warning(std::string warning) { warnings_m.push_back(std::move(warning)); }
  // Non-zero when the stack is the frames of one multi-frame file.
  bool is_multiframe() const { return multiframe_m; }

  Frame_cache& cache() { return cache_m; }

 private:
  // The cache and the keeper go after the images that use them.
  Frame_cache cache_m;
  Header_keeper headers_m;
  std::vector<std::unique_ptr<View_image>> images_m;
  std::vector<std::unique_ptr<View_image>> scanograms_m;
  std::string label_m;
  std::vector<std::string> warnings_m;
  bool multiframe_m = false;
};
