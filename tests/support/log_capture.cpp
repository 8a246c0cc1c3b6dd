/*
 * Points the log at a temporary file and reads it back on demand. The log and lines() share one
 * FILE and so one position, which is why a read has to put that position back. texts() builds on
 * lines() and strips the prefix from each line.
 */
#include "tests/support/log_capture.h"

#include <regex>

#include "host/qk_log.h"

Log_capture::Log_capture() : file_m(std::tmpfile()) { qk_set_log_stream(file_m); }

Log_capture::~Log_capture() {
  // The log lets go of the stream before it is closed.
  qk_set_log_stream(nullptr);
  if (file_m != nullptr) std::fclose(file_m);
}

std::vector<std::string> Log_capture::lines() const {
  std::vector<std::string> result;
  if (file_m == nullptr) return result;
  std::fflush(file_m);
  const long end = std::ftell(file_m);
  std::rewind(file_m);
  std::string content;
  for (int c = std::fgetc(file_m); c != EOF; c = std::fgetc(file_m))
    content += static_cast<char>(c);
  // Back to the old end, where the next log line belongs.
  std::fseek(file_m, end, SEEK_SET);
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t newline = content.find('\n', start);
    // An unfinished last line still counts: "a\nb" gives "a" and "b", while "a\n" gives just "a".
    if (newline == std::string::npos) {
      result.push_back(content.substr(start));
      break;
    }
    result.push_back(content.substr(start, newline - start));
    start = newline + 1;
  }
  return result;
}

std::vector<std::string> Log_capture::texts() const {
  std::vector<std::string> result;
  for (const std::string& line : lines()) result.push_back(strip_prefix(line));
  return result;
}

void Log_capture::clear() {
  if (file_m == nullptr) return;
  std::fclose(file_m);
  file_m = std::tmpfile();
  qk_set_log_stream(file_m);
}

std::string Log_capture::strip_prefix(const std::string& line) {
  static const std::regex prefix(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} T\d+ )");
  std::smatch match;
  if (std::regex_search(line, match, prefix)) return match.suffix().str();
  return line;
}
