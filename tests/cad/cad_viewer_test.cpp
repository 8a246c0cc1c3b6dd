// CAD findings on the reference host, from the example Mammography CAD SR
// on the built-in mammogram: each marker centred on its SR point in the
// rendered picture, the switch by double click and the tooltip through the
// view, findings and summary whole after save and reload, the messages of
// a document whose findings are not all shown, and the example script.
#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "cad/cad_bitmap_files.h"
#include "cad/mammo_cad_manufact_icon_overlay.h"
#include "cad/mammo_cad_overlay.h"
#include "examples/cad_sr/cad_sr_writer.h"
#include "viewer/cad_findings.h"
#include "viewer/cairo_display.h"
#include "viewer/dicom_reader.h"
#include "viewer/interaction_script.h"
#include "viewer/script_runner.h"
#include "viewer/synthetic_mammogram.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_view.h"

namespace {

// The path is built from __FILE__, so the tests read the examples from the source tree and not
// from an installed copy.
const std::filesystem::path examples =
    std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "examples";
const std::string example_sr = (examples / "cad" / "example-cad.dcm").string();

// Marker colours of the example library's pictures.
constexpr std::uint32_t density_colour = 0xFFFFB000;
// colour_middle compares the whole 32-bit value, alpha included, so a blended or rescaled marker
// pixel does not count.
constexpr std::uint32_t calcification_colour = 0xFF40E0FF;

class Cad_on_mammogram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp replaces the six X in place, so it needs this writable string, which afterwards
    // holds the directory's real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "cad-view-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // Set before the mammogram is written, because file() dereferences dir_.
    dir_ = new std::filesystem::path(pattern);
    std::string error;
    ASSERT_TRUE(write_dicom_file(make_synthetic_mammogram(), file("mammogram.dcm"), error))
        << error;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    // The overload with an error_code does not throw, so a directory that cannot be removed fails
    // no test.
    std::filesystem::remove_all(*dir_, ignored);
    delete dir_;
  }
  static std::string file(const std::string& name) { return (*dir_ / name).string(); }

  // Runs afresh for each test, while the mammogram file is written once for the suite. ASSERT
  // macros cannot be used in a constructor, so a failed read is reported by EXPECT and the test
  // body still runs.
  Cad_on_mammogram() {
    app.set_config_value(std::string(icon_folder_key), (examples / "icons").string());
    view.set_display(&display);
    std::string error;
    auto image = read_dicom_image(file("mammogram.dcm"), error);
    EXPECT_NE(image, nullptr) << error;
    view.add_image(std::move(image));
  }
  // Returns the findings in the order of the view's overlay list, with the CAD summary left out by
  // the cast. For the example SR, index 0 is the mass at (430, 560) and index 1 the cluster at
  // (604, 806). The pointers are borrowed, not owned.
  std::vector<Mammo_cad_overlay*> findings() const {
    std::vector<QK_Overlay*> overlays;
    view.get_overlays(0, overlays);
    std::vector<Mammo_cad_overlay*> found;
    for (QK_Overlay* o : overlays)
      if (auto* f = dynamic_cast<Mammo_cad_overlay*>(o)) found.push_back(f);
    return found;
  }
  // Turns an image point into a device point by the pipeline's current state. The parameter is a
  // copy that is transformed in place. The tests call view.update() before relying on the result.
  QK_Point device(QK_Point image_point) const {
    view.get_pipeline(0)->transform_point(image_point);
    return image_point;
  }

  // The view holds pointers to the application and the display. Members are destroyed in reverse
  // order, so declaring the view after both lets it go first.
  Viewer_application app;
  Cairo_display display{640, 800};
  Viewer_view view{&app};
  std::ostringstream out;
  static std::filesystem::path* dir_;
};

std::filesystem::path* Cad_on_mammogram::dir_ = nullptr;

