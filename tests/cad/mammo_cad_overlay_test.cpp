// Mammo_cad_overlay: the representation shown at each detail level, the
// switch by double click inside it, the tooltip, and the stored record from
// which a finding comes back whole: kind, intent, algorithm, version, both
// representations and the current choice, still switching.
#include "cad/mammo_cad_overlay.h"

#include <gtest/gtest.h>

#include "annotation/polyline_overlay.h"
#include "cad/polypoint_overlay.h"
#include "overlay/overlay_registry.h"
#include "tests/cad/cad_test_host.h"
#include "tests/support/dirty_counter.h"

namespace {

using namespace cad_test;

// Opens the record methods, so that most tests here can store into and restore from a record they
// hold themselves.
class Finding : public Mammo_cad_overlay {
 public:
  using Mammo_cad_overlay::Mammo_cad_overlay;
  using Mammo_cad_overlay::restore_state;
  using Mammo_cad_overlay::save_state;
};

enum class Outline { none, polyline, points, ellipse };

// Two joined segments with the box (90, 40) - (110, 60). It is centred on the icon's point (100,
// 50), so both representations can be hit at the same place.
const std::vector<QK_Line> outline_lines = {{{90, 40}, {110, 40}}, {{110, 40}, {110, 60}}};
const std::vector<QK_Point> outline_points = {{95, 45}, {105, 55}, {100, 62}};
const QK_Point ellipse_centre(100, 50);
// The radii are constants with an address because the constructor takes pointers.
const int ellipse_rx = 30;
const int ellipse_ry = 20;

// At most one of the three outline pointers is set, and null for all of them means a finding with
// an icon alone. The radii are passed every time but matter just with an ellipse centre. The value
// 87 and the point (100, 50) are fixed, and the tests below count on them.
std::unique_ptr<Finding> make_finding(
    Image_view* view, Outline outline,
    Mammo_cad_overlay_detail_level level = MAMMO_CAD_DETAIL_ICON) {
  return std::make_unique<Finding>(
      view, MAMMO_CAD_CALCIFICATION_CLUSTER, MAMMO_CAD_RENDERING_OPTIONAL, level, "acme",
      "Detector", "2.1", 87, 100, 50, outline == Outline::polyline ? &outline_lines : nullptr,
      outline == Outline::points ? &outline_points : nullptr,
      outline == Outline::ellipse ? &ellipse_centre : nullptr, &ellipse_rx, &ellipse_ry);
}

// A finding on the host, zoom 2, with the library's 16 x 16 pictures.
class Finding_test : public ::testing::Test {
 protected:
  Finding_test() {
    host.pipe.scale_x_m = host.pipe.scale_y_m = 2.0;
    // The bitmaps must be known to the display, or the icon would draw nothing and have no hit
    // box. The host is not switched to high resolution, so the low pictures are enough.
    for (const char* file : {"density", "calcification"})
      surface.add_known_bitmap(std::string("mammo_cad_libs/acme/") + file + "_low.xpm", 16, 16);
  }
  // The pipeline comes before the layout, which needs it to find device positions.
  void place(Finding& finding) {
    finding.set_pipe(&host.pipe);
    finding.set_id(1);
    layout(finding);
  }
  // The hit box belongs to the last layout, so a test calls this again after a switch before it
  // relies on the new box. Clearing first leaves the calls of this layout alone in the recording.
  void layout(Finding& finding) {
    surface.clear();
    finding.set(&surface, 0, 0, 512, 512);
  }
  static int double_click(Finding& f, int x, int y, int button = 1) {
    return f.double_click(x, y, button, 0, 0, nullptr);
  }

