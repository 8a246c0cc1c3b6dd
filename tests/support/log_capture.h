// Captures what qk_log writes to the error stream while it is alive, so tests
// can check the exact lines. The stream goes back to stderr on destruction.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class Log_capture {
 public:
  Log_capture();
  ~Log_capture();
  Log_capture(const Log_capture&) = delete;
  Log_capture& operator=(const Log_capture&) = delete;

  // Every line written so far, without the trailing line feed.
  std::vector<std::string> lines() const;
  // The same lines without the "YYYY-MM-DD hh:mm:ss.mmm T<thread> " prefix;
  // a line without that prefix is returned whole.
  std::vector<std::string> texts() const;
  // Forgets what was captured so far.
  void clear();

  // The message text of a line, or the whole line when it has no prefix.
  static std::string strip_prefix(const std::string& line);

 private:
  std::FILE* file_m = nullptr;
};
