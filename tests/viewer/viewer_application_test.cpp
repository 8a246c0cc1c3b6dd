// The application: configuration keys by dotted path, localisation from an
// optional catalog, and unreadable files refused with their name and line.
#include "viewer/viewer_application.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/message_router.h"
#include "tests/viewer/viewer_test_support.h"

namespace {

// These tests feed a fresh Viewer_application from strings or temporary files and read the result
// back with get_config_value or localize. The loaders return a bool and fill an error string,
// which the assertions print when a load that should succeed fails. A configuration lookup tells
// two cases apart: null for a path that names nothing, an empty string for an element without
// text.
TEST(Viewer_application, ConfigurationKeysAreElementPaths) {
  Viewer_application app;
  std::string error;
  // The text has two top-level elements, so no single root is needed, and the element named * is
  // reached by writing * in the path.
  ASSERT_TRUE(
      app.load_config_text("<overlay>\n  <result_offset>25</result_offset>\n"
                           "  <click_threshold></click_threshold>\n</overlay>\n"
                           "<Image_info><*><Default_display_level>3</Default_display_level>"
                           "</*></Image_info>\n",
                           error))
      << error;
  EXPECT_STREQ(app.get_config_value("overlay.result_offset"), "25");
  EXPECT_STREQ(app.get_config_value("overlay.click_threshold"), "");  // present, empty
  EXPECT_STREQ(app.get_config_value("Image_info.*.Default_display_level"), "3");
  EXPECT_EQ(app.get_config_value("overlay.missing"), nullptr);
  EXPECT_EQ(app.get_config_value(""), nullptr);
  // Setting a value needs no loaded element: pan_overlay does not occur in the text above.
  app.set_config_value("pan_overlay.level", "4");
  EXPECT_STREQ(app.get_config_value("pan_overlay.level"), "4");
  EXPECT_NE(app.get_message_router(), nullptr);
}

TEST(Viewer_application, TextsAreLocalizedFromTheCatalogOrLeftAsTheyAre) {
  Viewer_application app;
  EXPECT_EQ(app.localize("Distance measurement:"), "Distance measurement:");
  std::string error;
  ASSERT_TRUE(app.load_catalog_text(
      "<entry><text>Distance measurement:</text><translation>Distanzmessung:</translation></entry>"
      "<entry><text>Not calibrated</text><translation>Nicht kalibriert</translation></entry>",
      error))
      << error;
  EXPECT_EQ(app.localize("Distance measurement:"), "Distanzmessung:");
  EXPECT_EQ(app.localize("based on"), "based on");
}

TEST(Viewer_application, UnreadableFilesAreRefusedAndChangeNothing) {
  Temp_dir dir;
  Viewer_application app;
  std::string error;
  ASSERT_TRUE(app.load_config_text("<a>1</a>", error));
  const std::string broken = dir.file("broken.conf");
  std::ofstream(broken) << "<a>1</a>\n<b>\n";
  EXPECT_FALSE(app.load_config(broken, error));
  EXPECT_EQ(error, broken + ": line 3: unclosed tag b");
  EXPECT_STREQ(app.get_config_value("a"), "1");
  EXPECT_FALSE(app.load_config(dir.file("missing.conf"), error));
  EXPECT_EQ(error, dir.file("missing.conf") + ": cannot open file");

  const std::string catalog = dir.file("catalog.txt");
  // Well-formed markup, but the entry lacks its translation; the message counts elements from 1.
  std::ofstream(catalog) << "<entry><text>a</text></entry>";
  EXPECT_FALSE(app.load_catalog(catalog, error));
  EXPECT_EQ(error,
            catalog + ": element 1 (<entry>) is not an <entry> with <text> and <translation>");
  EXPECT_EQ(app.localize("a"), "a");
}

}  // namespace
