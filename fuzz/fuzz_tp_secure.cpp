// make_tp_secure_s gives text free of delimiters, entities and control bytes
// for any bytes, and restore_tp_secure_s gives the bytes back exactly;
// restoring arbitrary text never fails.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "host/tagparse.h"

namespace {

bool is_unsafe_byte(unsigned char c) {
  return c < 0x20 || c == 0x7f || c == '<' || c == '>' || c == '&';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string secure = Tagparse::make_tp_secure_s(bytes);
  for (unsigned char c : secure)
    if (is_unsafe_byte(c)) fuzz_fail("make_tp_secure_s left an unsafe byte");
  if (Tagparse::restore_tp_secure_s(secure) != bytes)
    fuzz_fail("the escaped text does not restore");

  // Any stored text restores to something, and escaping that restores again.
  const std::string restored = Tagparse::restore_tp_secure_s(bytes);
  if (restored.size() > bytes.size()) fuzz_fail("restore_tp_secure_s grew the text");
  if (Tagparse::restore_tp_secure_s(Tagparse::make_tp_secure_s(restored)) != restored)
    fuzz_fail("restored text does not survive another round");
  return 0;
}
