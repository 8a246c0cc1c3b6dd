// Importing presentation states: any bytes either import onto the view's
// image or give an error naming the file, never a crash, an out-of-bounds
// read or an unbounded allocation. What imports is bounded, lays out and
// stores; exported again and imported onto a fresh view, it gives the very
// same records, in any order (the import of this system's own objects is
// exact).
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_log.h"
#include "fuzz/input_file.h"
#include "interop/gsps_export.h"
#include "interop/gsps_import.h"
#include "interop/view_scene.h"
#include "viewer/cairo_display.h"
#include "viewer/dicom_reader.h"
#include "viewer/dicom_writer.h"
#include "viewer/record_store.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_stack.h"
#include "viewer/viewer_view.h"

namespace {

// The image of the seeds: 96 x 64 pixels of 0.5 mm, SOP Instance UID below.
constexpr const char* image_uid = "2.25.4242424242";
constexpr int image_width = 96;
constexpr int image_height = 64;

std::shared_ptr<Viewer_stack> image_stack;
// A folder of the process's own for the exported state, removed at exit.
std::string work_folder;

void remove_work_folder() {
  std::remove((work_folder + "/again.dcm").c_str());
  std::remove(work_folder.c_str());
}

void make_image() {
  Dicom_file_contents contents;
  contents.pixels = Pixel_buffer(image_width, image_height, Pixel_storage::unsigned_16);
  for (int y = 0; y < image_height; ++y)
    for (int x = 0; x < image_width; ++x) contents.pixels.set_value(x, y, 100 + x + 3 * y);
  contents.bits_stored_m = 12;
  contents.attributes_m = {
      {make_dicom_tag(0x0008, 0x0016), "1.2.840.10008.5.1.4.1.1.7"},
      {make_dicom_tag(0x0008, 0x0018), image_uid},
      {make_dicom_tag(0x0008, 0x0060), "OT"},
      {make_dicom_tag(0x0010, 0x0020), "FUZZ"},
      {make_dicom_tag(0x0020, 0x000D), "2.25.4242424240"},
      {make_dicom_tag(0x0020, 0x000E), "2.25.4242424241"},
      {make_dicom_tag(0x0028, 0x0030), "0.5\\0.5"},
  };
  char folder[] = "/tmp/fuzz_gsps_import.XXXXXX";
  if (mkdtemp(folder) == nullptr) fuzz_fail("no temporary folder");
  work_folder = folder;
  std::atexit(remove_work_folder);
  const std::string path = work_folder + "/image.dcm";
  std::string error;
  if (!write_dicom_file(contents, path, error)) fuzz_fail("the image cannot be written");
  std::unique_ptr<Dicom_image> image = read_dicom_image(path, error);
  std::remove(path.c_str());
  if (image == nullptr) fuzz_fail("the image cannot be read");
  image_stack = std::make_shared<Viewer_stack>();
  image_stack->add_image(std::move(image));
}

// A view of the image with its own surface.
struct Fuzz_view {
  Viewer_application app;
  Cairo_display display{120, 100};
  Viewer_view view{&app};
  Fuzz_view() {
    view.set_display(&display);
    view.set_stack(image_stack);
    view.update();
  }
};

// The stored records without what the overlays compute (the result, and a
// histogram's curve, which follows the pane) or how they print it (the
// decimals a label's text gives back), sorted: a state holds the objects of
// one layer together, so their order may change.
std::vector<std::string> stored_records(Viewer_view& view) {
  view.save_records();
  std::vector<std::string> lines;
  for (const Pipe_overlay* record : view.get_record_store().get_records(0)) {
    const char* type = record->get_value("type");
    const bool histogram = type != nullptr && std::string(type).rfind("measure_hist_", 0) == 0;
    std::string line;
    for (const auto& [key, value] : record->entries()) {
      const bool curve =
          key == "histogram" || key == "sx" || key == "sy" || key == "ex" || key == "ey";
      if (key != "res" && key != "user" && key != "precision" && !(histogram && curve))
        line += key + "=" + value + " ";
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_silence_logging();
  make_image();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz_input_file(data, size);
  Fuzz_view first;
  Gsps_import_result result;
  std::string error;
  if (!import_gsps(first.view, path, result, error)) {
    if (error.empty()) fuzz_fail("a refused state gave no reason");
    return 0;
  }
  if (static_cast<std::size_t>(result.overlays) > max_gsps_objects)
    fuzz_fail("more overlays than the bound");
  first.view.update();
  const std::vector<std::string> records = stored_records(first.view);

  // This system's own objects come back exactly.
  View_scene scene;
  if (!collect_view_scene(first.view, scene, error)) fuzz_fail("the imported view has no scene");
  DcmFileFormat again;
  std::vector<std::string> notes;
  if (!export_presentation_state(scene, {}, again, notes, error))
    fuzz_fail("the imported view exports no presentation state");
  const std::string again_path = work_folder + "/again.dcm";
  if (again.saveFile(again_path.c_str(), EXS_LittleEndianExplicit).bad())
    fuzz_fail("the presentation state cannot be saved");
  Fuzz_view second;
  Gsps_import_result second_result;
  if (!import_gsps(second.view, again_path, second_result, error))
    fuzz_fail("an exported state does not import");
  second.view.update();
  if (stored_records(second.view) != records) {
    for (const std::string& line : records) std::fprintf(stderr, "first:  %s\n", line.c_str());
    for (const std::string& line : stored_records(second.view))
      std::fprintf(stderr, "second: %s\n", line.c_str());
    fuzz_fail("an exported state imports into other records");
  }
  return 0;
}
