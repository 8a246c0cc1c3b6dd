// The decoded pixels of one image frame, row-major. Grey images are held in
// one of the three storage types overlays read (unsigned 8-bit, unsigned
// 16-bit, signed 16-bit) or, for 32-bit data whose values need more than 16
// bits, as signed 32-bit values, a type of the viewer's own. Values are the
// stored values with the bits outside Bits Stored removed (and sign-extended
// for signed data). Colour images are held as 8-bit red, green and blue,
// interleaved, as displayed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "host/image_data.h"

// A content identity taken afresh by every new, copied or assigned buffer.
class Content_id {
 public:
  Content_id() : value_m(next_s()) {}
  Content_id(const Content_id&) : value_m(next_s()) {}
  Content_id& operator=(const Content_id&) {
    value_m = next_s();
    return *this;
  }
  ~Content_id() = default;
  void renew() { value_m = next_s(); }
  unsigned long long value() const { return value_m; }

 private:
  static unsigned long long next_s() {
    static std::atomic<unsigned long long> counter{0};
    return ++counter;
  }
  unsigned long long value_m;
};

// Leaves new elements uninitialised, for buffers that are written whole.
template <class T>
struct Uninitialised_allocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = Uninitialised_allocator<U>;
  };
  using std::allocator<T>::allocator;
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

class Pixel_buffer : public Pixel_storage {
 public:
  // The largest image accepted, so that outside input never makes us
  // allocate without a bound (a 16-bit image of this size takes 128 MiB).
  static constexpr std::size_t max_pixels = 64u * 1024u * 1024u;
  static constexpr int max_side = 32768;
  // Storage types of the viewer's own, beside Pixel_storage's.
  static constexpr int signed_32 = 5;
  static constexpr int rgb_8 = 8;

  Pixel_buffer() = default;
  // An image of width x height pixels of `data_type`, all 0 (or, for a
  // decoder that writes every pixel, left as they come); an empty buffer
  // when the size or type is out of range.
  enum class Fill { zero, none };
  Pixel_buffer(int width, int height, int data_type, Fill fill = Fill::zero);

  static bool valid_size_s(long long width, long long height);

  int get_width() const override { return width_m; }
  int get_height() const override { return height_m; }
  int get_data_type() const override { return data_type_m; }
  int get_bits(Auto_bits_pointer& bits) const override;
  int get_bits_stored() const override { return bits_stored_m; }
  unsigned long long get_content_id() const override { return content_id_m.value(); }
  void set_bits_stored(int bits) { bits_stored_m = bits; }

  bool empty() const { return width_m == 0 || height_m == 0; }
  std::size_t pixel_count() const {
    return static_cast<std::size_t>(width_m) * static_cast<std::size_t>(height_m);
  }
  std::size_t byte_size() const;

  // The value at (x, y); callers keep 0 <= x < width and 0 <= y < height.
  int value(int x, int y) const {
    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_m) +
                          static_cast<std::size_t>(x);
    return value_at(i);
  }
  // For colour images: the green value.
  int value_at(std::size_t index) const {
    switch (data_type_m) {
      case unsigned_8:
        return bytes_m[index];
      case unsigned_16:
        return words_m[index];
      case signed_32:
        return longs_m[index];
      case rgb_8:
        return bytes_m[index * 3 + 1];
      default:
        return static_cast<std::int16_t>(words_m[index]);
    }
  }
  // Grey images only; values outside the type's range are clamped.
  void set_value(int x, int y, int value);
  bool is_colour() const { return data_type_m == rgb_8; }
  // 32-bit values above the signed range are held less this offset (the
  // stored value is the held one plus the offset); 0 otherwise.
  long long value_offset() const { return value_offset_m; }
  void set_value_offset(long long offset) { value_offset_m = offset; }

  // The raw storage, for decoders and renderers: bytes (unsigned 8-bit and
  // colour, 3 a pixel), words (16-bit, signed in two's complement), longs.
  // Who may write the pixels gets a buffer of new content.
  std::uint8_t* bytes() {
    content_id_m.renew();
    return bytes_m.data();
  }
  std::uint16_t* words() {
    content_id_m.renew();
    return words_m.data();
  }
  std::int32_t* longs() {
    content_id_m.renew();
    return longs_m.data();
  }
  const std::uint8_t* bytes() const { return bytes_m.data(); }
  const std::uint16_t* words() const { return words_m.data(); }
  const std::int32_t* longs() const { return longs_m.data(); }

  // Smallest and largest value; (0, 0) for an empty buffer. A decoder that
  // found them while writing the pixels tells them (set_value forgets them).
  void value_range(int& low, int& high) const;
  void set_value_range(int low, int high);

 private:
  int width_m = 0;
  int height_m = 0;
  int data_type_m = unsigned_8;
  int bits_stored_m = 0;  // 0: not known
  Content_id content_id_m;
  std::vector<std::uint8_t, Uninitialised_allocator<std::uint8_t>> bytes_m;  // 8-bit; colour
  // 16-bit; signed values in two's complement
  std::vector<std::uint16_t, Uninitialised_allocator<std::uint16_t>> words_m;
  std::vector<std::int32_t, Uninitialised_allocator<std::int32_t>> longs_m;  // signed 32-bit
  long long value_offset_m = 0;
  bool has_range_m = false;
  int low_m = 0;
  int high_m = 0;
};
