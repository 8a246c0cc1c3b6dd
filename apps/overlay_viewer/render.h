// `overlay-viewer render`: loads the stacks into the views of the layout,
// replays the script, and writes the picture and the records only when the
// whole run succeeded. Returns the exit status (0 success, 1 failure).
#pragma once

#include "apps/overlay_viewer/options.h"

int render_views(const Viewer_options& options);
