/*
 * Keeps recently used images in a list ordered by use, where a hit or an insertion moves an entry
 * to the front and trimming removes from the back. One mutex guards the list and the running byte
 * total, which must change together.
 */
#include "viewer/frame_cache.h"

#include <algorithm>

#include "viewer/dicom_image.h"

// A limit of 0 images is raised to 1.
Frame_cache::Frame_cache(std::size_t max_images, std::size_t max_bytes)
    : max_images_m(std::max<std::size_t>(max_images, 1)), max_bytes_m(max_bytes) {}

std::shared_ptr<const Dicom_image> Frame_cache::find(const void* key) {
  std::lock_guard<std::mutex> guard(lock_m);
  const auto it = std::find_if(entries_m.begin(), entries_m.end(),
                               [&](const Entry& e) { return e.key == key; });
  if (it == entries_m.end()) return nullptr;
  // Splicing relinks the node without copying the image pointer.
  entries_m.splice(entries_m.begin(), entries_m, it);
  return entries_m.front().image;
}

void Frame_cache::put(const void* key, std::shared_ptr<const Dicom_image> image) {
  if (image == nullptr) return;
  std::lock_guard<std::mutex> guard(lock_m);
  const auto it = std::find_if(entries_m.begin(), entries_m.end(),
                               [&](const Entry& e) { return e.key == key; });
  if (it != entries_m.end()) {
    bytes_m -= it->bytes;
    entries_m.erase(it);
  }
  // The size is stored with the entry, so removal subtracts exactly what was added.
  const std::size_t size = image->get_byte_size();
  entries_m.push_front({key, std::move(image), size});
  bytes_m += size;
  trim_locked();
}

// The caller must hold lock_m. With limits of 2 images and 100 bytes, sizes 50, 30, 60 from newest
// to oldest lose only the 60.
void Frame_cache::trim_locked() {
  // The newest entry stays even when it alone is over the byte bound.
  while (entries_m.size() > 1 && (entries_m.size() > max_images_m || bytes_m > max_bytes_m)) {
    bytes_m -= entries_m.back().bytes;
    entries_m.pop_back();
  }
}

void Frame_cache::clear() {
  std::lock_guard<std::mutex> guard(lock_m);
  entries_m.clear();
  bytes_m = 0;
}

std::size_t Frame_cache::size() const {
  std::lock_guard<std::mutex> guard(lock_m);
  return entries_m.size();
}

std::size_t Frame_cache::bytes() const {
  std::lock_guard<std::mutex> guard(lock_m);
  return bytes_m;
}
