// The null-record checks every class's save_state(Pipe_overlay*) and
// restore_state(Pipe_overlay*) begin with, with their standard messages.
#pragma once

#include <string_view>

class Pipe_overlay;

// True when there is a record; otherwise logs ERROR `message` from `where`.
bool record_present(const Pipe_overlay* record, std::string_view where, std::string_view message);
// True when there is a record to write; otherwise logs ERROR "Overlay state
// not saved. Pipe overlay is NULL." from `where`.
bool record_to_save(const Pipe_overlay* record, std::string_view where);
// True when there is a record to read; otherwise logs ERROR "Overlay state
// not restored. Pipe overlay is NULL." from `where`.
bool record_to_restore(const Pipe_overlay* record, std::string_view where);
