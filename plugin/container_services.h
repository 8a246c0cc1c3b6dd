// What the container's requests on the image share: finding the overlay's
// view, pipeline and image, and handing a pipeline command to the view.
#pragma once

#include <memory>

class Image_pipeline;
class Image_view;
class Pipe_modifier;
class Plugin_overlay;

struct Container_target {
  Image_view* view = nullptr;
  const Image_pipeline* pipe = nullptr;
  int image_index = -1;  // the view's index of the image the pipeline shows
};

// The overlay's view, pipeline and image; false when one is missing, after
// logging "Failed to get image pipe." or "Failed to get the image view."
// from `where`.
bool find_target(const Plugin_overlay* overlay, const char* where, Container_target& target);

// Applies `command` to the view's pipeline of the image, hands it to the
// synchronised views and asks for a repaint.
void apply_to_view(Image_view& view, std::unique_ptr<Pipe_modifier> command, int image_index);