  Cad_host host;
  Recording_display surface;
};

TEST_F(Finding_test, ADoubleClickInsideTheShownRepresentationSwitchesIt) {
  auto finding = make_finding(&host.view, Outline::ellipse);
  place(*finding);
  // The marker is the 16 x 16 bitmap centred on device (200, 100).
  EXPECT_EQ(finding->hit_rect(), CRect(192, 92, 208, 108));
  EXPECT_EQ(calls_starting(surface.retained(), "add_bitmap").size(), 1U);
  Dirty_counter dirty(host.app.router_m);
  // The edge of the box does not count as inside: 192 is its left border.
  EXPECT_EQ(double_click(*finding, 192, 100), 0);  // on the border
  EXPECT_EQ(double_click(*finding, 200, 100, 2), 0);
  EXPECT_EQ(double_click(*finding, 200, 100), 1);
  EXPECT_EQ(finding->get_detail_level(), MAMMO_CAD_DETAIL_OUTLINE);
  // One notification for three double clicks: the two that were refused asked for no redraw.
  EXPECT_EQ(dirty.count(), 1);
  layout(*finding);
  EXPECT_TRUE(calls_starting(surface.retained(), "add_bitmap").empty());
  // One ellipse takes two add_ellipse calls.
  EXPECT_EQ(calls_starting(surface.retained(), "add_ellipse").size(), 2U);
  // The ellipse's box: (70, 30) - (130, 70) in image pixels.
  EXPECT_EQ(finding->hit_rect(), CRect(140, 60, 260, 140));
  // The whole box takes the click, not just the curve. From the centre (200, 100), with device
  // radii 60 and 40, this point gives (50/60)² + (30/40)² = 1.26, which is outside the ellipse but
  // inside its box.
  EXPECT_EQ(double_click(*finding, 250, 130), 1);
  EXPECT_EQ(finding->get_detail_level(), MAMMO_CAD_DETAIL_ICON);
  EXPECT_EQ(finding->pick(200, 100), 0);  // never picked
}

TEST_F(Finding_test, WithoutAnOutlineTheIconIsShownAndHitAtBothLevels) {
  auto finding = make_finding(&host.view, Outline::none, MAMMO_CAD_DETAIL_OUTLINE);
  place(*finding);
  // With no outline to show, the outline level falls back to the icon.
  EXPECT_EQ(finding->shown_representation(), finding->get_icon());
  EXPECT_EQ(calls_starting(surface.retained(), "add_bitmap").size(), 1U);
  // The level still changes with each double click although the picture stays the same, so the
  // stored choice can be outline on a finding without one.
  EXPECT_EQ(double_click(*finding, 200, 100), 1);
  EXPECT_EQ(finding->get_detail_level(), MAMMO_CAD_DETAIL_ICON);
  EXPECT_EQ(double_click(*finding, 200, 100), 1);
  EXPECT_EQ(finding->get_detail_level(), MAMMO_CAD_DETAIL_OUTLINE);
}

TEST_F(Finding_test, FindingsShowWhateverTheAnnotationSwitchesSay) {
  host.view.showing_annotations_m = 0;
  auto finding = make_finding(&host.view, Outline::points, MAMMO_CAD_DETAIL_OUTLINE);
  place(*finding);
  // Three points at two calls each; the switched-off annotations do not hide them.
  EXPECT_EQ(calls_starting(surface.retained(), "add_ellipse").size(), 6U);
}

TEST_F(Finding_test, TheTooltipDescribesTheFindingAndIsBuiltOnce) {
  auto finding = make_finding(&host.view, Outline::none);
  place(*finding);
  CRect area;
  std::string text;
  EXPECT_EQ(finding->get_mouse_tooltip_text(CPoint(300, 300), area, text), 0);
  ASSERT_EQ(finding->get_mouse_tooltip_text(CPoint(200, 100), area, text), 1);
  EXPECT_EQ(area, CRect(192, 92, 208, 108));
  EXPECT_EQ(text,
            "Mammo CAD finding\n\nType: Calcification cluster\nAlgorithm: Detector\nVersion: "
            "2.1\nRendering Intent: Rendering optional");
  // The text was built by the first successful call, so a translation that arrives later does not
  // change it.
  host.app.translations_m["Type:"] = "Art:";
  finding->get_mouse_tooltip_text(CPoint(200, 100), area, text);
  EXPECT_NE(text.find("Type: Calcification cluster"), std::string::npos);

  // Kind 9 and intent 5 lie outside the named values, and algorithm and version are empty. All
  // four must come out as unknown in the tooltip.
  Finding unknown(&host.view, static_cast<Mammo_cad_icon_overlay_type>(9),
                  static_cast<Mammo_cad_overlay_rendering_intent>(5), MAMMO_CAD_DETAIL_OUTLINE,
                  "acme", "", "", 0, 100, 50, nullptr, nullptr, &ellipse_centre, &ellipse_rx,
                  &ellipse_ry);
  place(unknown);  // no bitmap for an unknown kind: its outline takes the pointer
  // Set before this finding's first tooltip, so it takes effect, as does the "Type:" translation
  // from above. "Unknown finding" is a text of its own and stays untranslated.
  host.app.translations_m["Unknown"] = "Unbekannt";
  unknown.get_mouse_tooltip_text(CPoint(200, 100), area, text);
  EXPECT_EQ(text,
            "Mammo CAD finding\n\nArt: Unknown finding\nAlgorithm: Unbekannt\nVersion: "
            "Unbekannt\nRendering Intent: Unbekannt");
}

// Save and reload, for each outline and level: the restored finding has
// everything of the stored one and stores the very same record again.
TEST_F(Finding_test, AStoredFindingComesBackWholeAndStillSwitches) {
  // An ellipse is stored under the same type as the points. "(none)" serves just as a label in the
  // trace, because a finding without an outline is stored as its icon.
  const std::pair<Outline, const char*> outlines[] = {{Outline::none, "(none)"},
                                                      {Outline::polyline, "annotation_polyline"},
                                                      {Outline::points, "annotation_polypoint"},
                                                      {Outline::ellipse, "annotation_polypoint"}};
  for (const auto& [outline, outline_type] : outlines) {
    for (const auto level : {MAMMO_CAD_DETAIL_ICON, MAMMO_CAD_DETAIL_OUTLINE}) {
      SCOPED_TRACE(testing::Message() << outline_type << " level " << level);
      auto finding = make_finding(&host.view, outline, level);
      // The details do not go through the constructor, so they are set here to have them in the
      // record.
      finding->set_details("Certainty of Finding: 87 %");
      place(*finding);
      Pipe_overlay record(1);
      finding->save_state(&record);
      EXPECT_EQ(value_of(record, "sr"), "1");
      EXPECT_EQ(value_of(record, "cad_type"), "cluster");
      const bool shows_outline = level == MAMMO_CAD_DETAIL_OUTLINE && outline != Outline::none;
      // The record's type names the representation shown at the time of saving, while the checks
      // below show that the other one is stored too.
      EXPECT_EQ(value_of(record, "type"), shows_outline ? outline_type : "mammo_cad_icon");

      // This constructor restores in one step from the record, the pipeline and the overlay's id.
      Finding restored(&host.view, &record, &host.pipe, 1);
      EXPECT_EQ(restored.get_cad_type(), MAMMO_CAD_CALCIFICATION_CLUSTER);
      EXPECT_EQ(restored.get_rendering_intent(), MAMMO_CAD_RENDERING_OPTIONAL);
      EXPECT_EQ(restored.get_algorithm(), "Detector");
      EXPECT_EQ(restored.get_version(), "2.1");
      EXPECT_EQ(restored.get_finding_value(), 87);
      EXPECT_EQ(restored.get_details(), "Certainty of Finding: 87 %");
      EXPECT_EQ(restored.get_detail_level(), level);
      ASSERT_NE(restored.get_icon(), nullptr);
      EXPECT_EQ(restored.get_icon()->get_origin(), QK_Point(100, 50));
      EXPECT_EQ(restored.get_icon()->get_cad_library(), "acme");
      EXPECT_EQ(restored.get_outline() != nullptr, outline != Outline::none);
      EXPECT_EQ(restored.is_sr_overlay(), 1);
      Pipe_overlay again(1);
      restored.save_state(&again);
      // Equal entries in equal order mean that saving and reloading again and again loses nothing
      // and shows up as no change.
      EXPECT_EQ(again.entries(), record.entries());

      // Laid out, it switches as the original does.
      place(restored);
      // The restored finding gets its box from its own layout, which has to come before the double
      // click.
      EXPECT_EQ(restored.hit_rect(), finding->hit_rect());
      // The middle of whichever box is shown, icon or outline, so the same click serves all eight
      // combinations.
      const CRect r = *restored.hit_rect();
      EXPECT_EQ(double_click(restored, (r.left + r.right) / 2, (r.top + r.bottom) / 2), 1);
      EXPECT_NE(restored.get_detail_level(), level);
    }
  }
}

TEST_F(Finding_test, AnOlderRecordRestoresByItsShownType) {
  // No kind, intent, level or icon is given here, so the level has to follow from the type, and
  // the rest falls back to undefined, unknown or null.
  Pipe_overlay record = record_of({{"sr", "1"},
                                   {"type", "annotation_polypoint"},
                                   {"xradius", "4"},
                                   {"yradius", "4"},
                                   {"nodes", "10:20;30:40"}});
  Finding restored(&host.view, &record, &host.pipe, 1);
  EXPECT_EQ(restored.get_detail_level(), MAMMO_CAD_DETAIL_OUTLINE);
  EXPECT_EQ(restored.get_icon(), nullptr);
  EXPECT_EQ(restored.get_cad_type(), MAMMO_CAD_UNDEFINED);
  EXPECT_EQ(restored.get_rendering_intent(), MAMMO_CAD_RENDERING_UNKNOWN);
  const auto* markers = dynamic_cast<const Polypoint_overlay*>(restored.get_outline());
  ASSERT_NE(markers, nullptr);
  // The nodes text separates x and y by a colon and points by a semicolon.
  EXPECT_EQ(markers->get_points(), (std::vector<QK_Point>{{10, 20}, {30, 40}}));
  place(restored);
  CRect area;
  std::string text;
  // At zoom 2 the points lie at (20, 40) and (60, 80). This position is halfway between them and
  // on neither marker, so the box around all points takes the pointer.
  ASSERT_EQ(restored.get_mouse_tooltip_text(CPoint(40, 60), area, text), 1);
  EXPECT_EQ(text,
            "Mammo CAD finding\n\nType: Unknown finding\nAlgorithm: Unknown\nVersion: "
            "Unknown\nRendering Intent: Unknown");
}

// The host's path: the finding stores itself into the record the host made,
// and the registry makes a finding again from that record, whatever type
// its shown representation has.
TEST_F(Finding_test, TheHostStoresFindingsAndRestoresThemThroughTheRegistry) {
  // The record must exist before the finding saves itself, under the id 1 that place() gives the
  // finding.
  host.store.add_record(0, 1);
  auto finding = make_finding(&host.view, Outline::polyline, MAMMO_CAD_DETAIL_OUTLINE);
  place(*finding);
  const QK_Overlay& stored_overlay = *finding;
  // The no-argument save takes no record, so the finding has to find its own in the host's store.
  // The second call stores the same contents and must not be counted as a change.
  stored_overlay.save_state();
  stored_overlay.save_state();
  EXPECT_EQ(host.store.changes_m.size(), 1U);
  const Pipe_overlay stored = *host.store.get_record(0, 1);
  EXPECT_EQ(value_of(stored, "type"), "annotation_polyline");
  ASSERT_NE(restoring_overlay_type(stored), nullptr);
  // The stored type alone would name a plain polyline, which would lose the icon and the CAD data.
  // The registry has to look at the whole record and choose the finding.
  EXPECT_EQ(std::string(restoring_overlay_type(stored)), "mammo_cad_finding");

  auto overlay = make_overlay(restoring_overlay_type(stored), &host.view, nullptr);
  auto* restored = dynamic_cast<Mammo_cad_overlay*>(overlay.get());
  ASSERT_NE(restored, nullptr);
  // Pipeline and id are set before the restore, since the call passes no record and the id tells
  // the overlay which one is its own.
  restored->set_pipe(&host.pipe);
  restored->set_id(1);
  static_cast<QK_Overlay*>(restored)->restore_state();
  EXPECT_EQ(restored->get_detail_level(), MAMMO_CAD_DETAIL_OUTLINE);
  EXPECT_NE(dynamic_cast<const Polyline_overlay*>(restored->get_outline()), nullptr);
  EXPECT_EQ(restored->get_algorithm(), "Detector");
  // These two types, asked for by name without a record, also make a finding. The temporary
  // overlay lives to the end of the expression, long enough for the comparison.
  for (const char* type : {"mammo_cad_icon", "annotation_polypoint"})
    EXPECT_NE(dynamic_cast<Mammo_cad_overlay*>(make_overlay(type, &host.view, nullptr).get()),
              nullptr)
        << type;
}

}  // namespace
