#include "apps/overlay_viewer/view.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "apps/overlay_viewer/render.h"
#include "apps/overlay_viewer/viewer_session.h"
#include "apps/overlay_viewer/window_module.h"
#include "apps/overlay_viewer/window_session.h"
#include "viewer/atomic_file.h"
#include "viewer/record_store.h"

int view_in_window(const Viewer_options& options) {
  const auto fail = [](const std::string& error) {
    std::cerr << "overlay-viewer: " << error << "\n";
    return 1;
  };
  std::string error;
  if (!display_available(error)) return fail("cannot open a window: " + error);
  std::unique_ptr<Window_backend> window = load_window_backend(error);
  if (window == nullptr) return fail("cannot open a window: " + error);

  // Each line the window runs is told with -v only.
  Null_stream quiet;
  std::ostream& out = options.verbosity >= 2 ? std::cout : quiet;
  Viewer_session session(options, out);
  if (!session.prepare(error)) return fail(error);
  // The records file is read when it exists (and a damaged one is left
  // alone: nothing is shown, nothing saved over it).
  std::string start_records;
  std::error_code ec;
  const bool restore = !options.records.empty() && std::filesystem::exists(options.records, ec);
  if (restore &&
      !read_whole_file(options.records, Record_store::max_file_size, start_records, error))
    return fail(error);
  if (!session.show(restore ? options.records : std::string(), error)) return fail(error);
  Window_session window_session(session, *window, std::cout);
  window_session.set_start_records(std::move(start_records));
  return window_session.run();
}
