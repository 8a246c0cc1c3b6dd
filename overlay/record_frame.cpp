#include "overlay/record_frame.h"

#include "host/qk_log.h"

bool record_to_save(const Pipe_overlay* record, std::string_view where) {
  if (record != nullptr) return true;
  qk_log(qk_log_level::error, where, "Overlay state not saved. Pipe overlay is NULL.");
  return false;
}

bool record_to_restore(const Pipe_overlay* record, std::string_view where) {
  if (record != nullptr) return true;
  qk_log(qk_log_level::error, where, "Overlay state not restored. Pipe overlay is NULL.");
  return false;
}
