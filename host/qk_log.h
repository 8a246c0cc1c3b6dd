// The host's logging function. Every message has a level (3 ERROR,
// 4 WARNING, 5 notice), the "Class::method" it comes from and a text.
// It goes to the system log once the host has opened it, otherwise as one
// time-stamped line on the error stream.
#pragma once

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>

namespace qk_log_level {
inline constexpr int error = 3;
inline constexpr int warning = 4;
inline constexpr int notice = 5;
}  // namespace qk_log_level

// Logs one message. `where` is "Class::method".
void qk_log(int level, std::string_view where, std::string_view message);

// printf-style convenience; the formatted text is limited to 4 KiB.
void qk_logf(int level, std::string_view where, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Level of the last message logged (the host's global log level).
int qk_get_global_log_level();

// Opens / closes the system log; while open, messages go there.
void qk_open_system_log(const char* ident);
void qk_close_system_log();
bool qk_system_log_is_open();

// The host's trace lock: taken around every write to the error stream and by
// the library wherever it updates process-wide text settings.
std::recursive_mutex& qk_trace_lock();

// Pure formatting helpers, exposed so the exact bytes can be checked.
// "Class::method - ERROR - message" (no severity word for level 5).
std::string qk_log_text(int level, std::string_view where, std::string_view message);
// "YYYY-MM-DD hh:mm:ss.mmm T<thread> <text>".
std::string qk_log_line(const std::tm& local_time, int milliseconds, unsigned long thread_id,
                        std::string_view text);
// The system log's escaping: "%" doubled, unprintable bytes as "\xHH".
std::string qk_escape_for_system_log(std::string_view text);

// Redirects error-stream output (tests); null restores stderr.
void qk_set_log_stream(std::FILE* stream);
