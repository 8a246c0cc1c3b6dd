// Runs an interaction script on a view: each command becomes view events
// or host commands, the view repaints after each one as it asked, and the
// run is told on `out` line by line, with the result texts ("res" of the
// stored records) after each save.
#pragma once

#include <ostream>
#include <string>

#include "viewer/interaction_script.h"

class Viewer_view;

class Script_runner {
 public:
  // `records_path` is the file `save` writes and `reload` reads.
  Script_runner(Viewer_view& view, std::ostream& out, std::string records_path);

  // What can be found out before anything runs: every tool is a registered
  // overlay type. `error` names the script and line.
  bool check(const Interaction_script& script, std::string& error) const;
  bool run(const Interaction_script& script, std::string& error);

  // Every stored record, one line each ("image I record K: key=value ...").
  void print_records() const;
  // The result text of every stored record that has one.
  void print_results() const;

 private:
  bool run_command(const Interaction_script& script, const Script_command& command,
                   std::string& result, std::string& error);
  bool reload(std::string& result, std::string& error);

  Viewer_view& view_m;
  std::ostream& out_m;
  std::string records_path_m;
};
