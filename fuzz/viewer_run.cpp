/*
 * Runs one script against a viewer built afresh for the call, so that views and saved records do
 * not carry over between inputs. The application is installed first and removed last, around the
 * whole life of the viewer. The script is checked before the image is added, and a refused script
 * skips the run and the save.
 */
#include "fuzz/viewer_run.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "viewer/dicom_dataset.h"
#include "viewer/dicom_image.h"
#include "viewer/recording_display.h"
#include "viewer/script_runner.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_view.h"

namespace {

constexpr int surface_size = 256;
constexpr int image_width = 64;
constexpr int image_height = 48;

std::unique_ptr<Dicom_image> small_image() {
  Pixel_buffer pixels(image_width, image_height, Pixel_storage::unsigned_16);
  // The largest value is 63 * 16 + 47 * 3 = 1149, within the 12 stored bits declared below.
  for (int y = 0; y < image_height; ++y)
    for (int x = 0; x < image_width; ++x) pixels.set_value(x, y, x * 16 + y * 3);
  Dicom_image_facts facts;
  facts.bits_stored_m = 12;
  facts.spacing_m.pixel_spacing_m.set(0.5, 0.5);
  facts.has_window_m = true;
  facts.window_center_m = 500;
  facts.window_width_m = 1000;
  return std::make_unique<Dicom_image>(std::move(pixels), facts);
}

// The process id keeps fuzzers that run side by side from sharing a file.
const std::string& records_path() {
  static const std::string path = "/tmp/fuzz_viewer_records_" + std::to_string(getpid());
  return path;
}

}  // namespace

bool run_script_on_viewer(Viewer_application& app, const Interaction_script& script) {
  qk_set_app(&app);
  bool ran = false;
  {
    // Declared before the view, so it is destroyed after the view that was given its address.
    Recording_display display(surface_size, surface_size);
    Viewer_view view(&app);
    view.set_display(&display);
    view.set_tool_configuration(app.get_tool_configurations());
    // A stream without a buffer discards what is written to it.
    std::ostream quiet(nullptr);
    Script_runner runner(view, quiet, records_path());
    std::string error;
    if (runner.check(script, error)) {
      view.add_image(small_image());
      view.update();
      ran = runner.run(script, error);
      view.save_records();
      view.update();
    }
  }
  qk_set_app(nullptr);
  std::remove(records_path().c_str());
  return ran;
}
