// What every fuzz target uses to read its input and to report a broken
// check (an abort, which libFuzzer records with the input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void fuzz_fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// The input as a stream of bytes; reading past its end gives zeros.
class Fuzz_input {
 public:
  Fuzz_input(const std::uint8_t* data, std::size_t size) : data_m(data), size_m(size) {}
  std::uint8_t byte() { return at_m < size_m ? data_m[at_m++] : 0; }
  int word() { return byte() | byte() << 8; }
  bool empty() const { return at_m >= size_m; }

 private:
  const std::uint8_t* data_m;
  std::size_t size_m;
  std::size_t at_m = 0;
};
