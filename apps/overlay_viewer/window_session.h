// `overlay-viewer view`: the views of a session in a window. Every mouse,
// wheel and key event becomes script commands that run through the same
// runner as a script's lines (Script_runner::run_line), so that the window
// and a replay of what it did behave alike; the commands are kept as the
// script `--record-script` writes, which `render` replays to the same
// picture and records.
//
// Besides the views the window shows a tool strip and a status line, and on
// request (F1) its keys. Records are saved on request (Ctrl+S) and when the
// window closes, all or none (output_files.h); a failing save is told in
// the status line and the window stays open, the previous records file as
// it was. Closing with changes that cannot be saved (no records file, or a
// failed save) asks first: closing again tries once more and then quits
// without them.
#pragma once

#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "apps/overlay_viewer/window_backend.h"
#include "apps/overlay_viewer/window_tools.h"
#include "viewer/file_io.h"
#include "viewer/interaction_script.h"
#include "viewer/record_store.h"

class Viewer_session;
class Viewer_view;

class Window_session {
 public:
  // The session must be shown (Viewer_session::show); `log` takes the frame
  // times with -v; `io` writes the records file.
  Window_session(Viewer_session& session, Window_backend& window, std::ostream& log,
                 File_io& io = system_file_io());
  Window_session(const Window_session&) = delete;
  Window_session& operator=(const Window_session&) = delete;
  ~Window_session();

  // Opens the window and runs it until it closes; then writes the recorded
  // script and the screenshot when asked for. The exit status: 0, or 1 when
  // the window cannot open or an output fails.
  int run();

  // One event; false once the window is to close.
  bool handle(const Window_event& event);
  // Draws the window's picture (the views, the strip, the help) and shows it.
  bool present(std::string& error);

  // The records file as it was when the window opened: written beside the
  // recorded script, whose replay restores it first.
  void set_start_records(std::string text);
  // The recorded script: its header, then one line per command run.
  std::string script_text() const;
  const std::string& status() const { return status_m; }
  const Window_tool& chosen_tool() const { return *tool_m; }
  bool help_shown() const { return help_m; }
  int window_width() const { return width_m; }
  int window_height() const { return views_height_m + strip_m.height(); }

 private:
  // Runs one command through the runner and records it; false (with the
  // reason in the status line) when the runner refused it.
  bool run(Script_command command, std::string* result = nullptr);
  bool run_word(Script_op op, const std::string& text = {});
  void press(const Window_event& event);
  void release(const Window_event& event);
  void motion(const Window_event& event);
  void wheel(const Window_event& event);
  void key_down(const Window_event& event);
  void key_up(const Window_event& event);
  void text(const Window_event& event);
  void choose(const Window_tool& tool);
  // The chosen tool's mode in the current view (its view tool, or none).
  void follow_tool_in_view();
  // The view under a window point (-1: none) and the point in it.
  int view_at(int x, int y) const;
  void to_view(int view, int& x, int& y, bool clamp) const;
  void make_current(int view);
  Viewer_view& current_view();
  // Ctrl+S: the views store their overlays (a `save` line), then the
  // records file is replaced; false when it could not be.
  bool save();
  bool write_records(std::string& error);
  bool unsaved();
  // Closing asked for: true when the window may close now.
  bool may_close();
  bool write_outputs();
  void draw(cairo_t* cr);
  // A frame's time from its first event to its picture shown: the views'
  // work (the events and their repaints) and the window's (composing and
  // showing the picture).
  void note_frame(std::chrono::steady_clock::time_point start,
                  std::chrono::steady_clock::time_point handled, std::size_t events);

  Viewer_session& session_m;
  Window_backend& window_m;
  std::ostream& log_m;
  File_io& io_m;
  int width_m;
  int views_height_m;
  Tool_strip strip_m;
  cairo_surface_t* picture_m = nullptr;
  const Window_tool* tool_m;
  std::vector<std::string> lines_m;  // the commands run, as script lines
  std::string status_m;
  bool help_m = false;
  bool asked_to_close_m = false;  // closing again quits without saving
  bool closing_m = false;
  int buttons_m = 0;                  // buttons pressed in a view
  int held_m = 0;                     // modifier keys held (script_keys.h bits)
  std::vector<Record_store> saved_m;  // the records as last saved (or loaded)
  std::vector<double> frame_ms_m;
  std::string start_records_m;
  std::string start_records_path_m;
};
