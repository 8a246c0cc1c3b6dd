// The viewer's stored-record file: whatever reads writes back to text that
// reads to the same records and writes the same text again; text that does
// not read leaves the store as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "viewer/record_store.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s\n--- text\n%s\n", what, text.c_str());
  std::abort();
}

Record_store prior_store() {
  Record_store store;
  Pipe_overlay& record = store.create_record(0, 1);
  record.put_value("type", "annotation_line");
  record.put_value("sx", "10");
  store.create_record(3, 7).put_value("type", "annotation_point");
  return store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Record_store store = prior_store();
  const Record_store before = prior_store();
  std::string error;
  if (!store.read_text(text, error)) {
    if (!store.same_records(before)) fail("a failed read changed the store", std::string(text));
    if (error.empty()) fail("a failed read gave no reason", std::string(text));
    return 0;
  }
  std::string written;
  store.write_text(written);
  Record_store again;
  if (!again.read_text(written, error))
    fail(("the written text does not read: " + error).c_str(), written);
  if (!again.same_records(store)) fail("the written text reads to other records", written);
  std::string rewritten;
  again.write_text(rewritten);
  if (rewritten != written) fail("the records write differently", rewritten);
  return 0;
}
