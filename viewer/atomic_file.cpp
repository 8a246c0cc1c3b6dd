#include "viewer/atomic_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

std::string temporary_name(const std::string& path) {
  static unsigned counter = 0;
  return path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter++);
}

std::string system_error() { return std::strerror(errno); }

}  // namespace

bool replace_file_atomically(const std::string& path,
                             const std::function<bool(const std::string&, std::string&)>& write,
                             std::string& error) {
  const std::string temporary = temporary_name(path);
  if (!write(temporary, error)) {
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = path + ": cannot replace the file (" + system_error() + ")";
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool write_file_atomically(const std::string& path, std::string_view content, std::string& error) {
  return replace_file_atomically(
      path,
      [&](const std::string& temporary, std::string& why) {
        std::FILE* file = std::fopen(temporary.c_str(), "wb");
        if (file == nullptr) {
          why = path + ": cannot create a file beside it (" + system_error() + ")";
          return false;
        }
        const bool written =
            std::fwrite(content.data(), 1, content.size(), file) == content.size() &&
            std::fflush(file) == 0 && fsync(fileno(file)) == 0;
        const bool closed = std::fclose(file) == 0;
        if (!written || !closed) {
          why = path + ": cannot write the file (" + system_error() + ")";
          return false;
        }
        return true;
      },
      error);
}

bool read_whole_file(const std::string& path, std::size_t max_size, std::string& content,
                     std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open file";
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) {
    error = path + ": cannot read file";
    return false;
  }
  if (static_cast<unsigned long long>(size) > max_size) {
    error = path + ": file is larger than " + std::to_string(max_size) + " bytes";
    return false;
  }
  in.seekg(0, std::ios::beg);
  content.assign(static_cast<std::size_t>(size), '\0');
  if (size > 0 && !in.read(content.data(), size)) {
    error = path + ": cannot read file";
    return false;
  }
  return true;
}
