// overlay-viewer: replays an interaction script on the views of a picture
// (DICOM files, series folders or the built-in synthetic mammogram) and
// writes the picture as a PNG and the stored overlay records, or shows the
// views in a window. See options.h for the command line and docs/script.md
// for the scripts.
#include <iostream>
#include <string>

#include "apps/overlay_viewer/options.h"
#include "apps/overlay_viewer/render.h"
#include "apps/overlay_viewer/script_help.h"
#include "apps/overlay_viewer/view.h"
#include "viewer/temporary_files.h"

int main(int argc, char** argv) {
  remove_temporaries_on_signals();
  Viewer_options options;
  std::string message;
  if (parse_viewer_options(argc, argv, options, message) == Parse_outcome::failure) {
    std::cerr << "overlay-viewer: " << message << "\n"
              << "Try 'overlay-viewer --help' for more information.\n";
    return 2;
  }
  switch (options.command) {
    case Viewer_options::Command::help:
      std::cout << usage_text();
      return 0;
    case Viewer_options::Command::help_script:
      std::cout << script_help_text();
      return 0;
    case Viewer_options::Command::version:
      std::cout << version_text();
      return 0;
    case Viewer_options::Command::view:
      return view_in_window(options);
    case Viewer_options::Command::render:
      break;
  }
  return render_views(options);
}
