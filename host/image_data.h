// Pixel content of a displayed image and its spacing sources.
#pragma once

#include <cstddef>

// Holds the pixel pointer handed out by Pixel_storage::get_bits.
struct Auto_bits_pointer {
  const void* bits = nullptr;
};

// Row-major pixel data of a cached image.
class Pixel_storage {
 public:
  static constexpr int unsigned_8 = 0;
  static constexpr int unsigned_16 = 1;
  static constexpr int signed_16 = 3;

  virtual ~Pixel_storage() = default;
  virtual int get_width() const { return 0; }
  virtual int get_height() const { return 0; }
  // 0 unsigned 8-bit, 1 unsigned 16-bit, 3 signed 16-bit.
  virtual int get_data_type() const { return -1; }
  // How many low bits of each value are in use (12 for most mammograms);
  // 0 when not known.
  virtual int get_bits_stored() const { return 0; }
  // A number naming the pixel content: no other content, of this storage or
  // any other, has it, and it changes whenever a pixel changes. Results
  // computed from the pixels are kept while it stays. 0 when not known:
  // such results are then computed afresh each time.
  virtual unsigned long long get_content_id() const { return 0; }
  // Non-zero when `bits` now points at width x height pixels.
  virtual int get_bits(Auto_bits_pointer& bits) const {
    bits.bits = nullptr;
    return 0;
  }
};

// The displayed (cached) image of a pipeline.
class QK_image {
 public:
  virtual ~QK_image() = default;
  // 0 or 1 for grayscale images.
  virtual int get_photometric() const { return -1; }
  virtual const Pixel_storage* get_pixel_storage() const { return nullptr; }
  virtual int get_width() const { return 0; }
  virtual int get_height() const { return 0; }
  virtual std::size_t get_byte_size() const { return 0; }
  // Non-zero when the image is held compressed (not all of it decoded).
  virtual int is_compressed() const { return 0; }
};

// Bytes the host lends out of its storage, valid while the lender lives.
template <class T>
struct Auto_heap_storage_pointer {
  const T* data = nullptr;
  std::size_t size = 0;
};

// One spacing source: two spacings in millimetres per pixel.
class Pixel_spacing {
 public:
  Pixel_spacing() = default;
  Pixel_spacing(double a, double b) : a_m(a), b_m(b), present_m(true) {}
  // 1 when the source is present; gives its two spacings in the source's order.
  int get_pixel_spacing(double& a, double& b) const {
    if (!present_m) return 0;
    a = a_m;
    b = b_m;
    return 1;
  }
  void set(double a, double b) {
    a_m = a;
    b_m = b;
    present_m = true;
  }
  void clear() { present_m = false; }

 private:
  double a_m = 0.0;
  double b_m = 0.0;
  bool present_m = false;
};

// The spacing sources of an image.
struct Pixel_spacing_info {
  Pixel_spacing imager_pixel_spacing_m;  // (0018,1164)
  Pixel_spacing pixel_spacing_m;         // (0028,0030)
  Pixel_spacing us_physical_delta_m;     // (0018,602C/602E)
  double magnification_factor_m = 0.0;   // (0018,1114); a source only when > 0
};
