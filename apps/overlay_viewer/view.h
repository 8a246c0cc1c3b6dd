// `overlay-viewer view`: the views of the command line in a window
// (window_session.h). Without a display it says so and fails at once.
// Returns the exit status (0 success, 1 failure).
#pragma once

#include "apps/overlay_viewer/options.h"

int view_in_window(const Viewer_options& options);
