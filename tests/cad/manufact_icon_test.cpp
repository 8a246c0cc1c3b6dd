// Mammo_cad_manufact_icon_overlay: the CAD summary's layout (logo, icon
// pair, bracket, findings text), the warning form, laying out only when the
// surface or viewport changes, and its record.
#include <gtest/gtest.h>

#include "cad/mammo_cad_manufact_icon_overlay.h"
#include "tests/cad/cad_test_host.h"
#include "tests/support/log_capture.h"

namespace {

using namespace cad_test;

// Makes save_state and restore_state callable from the tests. The inherited constructors cover the
// findings form, the warning form and building from a record, so a test picks the form by its
// arguments.
class Summary : public Mammo_cad_manufact_icon_overlay {
 public:
  using Mammo_cad_manufact_icon_overlay::Mammo_cad_manufact_icon_overlay;
  using Mammo_cad_manufact_icon_overlay::restore_state;
  using Mammo_cad_manufact_icon_overlay::save_state;
};

// The library name "acme" passed to the constructors is the last directory here, so the two have
// to change together.
const std::string folder = "mammo_cad_libs/acme/";

// Cuts each retained call at " #", where the colour starts, so expectations cover position, text
// and font but not colour. A call without that mark stays whole, because find returns npos and
// substr then takes everything.
std::vector<std::string> drawn(const Recording_display& surface) {
  std::vector<std::string> calls;
  for (const std::string& call : surface.retained())
    calls.push_back(call.substr(0, call.find(" #")));
  return calls;
}

// The text and the bracket are both drawn twice: first a copy one pixel right and down, then the
// real one on top. The first five lines are that copy of the last five, for example 74,53 against
// 73,52.
TEST(Mammo_cad_manufact_icon_overlay, LaysOutLogoIconsBracketAndText) {
  Cad_host host;
  // The surface is larger than the 500 by 100 viewport given to set, which shows what the logo is
  // centred on: (100 - 30) / 2 = 35, where the surface height would give 85.
  Recording_display surface(600, 200);
  surface.add_known_bitmap(folder + "manufact.xpm", 40, 30);
  // With both icons 16 wide and a gap of 2, the pair spans 73 to 89 and 91 to 107, which is the 34
  // named below.
  surface.add_known_bitmap(folder + "density_low.xpm", 16, 16);
  surface.add_known_bitmap(folder + "calcification_low.xpm", 16, 16);
  Summary summary(&host.view, "acme", "2 findings", MAMMO_CAD_DETAIL_ICON);
  summary.set(&surface, 0, 0, 500, 100);
  // Logo at (1, 35); the pair from x = 45, 34 wide and 16 high; the text
  // (60 wide) starts at the pair; everything 28 to the right.
  EXPECT_EQ(drawn(surface), (std::vector<std::string>{
                                "add_string 74,67 \"2 findings\" helvetica 12 1 m0 o0",
                                "add_string 73,66 \"2 findings\" helvetica 12 1 m0 o0",
                                "add_bitmap " + folder + "manufact.xpm 29,35 69,65",
                                "add_bitmap " + folder + "density_low.xpm 73,35 89,51",
                                "add_bitmap " + folder + "calcification_low.xpm 91,35 107,51",
                                "add_line 74,53 74,55",
                                "add_line 108,53 108,55",
                                "add_line 75,55 91,55",
                                "add_line 91,56 91,57",
                                "add_line 92,55 108,55",
                                "add_line 73,52 73,54",
                                "add_line 107,52 107,54",
                                "add_line 74,54 90,54",
                                "add_line 90,55 90,56",
                                "add_line 91,54 107,54",
                            }));
}

TEST(Mammo_cad_manufact_icon_overlay, WithoutALogoTheIconsStartAtTheEdgeAndHalfHeight) {
  Cad_host host;
  Recording_display surface;
  // The calcification icon gets no known size here, and no bitmap call is expected for it. The
  // remaining icon sits at x = 1 + 28 = 29 and y = 100 / 2 = 50.
  surface.add_known_bitmap(folder + "density_low.xpm", 16, 16);
  Summary summary(&host.view, "acme", "", MAMMO_CAD_DETAIL_ICON);
  summary.set(&surface, 0, 0, 500, 100);
  EXPECT_EQ(calls_starting(drawn(surface), "add_bitmap"),
            std::vector<std::string>{"add_bitmap " + folder + "density_low.xpm 29,50 45,66"});
}

TEST(Mammo_cad_manufact_icon_overlay, TheWarningFormShowsOnlyItsText) {
  Cad_host host;
  host.app.translations_m["Warning: Image not CAD processed"] = "Nicht CAD-bearbeitet";
  Recording_display surface;
  // Leaving out library and findings selects the warning form, whose text is looked up in the
  // application's translations.
  Summary summary(&host.view, MAMMO_CAD_DETAIL_ICON);
  summary.set(&surface, 0, 0, 500, 100);
  // Comparing the whole list, not just the strings, also proves that no bracket line is drawn.
  EXPECT_EQ(drawn(surface), (std::vector<std::string>{
                                "add_string 30,66 \"Nicht CAD-bearbeitet\" helvetica 12 1 m0 o0",
                                "add_string 29,65 \"Nicht CAD-bearbeitet\" helvetica 12 1 m0 o0",
                            }));
  EXPECT_EQ(summary.is_sr_overlay(), 1);
}

TEST(Mammo_cad_manufact_icon_overlay, LaysOutAgainOnlyWhenSurfaceOrViewportChange) {
  Cad_host host;
  // High resolution has to be set before the layout, since it selects density_high instead of
  // density_low as well as the larger text.
  host.make_highres();
  Recording_display surface;
  surface.add_known_bitmap(folder + "density_high.xpm", 16, 16);
  Summary summary(&host.view, "acme", "x", MAMMO_CAD_DETAIL_ICON);
  summary.set(&surface, 0, 0, 500, 100);
  Recording_display other;
  // The same file has another size on this surface, so a layout carried over from the first one
  // would show: the right edge must become 29 + 30 = 59, not stay at 45.
  other.add_known_bitmap(folder + "density_high.xpm", 30, 30);
  summary.set(&surface, 0, 0, 500, 100);
  const auto first = calls_starting(drawn(surface), "add_bitmap");
  // back() takes the newest bitmap call, so the check does not depend on how many calls the
  // repeated set has recorded.
  EXPECT_EQ(first.back(), "add_bitmap " + folder + "density_high.xpm 29,50 45,66");
  summary.set(&other, 0, 0, 500, 100);
  EXPECT_EQ(calls_starting(drawn(other), "add_bitmap"),
            std::vector<std::string>{"add_bitmap " + folder + "density_high.xpm 29,50 59,80"});
  // High resolution: text size 24.
  EXPECT_NE(calls_starting(drawn(other), "add_string")[0].find("helvetica 24 1"),
            std::string::npos);
}

TEST(Mammo_cad_manufact_icon_overlay, RecordRoundTripAndTheFlagOfAnIncompleteRecord) {
  Cad_host host;
  // The angle brackets in the findings must survive the trip through the record unchanged.
  const Summary summary(&host.view, "acme", "2 findings <mass>", MAMMO_CAD_DETAIL_ICON);
  Pipe_overlay record(1);
  summary.save_state(&record);
  EXPECT_EQ(value_of(record, "sr"), "1");
  EXPECT_EQ(value_of(record, "type"), "mammo_cad_manufact_icon");
  EXPECT_EQ(value_of(record, "no_cad"), "0");
  Summary restored(&host.view, &record, &host.pipe, 1);
  EXPECT_EQ(restored.get_findings(), "2 findings <mass>");
  EXPECT_EQ(restored.is_not_cad_processed(), 0);
  EXPECT_EQ(restored.is_sr_overlay(), 1);

  struct Case {
    const char* name;
    Pipe_overlay record;
    int no_cad;
    std::size_t warnings;
  };
  // Without a no_cad flag the state is derived from the library: present means processed, absent
  // means not processed. Each missing entry costs one warning, so lacking both gives 2. A flag
  // that is present wins even when a library is named.
  const Case cases[] = {
      {"library, no flag", record_of({{"cad_library", "acme"}, {"findings", "f"}}), 0, 1},
      {"no library, no flag", record_of({{"findings", "f"}}), 1, 2},
      {"flag", record_of({{"cad_library", "acme"}, {"findings", "f"}, {"no_cad", "1"}}), 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The constructor takes a pointer to a modifiable record, so the const case is copied first.
    Pipe_overlay input = c.record;
    // The capture has to exist before the overlay, because the warnings are logged during
    // construction.
    Log_capture log;
    Summary from(&host.view, &input, &host.pipe, 1);
    EXPECT_EQ(from.is_not_cad_processed(), c.no_cad);
    EXPECT_EQ(log.texts().size(), c.warnings);
  }
}

}  // namespace
