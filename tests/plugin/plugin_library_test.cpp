// Loading plug-in libraries: only from the configured folder, only with
// both functions of the boundary and its interface version; a refused
// plug-in's overlays show their stored pictures.
#include "plugin/plugin_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "plugin/plugin_overlay.h"
#include "plugin/plugin_overlay_container.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "viewer/cairo_display.h"
#include "viewer/dicom_image.h"
#include "viewer/plugin_pane_view.h"
#include "viewer/plugin_registry.h"
#include "viewer/viewer_application.h"

namespace {

namespace fs = std::filesystem;

// Loads plug-in libraries at three levels: through Plugin_library::open directly, through a
// Plugin_registry read from configuration, and through a whole Plugin_pane_view. The refusal cases
// look for the reason in the error text or in the captured log. The folders come from macros set
// by the build, one with the deliberately unsuitable libraries and one with the working sample.
// The last test carries a record from a view whose plug-in works to one whose plug-in is refused.
const std::string libraries = TEST_PLUGIN_FOLDER;
const std::string sample_folder = std::string(SAMPLE_EXAMPLES_FOLDER) + "/plugins";
const std::string sample = sample_folder + "/cross_plugin.so";
// Has to be the class the sample library answers to; create() fails for another identifier.
constexpr const char* sample_class = "{3C7D2B1E-5A4F-4E21-9C0B-6D2E8F1A7B90}";

bool logged_containing(const Log_capture& log, const std::string& text) {
  for (const std::string& line : log.texts())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST(Plugin_library, LibrariesOutsideTheFolderOrWithoutTheBoundaryAreRefused) {
  Temp_dir dir;
  // A folder whose one entry links to a library elsewhere.
  fs::create_directory(dir.path() / "plugins");
  // The link's own path lies inside the folder and only its target is outside, so the folder check
  // has to resolve links before it compares.
  fs::create_symlink(sample, dir.path() / "plugins" / "linked.so");
  // Each why is only a part of the expected message, since the full text may also carry paths that
  // differ between machines.
  const struct {
    const char* name;
    std::string folder;
    std::string file;
    const char* why;
  } cases[] = {
      {"another folder's library", libraries, sample, "lies outside the plug-in folder"},
      {"a way out of the folder", libraries, fs::relative(sample, libraries).string(),
       "lies outside the plug-in folder"},
      {"a link to a library elsewhere", (dir.path() / "plugins").string(), "linked.so",
       "lies outside the plug-in folder"},
      {"the folder itself", libraries, ".", "lies outside the plug-in folder"},
      {"no folder configured", "", sample, "No plug-in folder is configured"},
      {"a folder that is not there", (dir.path() / "none").string(), "x.so", "does not exist"},
      {"a library that is not there", libraries, "missing.so", "does not exist"},
      {"no function to make an instance", libraries, "no_create_function.so",
       "has no function overlay_plugin_create; refused."},
      {"another interface version", libraries, "other_version.so",
       "was built for interface version 2, this workstation has version 1; refused."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so that a message logged by an earlier case cannot satisfy the
    // check.
    Log_capture log;
    std::string error;
    EXPECT_EQ(Plugin_library::open(c.folder, c.file, error), nullptr);
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_TRUE(logged_containing(log, "Plugin_library::open - ERROR - " + error));
  }
}

TEST(Plugin_library, ThePluginOfItsFolderMakesInstancesOfItsClassOnly) {
  std::string error;
  // library is declared before plugin and so destroyed after it: the instance is released while
  // the library holding its code is still held.
  const auto library = Plugin_library::open(sample_folder, "cross_plugin.so", error);
  ASSERT_NE(library, nullptr) << error;
  Plugin_overlay overlay(nullptr, nullptr, nullptr, nullptr);
  const Com_ptr<IOverlayPluginContainer> container = overlay.get_container_if();
  Com_ptr<IOverlayPlugin> plugin;
  ASSERT_EQ(library->create(sample_class, container.get(), plugin), S_OK);
  ASSERT_TRUE(plugin);
  // Set to the opposite of the expected answer, so a call that left it untouched would be noticed.
  VARIANT_BOOL complete = VARIANT_TRUE;
  EXPECT_EQ(plugin->get_IsComplete(&complete), S_OK);
  EXPECT_EQ(complete, VARIANT_FALSE);
  // plugin still holds the instance made above, so the check after this call shows that a failed
  // create() also empties the pointer.
  EXPECT_TRUE(
      FAILED(library->create("{00000000-0000-0000-0000-000000000000}", container.get(), plugin)));
  EXPECT_FALSE(plugin);
}

TEST(Plugin_registry, ALibraryIsLoadedOnceAndARefusedOneTriedOnce) {
  Tagparse config;
  std::string error;
  // Three entries, of which only the first is usable: the second has no menu identifier, and the
  // third repeats class {A} although its menu identifier 2 is free.
  ASSERT_TRUE(config.parse("<plugins><folder>" + libraries +
                               "</folder>"
                               "<plugin><guid>{A}</guid><library>other_version.so</library>"
                               "<menu_id>1</menu_id></plugin>"
                               "<plugin><guid>{B}</guid><library>x.so</library></plugin>"
                               "<plugin><guid>{A}</guid><library>y.so</library>"
                               "<menu_id>2</menu_id></plugin>"
                               "</plugins>",
                           &error))
      << error;
  Plugin_registry registry;
  Log_capture log;
  registry.read(config.find_tag("plugins"), "");
  // Stops the test here if the count is wrong, because entries()[0] is used below.
  ASSERT_EQ(registry.entries().size(), 1u) << "no menu entry; a class taken already";
  EXPECT_TRUE(logged_containing(log, "Plug-in 2 has no positive <menu_id>; left out."));
  EXPECT_TRUE(logged_containing(log, "Plug-in 3 repeats a class or menu identifier; left out."));
  // Drops the messages from reading, so the count below covers only the two library() calls.
  // Reading does not open a library: the one refusal is logged after this point.
  log.clear();
  EXPECT_EQ(registry.library(registry.entries()[0]), nullptr);
  // The second request must give null again from the remembered refusal, without a second attempt
  // and a second message.
  EXPECT_EQ(registry.library(registry.entries()[0]), nullptr);
  int refusals = 0;
  for (const std::string& line : log.texts())
    refusals += line.find("was built for interface version") != std::string::npos ? 1 : 0;
  EXPECT_EQ(refusals, 1);
}

// A picture made by the sample plug-in in one pane, restored in another
// whose plug-in is refused: the stored picture is shown.
TEST(Plugin_registry, ARefusedPluginsOverlayShowsItsStoredPicture) {
  const auto image = [] {
    return std::make_unique<Dicom_image>(Pixel_buffer(200, 100, Pixel_storage::unsigned_16),
                                         Dicom_image_facts{});
  };
  Viewer_application app;
  Tagparse config;
  std::string error;
  ASSERT_TRUE(config.parse(std::string("<plugins><folder>") + sample_folder +
                               "</folder><plugin><guid>" + sample_class +
                               "</guid><library>cross_plugin.so</library>"
                               "<menu_id>1</menu_id></plugin></plugins>",
                           &error));
  Plugin_registry working;
  working.read(config.find_tag("plugins"), "");
  Cairo_display display(200, 100);
  Plugin_pane_view view(&app, &working);
  view.set_display(&display);
  view.add_image(image());
  view.update();
  // The argument is the <menu_id> from the configuration above, not a position in the list.
  ASSERT_NE(view.choose_plugin(1), nullptr);
  // A press and release at one point, with the updates processed in between, leave the sample's
  // cross around (50, 50).
  view.press(50, 50, 1);
  view.process_updates();
  view.release(50, 50, 1);
  view.save_records();
  const std::vector<const Pipe_overlay*> records = view.get_record_store().get_records(0);
  ASSERT_EQ(records.size(), 1u);
  // Copies the record out of the store of the first view, so it can be placed into the second one
  // below.
  const Pipe_overlay record = *records[0];

  // The same class identifier, now given by a library of another version.
  config.set_tag_value("plugins.folder", libraries);
  // The <guid> stays as it was, so the restored record still finds its entry; only the library
  // behind that entry is now refused.
  config.set_tag_value("plugins.plugin.library", "other_version.so");
  Plugin_registry refusing;
  refusing.read(config.find_tag("plugins"), "");
  Plugin_pane_view other(&app, &refusing);
  Cairo_display other_display(200, 100);
  other.set_display(&other_display);
  other.add_image(image());
  // Creates a record under the same identifier and overwrites it with the copy, as if it had been
  // stored for this view's first image.
  other.get_record_store().create_record(0, static_cast<int>(record.get_id())) = record;
  Log_capture log;
  // The overlay counts as restored even though no plug-in instance can be made for it.
  ASSERT_EQ(other.restore_records(0), 1);
  other.update();
  EXPECT_TRUE(logged_containing(log, "was built for interface version 2"));
  std::vector<QK_Overlay*> overlays;
  other.get_overlays(0, overlays);
  ASSERT_EQ(overlays.size(), 1u);
  // A cast to a reference throws when the type is another, which fails the test instead of leaving
  // a null pointer.
  auto& restored = dynamic_cast<Plugin_overlay&>(*overlays[0]);
  EXPECT_EQ(restored.get_overlay_plugin_if(), nullptr);
  EXPECT_FALSE(restored.get_picture_bits().empty());
  // The cross is on the surface: yellow at its centre.
  cairo_surface_t* surface = other_display.render();
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Counts pure yellow in the 20 x 20 pixels around the point pressed, ignoring the top byte of
  // each pixel. More than 10 of the 400 are enough, so the check does not depend on the exact
  // shape of the cross.
  int yellow = 0;
  for (int y = 40; y < 60; ++y)
    for (int x = 40; x < 60; ++x)
      yellow +=
          (reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xffffff) == 0xffff00 ? 1
                                                                                                : 0;
  EXPECT_GT(yellow, 10);
}

}  // namespace
