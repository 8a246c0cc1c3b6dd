// Stacks from files: a folder of DICOM files becomes one stack per Series
// Instance UID (several files given for one pane become one stack), each
// ordered by position along the slice normal (Image Position and
// Orientation (Patient)), by Instance Number when some image lacks that
// geometry. Only the headers are read; pixels are decoded when shown.
//
// Bad input leaves the good images usable and is described in `problems`:
// files that cannot be read or are not images, images of another size than
// most of their series (left out), images without geometry, images at the
// same position, more files than the scan takes.
#pragma once

#include <memory>
#include <string>
#include <vector>

class Viewer_stack;

// Files of a folder the scan reads at most; the rest are named in a problem.
inline constexpr std::size_t max_series_files = 20000;

struct Series_scan {
  std::vector<std::shared_ptr<Viewer_stack>> stacks;  // in order of their first file's name
  std::vector<std::string> problems;
};

// False with `error` when `folder` cannot be listed, is not a folder, or
// holds no image at all (the problems then say why).
bool scan_series_folder(const std::string& folder, Series_scan& scan, std::string& error);

// One stack of the images of `files`, ordered as a series; false with
// `error` when none of them is an image.
bool stack_of_files(const std::vector<std::string>& files, Series_scan& scan, std::string& error);
