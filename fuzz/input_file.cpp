/*
 * Keeps one in-memory file for the whole process and empties it before each write, so that a short
 * input leaves no tail of a longer one.
 */
#include "fuzz/input_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include "fuzz/fuzz_input.h"

const std::string& fuzz_input_file(const std::uint8_t* data, std::size_t size) {
  static const int file = memfd_create("fuzz_input", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(file);
  if (file < 0 || ftruncate(file, 0) != 0) fuzz_fail("no input file");
  if (size != 0 && pwrite(file, data, size, 0) != static_cast<ssize_t>(size))
    fuzz_fail("input file not written");
  return path;
}
