// What a surface offers the view beyond Image_display: a fresh frame, the
// picture of each pane under the overlays and, for a surface that keeps
// its retained list between frames, that list in groups, one per overlay,
// so that a change to one overlay replaces only its group.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// A pane's picture: grey (1 channel) or red, green, blue (3), row-major.
struct Pane_picture {
  int width = 0;
  int height = 0;
  int channels = 1;
  std::vector<std::uint8_t> pixels;
};

class Frame_surface {
 public:
  virtual ~Frame_surface() = default;
  // A full repaint: forgets the retained list, the immediate list and the
  // pane pictures; the view then puts and lays out everything again.
  virtual void begin_frame() = 0;
  // The picture of a pane at (x, y): width x height grey values, row-major;
  // it replaces an earlier picture of the same pane.
  virtual void put_pane_image(int x, int y, int width, int height,
                              std::vector<std::uint8_t> grey) = 0;
  // The picture of a pane at (x, y), grey or colour. A surface that shows
  // only grey gets a colour picture's green channel.
  virtual void put_pane_picture(int x, int y, const Pane_picture& picture) {
    if (picture.channels == 1) {
      put_pane_image(x, y, picture.width, picture.height, picture.pixels);
      return;
    }
    std::vector<std::uint8_t> grey(picture.pixels.size() / 3);
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = picture.pixels[i * 3 + 1];
    put_pane_image(x, y, picture.width, picture.height, std::move(grey));
  }

  // Whether the retained groups below are kept between frames. When not,
  // the view repaints every frame in full.
  virtual bool keeps_retained_groups() const { return false; }
  // The retained calls between these two replace the group `key`. Groups
  // are shown in the order of their keys, then the retained calls made
  // outside any group.
  virtual void begin_retained_group(std::uint64_t /*key*/) {}
  virtual void end_retained_group() {}
  virtual void drop_retained_group(std::uint64_t /*key*/) {}
  // Forgets the retained calls made outside any group.
  virtual void drop_loose_retained() {}
};
