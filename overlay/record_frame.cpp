/*
 * Guards the start of saving and restoring: the two wrappers each supply a fixed message, and
 * record_present makes the null test, logs at error level and returns false so the caller can
 * stop.
 */
#include "overlay/record_frame.h"

#include "host/qk_log.h"

bool record_present(const Pipe_overlay* record, std::string_view where, std::string_view message) {
  if (record != nullptr) return true;
  qk_log(qk_log_level::error, where, message);
  return false;
}

bool record_to_save(const Pipe_overlay* record, std::string_view where) {
  return record_present(record, where, "Overlay state not saved. Pipe overlay is NULL.");
}

bool record_to_restore(const Pipe_overlay* record, std::string_view where) {
  return record_present(record, where, "Overlay state not restored. Pipe overlay is NULL.");
}
