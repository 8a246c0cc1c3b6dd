// The presentation state of a view, read back with DCMTK's own
// presentation-state module: each figure's graphic and text objects in image
// pixel coordinates on the layer of its type, and the view's turn, mirror,
// displayed area and window.
#include "interop/gsps_export.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmpstat/dvpsgr.h>
#include <dcmtk/dcmpstat/dvpstat.h>
#include <dcmtk/dcmpstat/dvpstx.h>
#include <gtest/gtest.h>

#include "host/pipe_commands.h"
#include "interop/view_presentation.h"
#include "interop/view_scene.h"
#include "tests/interop/gsps_reading.h"
#include "tests/interop/interop_fixture.h"
#include "viewer/record_store.h"
#include "viewer/view_commands.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_stack.h"

namespace {

TEST(Gsps_export, EachFigureIsItsGraphicObjectsInImagePixelsOnItsTypesLayer) {
  // The spacing of 0.5 mm in both directions makes one pixel 0.25 square millimetres, on which the
  // area's text below depends.
  Interop_view v(flat_image(100, 100, {{make_dicom_tag(0x0028, 0x0030), "0.5\\0.5"}}));
  v.add("annotation_line", {{"sx", "10"}, {"sy", "12"}, {"ex", "50"}, {"ey", "30"}});
  v.add("annotation_circle", {{"x", "40"}, {"y", "40"}, {"radius", "12"}});
  v.add("annotation_ellipse", {{"x", "60"}, {"y", "50"}, {"xradius", "10"}, {"yradius", "20"}});
  // A stored polyline has its inner nodes twice, as the end of one segment and the start of the
  // next. These four nodes are three corners, and three points are expected in the graphic.
  v.add("annotation_polyline", {{"nodes", "5:5;20:30;20:30;40:10"}});
  v.add("annotation_point", {{"x", "33"}, {"y", "44"}});
  // The record holds the line break as %0A and the degree sign as one byte; in the object they
  // must be a real line break and the two bytes of UTF-8.
  v.add("annotation_text", {{"ox", "20"}, {"oy", "70"}, {"text", "two%0Alines \xB0"}});
  v.add("measure_area", {{"nodes", "10:10;30:10;20:40;10:10"}, {"rx", "60"}, {"ry", "20"}});
  // The lines meet at (40, 80). Seen from there the arms run by (-30, 0) and (20, -20), which is
  // 135 degrees, with 45 as its supplement in brackets.
  v.add("measure_angle", {{"s1x", "10"},
                          {"s1y", "80"},
                          {"e1x", "40"},
                          {"e1y", "80"},
                          {"s2x", "40"},
                          {"s2y", "80"},
                          {"e2x", "60"},
                          {"e2y", "60"},
                          {"rx", "70"},
                          {"ry", "90"}});
  Gsps_read_back back(*v.presentation_state(), v.image_path());
  // The objects are expected in the order the overlays were added, graphics before the text of the
  // same figure. A stored coordinate gains 0.5, from the pixel's index to its centre: 10 becomes
  // 10.5. A circle is given by its centre and a point on it, so radius 12 around 40.5 gives 52.5.
  const std::vector<std::string> expected = {
      "LINE: POLYLINE 10.5,12.5 50.5,30.5",
      "CIRCLE: CIRCLE 40.5,40.5 52.5,40.5",
      // The major axis first: the ellipse is taller than wide.
      "ELLIPSE: ELLIPSE 60.5,30.5 60.5,70.5 50.5,50.5 70.5,50.5",
      "POLYLINE: POLYLINE 5.5,5.5 20.5,30.5 40.5,10.5",
      "POINT: POINT 33.5,44.5",
      "TEXT: text [two\nlines \xC2\xB0] at 20.5,70.5",           // UTF-8
      "AREA: POLYLINE 10.5,10.5 30.5,10.5 20.5,40.5 10.5,10.5",  // closed
      "AREA: text [75 mm\xC2\xB2] at 60.5,20.5",                 // 300 pixels of 0.25 mm2
      "ANGLE: POLYLINE 10.5,80.5 40.5,80.5",
      "ANGLE: POLYLINE 40.5,80.5 60.5,60.5",
      "ANGLE: text [135.0\xC2\xB0 (45.0\xC2\xB0)] at 70.5,90.5",
  };
  EXPECT_EQ(back.lines(), expected);
}

TEST(Gsps_export, TheDisplayIsTheViewsTurnMirrorDisplayedAreaAndWindow) {
  // Zoom 2 on a 100 x 100 image in a 100 x 100 pane shows 50 x 50 pixels
  // around the pan centre (25, 25): columns and rows 1 to 50.
  for (IM_ORIENT code = 0; code <= 7; ++code) {
    SCOPED_TRACE(code);
    Interop_view v(flat_image(100, 100));
    Modify_pipe_orient orient(code);
    Modify_pipe_zoom_to zoom(2.0);
    // The pan is a fraction of the image: 0.25 of 100 pixels gives the centre 25.
    Modify_pipe_pan_to pan(0.25, 0.25);
    Modify_pipe_wl_abs window(300.0, 110.0);
    for (Pipe_modifier* m : std::initializer_list<Pipe_modifier*>{&orient, &zoom, &pan, &window})
      v.view().apply_pipe_modifier(m, 0);
    v.view().update();
    Gsps_read_back back(*v.presentation_state(), v.image_path());
    DVPresentationState& ps = back.ps();
    // DCMTK's rotation is an enumeration counting quarter turns from 0, so the factor 90 gives
    // degrees.
    const int rotation = static_cast<int>(ps.getRotation()) * 90;
    IM_ORIENT read = -1;
    // Turn and flip together must lead back to the code the view was set to; a turn alone covers
    // just four of the eight.
    ASSERT_TRUE(orientation_of(rotation, ps.getFlip() != OFFalse, read));
    EXPECT_EQ(read, code);
    Sint32 corners[4] = {0, 0, 0, 0};
    ASSERT_TRUE(
        ps.getImageRelativeDisplayedArea(corners[0], corners[1], corners[2], corners[3]).good());
    // The corners are 1-based and inclusive, so 1 to 50 is 50 pixels. The same numbers are
    // expected for all eight codes.
    EXPECT_EQ(std::vector<Sint32>(corners, corners + 4), (std::vector<Sint32>{1, 1, 50, 50}));
    EXPECT_EQ(ps.getDisplayedAreaPresentationSizeMode(), DVPSD_scaleToFit);
    double center = 0.0;
    double width = 0.0;
    ASSERT_TRUE(ps.getCurrentWindowCenter(center).good());
    ASSERT_TRUE(ps.getCurrentWindowWidth(width).good());
    EXPECT_EQ(center, 110.0);
    EXPECT_EQ(width, 300.0);
  }
}

TEST(Gsps_export, AFrameOfAMultiFrameImageIsReferredToByItsNumber) {
  Temp_dir dir;
  Dicom_file_contents contents;
  contents.pixels = Pixel_buffer(32, 32, Pixel_storage::unsigned_16);
  contents.more_frames_m = {Pixel_buffer(32, 32, Pixel_storage::unsigned_16),
                            Pixel_buffer(32, 32, Pixel_storage::unsigned_16)};
  contents.attributes_m = {
      {make_dicom_tag(0x0008, 0x0016), "1.2.840.10008.5.1.4.1.1.7.3"},
      {make_dicom_tag(0x0008, 0x0018), "2.25.77"},
      {make_dicom_tag(0x0008, 0x0060), "OT"},
      {make_dicom_tag(0x0020, 0x000D), "2.25.78"},
      {make_dicom_tag(0x0020, 0x000E), "2.25.79"},
  };
  std::string error;
  ASSERT_TRUE(write_dicom_file(contents, dir.file("frames.dcm"), error)) << error;
  // The application and the display are declared before the view that is given their addresses, so
  // they are destroyed after it.
  Viewer_application app;
  Cairo_display display(32, 32);
  Viewer_view view(&app);
  view.set_display(&display);
  view.set_stack(Viewer_stack::from_file(dir.file("frames.dcm"), error));
  // Image indices count from 0 and DICOM frame numbers from 1, so index 1 is the frame that must
  // be named as 2.
  view.set_first_image(1);
  view.set_active_image(1);
  view.update();
  Record_store& store = view.get_record_store();
  Pipe_overlay& record = store.create_record(1, store.allocate_id(1));
  for (const auto& [key, value] : Record_keys{{"type", "annotation_point"}, {"x", "3"}, {"y", "4"}})
    record.put_value(key, value);
  view.restore_records(1);
  view.update();

  View_scene scene;
  ASSERT_TRUE(collect_view_scene(view, scene, error)) << error;
  DcmFileFormat file;
  std::vector<std::string> notes;
  ASSERT_TRUE(export_presentation_state(scene, {}, file, notes, error)) << error;
  // Every reference to the image names frame 2.
  DcmStack stack;
  // The search goes into nested sequences and continues after the element on top of the stack, so
  // the stack must be kept from one round to the next.
  int references = 0;
  while (file.getDataset()
             ->search(DCM_ReferencedSOPInstanceUID, stack, ESM_afterStackTop, OFTrue)
             .good()) {
    // The top of the stack is the UID element found; the entry below it is the item that holds it,
    // where the frame number has to be.
    auto* item = dynamic_cast<DcmItem*>(stack.elem(1));
    ASSERT_NE(item, nullptr);
    Sint32 frame = 0;
    EXPECT_TRUE(item->findAndGetSint32(DCM_ReferencedFrameNumber, frame).good());
    EXPECT_EQ(frame, 2);
    ++references;
  }
  // Without a lower bound the test would also pass if the search found no reference at all.
  EXPECT_GE(references, 3);  // the series, the area, the annotation (and the window)
}

}  // namespace
