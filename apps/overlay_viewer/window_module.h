// Finds and loads the window module of `overlay-viewer view`: the program's
// own folder first (a build tree), then the viewer's library folder of the
// installed tree the program belongs to.
#pragma once

#include <memory>
#include <string>

#include "apps/overlay_viewer/window_backend.h"

// A new window, not yet open; null with `error` when the module is missing
// or is not ours.
std::unique_ptr<Window_backend> load_window_backend(std::string& error);

// Whether the environment names a display a window can open on; false with
// what is missing.
bool display_available(std::string& why);
