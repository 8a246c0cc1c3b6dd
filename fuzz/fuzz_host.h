// The host the fuzz targets run overlays on: the test host with a small
// grey-level image, a non-trivial image-to-device mapping and a pixel
// spacing, so layouts, hit tests and measurements take their real paths.
#pragma once

#include <cstdint>
#include <vector>

#include "host/image_data.h"
#include "host/image_display.h"
#include "tests/support/test_host.h"

class Fuzz_pixels : public Pixel_storage {
 public:
  static constexpr int width = 64;
  static constexpr int height = 48;

  Fuzz_pixels();
  int get_width() const override { return width; }
  int get_height() const override { return height; }
  int get_data_type() const override { return unsigned_16; }
  int get_bits(Auto_bits_pointer& bits) const override;

 private:
  std::vector<std::uint16_t> pixels_m;
};

class Fuzz_image : public QK_image {
 public:
  int get_photometric() const override { return 1; }
  const Pixel_storage* get_pixel_storage() const override { return &pixels_m; }
  int get_width() const override { return Fuzz_pixels::width; }
  int get_height() const override { return Fuzz_pixels::height; }
  std::size_t get_byte_size() const override {
    return sizeof(std::uint16_t) * Fuzz_pixels::width * Fuzz_pixels::height;
  }

 private:
  Fuzz_pixels pixels_m;
};

// The test pipeline's mapping, saturated to the int range as a real
// pipeline's must be: stored coordinates can be anything.
class Fuzz_pipeline : public Test_pipeline {
 public:
  void transform_point(QK_Point& p) const override;
  void invert_point(QK_Point& p) const override;
};

// The test host's parts with the fuzz pipeline and image; installs its
// application as the process's while it lives.
struct Fuzz_host {
  static constexpr int viewport_size = 512;

  Fuzz_host();
  ~Fuzz_host();
  Fuzz_host(const Fuzz_host&) = delete;
  Fuzz_host& operator=(const Fuzz_host&) = delete;

  Test_application app;
  Fuzz_image image;
  Fuzz_pipeline pipe;
  Test_record_store store;
  Test_view view;
};

// A surface that only counts its drawing calls, with the recording
// surface's fixed text metrics: formatting every call as text, as the
// recording surface does for tests, took most of the fuzz targets' time.
class Fuzz_display : public Image_display {
 public:
  void get_size(int& width, int& height) override {
    width = Fuzz_host::viewport_size;
    height = Fuzz_host::viewport_size;
  }
  void draw_line(const QK_Line&) override { ++calls_m; }
  void add_line(const QK_Line&) override { ++calls_m; }
  void draw_rectangle(const QK_Rectangle&, int) override { ++calls_m; }
  void add_rectangle(const QK_Rectangle&, int) override { ++calls_m; }
  void draw_ellipse(const QK_Ellipse&, int) override { ++calls_m; }
  void add_ellipse(const QK_Ellipse&, int) override { ++calls_m; }
  void draw_string(const QK_String&, int, int) override { ++calls_m; }
  void add_string(const QK_String&, int, int) override { ++calls_m; }
  void add_arc(const QK_Arc&, int) override { ++calls_m; }
  void get_string_extent(const QK_String& text, int& ascent, int& descent, int& width) override;
  long calls() const { return calls_m; }

 private:
  long calls_m = 0;
};

// a + b, saturated to the int range.
int saturating_add(int a, int b);
