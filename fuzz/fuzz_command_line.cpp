// The command line of overlay-viewer: the input is split at NUL bytes into
// arguments. Any arguments either parse into options within their limits
// (a layout of 1 to 8 by 1 to 8, a picture of 1 to 8192 by 1 to 8192, every
// stack source with a path) or give a message; the layout and size values
// alone parse the same way.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/overlay_viewer/options.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words = {"overlay-viewer"};
  std::string word;
  for (std::size_t i = 0; i < size && words.size() < 64; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  Viewer_options options;
  std::string message;
  if (parse_viewer_options(static_cast<int>(argv.size()), argv.data(), options, message) ==
      Parse_outcome::failure) {
    if (message.empty()) fail("a refusal without a message");
  } else {
    if (options.layout_rows < 1 || options.layout_rows > max_layout_side ||
        options.layout_columns < 1 || options.layout_columns > max_layout_side)
      fail("a layout beyond the limits");
    if (options.width < 1 || options.width > max_picture_side || options.height < 1 ||
        options.height > max_picture_side)
      fail("a picture size beyond the limits");
    for (const Image_source& source : options.sources)
      if (source.paths.empty()) fail("a source without a path");
  }
  int rows = 0;
  int columns = 0;
  std::string why;
  if (parse_layout(word, rows, columns, why) &&
      (rows < 1 || rows > max_layout_side || columns < 1 || columns > max_layout_side))
    fail("parse_layout beyond the limits: " + word);
  if (parse_picture_size(word, rows, columns, why) &&
      (rows < 1 || rows > max_picture_side || columns < 1 || columns > max_picture_side))
    fail("parse_picture_size beyond the limits: " + word);
  return 0;
}
