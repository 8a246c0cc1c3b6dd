/*
 * Creates the folder with mkdtemp, which fills in the X's in place; after a failure path_m stays
 * empty.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <system_error>

Temp_dir::Temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "overlay-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) path_m = pattern;
}

Temp_dir::~Temp_dir() {
  std::error_code ignored;
  if (!path_m.empty()) std::filesystem::remove_all(path_m, ignored);
}
