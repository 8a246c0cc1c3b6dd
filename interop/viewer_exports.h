// overlay-viewer's uses of the DICOM interchange: a presentation state
// imported onto a view's image before the script runs, and the view's
// Measurement Report and presentation state written among the run's
// outputs (all of them or none, see viewer/output_files.h). What is left
// out or changed is told on `out` in lines beginning "sr:" and "gsps:".
#pragma once

#include <ostream>
#include <string>

#include "viewer/output_files.h"

class Viewer_view;

// False with `error` when the file cannot be imported at all.
bool import_presentation_state(Viewer_view& view, const std::string& path, std::ostream& out,
                               std::string& error);

// Writers of the objects as they are when the outputs are written; `user`
// names the observer and the presentation state's creator.
Output_writer measurement_report_writer(Viewer_view& view, std::string user, std::ostream& out);
Output_writer presentation_state_writer(Viewer_view& view, std::string user, std::ostream& out);
