/*
 * Runs a script without a window and writes the results. A Viewer_session loads the images and
 * owns the grid and the runner; the outputs are registered as writers in an Output_set before the
 * script is checked, and are committed only after the run. Each step that fails prints its error
 * and returns 1, so the order of the steps decides what has happened by then.
 */
#include "apps/overlay_viewer/render.h"

#include <iostream>
#include <ostream>
#include <streambuf>
#include <string>

#include "apps/overlay_viewer/viewer_session.h"
#include "interop/viewer_exports.h"
#include "viewer/interaction_script.h"
#include "viewer/output_files.h"
#include "viewer/view_records.h"

// The base is built with no buffer because buffer_m does not exist yet at that point; rdbuf then
// installs it and clears the error state that the null buffer left.
Null_stream::Null_stream() : std::ostream(nullptr) { rdbuf(&buffer_m); }

int render_views(const Viewer_options& options) {
  Null_stream quiet;
  std::ostream& out = options.verbosity == 0 ? quiet : std::cout;
  const auto fail = [](const std::string& error) {
    std::cerr << "overlay-viewer: " << error << "\n";
    return 1;
  };
  Interaction_script script;
  std::string error;
  if (!read_interaction_script(options.script, script, error)) return fail(error);
  Viewer_session session(options, out);
  if (!session.prepare(error)) return fail(error);
  Script_runner& runner = session.runner();
  View_grid& grid = session.grid();
  // The targets are checked now, before anything runs, and again when the
  // outputs replace them, all together.
  Output_set outputs;
  // Registered before the first add, so that the set knows the inputs when the targets are named.
  protect_inputs(options, outputs);
  if ((!options.records.empty() && !outputs.add(
                                       options.records,
                                       [&runner](Output_stream& stream, std::string& why) {
                                         // The stores are asked for when the writer runs, not
                                         // here. The writers refer to the runner and the grid, so
                                         // the session must outlive them.
                                         return write_view_records(runner.record_stores(), stream,
                                                                   why);
                                       },
                                       error)) ||
      !outputs.add(
          options.out,
          [&grid](Output_stream& stream, std::string& why) { return grid.write_png(stream, why); },
          error) ||
      (!options.export_sr.empty() &&
       !outputs.add(options.export_sr, measurement_report_writer(grid.view(0), options.user, out),
                    error)) ||
      (!options.export_gsps.empty() &&
       !outputs.add(options.export_gsps, presentation_state_writer(grid.view(0), options.user, out),
                    error)))
    return fail(error);
  // Checking needs only the prepared runner, so a bad script ends the run before the images are
  // shown or records restored.
  if (!runner.check(script, error)) return fail(error);
  if (!session.show(options.restore, error)) return fail(error);
  if (!runner.run(script, error)) return fail(error);

  // Leaving the images stores their overlays, as the workstation does.
  runner.save_all();
  if (!outputs.commit(error)) return fail(error);
  out << "final records:\n";
  runner.print_results();
  if (!options.records.empty()) out << "records: " << options.records << "\n";
  out << "PNG: " << options.out << "\n";
  return 0;
}
