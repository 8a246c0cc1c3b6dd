// Importing a presentation state: this system's own objects come back as the
// overlays they were (export, import and export again give the same
// graphics, values and display), other systems' objects as the matching
// annotations, and what has no overlay type, belongs to another image or
// lies beyond damage is told while the rest is imported.
#include "interop/gsps_import.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcstack.h>
#include <dcmtk/dcmpstat/dvpsgr.h>
#include <dcmtk/dcmpstat/dvpstat.h>
#include <dcmtk/dcmpstat/dvpstx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

#include "host/pipe_commands.h"
#include "tests/interop/gsps_reading.h"
#include "tests/interop/interop_fixture.h"
#include "tests/interop/sr_reading.h"
#include "viewer/record_store.h"
#include "viewer/view_commands.h"

namespace {

// True if one of the messages contains the part. Tests look for fragments, so that the wording
// around them can change.
bool told(const std::vector<std::string>& messages, const std::string& part) {
  for (const std::string& m : messages)
    if (m.find(part) != std::string::npos) return true;
  return false;
}

// Joins the messages for failure output, so that a failed check shows what the import really told.
std::string all(const std::vector<std::string>& messages) {
  std::string text;
  for (const std::string& m : messages) text += m + "\n";
  return text;
}

// Every stored record of the view's image, one "key=value ..." line each,
// without the keys that hold results or how they are printed (the labels'
// texts are compared in the presentation states).
std::vector<std::string> record_lines(Viewer_view& view) {
  // The overlays on the view have to be written to the store first, or the lines would miss
  // changes made since the last save.
  view.save_records();
  std::vector<std::string> lines;
  for (const Pipe_overlay* r : view.get_record_store().get_records(0)) {
    std::string line;
    // Keys are written in the order in which the record has them, so two records are equal here
    // only if their order is the same too.
    for (const auto& [key, value] : r->entries())
      if (key != "res" && key != "precision" && key != "man_calibrated" && key != "nsqc" &&
          key != "archived" && key != "user")
        line += (line.empty() ? "" : " ") + key + "=" + value;
    lines.push_back(line);
  }
  return lines;
}

Image_plan measured_image() {
  Image_plan plan = flat_image(100, 80, {{make_dicom_tag(0x0028, 0x0030), "0.5\\0.5"}});
  // The value depends on the position, for example 570 at (10, 10) and 575 at (11, 10). A region
  // restored in the wrong place would therefore change its statistics, which a flat image would
  // hide.
  plan.pixel = [](int x, int y) { return 500 + 5 * x + 2 * y; };
  return plan;
}

// Gives the view a turn or mirror, zoom, pan and window that differ from a fresh view's, then
// updates it. The modifiers are local objects passed by address, and they live until the update is
// done.
void show(Interop_view& v, IM_ORIENT code, double zoom, double pan_x, double pan_y) {
  Modify_pipe_orient orient(code);
  Modify_pipe_zoom_to zoom_to(zoom);
  Modify_pipe_pan_to pan(pan_x, pan_y);
  Modify_pipe_wl_abs window(200.0, 900.0);
  for (Pipe_modifier* m : std::initializer_list<Pipe_modifier*>{&orient, &zoom_to, &pan, &window})
    v.view().apply_pipe_modifier(m, 0);
  v.view().update();
}

// View a is exported, imported into the new view b and exported again from there. Records, graphic
// objects, display and measured values are compared one after the other, as each can be wrong
// while the others agree: the records do not show the display, and their lines leave out the
// results.
TEST(Gsps_import, ExportImportAndExportAgainGiveTheSameGraphicsValuesAndDisplay) {
  struct Display {
    const char* name;
    IM_ORIENT code;
    double zoom;  // 0: fitted
    double pan_x;
    double pan_y;
  };
  // Code 5 both swaps and mirrors the axes, so a mistake in the order of turn and flip would show
  // in the second display.
  const Display displays[] = {{"fitted", 0, 0.0, 0.5, 0.5},
                              {"turned, mirrored, zoomed and panned", 5, 1.5, 0.4, 0.6}};
  for (const Display& d : displays) {
    SCOPED_TRACE(d.name);
    Interop_view a(measured_image(), 90, 120);
    a.add("annotation_line", {{"sx", "10"}, {"sy", "12"}, {"ex", "50"}, {"ey", "30"}});
    a.add("annotation_arrow", {{"sx", "70"}, {"sy", "60"}, {"ex", "40"}, {"ey", "40"}});
    a.add("annotation_circle", {{"x", "40"}, {"y", "40"}, {"radius", "12"}});
    a.add("annotation_ellipse", {{"x", "60"}, {"y", "50"}, {"xradius", "10"}, {"yradius", "20"}});
    a.add("annotation_polyline", {{"nodes", "5:5;20:30;20:30;40:10"}});
    a.add("annotation_point", {{"x", "33"}, {"y", "44"}});
    a.add("annotation_text", {{"ox", "20"}, {"oy", "70"}, {"text", "two%0Alines"}});
    a.add("annotation_mark", {{"ox", "80"}, {"oy", "10"}, {"text", "M"}});
    // The precision is not part of the compared record lines. It can show only in the label's
    // printed text, which is compared with the graphic objects further down.
    a.add("measure_distance", {{"sx", "5"},
                               {"sy", "60"},
                               {"ex", "45"},
                               {"ey", "75"},
                               {"rx", "50"},
                               {"ry", "70"},
                               {"precision", "2"}});
    a.add("measure_angle", {{"s1x", "10"},
                            {"s1y", "20"},
                            {"e1x", "40"},
                            {"e1y", "20"},
                            {"s2x", "10"},
                            {"s2y", "30"},
                            {"e2x", "40"},
                            {"e2y", "45"},
                            {"rx", "60"},
                            {"ry", "15"}});
    // The nodes of an area close the polygon by repeating the first one, 60:10, at the end.
    a.add("measure_nm_stat_area",
          {{"nodes", "60:10;90:10;90:40;60:40;60:10"}, {"rx", "70"}, {"ry", "50"}});
    a.add("measure_hist_circ",
          {{"x", "30"}, {"y", "50"}, {"radius", "8"}, {"rx", "5"}, {"ry", "70"}});
    // A zoom of 0 skips the call, so the first display is the state in which the view was made,
    // with its own window.
    if (d.zoom > 0.0) show(a, d.code, d.zoom, d.pan_x, d.pan_y);
    const auto first = a.presentation_state();
    const std::string path = a.save(*first, "first.dcm");
    const auto first_report = a.measurement_report();

    // The second view has an image made from the same plan, so it carries the same SOP Instance
    // UID and the state is accepted for it.
    Interop_view b(measured_image(), 90, 120);
    Gsps_import_result result;
    std::string error;
    ASSERT_TRUE(import_gsps(b.view(), path, result, error)) << error;
    // The twelve overlays added above, with no message: objects of this system's own making must
    // come back without a remark.
    EXPECT_EQ(result.overlays, 12) << all(result.messages);
    EXPECT_TRUE(result.messages.empty()) << all(result.messages);
    b.view().update();
    EXPECT_EQ(record_lines(b.view()), record_lines(a.view()));
    const auto second = b.presentation_state();

    // The same objects (an arrow's head is drawn at the screen's size, so it
    // and the shaft's end follow the zoom, which the displayed area gives
    // back only to a fraction of a pixel).
    Gsps_read_back back_a(*first, a.image_path());
    Gsps_read_back back_b(*second, b.image_path());
    const std::vector<Gsps_object> objects_a = back_a.objects();
    const std::vector<Gsps_object> objects_b = back_b.objects();
    // The loop below uses one index for both lists, so a difference in length has to stop the test
    // here.
    ASSERT_EQ(objects_a.size(), objects_b.size());
    for (std::size_t i = 0; i < objects_a.size(); ++i) {
      SCOPED_TRACE(objects_a[i].layer + " " + objects_a[i].type);
      EXPECT_EQ(objects_a[i].layer, objects_b[i].layer);
      EXPECT_EQ(objects_a[i].type, objects_b[i].type);
      EXPECT_EQ(objects_a[i].text, objects_b[i].text);
      ASSERT_EQ(objects_a[i].points.size(), objects_b[i].points.size());
      const bool arrow = objects_a[i].layer == "ARROW";
      // The points are plain numbers, x and y in turn, and are compared one by one. The arrow may
      // be off by half a pixel for the reason given above; for the rest the tolerance covers no
      // more than rounding.
      for (std::size_t k = 0; k < objects_a[i].points.size(); ++k)
        EXPECT_NEAR(objects_a[i].points[k], objects_b[i].points[k], arrow ? 0.5 : 1e-6);
    }
    // The same display.
    DVPresentationState& pa = back_a.ps();
    DVPresentationState& pb = back_b.ps();
    EXPECT_EQ(pa.getRotation(), pb.getRotation());
    EXPECT_EQ(pa.getFlip(), pb.getFlip());
    Sint32 ca[4];
    Sint32 cb[4];
    pa.getImageRelativeDisplayedArea(ca[0], ca[1], ca[2], ca[3]);
    pb.getImageRelativeDisplayedArea(cb[0], cb[1], cb[2], cb[3]);
    // The corners are whole pixels, so a zoom or pan that comes back with a small error can move a
    // corner to the neighbouring one.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(ca[k], cb[k], 1) << k;
    double wa = 0.0;
    double wb = 0.0;
    pa.getCurrentWindowWidth(wa);
    pb.getCurrentWindowWidth(wb);
    // The window is stored as numbers and not derived from the displayed area, so the width must
    // come back exactly.
    EXPECT_EQ(wa, wb);
    // The same measured values, in a report of its own.
    const auto second_report = b.measurement_report();
    // The reports are made from the values the views measured, so equal values mean that the
    // imported regions cover the same pixels and use the same calibration.
    const std::vector<Sr_group> ga = measurement_groups(*first_report);
    const std::vector<Sr_group> gb = measurement_groups(*second_report);
    ASSERT_EQ(ga.size(), gb.size());
    for (std::size_t i = 0; i < ga.size(); ++i) {
      ASSERT_EQ(ga[i].measurements.size(), gb[i].measurements.size());
      for (std::size_t k = 0; k < ga[i].measurements.size(); ++k) {
        EXPECT_EQ(ga[i].measurements[k].name, gb[i].measurements[k].name);
        EXPECT_EQ(ga[i].measurements[k].value, gb[i].measurements[k].value);
      }
    }
    OFString uid_a;
    OFString uid_b;
    first->getDataset()->findAndGetOFString(DCM_SOPInstanceUID, uid_a);
    second->getDataset()->findAndGetOFString(DCM_SOPInstanceUID, uid_b);
    // The second export is a new DICOM object and needs an instance UID of its own, even though
    // its content is the same.
    EXPECT_NE(uid_a, uid_b);
  }
}

// A presentation state of another system on the view's image, on a layer
// of its own, made with DCMTK.
std::string foreign_gsps(Interop_view& v, const std::function<void(DVPresentationState&)>& fill,
                         const std::function<void(DcmDataset&)>& edit = nullptr) {
  // These checks use EXPECT because gtest's ASSERT macros return without a value and cannot be
  // used in a function that returns a string.
  DcmFileFormat image;
  EXPECT_TRUE(image.loadFile(v.image_path().c_str()).good());
  DVPresentationState ps;
  EXPECT_TRUE(ps.createFromImage(*image.getDataset()).good());
  // OFFalse leaves the ownership of the data set with the local file object, which is why the
  // image is detached again below, before both go out of scope.
  EXPECT_TRUE(ps.attachImage(image.getDataset(), OFFalse).good());
  // The helpers below add their objects to layer index 0, so this layer has to exist before fill()
  // is called.
  ps.addGraphicLayer("THEIRS");
  fill(ps);
  DcmFileFormat file;
  EXPECT_TRUE(ps.write(*file.getDataset(), OFTrue).good());
  ps.detachImage();
  // The edit works on the finished data set, after DCMTK has written it, and can put in values
  // that DCMTK's own types do not offer.
  if (edit) edit(*file.getDataset());
  return v.save(file, "foreign.dcm");
}

void graphic(DVPresentationState& ps, DVPSGraphicType type, std::vector<Float32> data,
             bool filled = false, DVPSannotationUnit units = DVPSA_pixels) {
  DVPSGraphicObject* g = ps.addGraphicObject(0);
  ASSERT_NE(g, nullptr);
  // DCMTK wants the number of points, not of values: six numbers are three points.
  g->setData(data.size() / 2, data.data(), units);
  g->setGraphicType(type);
  g->setFilled(filled ? OFTrue : OFFalse);
}

// The n-th Graphic Type of the data set (from 0) set to `type`.
void set_graphic_type(DcmDataset& dataset, int n, const char* type) {
  DcmStack stack;
  // The stack carries the position from one match to the next. Matches are counted in file order,
  // across the items of nested sequences.
  for (int i = 0; dataset.search(DCM_GraphicType, stack, ESM_afterStackTop, OFTrue).good(); ++i)
    if (i == n) dynamic_cast<DcmElement*>(stack.top())->putString(type);
}

TEST(Gsps_import, ObjectsOfOtherSystemsBecomeAnnotationsByTheirShapeAndTheRestIsTold) {
  Interop_view v(flat_image(100, 80));
  const std::string path = foreign_gsps(
      v,
      [](DVPresentationState& ps) {
        // Three corners become four nodes, since the inner one is stored twice, and the half pixel
        // of the DICOM coordinates is taken off: 30.5 becomes 30.
        graphic(ps, DVPST_polyline, {10.5f, 10.5f, 30.5f, 10.5f, 30.5f, 30.5f});
        graphic(ps, DVPST_circle, {40.5f, 40.5f, 50.5f, 40.5f});
        // The first two points end the major axis and the last two the minor one. From 30.5 to
        // 50.5 and from 55.5 to 65.5 gives the centre 40, 60 and the radii 10 and 5.
        graphic(ps, DVPST_ellipse, {30.5f, 60.5f, 50.5f, 60.5f, 40.5f, 55.5f, 40.5f, 65.5f});
        // The axes run diagonally. An ellipse record has just a centre and radii along x and y, so
        // this one cannot be expressed and is left out with a message.
        graphic(ps, DVPST_ellipse, {30.5f, 30.5f, 50.5f, 50.5f, 35.5f, 45.5f, 45.5f, 35.5f});
        graphic(ps, DVPST_point, {5.5f, 6.5f});
        graphic(ps, DVPST_interpolated, {1.5f, 1.5f, 9.5f, 4.5f, 20.5f, 1.5f});
        // This one is both imported and told: the outline is kept and the message says that the
        // filling is not.
        graphic(ps, DVPST_circle, {70.5f, 20.5f, 75.5f, 20.5f}, true);
        // Display units depend on the screen area and not on the image, so there are no image
        // coordinates to store.
        graphic(ps, DVPST_polyline, {0.1f, 0.1f, 0.5f, 0.5f}, false, DVPSA_display);
        graphic(ps, DVPST_polyline, {1.5f, 2.5f, 3.5f, 4.5f});  // made a SPLINE below
        DVPSTextObject* anchored = ps.addTextObject(0);
        anchored->setText("hello");
        anchored->setAnchorPoint(20.5, 25.5, DVPSA_pixels, OFFalse);
        DVPSTextObject* boxed = ps.addTextObject(0);
        boxed->setText("boxed");
        // A text without an anchor is placed at the top left corner of its box, here 5, 40 after
        // the half pixel is taken off.
        boxed->setBoundingBox(5.5, 40.5, 30.5, 50.5, DVPSA_pixels, DVPSX_left);
      },
      [](DcmDataset& d) { set_graphic_type(d, 8, "SPLINE"); });
  Gsps_import_result result;
  std::string error;
  ASSERT_TRUE(import_gsps(v.view(), path, result, error)) << error;
  // Seven records from eleven objects: the diagonal ellipse, the interpolated curve, the polyline
  // in display units and the unknown type are missing. The others keep their order, graphics
  // before texts.
  EXPECT_EQ(record_lines(v.view()), (std::vector<std::string>{
                                        "type=annotation_polyline nodes=10:10;30:10;30:10;30:30",
                                        "type=annotation_circle x=40 y=40 radius=10",
                                        "type=annotation_ellipse x=40 y=60 xradius=10 yradius=5",
                                        "type=annotation_point x=5 y=6",
                                        "type=annotation_circle x=70 y=20 radius=5",
                                        "type=annotation_text ox=20 oy=25 text=hello",
                                        "type=annotation_text ox=5 oy=40 text=boxed",
                                    }));
  // The numbers in the messages count the graphic objects from 1, including those that were
  // imported, so the type changed at index 8 is told as object 9.
  for (const char* part :
       {"graphic object 4 (ELLIPSE)", "turned against the image's rows",
        "graphic object 6 (INTERPOLATED)", "an interpolated curve", "graphic object 7 (CIRCLE)",
        "filled; drawn as an outline", "graphic object 8 (POLYLINE): in DISPLAY units",
        "graphic object 9 (SPLINE)", "unknown graphic type"}) {
    SCOPED_TRACE(part);
    EXPECT_TRUE(told(result.messages, part)) << all(result.messages);
  }
}

TEST(Gsps_import, PositionsFarBeyondTheImageAreLimitedAsStoredCoordinatesAre) {
  Interop_view v(flat_image(100, 80));
  const std::string path = foreign_gsps(v, [](DVPresentationState& ps) {
    graphic(ps, DVPST_point, {1e30f, -1e30f});
    // The radius comes from the distance between the two points. 3e38 is still a finite float, and
    // the result has to be limited just like a coordinate.
    graphic(ps, DVPST_circle, {10.5f, 10.5f, 3e38f, 10.5f});
  });
  Gsps_import_result result;
  std::string error;
  ASSERT_TRUE(import_gsps(v.view(), path, result, error)) << error;
  // The limit is 1048576 in both directions, and the sign is kept. The centre of the circle is
  // within the limit and stays at 10, 10, so one far value does not affect the others.
  EXPECT_EQ(record_lines(v.view()),
            (std::vector<std::string>{"type=annotation_point x=1048576 y=-1048576",
                                      "type=annotation_circle x=10 y=10 radius=1048576"}));
}

TEST(Gsps_import, APresentationStateOfAnotherImageIsRefusedNamingBoth) {
  Interop_view here(flat_image(100, 80));
  Image_plan other_plan = flat_image(100, 80);
  // The other image has the same size and content, so the UID is the one thing by which the state
  // can be told to be foreign.
  other_plan.sop_instance_uid = "2.25.999";
  Interop_view other(other_plan);
  other.add("annotation_point", {{"x", "3"}, {"y", "4"}});
  const std::string path = other.save(*other.presentation_state(), "other.dcm");
  Gsps_import_result result;
  std::string error;
  EXPECT_FALSE(import_gsps(here.view(), path, result, error));
  EXPECT_NE(error.find("refers to the image(s) 2.25.999, not to this view's image " +
                       std::string(test_image_uid)),
            std::string::npos)
      << error;
  // A refused import must leave the view as it was, without overlays made before the mismatch was
  // noticed.
  EXPECT_EQ(here.view().overlay_count(0), 0u);
}

TEST(Gsps_import, ObjectsOfAnotherImageAreLeftOutAndTheRestImported) {
  Interop_view v(flat_image(100, 80));
  v.add("annotation_point", {{"x", "3"}, {"y", "4"}});
  auto file = v.presentation_state();
  // A second annotation item, a copy of the first, for another image.
  DcmSequenceOfItems* annotations = nullptr;
  ASSERT_TRUE(
      file->getDataset()->findAndGetSequence(DCM_GraphicAnnotationSequence, annotations).good());
  // The copy is allocated because the sequence takes it over on append() and deletes it with its
  // other items. It is changed before it is appended, and the first item keeps its reference.
  auto* copy = new DcmItem(*annotations->getItem(0));
  DcmItem* reference = nullptr;
  ASSERT_TRUE(copy->findAndGetSequenceItem(DCM_ReferencedImageSequence, reference).good());
  reference->putAndInsertString(DCM_ReferencedSOPInstanceUID, "2.25.1");
  annotations->append(copy);
  const std::string path = v.save(*file, "mixed.dcm");

  Interop_view fresh(flat_image(100, 80));
  Gsps_import_result result;
  std::string error;
  ASSERT_TRUE(import_gsps(fresh.view(), path, result, error)) << error;
  // The copied point has the same position as the first, so the count is what shows that it was
  // left out.
  EXPECT_EQ(result.overlays, 1);
  EXPECT_TRUE(told(result.messages, "1 graphic or text object(s) belong to other images"))
      << all(result.messages);
}

TEST(Gsps_import, ACutShortFileGivesWhatItHeldBeforeTheCutAndSaysSo) {
  Interop_view v(flat_image(100, 80));
  v.add("annotation_point", {{"x", "3"}, {"y", "4"}});
  v.add("annotation_line", {{"sx", "10"}, {"sy", "12"}, {"ex", "50"}, {"ey", "30"}});
  v.add("annotation_text", {{"ox", "20"}, {"oy", "70"}, {"text", "note"}});
  const std::string whole_path = v.save(*v.presentation_state(), "whole.dcm");
  std::ifstream in(whole_path, std::ios::binary);
  // The extra parentheses around the first argument keep this from being read as the declaration
  // of a function.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A minimum size makes the step below at least 34 bytes, so the loop advances and its cuts fall
  // into different parts of the file.
  ASSERT_GT(bytes.size(), 1000u);

  int partly_imported = 0;
  // About 29 cuts spread over the file: for 2900 bytes the step is 100 and the cuts are at 64, 164
  // and so on up to 2864.
  for (std::size_t cut = 64; cut < bytes.size(); cut += bytes.size() / 29) {
    SCOPED_TRACE(cut);
    // Overlays from an earlier cut would be counted again in a shared view, so each cut gets a
    // view of its own.
    Interop_view fresh(flat_image(100, 80));
    const std::string path = fresh.dir().file("cut.dcm");
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(cut));
    Gsps_import_result result;
    std::string error;
    // Refusing the file is allowed here, as an early cut may leave nothing to import, but the
    // reason then has to name the file.
    if (!import_gsps(fresh.view(), path, result, error)) {
      EXPECT_NE(error.find(path), std::string::npos) << error;  // a reason naming the file
      continue;
    }
    // A cut between two elements of the data set leaves a shorter file DCMTK
    // reads whole; any other is told.
    EXPECT_LE(result.overlays, 3);
    if (told(result.messages, "is damaged or cut short") && result.overlays > 0) ++partly_imported;
  }
  // The loop accepts refusals, so it would pass even if no cut file were ever imported. This asks
  // for at least one that gave overlays together with the message.
  EXPECT_GT(partly_imported, 0);
  // Cut just before its end, after the annotations: all of them.
  Interop_view fresh(flat_image(100, 80));
  const std::string path = fresh.dir().file("end.dcm");
  // Three bytes less damage the end of the file, so the import must give all three overlays and
  // still tell of the damage.
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size() - 3));
  Gsps_import_result result;
  std::string error;
  ASSERT_TRUE(import_gsps(fresh.view(), path, result, error)) << error;
  EXPECT_EQ(result.overlays, 3);
  EXPECT_TRUE(told(result.messages, "is damaged or cut short")) << all(result.messages);
}

TEST(Gsps_import, AFileThatIsNoPresentationStateIsRefused) {
  Interop_view v(flat_image(100, 80));
  Gsps_import_result result;
  std::string error;
  // The image is a readable DICOM file, so it is refused for its kind. The text file below cannot
  // be read as DICOM, and there the error has to name the path.
  EXPECT_FALSE(import_gsps(v.view(), v.image_path(), result, error));  // an image
  EXPECT_NE(error.find("not a Grayscale Softcopy Presentation State"), std::string::npos) << error;
  const std::string text = v.dir().file("text.dcm");
  std::ofstream(text) << "no DICOM at all";
  EXPECT_FALSE(import_gsps(v.view(), text, result, error));
  EXPECT_NE(error.find(text), std::string::npos) << error;
}

}  // namespace
