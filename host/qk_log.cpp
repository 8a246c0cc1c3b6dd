/*
 * Formats each message once as text, then sends it either to the system log, while that is open,
 * or as a stamped line to the chosen stream. The open flag, the stream and the last level are
 * process-wide atomics, and stream writes are serialised by the trace lock.
 */
#include "host/qk_log.h"

#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdarg>

namespace {

// Records the level of the latest message; qk_log does not filter by it.
std::atomic<int> global_log_level{qk_log_level::notice};
std::atomic<bool> system_log_open{false};
std::atomic<std::FILE*> log_stream{nullptr};

int syslog_priority(int level) {
  switch (level) {
    case qk_log_level::error:
      return LOG_ERR;
    case qk_log_level::warning:
      return LOG_WARNING;
    default:
      return LOG_NOTICE;
  }
}

}  // namespace

std::recursive_mutex& qk_trace_lock() {
  static std::recursive_mutex lock;
  return lock;
}

int qk_get_global_log_level() { return global_log_level.load(); }

void qk_open_system_log(const char* ident) {
  // openlog keeps the pointer, not the text: keep our own copy alive, so a
  // caller may pass a temporary.
  static std::mutex ident_lock;
  static std::string ident_copy;
  std::lock_guard<std::mutex> guard(ident_lock);
  // Close before changing ident_copy, because the open log still points at its buffer. The
  // exchange lets just one caller see true, so each open is matched by one closelog.
  if (system_log_open.exchange(false)) closelog();
  ident_copy = ident != nullptr ? ident : "";
  openlog(ident_copy.c_str(), LOG_PID, LOG_USER);
  system_log_open = true;
}

void qk_close_system_log() {
  if (system_log_open.exchange(false)) closelog();
}

bool qk_system_log_is_open() { return system_log_open.load(); }

void qk_set_log_stream(std::FILE* stream) { log_stream = stream; }

std::string qk_log_text(int level, std::string_view where, std::string_view message) {
  std::string text(where);
  text += " - ";
  if (level == qk_log_level::error) text += "ERROR - ";
  if (level == qk_log_level::warning) text += "WARNING - ";
  text += message;
  return text;
}

std::string qk_log_line(const std::tm& t, int milliseconds, unsigned long thread_id,
                        std::string_view text) {
  char stamp[64];
  // tm_year counts from 1900 and tm_mon from 0; the precisions pad with zeros, so 7 ms prints as
  // 007.
  std::snprintf(stamp, sizeof stamp, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, milliseconds);
  std::string line(stamp);
  line += " T";
  line += std::to_string(thread_id);
  line += ' ';
  line += text;
  return line;
}

std::string qk_escape_for_system_log(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Unsigned, so bytes from 0x80 up, as in UTF-8 text, are copied unchanged instead of comparing
  // as negative and below 0x20. A newline becomes \x0a, which keeps a message on one line.
  for (unsigned char c : text) {
    if (c == '%') {
      out += "%%";
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void qk_log(int level, std::string_view where, std::string_view message) {
  global_log_level = level;
  const std::string text = qk_log_text(level, where, message);
  if (system_log_open) {
    // Every "%" is doubled, so the escaped text is a format without directives.
    const std::string escaped = qk_escape_for_system_log(text);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    syslog(syslog_priority(level), escaped.c_str());
#pragma GCC diagnostic pop
    return;
  }
  using clock = std::chrono::system_clock;
  // Seconds and milliseconds come from this one reading, so they cannot belong to different
  // moments.
  const auto now = clock::now();
  const std::time_t seconds = clock::to_time_t(now);
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto tid = static_cast<unsigned long>(syscall(SYS_gettid));
  const std::string line = qk_log_line(local, ms, tid, text);
  // The lock is recursive, so a thread already holding qk_trace_lock can still log.
  std::lock_guard<std::recursive_mutex> guard(qk_trace_lock());
  std::FILE* out = log_stream.load();
  if (out == nullptr) out = stderr;
  std::fprintf(out, "%s\n", line.c_str());
  std::fflush(out);
}

void qk_logf(int level, std::string_view where, const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 4095 characters plus the terminating null.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  qk_log(level, where, buffer);
}
