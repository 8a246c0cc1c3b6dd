// A view of the reference host on one image written as a DICOM file and
// opened as overlay-viewer opens its --image files, drawn on a Cairo
// surface, with overlays made from stored records; and the presentation
// state and Measurement Report of it, made as overlay-viewer makes them.
#pragma once

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/pipe_overlay.h"
#include "tests/support/temp_dir.h"
#include "viewer/cairo_display.h"
#include "viewer/dicom_writer.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_view.h"

class QK_Overlay;
class Viewer_pipeline;

// The SOP Instance UID of the test images.
inline constexpr const char* test_image_uid = "2.25.4242424242";

struct Image_plan {
  int width = 64;
  int height = 48;
  std::function<int(int x, int y)> pixel = [](int, int) { return 100; };
  // Beside the identifying ones (SOP Class and Instance, study, series, patient).
  std::vector<Dicom_attribute> attributes;
  std::string sop_instance_uid = test_image_uid;
};

using Record_keys = std::vector<std::pair<std::string, std::string>>;

class Interop_view {
 public:
  // The pane is the image's size unless given.
  explicit Interop_view(const Image_plan& plan, int pane_width = 0, int pane_height = 0);
  Interop_view(const Interop_view&) = delete;
  Interop_view& operator=(const Interop_view&) = delete;
  ~Interop_view();

  Viewer_view& view() { return view_m; }
  Viewer_pipeline& pipe();
  Cairo_display& display() { return display_m; }
  const Temp_dir& dir() const { return dir_m; }
  const std::string& image_path() const { return image_path_m; }

  // An overlay of `type` restored from a stored record of `keys`, laid out.
  QK_Overlay* add(const std::string& type, const Record_keys& keys);

  // The objects overlay-viewer writes of the view; failures are test failures.
  std::unique_ptr<DcmFileFormat> measurement_report(std::vector<std::string>* notes = nullptr);
  std::unique_ptr<DcmFileFormat> presentation_state(std::vector<std::string>* notes = nullptr);
  // The same written to a file of the temporary folder; returns its path.
  std::string save(DcmFileFormat& file, const std::string& name) const;

 private:
  Temp_dir dir_m;
  std::string image_path_m;
  Viewer_application app_m;
  Cairo_display display_m;
  Viewer_view view_m;
};

// A flat image of `width` x `height` whose attributes are the identifying
// ones and `more`.
Image_plan flat_image(int width, int height, std::vector<Dicom_attribute> more = {});