// The middle of the box of the pixels of `colour` within 20 pixels of `near`.
std::optional<QK_Point> colour_middle(cairo_surface_t* picture, QK_Point near,
                                      std::uint32_t colour) {
  // Cairo requires a flush before the pixel memory is read directly, as pending drawing may
  // otherwise be absent from it.
  cairo_surface_flush(picture);
  const unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  // The box starts inverted, so the first match sets all four edges, and right stays -1 when
  // nothing matches.
  int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
  for (int y = near.y_m - 20; y <= near.y_m + 20; ++y) {
    for (int x = near.x_m - 20; x <= near.x_m + 20; ++x) {
      if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(picture) ||
          y >= cairo_image_surface_get_height(picture))
        continue;
      // The stride counts bytes and may exceed four times the width, so the row offset is taken in
      // bytes before the cast.
      const auto pixel = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
      if (pixel != colour) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  // Integer division picks the left or upper of two middle pixels: columns 95 to 105 give 100,
  // columns 95 to 104 give 199 / 2 = 99.
  return QK_Point((left + right) / 2, (top + bottom) / 2);
}

TEST_F(Cad_on_mammogram, EachMarkerIsCentredOnItsSrPoint) {
  ASSERT_EQ(show_cad_sr(view, 0, example_sr, out), 4) << out.str();
  view.update();
  cairo_surface_t* picture = display.render();
  // Points are in image pixels, as in the SR document; device() takes them to the rendered
  // picture.
  const std::pair<QK_Point, std::uint32_t> markers[] = {{{430, 560}, density_colour},
                                                        {{604, 806}, calcification_colour},
                                                        {{300, 900}, calcification_colour},
                                                        {{250, 420}, density_colour}};
  for (const auto& [point, colour] : markers) {
    SCOPED_TRACE(testing::Message() << point.x_m << "," << point.y_m);
    // The match is exact to the pixel. A marker missing from the window gives an empty optional,
    // which equals no point, so that fails here too.
    EXPECT_EQ(colour_middle(picture, device(point), colour), device(point));
  }
  // The CAD summary stands at the right edge: the image's rightward
  // direction is anterior.
  std::vector<QK_Overlay*> overlays;
  view.get_overlays(0, overlays);
  // The summary is expected as the last overlay of the image, after the findings.
  auto* summary = dynamic_cast<Mammo_cad_manufact_icon_overlay*>(overlays.back());
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->display_on_right(), 1);
  EXPECT_EQ(summary->get_findings(), "4 CAD findings");
}

TEST_F(Cad_on_mammogram, ADoubleClickSwitchesAndTheTooltipDescribes) {
  show_cad_sr(view, 0, example_sr, out);
  view.update();
  const QK_Point cluster = device({604, 806});
  std::string text;
  ASSERT_TRUE(tooltip_at(view, cluster.x_m, cluster.y_m, text));
  EXPECT_EQ(text,
            "Mammo CAD finding\n\nType: Calcification cluster\nAlgorithm: liboverlay example "
            "detector\nVersion: 1.0\nRendering Intent: Rendering required");
  EXPECT_FALSE(tooltip_at(view, 600, 40, text));
  EXPECT_EQ(view.double_click(cluster.x_m, cluster.y_m, 1), 1);
  // The new layout replaces the icon's hit box by that of the dots, which the next tooltip and
  // double click rely on.
  view.update();
  EXPECT_EQ(findings()[1]->get_detail_level(), MAMMO_CAD_DETAIL_OUTLINE);
  EXPECT_TRUE(tooltip_at(view, cluster.x_m, cluster.y_m, text));  // the dots' box
  EXPECT_EQ(view.double_click(cluster.x_m, cluster.y_m, 1), 1);
  EXPECT_EQ(findings()[1]->get_detail_level(), MAMMO_CAD_DETAIL_ICON);
}

TEST_F(Cad_on_mammogram, SaveAndReloadKeepEveryFindingWhole) {
  show_cad_sr(view, 0, example_sr, out);
  view.update();
  const QK_Point mass = device({430, 560});
  ASSERT_EQ(view.double_click(mass.x_m, mass.y_m, 1), 1);  // its polyline
  view.save_records();
  const std::vector<Mammo_cad_overlay*> before = findings();

  Viewer_view reloaded(&app);
  Cairo_display other(640, 800);
  reloaded.set_display(&other);
  std::string error;
  reloaded.add_image(read_dicom_image(file("mammogram.dcm"), error));
  // Nothing but the record store passes from the first view to the second, so whatever the
  // findings show below came out of their records.
  reloaded.get_record_store() = view.get_record_store();
  std::vector<std::string> problems;
  // Five records: the four findings and the CAD summary.
  EXPECT_EQ(reloaded.restore_records(0, &problems), 5);
  EXPECT_TRUE(problems.empty());
  std::vector<QK_Overlay*> overlays;
  reloaded.get_overlays(0, overlays);
  std::vector<Mammo_cad_overlay*> after;
  for (QK_Overlay* o : overlays)
    if (auto* f = dynamic_cast<Mammo_cad_overlay*>(o)) after.push_back(f);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i]->get_cad_type(), before[i]->get_cad_type());
    EXPECT_EQ(after[i]->get_rendering_intent(), before[i]->get_rendering_intent());
    EXPECT_EQ(after[i]->get_algorithm(), before[i]->get_algorithm());
    EXPECT_EQ(after[i]->get_version(), before[i]->get_version());
    EXPECT_EQ(after[i]->get_finding_value(), before[i]->get_finding_value());
    EXPECT_EQ(after[i]->get_details(), before[i]->get_details());
    EXPECT_EQ(after[i]->get_detail_level(), before[i]->get_detail_level());
    ASSERT_NE(after[i]->get_icon(), nullptr);
    EXPECT_EQ(after[i]->get_icon()->get_origin(), before[i]->get_icon()->get_origin());
    ASSERT_NE(after[i]->get_outline(), nullptr);
    // typeid of the dereferenced pointers compares the dynamic classes, so a polyline must come
    // back as a polyline and not merely as some outline.
    EXPECT_EQ(typeid(*after[i]->get_outline()), typeid(*before[i]->get_outline()));
  }
  EXPECT_EQ(after[0]->get_detail_level(), MAMMO_CAD_DETAIL_OUTLINE);
  // Saving the reloaded view changes no record, and the findings still switch.
  const int changes = reloaded.get_record_store().get_change_count();
  reloaded.save_records();
  EXPECT_EQ(reloaded.get_record_store().get_change_count(), changes);
  reloaded.update();
  // The device point from the first view still fits, because both displays are 640 x 800 and show
  // the same image.
  EXPECT_EQ(reloaded.double_click(mass.x_m, mass.y_m, 1), 1);
  EXPECT_EQ(after[0]->get_detail_level(), MAMMO_CAD_DETAIL_ICON);
}

