// Runs an interaction script on the views of a run: each command becomes
// events or host commands of the current view (the first, until a `view`
// line chooses another), every view repaints after each command as it
// asked (taking what synchronised views handed it), and the run is told on
// `out` line by line, with the result texts ("res" of the stored records)
// after each save.
//
// Pointer events must lie inside the current view; modifier keys held by
// `hold` lines or named on an event line are what GetKeyState answers.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "viewer/interaction_script.h"

class Record_store;
class Viewer_view;

class Script_runner {
 public:
  // `records_path` is the file `save` writes and `reload` reads.
  Script_runner(Viewer_view& view, std::ostream& out, std::string records_path);
  Script_runner(std::vector<Viewer_view*> views, std::ostream& out, std::string records_path);
  // Lets go of the modifier keys the script held.
  ~Script_runner();
  Script_runner(const Script_runner&) = delete;
  Script_runner& operator=(const Script_runner&) = delete;

  // What can be found out before anything runs: every tool is a registered
  // overlay type, every view named exists. `error` names the script and line.
  bool check(const Interaction_script& script, std::string& error) const;
  bool run(const Interaction_script& script, std::string& error);
  // One command as a script's line runs (the window's events run this way
  // too): its events or host commands, every view's repaint, the line told
  // on `out`. `source` names where it came from in an error.
  bool run_line(const std::string& source, const Script_command& command, std::string& result,
                std::string& error);

  // Every stored record, one line each ("image I record K: key=value ...";
  // with several views, "view V image I ...").
  void print_records() const;
  // The result text of every stored record that has one.
  void print_results() const;
  // Each view stores its overlays (as on leaving the images) and repaints.
  void save_all();
  // The records of every view in one file (view_records.h).
  bool save_records_file(const std::string& path, std::string& error) const;
  std::vector<const Record_store*> record_stores() const;
  // The view later commands go to (0 the first).
  std::size_t current_view() const { return current_m; }
  // Every view's records replaced by those of the file (view_records.h)
  // and its overlays made again from them, as `reload` does; `result`
  // says how many.
  bool restore_from(const std::string& path, std::string& result, std::string& error);

 private:
  bool run_command(const std::string& source, const Script_command& command, std::string& result,
                   std::string& error);
  bool run_pointer(const Script_command& command, std::string& result);
  bool run_key(const Script_command& command, std::string& result);
  bool run_view_tool(const Script_command& command, std::string& result);
  bool run_view_command(const Script_command& command, std::string& result);
  bool inside_view(const Script_command& command, std::string& why) const;
  void hold(int modifiers, bool held);
  void process_all_updates();
  bool reload(std::string& result, std::string& error);
  // `undo` (back) or `redo` on the current view's active image.
  std::string step_history(bool back);
  std::string view_prefix(std::size_t view) const;
  Viewer_view& current() const { return *views_m[current_m]; }

  std::vector<Viewer_view*> views_m;
  std::size_t current_m = 0;
  std::ostream& out_m;
  std::string records_path_m;
  int held_m = 0;  // modifiers held by `hold` lines
};
