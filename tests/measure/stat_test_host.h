// The test host of the region and circle statistics: an in-memory grayscale
// image whose pixel buffer holds exactly width x height pixels (so the
// address sanitizer sees any read outside it), and the overlay fixture with
// that image.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/image_data.h"
#include "tests/support/overlay_fixture.h"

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

// The overlay laid out at (0, 0) 400 x 300 on a recording surface; the
// pipeline shows a 100 x 80 unsigned 16-bit image under the identity
// mapping.
template <class Overlay>
class Stat_fixture : public Overlay_fixture<Overlay> {
 protected:
  static constexpr int width = 400;
  static constexpr int height = 300;

  Stat_fixture() : Overlay_fixture<Overlay>({width, height}) { this->host.pipe.image_m = &image; }

  Stat_test_image image{100, 80, Pixel_storage::unsigned_16};
};
