/*
 * Orders files by latest use and releases the least recent past a bound.
 */
#include "viewer/header_keeper.h"

#include <algorithm>

#include "viewer/dicom_file.h"

void Header_keeper::used(const Dicom_file* file) {
  const Dicom_file* released = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_m);
    const auto it = std::find(files_m.begin(), files_m.end(), file);
    if (it != files_m.end()) {
      files_m.splice(files_m.begin(), files_m, it);
      return;
    }
    files_m.push_front(file);
    if (files_m.size() <= max_headers_m) return;
    released = files_m.back();
    files_m.pop_back();
  }
  // Runs after the guard's scope has ended, so other callers don't wait for it.
  released->release();
}
