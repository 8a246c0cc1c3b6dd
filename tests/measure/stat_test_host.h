// The test host of the region and circle statistics: an in-memory grayscale
// image whose pixel buffer holds exactly width x height pixels (so the
// address sanitizer sees any read outside it), and a fixture that wires an
// overlay to the test host, a recording surface and that image.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/image_data.h"
#include "tests/support/test_host.h"
#include "viewer/recording_display.h"

class Stat_test_storage : public Pixel_storage {
 public:
  Stat_test_storage(int width, int height, int type)
      : width_m(width), height_m(height), type_m(type) {
    const std::size_t bytes = type == unsigned_8 ? 1 : 2;
    data_m.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bytes, 0);
  }
  int get_width() const override { return width_m; }
  int get_height() const override { return height_m; }
  int get_data_type() const override { return type_m; }
  int get_bits(Auto_bits_pointer& bits) const override {
    bits.bits = data_m.data();
    return 1;
  }
  void set(int x, int y, int value) {
    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_m) +
                          static_cast<std::size_t>(x);
    if (type_m == unsigned_8) {
      data_m[i] = static_cast<std::uint8_t>(value);
    } else {
      const auto v = static_cast<std::uint16_t>(value);
      std::memcpy(&data_m[2 * i], &v, 2);
    }
  }
  void fill(int value) {
    for (int y = 0; y < height_m; ++y)
      for (int x = 0; x < width_m; ++x) set(x, y, value);
  }

 private:
  int width_m;
  int height_m;
  int type_m;
  std::vector<std::uint8_t> data_m;
};

class Stat_test_image : public QK_image {
 public:
  Stat_test_image(int width, int height, int type) : storage_m(width, height, type) {}
  int get_photometric() const override { return photometric_m; }
  const Pixel_storage* get_pixel_storage() const override {
    return has_storage_m ? &storage_m : nullptr;
  }
  int get_width() const override { return storage_m.get_width(); }
  int get_height() const override { return storage_m.get_height(); }

  Stat_test_storage storage_m;
  int photometric_m = 1;
  bool has_storage_m = true;
};

// The overlay on image 0 with id 5, laid out at (0, 0) 400 x 300 on a
// recording surface; the pipeline shows a 100 x 80 unsigned 16-bit image
// under the identity mapping.
template <class Overlay>
class Stat_fixture : public testing::Test {
 protected:
  static constexpr int id = 5;
  static constexpr int width = 400;
  static constexpr int height = 300;

  Stat_fixture() {
    host_m.pipe.image_m = &image_m;
    overlay_m.set_pipe(&host_m.pipe);
    overlay_m.set_id(id);
    overlay_m.set(&surface_m, 0, 0, width, height);
  }

  // The host's event sequence of one click: pick, press, release.
  void click(int x, int y) {
    overlay_m.pick(x, y);
    overlay_m.button_press(x, y, 1, 0, 0, nullptr);
    overlay_m.button_release(x, y, 1, 0, 0, nullptr);
  }
  // A press on the complete overlay, a drag to (x2, y2) and the release.
  bool drag(int x1, int y1, int x2, int y2) {
    if (overlay_m.pick(x1, y1) == 0) return false;
    overlay_m.button_press(x1, y1, 1, 0, 0, nullptr);
    overlay_m.pointer_drag((x1 + x2) / 2, (y1 + y2) / 2, 1, 0, 0, nullptr);
    overlay_m.pointer_drag(x2, y2, 1, 0, 0, nullptr);
    overlay_m.button_release(x2, y2, 1, 0, 0, nullptr);
    return true;
  }
  void layout() { overlay_m.set(&surface_m, 0, 0, width, height); }

  Test_host host_m;
  Recording_display surface_m{width, height};
  Stat_test_image image_m{100, 80, Pixel_storage::unsigned_16};
  Overlay overlay_m{&host_m.view, nullptr};
};
