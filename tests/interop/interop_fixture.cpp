/*
 * Writes a made-up image to a temporary DICOM file, opens it in a viewer view and exports what the
 * view holds as DICOM objects that tests can read back. Construction does the writing, loading and
 * first update; stored-record keys are then turned into live overlays, and both exports go through
 * one helper that collects the scene and hands it to an exporter. Problems are recorded as
 * non-fatal test failures, so calls still return, and a caller can receive a null overlay or an
 * incomplete file.
 */
#include "tests/interop/interop_fixture.h"

#include <gtest/gtest.h>

#include "interop/gsps_export.h"
#include "interop/sr_export.h"
#include "interop/view_scene.h"
#include "overlay/overlay.h"
#include "viewer/pixel_buffer.h"
#include "viewer/record_store.h"
#include "viewer/viewer_stack.h"

namespace {

// Base attributes for a test image; only the instance UID varies here. A plan can override the
// others by tag in write_image.
std::vector<Dicom_attribute> identifying(const std::string& instance) {
  return {
      {make_dicom_tag(0x0008, 0x0016), "1.2.840.10008.5.1.4.1.1.7"},  // Secondary Capture
      {make_dicom_tag(0x0008, 0x0018), instance},
      {make_dicom_tag(0x0008, 0x0060), "OT"},
      {make_dicom_tag(0x0008, 0x0020), "20240101"},
      {make_dicom_tag(0x0008, 0x0030), "120000"},
      {make_dicom_tag(0x0010, 0x0010), "Test^Patient"},
      {make_dicom_tag(0x0010, 0x0020), "TEST-1"},
      {make_dicom_tag(0x0020, 0x000D), "2.25.4242424240"},
      {make_dicom_tag(0x0020, 0x000E), "2.25.4242424241"},
      {make_dicom_tag(0x0020, 0x0010), "1"},
  };
}

std::string write_image(const Temp_dir& dir, const Image_plan& plan) {
  Dicom_file_contents contents;
  contents.pixels = Pixel_buffer(plan.width, plan.height, Pixel_storage::unsigned_16);
  for (int y = 0; y < plan.height; ++y)
    for (int x = 0; x < plan.width; ++x) contents.pixels.set_value(x, y, plan.pixel(x, y));
  // Twelve of the 16 bits are stored, so a plan's pixel function has to stay within 0 to 4095.
  contents.bits_stored_m = 12;
  contents.attributes_m = identifying(plan.sop_instance_uid);
  // A tag already present has its value replaced instead of being added twice: a plan with
  // Modality "CT" overwrites the "OT" of the base list, while Pixel Spacing, which the base list
  // lacks, is appended.
  for (const Dicom_attribute& a : plan.attributes) {
    bool replaced = false;
    for (Dicom_attribute& b : contents.attributes_m)
      if (b.tag_m == a.tag_m) {
        b.value_m = a.value_m;
        replaced = true;
      }
    if (!replaced) contents.attributes_m.push_back(a);
  }
  const std::string path = dir.file("image.dcm");
  std::string error;
  EXPECT_TRUE(write_dicom_file(contents, path, error)) << error;
  return path;
}

}  // namespace

Image_plan flat_image(int width, int height, std::vector<Dicom_attribute> more) {
  Image_plan plan;
  plan.width = width;
  plan.height = height;
  plan.attributes = std::move(more);
  return plan;
}

// The initializers depend on the order of the members in the class: the folder must exist before
// the image is written into it, and the application before the view takes its address. Destruction
// runs in reverse, so the view goes before the display it points to.
Interop_view::Interop_view(const Image_plan& plan, int pane_width, int pane_height)
    : image_path_m(write_image(dir_m, plan)),
      display_m(pane_width > 0 ? pane_width : plan.width,
                pane_height > 0 ? pane_height : plan.height),
      view_m(&app_m) {
  std::string error;
  std::shared_ptr<Viewer_stack> stack = Viewer_stack::from_file(image_path_m, error);
  EXPECT_NE(stack, nullptr) << error;
  view_m.set_display(&display_m);
  if (stack != nullptr) view_m.set_stack(stack);
  view_m.update();
}

Interop_view::~Interop_view() = default;

Viewer_pipeline& Interop_view::pipe() { return *view_m.get_pipeline(0); }

// The freshly allocated id ties the stored record to the overlay made from it: after the restore,
// the overlays are searched for that id. If none has it, the test is marked failed and null is
// returned, so callers check the result.
QK_Overlay* Interop_view::add(const std::string& type, const Record_keys& keys) {
  Record_store& store = view_m.get_record_store();
  const int id = store.allocate_id(0);
  Pipe_overlay& record = store.create_record(0, id);
  record.put_value("type", type);
  for (const auto& [key, value] : keys) record.put_value(key, value);
  view_m.restore_records(0);
  view_m.update();
  std::vector<QK_Overlay*> overlays;
  view_m.get_overlays(0, overlays);
  for (QK_Overlay* overlay : overlays)
    if (overlay->get_id() == id) return overlay;
  ADD_FAILURE() << "no overlay restored of type " << type;
  return nullptr;
}

namespace {

using Exporter = bool (*)(const View_scene&, DcmFileFormat&, std::vector<std::string>&,
                          std::string&);

// EXPECT is used because gtest's ASSERT macros need a function returning void. After a failed
// collection the exporter therefore still runs, on whatever the scene then holds.
std::unique_ptr<DcmFileFormat> exported(Viewer_view& view, Exporter exporter,
                                        std::vector<std::string>* notes) {
  View_scene scene;
  std::string error;
  auto file = std::make_unique<DcmFileFormat>();
  std::vector<std::string> told;
  EXPECT_TRUE(collect_view_scene(view, scene, error)) << error;
  EXPECT_TRUE(exporter(scene, *file, told, error)) << error;
  if (notes != nullptr) *notes = told;
  return file;
}

}  // namespace

std::unique_ptr<DcmFileFormat> Interop_view::measurement_report(std::vector<std::string>* notes) {
  // The lambda captures nothing, so it converts to the plain function pointer Exporter while
  // fixing the options argument that the shared helper does not know.
  return exported(
      view_m,
      [](const View_scene& scene, DcmFileFormat& file, std::vector<std::string>& told,
         std::string& error) {
        return export_measurement_report(scene, Sr_export_options{"Doe^Jane"}, file, told, error);
      },
      notes);
}

std::unique_ptr<DcmFileFormat> Interop_view::presentation_state(std::vector<std::string>* notes) {
  return exported(
      view_m,
      [](const View_scene& scene, DcmFileFormat& file, std::vector<std::string>& told,
         std::string& error) {
        return export_presentation_state(scene, Gsps_export_options{"Doe^Jane"}, file, told, error);
      },
      notes);
}

std::string Interop_view::save(DcmFileFormat& file, const std::string& name) const {
  const std::string path = dir_m.file(name);
  EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good()) << path;
  return path;
}
