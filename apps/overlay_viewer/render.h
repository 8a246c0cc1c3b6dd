// `overlay-viewer render`: loads the stacks into the views of the layout,
// replays the script, and writes the picture and the records only when the
// whole run succeeded. Returns the exit status (0 success, 1 failure).
#pragma once

#include <ostream>
#include <streambuf>

#include "apps/overlay_viewer/options.h"

int render_views(const Viewer_options& options);

// Swallows what a quiet run does not print.
class Null_stream : public std::ostream {
 public:
  Null_stream();

 private:
  class Null_buffer : public std::streambuf {
   protected:
    int overflow(int c) override { return c; }
  };
  Null_buffer buffer_m;
};
