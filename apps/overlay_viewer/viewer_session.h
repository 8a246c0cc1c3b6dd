// What `render` and `view` share: the application with its configuration,
// the stacks of the command line, the views of the layout with their corner
// text, and the script runner through which every event reaches them (a
// script's line or a window's event). Opening goes in two steps, so that
// `render` can check its outputs and its script between them, before any
// image is shown.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "apps/overlay_viewer/options.h"
#include "viewer/output_files.h"
#include "viewer/plugin_registry.h"
#include "viewer/script_runner.h"
#include "viewer/temporary_files.h"
#include "viewer/view_grid.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_info.h"
#include "viewer/viewer_stack.h"

class Viewer_session {
 public:
  // `out` is told what the run does (a quiet run passes a stream that
  // swallows it).
  Viewer_session(const Viewer_options& options, std::ostream& out);
  Viewer_session(const Viewer_session&) = delete;
  Viewer_session& operator=(const Viewer_session&) = delete;
  ~Viewer_session();

  // The configuration, the catalog, the stacks, the views and the runner;
  // false with `error`.
  bool prepare(std::string& error);
  // Shows the stacks (the built-in image without any), the records of
  // `restore` (when not empty), the CAD findings and the presentation state
  // of the options; the history of every view starts there.
  bool show(const std::string& restore, std::string& error);

  View_grid& grid() { return *grid_m; }
  Script_runner& runner() { return *runner_m; }
  const Viewer_options& options() const { return options_m; }
  std::ostream& out() { return out_m; }

 private:
  const Viewer_options& options_m;
  std::ostream& out_m;
  Viewer_application app_m;
  Plugin_registry plugins_m;
  std::unique_ptr<Temporary_directory> work_m;
  std::vector<std::shared_ptr<Viewer_stack>> stacks_m;
  std::unique_ptr<View_grid> grid_m;
  std::vector<std::unique_ptr<Viewer_info_display>> info_m;
  std::unique_ptr<Script_runner> runner_m;
  bool app_set_m = false;
};

// Makes every file the options read (images, the DICOM files of series
// folders, the script, the configuration, the catalog, the CAD report and
// the presentation state) one that no output of `outputs` may replace: a
// PNG or records written over the study would lose it.
void protect_inputs(const Viewer_options& options, Output_set& outputs);
