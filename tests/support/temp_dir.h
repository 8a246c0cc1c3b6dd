// A fresh folder of the process's own under the system's temporary folder,
// removed with everything in it when the object goes. Tests that write
// files use one, so runs at the same time never share a path.
#pragma once

#include <filesystem>
#include <string>

class Temp_dir {
 public:
  Temp_dir();
  Temp_dir(const Temp_dir&) = delete;
  Temp_dir& operator=(const Temp_dir&) = delete;
  ~Temp_dir();
  std::string file(const std::string& name) const { return (path_m / name).string(); }
  const std::filesystem::path& path() const { return path_m; }

 private:
  std::filesystem::path path_m;
};
