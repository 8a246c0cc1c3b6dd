/*
 * Allocates, reads out and edits the pixels of one image. The constructor fills exactly one of the
 * three vectors, chosen by data type, and the other methods find the pixels by that type or by
 * which vector has elements. The value range is either told by a decoder or scanned for on
 * request.
 */
#include "viewer/pixel_buffer.h"

#include <algorithm>

// The sides are checked first, which keeps the product at 2^30 or less. 32768 x 2048 is just
// accepted, 32768 x 2049 is not.
bool Pixel_buffer::valid_size_s(long long width, long long height) {
  return width > 0 && height > 0 && width <= max_side && height <= max_side &&
         static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) <=
             max_pixels;
}

Pixel_buffer::Pixel_buffer(int width, int height, int data_type, Fill fill) {
  const bool known_type = data_type == unsigned_8 || data_type == unsigned_16 ||
                          data_type == signed_16 || data_type == signed_32 || data_type == rgb_8;
  // Returning here leaves the size at 0 x 0, which is what empty() tests.
  if (!known_type || !valid_size_s(width, height)) return;
  width_m = width;
  height_m = height;
  data_type_m = data_type;
  const auto make = [fill](auto& values, std::size_t count) {
    if (fill == Fill::zero)
      values.assign(count, 0);
    else
      values.resize(count);
  };
  switch (data_type) {
    case unsigned_8:
      make(bytes_m, pixel_count());
      break;
    case rgb_8:
      make(bytes_m, pixel_count() * 3);
      break;
    case signed_32:
      make(longs_m, pixel_count());
      break;
    default:
      make(words_m, pixel_count());
      break;
  }
}

int Pixel_buffer::get_bits(Auto_bits_pointer& bits) const {
  if (empty()) {
    bits.bits = nullptr;
    return 0;
  }
  if (!bytes_m.empty())
    bits.bits = bytes_m.data();
  else if (!longs_m.empty())
    bits.bits = longs_m.data();
  else
    bits.bits = words_m.data();
  return 1;
}

std::size_t Pixel_buffer::byte_size() const {
  return bytes_m.size() + words_m.size() * sizeof(std::uint16_t) +
         longs_m.size() * sizeof(std::int32_t);
}

// The range is taken as told. Writing through bytes(), words() or longs() does not clear it, so
// whoever changes values that way must set it again.
void Pixel_buffer::set_value_range(int low, int high) {
  has_range_m = true;
  low_m = low;
  high_m = high;
}

void Pixel_buffer::set_value(int x, int y, int value) {
  if (x < 0 || y < 0 || x >= width_m || y >= height_m) return;
  content_id_m.renew();
  // The pixel overwritten may have held the smallest or largest value, so the next value_range()
  // has to scan.
  has_range_m = false;
  const std::size_t i =
      static_cast<std::size_t>(y) * static_cast<std::size_t>(width_m) + static_cast<std::size_t>(x);
  switch (data_type_m) {
    case unsigned_8:
      bytes_m[i] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
      break;
    case unsigned_16:
      words_m[i] = static_cast<std::uint16_t>(std::clamp(value, 0, 65535));
      break;
    case signed_32:
      longs_m[i] = value;
      break;
    case rgb_8:
      break;
    default:
      // -5 is stored as 65531, and 40000 is first clamped to 32767.
      words_m[i] =
          static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(value, -32768, 32767)));
      break;
  }
}

void Pixel_buffer::value_range(int& low, int& high) const {
  low = high = 0;
  const std::size_t n = pixel_count();
  if (n == 0) return;
  if (has_range_m) {
    low = low_m;
    high = high_m;
    return;
  }
  // Starting from the first pixel, not from 0, keeps an image of values 5 to 9 from reporting 0 as
  // its low. The result is not kept, so each call scans again.
  low = high = value_at(0);
  for (std::size_t i = 1; i < n; ++i) {
    const int v = value_at(i);
    low = std::min(low, v);
    high = std::max(high, v);
  }
}
