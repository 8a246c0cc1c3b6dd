// Keeps the headers of the most recently used files of a series read and
// lets older ones go, so that answering attributes while walking a long
// series holds a bounded number of headers. Thread-safe.
#pragma once

#include <cstddef>
#include <list>
#include <mutex>

class Dicom_file;

class Header_keeper {
 public:
  explicit Header_keeper(std::size_t max_headers = 32) : max_headers_m(max_headers) {}
  // `file`'s header was used: it is kept, and the least recently used file
  // beyond the bound lets its header go.
  void used(const Dicom_file* file);

 private:
  std::mutex lock_m;
  std::list<const Dicom_file*> files_m;  // most recent first
  std::size_t max_headers_m;
};
