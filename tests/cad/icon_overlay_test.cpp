// The icon overlays: the caption layout and its cut, the reject badge's
// styles, the CAD marker's bitmap by kind, library and display, centred on
// its point, its record and the library names a record may give.
#include "cad/icon_overlay.h"

#include <gtest/gtest.h>

#include "cad/cad_bitmap_files.h"
#include "cad/mammo_cad_icon_overlay.h"
#include "cad/reject_icon_overlay.h"
#include "tests/cad/cad_test_host.h"
#include "tests/support/log_capture.h"

namespace {

using namespace cad_test;

// The using declarations make the record methods public here, so a test can pass a record directly
// without a host's store.
class Marker : public Mammo_cad_icon_overlay {
 public:
  using Mammo_cad_icon_overlay::Mammo_cad_icon_overlay;
  using Mammo_cad_icon_overlay::restore_state;
  using Mammo_cad_icon_overlay::save_state;
};

// Recording metrics: helvetica 12 is 9 up, 3 down and 6 pixels a byte.
TEST(Icon_overlay, CentresTheCaptionAndStandsTheBitmapAboveIt) {
  Cad_host host;
  Recording_display surface(400, 300);
  surface.add_known_bitmap("badge.xpm", 48, 40);
  Icon_overlay icon(&host.view, "badge.xpm", "Rejected");
  icon.set(&surface, 10, 20, 200, 100);
  // The clip rectangle ends on the last pixel inside: 10 + 200 - 1 = 209 and 20 + 100 - 1 = 119.
  // The caption is 8 bytes x 6 = 48 pixels wide, so it starts at (200 - 48) / 2 = 76 with its
  // baseline at 100 / 2 = 50. The black copy, one pixel right and down, comes first so that the
  // white text covers it. The bitmap, also 48 wide, ends at 39, and its 40 rows put the top at -1.
  EXPECT_EQ(surface.calls(), (std::vector<std::string>{
                                 "set_clip_rect 10,20 209,119",
                                 "set_color #000000",
                                 "add_string 77,51 \"Rejected\" helvetica 12 1 m0 o0",
                                 "set_color #FFFFFF",
                                 "add_string 76,50 \"Rejected\" helvetica 12 1 m0 o0",
                                 "add_bitmap badge.xpm 76,-1 124,39",
                                 "reset_clip",
                             }));
  // The badge takes no pick, even in the middle of its drawing.
  EXPECT_EQ(icon.pick(100, 40), 0);
}

TEST(Icon_overlay, AnUnusableBitmapIsForgottenAndNothingIsDrawn) {
  Cad_host host;
  Recording_display surface;
  Icon_overlay icon(&host.view, "missing.xpm", "text");
  icon.set(&surface, 0, 0, 200, 100);
  EXPECT_TRUE(surface.calls().empty());
  // The failed lookup clears the file name, so the later layout has nothing to ask for even though
  // the display knows the bitmap by then. The caption is not drawn on its own either.
  EXPECT_EQ(icon.get_bitmap_file(), "");
  surface.add_known_bitmap("missing.xpm", 8, 8);  // not asked again
  icon.set(&surface, 0, 0, 200, 100);
  EXPECT_TRUE(surface.calls().empty());
}

TEST(Icon_overlay, AWideCaptionIsCutInProportionAndNeverInsideACharacter) {
  struct Case {
    const char* name;
    int width;
    std::string text;
    std::string shown;
  };
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";                       // 120 pixels
  const std::string umlauts = "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6";  // UTF-8, 5 characters
  const std::string degrees(10, '\xB0');                                   // Windows-1252 bytes
  // The number of characters that fit is width x characters / text width, rounded down. More than
  // three lose three places to the dots: 60 x 20 / 120 = 10 leaves 7 and "...". With 18 pixels 3
  // fit and stand without dots, and with 2 pixels none. The umlauts are 10 bytes, so 60 pixels,
  // but 5 characters: 50 x 5 / 60 gives 4, hence one and the dots. Text that is not UTF-8 counts
  // by bytes: 30 x 10 / 60 = 5 leaves 2. A width equal to the text's still fits.
  const Case cases[] = {
      {"fits", 120, twenty, twenty},
      {"cut with dots", 60, twenty, "ABCDEFG..."},  // 10 fit: 7 and "..."
      {"three or fewer without dots", 18, twenty, "ABC"},
      {"nothing fits", 2, twenty, ""},
      {"UTF-8 by characters", 24, umlauts, "\xC3\x84\xC3\x96"},  // 60 px: 2 of 5 fit
      {"UTF-8 with dots", 50, umlauts, "\xC3\x84..."},
      {"Windows-1252 by bytes", 30, degrees, "\xB0\xB0..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cad_host host;
    Recording_display surface;
    // Without a usable bitmap the caption would not be drawn, and there would be no strings to
    // check.
    surface.add_known_bitmap("b.xpm", 4, 4);
    Icon_overlay icon(&host.view, "b.xpm", c.text);
    icon.set(&surface, 0, 0, c.width, 100);
    const auto strings = calls_starting(surface.calls(), "add_string");
    // One string is the shadow and one the text on top; the latter is checked. With the quotes in
    // the search a longer or shorter caption cannot match, and an empty one must still be drawn as
    // "".
    ASSERT_EQ(strings.size(), 2U);
    EXPECT_NE(strings[1].find("\"" + c.shown + "\""), std::string::npos) << strings[1];
  }
}

TEST(Reject_icon_overlay, EachStyleChoosesItsBadgeAndAnUndefinedOneKeepsTheFile) {
  struct Case {
    Reject_icon_overlay_style style;
    const char* file;  // after the style was set on a badge of style 1
    bool warns;
  };
  // The undefined style and the out-of-range value 7 both leave the bitmap of style new in place,
  // but 7 does so without a warning. The style itself is stored in all four cases.
  const Case cases[] = {
      {REJECT_ICON_NEW, "icons/rejected_new_48.xpm", false},
      {REJECT_ICON_ANALYZED, "icons/rejected_analyzed_48.xpm", false},
      {REJECT_ICON_UNDEFINED, "icons/rejected_new_48.xpm", true},
      {static_cast<Reject_icon_overlay_style>(7), "icons/rejected_new_48.xpm", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    Cad_host host;
    // The folder is set before the badge is made, since the constructor already builds the bitmap
    // path from it.
    host.app.config_m[std::string(icon_folder_key)] = "icons";
    Reject_icon_overlay badge(&host.view, REJECT_ICON_NEW, "Rejected");
    // Capturing starts after construction, so the list holds the setter's messages alone.
    Log_capture log;
    badge.set_reject_icon_style(c.style);
    EXPECT_EQ(badge.get_reject_icon_style(), c.style);
    EXPECT_EQ(badge.get_bitmap_file(), c.file);
    EXPECT_EQ(log.texts(),
              c.warns ? std::vector<std::string>{"Reject_icon_overlay::set_reject_icon_style - "
                                                 "WARNING - Icon style is undefined, will not "
                                                 "change bitmap file name for icon overlay."}
                      : std::vector<std::string>{});
  }
  Cad_host host;
  Log_capture log;
  // Constructed undefined, the badge has no earlier file to keep, so its name stays empty and the
  // layout draws nothing.
  Reject_icon_overlay undefined(&host.view, REJECT_ICON_UNDEFINED, "x");
  Recording_display surface;
  undefined.set(&surface, 0, 0, 100, 100);
  EXPECT_EQ(undefined.get_bitmap_file(), "");
  EXPECT_TRUE(surface.calls().empty());
}

TEST(Mammo_cad_icon_overlay, TheKindLibraryAndDisplayChooseTheBitmap) {
  struct Case {
    int type;
    bool highres;
    const char* file;
  };
  // Kinds 2 and 3 share the calcification picture. The values 0 and 4 have no picture and give an
  // empty name, not a path to a file that does not exist.
  const Case cases[] = {
      {1, false, "mammo_cad_libs/acme/density_low.xpm"},
      {2, false, "mammo_cad_libs/acme/calcification_low.xpm"},
      {3, false, "mammo_cad_libs/acme/calcification_low.xpm"},
      {3, true, "mammo_cad_libs/acme/calcification_high.xpm"},
      {1, true, "mammo_cad_libs/acme/density_high.xpm"},
      {0, false, ""},
      {4, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << (c.highres ? " high" : " low"));
    Cad_host host;
    // The display must be switched before the marker is made, because the constructor chooses
    // between the low and high picture.
    if (c.highres) host.make_highres();
    const Marker marker(&host.view, "acme", static_cast<Mammo_cad_icon_overlay_type>(c.type), 1, 2);
    EXPECT_EQ(marker.get_bitmap_file(), c.file);
  }
  Cad_host host;
  host.app.config_m[std::string(icon_folder_key)] = "/opt/icons/";
  // The slash at the end of the configured folder is not doubled; the reject badge test covers a
  // folder without one.
  EXPECT_EQ(Marker(&host.view, "acme", MAMMO_CAD_DENSITY, 0, 0).get_bitmap_file(),
            "/opt/icons/mammo_cad_libs/acme/density_low.xpm");
}

TEST(Mammo_cad_icon_overlay, TheBitmapIsCentredOnTheMarkedPoint) {
  Cad_host host;
  host.pipe.scale_x_m = host.pipe.scale_y_m = 2.0;
  host.pipe.offset_x_m = 10.0;
  host.pipe.offset_y_m = 20.0;
  Recording_display surface;
  surface.add_known_bitmap("mammo_cad_libs/acme/density_low.xpm", 16, 12);
  Marker marker(&host.view, "acme", MAMMO_CAD_DENSITY, 100, 50);
  // Right and bottom lie below left and top, so this rectangle contains no point. It stands for a
  // marker that has no place yet.
  EXPECT_EQ(marker.get_hit_rect(), CRect(0, 0, -1, -1));
  marker.set(&surface, 0, 0, 512, 512);
  EXPECT_EQ(marker.get_hit_rect(), CRect(0, 0, -1, -1));  // no pipeline yet
  // The pipeline has to be set before the layout, as the marked point has no device position
  // without it.
  marker.set_pipe(&host.pipe);
  surface.clear();
  marker.set(&surface, 0, 0, 512, 512);
  // (100, 50) is device (210, 120).
  EXPECT_EQ(marker.get_hit_rect(), CRect(202, 114, 218, 126));
  EXPECT_EQ(
      calls_starting(surface.calls(), "add_bitmap"),
      std::vector<std::string>{"add_bitmap mammo_cad_libs/acme/density_low.xpm 202,114 218,126"});
}

TEST(Mammo_cad_icon_overlay, OnlyPlainLibraryNamesBecomePaths) {
  struct Case {
    std::string library;
    bool valid;
  };
  // The name becomes a folder in the bitmap path, so separators and ".." are refused, as they
  // could lead out of the library folder. Single dots, hyphens and underscores inside a name pass.
  // The length limit is inclusive.
  const Case cases[] = {
      {"acme", true},
      {"Acme-CAD_2.1", true},
      {"..", false},
      {"../etc", false},
      {"a/b", false},
      {"a\\b", false},
      {"a..b", false},
      {".", false},
      {"lib name", false},
      {"\xC3\xBC", false},
      {std::string(max_cad_library_name, 'a'), true},
      {std::string(max_cad_library_name + 1, 'a'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    EXPECT_EQ(is_valid_cad_library_name(c.library), c.valid);
    Cad_host host;
    Log_capture log;
    // Made without a library, the marker has no bitmap at first, so an empty name after the
    // restore shows that the record's library was refused.
    Marker marker(&host.view);
    marker.set_id(1);
    Pipe_overlay record =
        record_of({{"cad_type", "density"}, {"cad_library", c.library}, {"ox", "1"}, {"oy", "2"}});
    marker.restore_state(&record);
    EXPECT_EQ(marker.get_bitmap_file().empty(), !c.valid);
    EXPECT_EQ(log.texts().size(), c.valid ? 0U : 1U);
  }
}

TEST(Mammo_cad_icon_overlay, RecordRoundTripAndMissingKeys) {
  Cad_host host;
  const Marker marker(&host.view, "acme", MAMMO_CAD_CALCIFICATION_CLUSTER, -5, 70);
  Pipe_overlay record(1);
  marker.save_state(&record);
  // The entries are compared as an ordered list, so the order of the keys counts as well as their
  // values. Coordinates are stored as signed decimal text.
  EXPECT_EQ(record.entries(), (std::vector<State_dictionary::Entry>{{"type", "mammo_cad_icon"},
                                                                    {"cad_type", "cluster"},
                                                                    {"cad_library", "acme"},
                                                                    {"ox", "-5"},
                                                                    {"oy", "70"}}));
  Marker restored(&host.view);
  restored.restore_state(&record);
  EXPECT_EQ(restored.get_cad_type(), MAMMO_CAD_CALCIFICATION_CLUSTER);
  EXPECT_EQ(restored.get_origin(), QK_Point(-5, 70));
  // The path is not in the record; it is worked out again from kind, library and display.
  EXPECT_EQ(restored.get_bitmap_file(), "mammo_cad_libs/acme/calcification_low.xpm");

  struct Case {
    const char* name;
    Pipe_overlay record;
    Mammo_cad_icon_overlay_type type;  // from a marker of kind density
    std::vector<std::string> warnings;
  };
  const std::string where = "Mammo_cad_icon_overlay::restore_state - WARNING - ";
  // An unknown word, or one in the wrong case, sets the kind to undefined without a warning. A
  // missing key is different: it warns, and the kind the marker had before is kept.
  const Case cases[] = {
      {"undefined",
       record_of({{"cad_type", "undefined"}, {"cad_library", "a"}, {"ox", "1"}, {"oy", "1"}}),
       MAMMO_CAD_UNDEFINED,
       {}},
      {"case matters",
       record_of({{"cad_type", "Density"}, {"cad_library", "a"}, {"ox", "1"}, {"oy", "1"}}),
       MAMMO_CAD_UNDEFINED,
       {}},
      {"no keys",
       record_of({}),
       MAMMO_CAD_DENSITY,
       {where + "CAD overlay type not set properly.", where + "CAD library is not set properly.",
        where + "Origin X-coordinate is not set properly.",
        where + "Origin Y-coordinate is not set properly."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Marker target(&host.view, "acme", MAMMO_CAD_DENSITY, 3, 4);
    // restore_state takes a pointer to a changeable record, so the constant table entry is copied
    // first.
    Pipe_overlay input = c.record;
    Log_capture log;
    target.restore_state(&input);
    EXPECT_EQ(target.get_cad_type(), c.type);
    EXPECT_EQ(log.texts(), c.warnings);
  }
  Log_capture log;
  // A null record is reported as an error and the call returns.
  restored.save_state(nullptr);
  restored.restore_state(nullptr);
  EXPECT_EQ(log.texts(), (std::vector<std::string>{
                             "Mammo_cad_icon_overlay::save_state - ERROR - Overlay state not "
                             "saved. Pipe overlay is NULL.",
                             "Mammo_cad_icon_overlay::restore_state - ERROR - Overlay state not "
                             "restored. Pipe overlay is NULL."}));
}

}  // namespace