TEST_F(Cad_on_mammogram, ADocumentWithFindingsThatCannotBeShownShowsTheOthers) {
  Cad_sr_document_plan plan = example_cad_sr();
  // Both graphics of the first finding must move to the other image, or a part of it would still
  // lie on the mammogram. With the third finding emptied as well, the second and fourth remain.
  // The messages count from 1, so findings[2] is reported as finding 3.
  plan.findings[0].graphics[0].image_uid = plan.findings[0].graphics[1].image_uid = "2.25.7";
  plan.findings[2].graphics.clear();
  std::string error;
  ASSERT_TRUE(write_cad_sr(plan, file("two-bad.dcm"), error)) << error;
  EXPECT_EQ(show_cad_sr(view, 0, file("two-bad.dcm"), out), 2);
  EXPECT_EQ(findings().size(), 2U);
  const std::string told = out.str();
  EXPECT_NE(told.find("cad: finding 1 (Mass) lies on another image (image 2.25.7)"),
            std::string::npos)
      << told;
  EXPECT_NE(told.find("cad: finding 3 (Individual Calcification) has no graphic data"),
            std::string::npos);
  EXPECT_NE(told.find("cad: 2 of 4 finding(s)"), std::string::npos);

  std::ostringstream refused;
  // The mammogram is readable DICOM but of the wrong kind, so the refusal comes from the document
  // type and no finding is added.
  EXPECT_EQ(show_cad_sr(view, 0, file("mammogram.dcm"), refused), 0);
  EXPECT_NE(refused.str().find("not a Mammography CAD SR"), std::string::npos);
}

TEST_F(Cad_on_mammogram, TheExampleScriptSwitchesAndHovers) {
  Interaction_script script;
  std::string error;
  ASSERT_TRUE(read_interaction_script((examples / "cad.script").string(), script, error)) << error;
  show_cad_sr(view, 0, example_sr, out);
  Script_runner runner(view, out, file("cad-records.txt"));
  ASSERT_TRUE(runner.run(script, error)) << error << "\n" << out.str();
  const std::string run = out.str();
  // The script's positions are the SR points at a scale of about 0.625: (430, 560) gives (268.75,
  // 350), and (604, 806) gives (377.5, 503.75). Tooltip lines are indented by four spaces, the
  // empty one too.
  EXPECT_NE(run.find("hover 269 350 -> tooltip:\n    Mammo CAD finding\n    \n    Type: Density"),
            std::string::npos)
      << run;
  EXPECT_NE(run.find("double_click 377 504 1 -> double click taken"), std::string::npos);
  EXPECT_NE(run.find("hover 187 562 -> tooltip:"), std::string::npos);
  EXPECT_NE(run.find("reload -> 5 overlay(s) restored"), std::string::npos);
  // This is the cluster that the script double-clicked at 377 504, left in outline at the end of
  // the run.
  EXPECT_EQ(findings()[1]->get_detail_level(), MAMMO_CAD_DETAIL_OUTLINE);
}

// The committed example is what the writer makes of the example description.
TEST_F(Cad_on_mammogram, TheCommittedExampleIsTheWritersExample) {
  std::string written;
  // The third argument receives the writer's error text, which is why it is printed on failure.
  ASSERT_TRUE(write_cad_sr(example_cad_sr(), file("fresh.dcm"), written)) << written;
  Cad_sr_contents committed;
  Cad_sr_contents fresh;
  std::string error;
  const std::string uid = example_cad_sr().image_instance_uid;
  ASSERT_TRUE(read_cad_sr(example_sr, uid, committed, error)) << error;
  ASSERT_TRUE(read_cad_sr(file("fresh.dcm"), uid, fresh, error)) << error;
  // The two documents are compared by what the reader finds in them, not byte by byte. The size
  // check comes first because the loop indexes both lists.
  ASSERT_EQ(committed.findings.size(), fresh.findings.size());
  for (std::size_t i = 0; i < fresh.findings.size(); ++i)
    EXPECT_EQ(committed.findings[i].details, fresh.findings[i].details);
  // Tag (0008,0018) is the SOP Instance UID. The built-in mammogram must carry the one the example
  // refers to, or its findings would count as lying on another image.
  EXPECT_EQ(view.get_image(0)->get_attribute_text(make_dicom_tag(0x0008, 0x0018), 0, 0), uid);
}

}  // namespace
