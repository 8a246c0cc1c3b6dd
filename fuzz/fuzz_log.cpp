/*
 * Opens the sink once and leaves logging unchanged if that fails.
 */
#include "fuzz/fuzz_log.h"

#include <cstdio>

#include "host/qk_log.h"

void fuzz_silence_logging() {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink != nullptr) qk_set_log_stream(sink);
}
