// Runs an interaction script the way overlay-viewer does, on a recording
// surface over a small 16-bit image, for the fuzz targets of the viewer.
#pragma once

#include "viewer/interaction_script.h"

class Viewer_application;

// Checks the script (every tool a registered type) and runs it with saves
// and reloads through a records file of this process; false when the check
// or a command fails. The application is installed while the script runs.
bool run_script_on_viewer(Viewer_application& app, const Interaction_script& script);
