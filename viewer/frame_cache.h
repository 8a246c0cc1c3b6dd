// A bounded cache of decoded images: the most recently used ones are kept
// up to a number of images and a number of bytes, so that walking a long
// stack never holds more than that decoded (plus the images on screen,
// which their pipelines hold). Thread-safe.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>

class Dicom_image;

class Frame_cache {
 public:
  static constexpr std::size_t default_images = 24;
  static constexpr std::size_t default_bytes = 512u * 1024u * 1024u;

  explicit Frame_cache(std::size_t max_images = default_images,
                       std::size_t max_bytes = default_bytes);

  // The image kept for `key`, made the most recent; null when none is.
  std::shared_ptr<const Dicom_image> find(const void* key);
  // Keeps `image` for `key` (replacing one kept) and lets the oldest go
  // while the bounds are exceeded.
  void put(const void* key, std::shared_ptr<const Dicom_image> image);
  void clear();

  std::size_t size() const;
  std::size_t bytes() const;

 private:
  struct Entry {
    const void* key;
    std::shared_ptr<const Dicom_image> image;
    std::size_t bytes;
  };
  void trim_locked();

  mutable std::mutex lock_m;
  std::list<Entry> entries_m;  // most recent first
  std::size_t bytes_m = 0;
  std::size_t max_images_m;
  std::size_t max_bytes_m;
};
