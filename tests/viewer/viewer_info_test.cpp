// The information text on the reference host: the example configuration on
// the built-in mammogram, its dynamic lines after a window/level change, the
// status icons of turned, mirrored, zoomed and cropped views, the ruler in
// the rendered picture and the axilla placement on oblique views.
#include "viewer/viewer_info.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/message_router.h"
#include "info/bitmap_bar.h"
#include "info/dynamics_message.h"
#include "info/fontsize.h"
#include "overlay/display_level.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/cairo_display.h"
#include "viewer/dicom_reader.h"
#include "viewer/interaction_script.h"
#include "viewer/recording_display.h"
#include "viewer/script_runner.h"
#include "viewer/synthetic_mammogram.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_stack.h"
#include "viewer/viewer_view.h"

namespace {

std::string example(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "examples" / name).string();
}

// Texts of a drawing list, shadows left out.
std::vector<std::string> texts(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  for (const std::string& item : list) {
    if (item.find("_string ") == std::string::npos || item.find("#000000") != std::string::npos)
      continue;
    out.push_back(item.substr(item.find('"') + 1, item.rfind('"') - item.find('"') - 1));
  }
  return out;
}

bool contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// A view of one built-in mammogram with the information text of a
// configuration, on a surface of the test's choosing.
class Viewer_corner_text : public ::testing::Test {
 protected:
  Viewer_corner_text() {
    global_display_level.drop();
    clear_fontsize();
    Bitmap_bar::forget_configuration_s();
    qk_set_app(&app_);
  }
  ~Viewer_corner_text() override {
    info_.reset();
    view_.reset();
    qk_set_app(nullptr);
    global_display_level.drop();
    Bitmap_bar::forget_configuration_s();
    clear_fontsize();
  }

  void load_example_config() {
    std::string error;
    ASSERT_TRUE(app_.load_config(example("overlay-viewer.conf"), error)) << error;
    resolve_icon_folder(app_.get_config(), example("overlay-viewer.conf"));
  }
  void show(Image_display& surface, const Synthetic_mammogram_view& which = {}) {
    std::string error;
    const std::string file = dir_.file("mammogram.dcm");
    ASSERT_TRUE(write_dicom_file(make_synthetic_mammogram(which), file, error)) << error;
    auto image = read_dicom_image(file, error);
    ASSERT_NE(image, nullptr) << error;
    view_ = std::make_unique<Viewer_view>(&app_);
    view_->set_display(&surface);
    view_->add_image(std::move(image));
    info_ = std::make_unique<Viewer_info_display>(&app_, app_.get_configuration());
    view_->add_pane_layer(info_.get());
    view_->update();
  }
  Viewer_pipeline* pipe() const { return view_->get_pipeline(0); }

  Temp_dir dir_;
  Viewer_application app_;
  std::unique_ptr<Viewer_view> view_;
  std::unique_ptr<Viewer_info_display> info_;
};

TEST_F(Viewer_corner_text, TheExampleConfigurationShowsTheMammogramsCornerText) {
  load_example_config();
  Recording_display display(640, 800);
  show(display);
  const std::vector<std::string> shown = texts(display.retained());
  for (const char* text :
       {"Phantom Synthetic", "ID: PHANTOM-0001", "Image 1 of 1", "LCC", "CC view", "A", "R"})
    EXPECT_TRUE(contains(shown, text)) << text;
  // The dynamic lines come with the repaint, drawn immediately.
  EXPECT_EQ(texts(display.immediate()),
            (std::vector<std::string>{"W: 2000 C: 1900", "Zoom: 0.62"}));
}

TEST_F(Viewer_corner_text, AWindowLevelChangeRedrawsOnlyTheDynamicLines) {
  load_example_config();
  Recording_display display(640, 800);
  show(display);
  display.clear();
  pipe()->set_window(40, 400);
  view_->update_window_level();
  EXPECT_EQ(texts(display.immediate()), (std::vector<std::string>{"W: 400 C: 40", "Zoom: 0.62"}));
  for (const std::string& call : display.calls())
    EXPECT_EQ(call.find("add_"), std::string::npos) << call;
  EXPECT_TRUE(display.retained().empty());
}

TEST_F(Viewer_corner_text, TheWindowLineFollowsAWindowLevelDragAndIsAllThatIsRedrawn) {
  load_example_config();
  Recording_display display(640, 800);
  show(display);
  view_->set_interaction_mode(5);  // window/level
  ASSERT_NE(view_->create_overlay("window_level"), nullptr);
  // At the default sensitivity the window of 12 stored bits moves 10 a
  // pixel; rightwards raises the centre (a MONOCHROME2 image), upwards
  // narrows the window: from 1000 / 500 to 400 / 960.
  pipe()->set_window(500, 1000);
  view_->process_updates();
  ASSERT_NE(view_->press(100, 600, 1), 0);
  view_->process_updates();
  display.clear();
  ASSERT_NE(view_->drag(146, 540, 1), 0);
  EXPECT_EQ(texts(display.immediate()), (std::vector<std::string>{"W: 400 C: 960", "Zoom: 0.62"}));
  for (const std::string& call : display.calls())
    EXPECT_EQ(call.find("add_"), std::string::npos) << call;
}

TEST_F(Viewer_corner_text, ScriptsChooseTheDisplayLevelAndHideTheInformation) {
  load_example_config();
  Recording_display display(640, 800);
  show(display);
  struct Step {
    std::string line;
    bool study_shown;  // the level-3 line
    bool name_shown;   // a level-0 line
  };
  for (const Step& step : std::vector<Step>{{"info_level 2", false, true},
                                            {"info_level 3", true, true},
                                            {"info hide", false, false},
                                            {"info show", true, true}}) {
    Interaction_script script;
    std::string error;
    ASSERT_TRUE(parse_interaction_script(step.line + "\n", "steps", script, error)) << error;
    std::ostringstream out;
    Script_runner runner(*view_, out, dir_.file("records.txt"));
    ASSERT_TRUE(runner.run(script, error)) << error;
    const std::vector<std::string> shown = texts(display.retained());
    EXPECT_EQ(contains(shown, "Study: 20240101"), step.study_shown) << step.line;
    EXPECT_EQ(contains(shown, "Phantom Synthetic"), step.name_shown) << step.line;
  }
  for (const char* bad : {"info maybe\n", "info_level 11\n", "info_level -1\n"}) {
    Interaction_script script;
    std::string error;
    EXPECT_FALSE(parse_interaction_script(bad, "bad", script, error)) << bad;
  }
}

TEST_F(Viewer_corner_text, ANewStackShowsItsOwnPatientAndLeavesNoOverlayOfTheOldOne) {
  load_example_config();
  Recording_display display(640, 800);
  show(display);
  // Two images side by side, then a stack of one: nothing made for the
  // second image may hear the surface's messages any more.
  std::string error;
  view_->add_image(read_dicom_image(dir_.file("mammogram.dcm"), error));
  view_->set_tile_layout(1, 2);
  view_->update();
  Dicom_file_contents other = make_synthetic_mammogram();
  for (Dicom_attribute& a : other.attributes_m)
    if (a.tag_m == make_dicom_tag(0x0010, 0x0010)) a.value_m = "Other^Patient";
  ASSERT_TRUE(write_dicom_file(other, dir_.file("other.dcm"), error)) << error;
  auto stack = std::make_shared<Viewer_stack>();
  stack->add_image(read_dicom_image(dir_.file("other.dcm"), error));
  view_->set_stack(stack);
  display.clear();
  view_->update();
  const std::vector<std::string> shown = texts(display.retained());
  EXPECT_TRUE(contains(shown, "Patient Other"));
  EXPECT_FALSE(contains(shown, "Phantom Synthetic"));
  view_->update_window_level();  // reaches only overlays of live pipelines
  EXPECT_EQ(texts(display.immediate()),
            (std::vector<std::string>{"W: 2000 C: 1900", "Zoom: 0.31"}));
}

TEST_F(Viewer_corner_text, ALayerAndItsViewMayGoInEitherOrder) {
  load_example_config();
  Recording_display display(640, 800);
  show(display);
  info_.reset();  // leaves the view
  view_->update();
  EXPECT_TRUE(texts(display.retained()).empty());
  info_ = std::make_unique<Viewer_info_display>(&app_, app_.get_configuration());
  view_->add_pane_layer(info_.get());
  view_->update();
  view_.reset();  // drops what the layer made for it
  EXPECT_EQ(app_.get_message_router()->subscriber_count(dynamics_message_name(&display)), 0);
}

TEST_F(Viewer_corner_text, HiddenInformationIsNotDrawn) {
  load_example_config();
  Recording_display display(640, 800);
  show(display);
  view_->set_hiding_image_info(1);
  display.clear();
  view_->update();
  view_->update_window_level();
  EXPECT_TRUE(texts(display.retained()).empty());
  EXPECT_TRUE(texts(display.immediate()).empty());
}

// The stems of the icons drawn active (the example's inactive pictures end
// in "_off") and whether all of them lie in the bar of the upper edge.
std::set<std::string> active_icons(const Recording_display& display, bool& in_upper_bar) {
  std::set<std::string> icons;
  in_upper_bar = true;
  for (const std::string& item : display.retained()) {
    if (item.rfind("add_bitmap ", 0) != 0) continue;
    const std::string file = item.substr(11, item.find(' ', 11) - 11);
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    const std::string stem = std::filesystem::path(file).stem().string();
    in_upper_bar = in_upper_bar && item.find("clip 0,0 ") != std::string::npos;
    if (stem.find("_off_") == std::string::npos) icons.insert(stem.substr(0, stem.rfind('_')));
  }
  return icons;
}

TEST_F(Viewer_corner_text, TurnedMirroredZoomedAndCroppedViewsSwitchOnTheirIcons) {
  load_example_config();
  // The bar stays in its configured corner (not following the axilla).
  app_.get_config().find_tag("Image_info.MG")->remove_tag("Bitmap_bar_position");
  Recording_display display(640, 800);
  show(display);
  bool upper = false;
  EXPECT_TRUE(active_icons(display, upper).empty());
  EXPECT_TRUE(upper);
  for (int code = 1; code < 8; ++code) {
    pipe()->set_orientation(code);
    display.clear();
    view_->update();
    std::set<std::string> expected;
    if (pipe()->get_rotation() != 0)
      expected.insert("rotate_" + std::to_string(pipe()->get_rotation()));
    if (pipe()->is_flipped_horizontally() != 0) expected.insert("flip_horizontal");
    EXPECT_EQ(active_icons(display, upper), expected) << "orientation " << code;
    EXPECT_TRUE(upper) << code;
  }
  pipe()->set_orientation(0);
  pipe()->set_zoom(1.5);
  pipe()->set_crop(0.5, 0.5, 0.5, 0.5);
  display.clear();
  view_->update();
  EXPECT_EQ(active_icons(display, upper), (std::set<std::string>{"crop_warning", "zoomed"}));
}

TEST_F(Viewer_corner_text, TheDefaultScriptEndsWithTheCornerTextAndIconsOfItsView) {
  load_example_config();
  Recording_display display(640, 800);
  show(display);
  Interaction_script script;
  std::string error;
  ASSERT_TRUE(read_interaction_script(example("default.script"), script, error)) << error;
  std::ostringstream out;
  Script_runner runner(*view_, out, dir_.file("records.txt"));
  ASSERT_TRUE(runner.run(script, error)) << error << "\n" << out.str();
  view_->update();
  EXPECT_TRUE(contains(texts(display.retained()), "Phantom Synthetic"));
  EXPECT_EQ(texts(display.immediate()),
            (std::vector<std::string>{"W: 1600 C: 1900", "Zoom: 0.70"}));
  bool upper = false;
  EXPECT_EQ(active_icons(display, upper), std::set<std::string>{"zoomed"});
}

// A pixel of the rendered picture as 0xRRGGBB.
unsigned pixel(cairo_surface_t* picture, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0xffffffu;
}

TEST_F(Viewer_corner_text, AFourCentimetreRulerAtATenthOfAMillimetreAndHalfZoomIs200Pixels) {
  app_.get_config().parse(R"(<Image_info><Modality_switch>[8,60,CS]</Modality_switch><MG>
      <UL><Elements><1><Format>ruler</Format></1></Elements></UL>
      <Calipers><Right></Right><Length>4</Length><Level>0</Level></Calipers></MG></Image_info>)");
  Cairo_display display(512, 512);
  show(display);
  pipe()->set_zoom(0.5);
  view_->update();
  std::string error;
  ASSERT_TRUE(display.write_png(dir_.file("ruler.png"), error)) << error;
  cairo_surface_t* picture = display.render();
  // Runs of white rows down a column: (first row, length) each.
  auto white_runs = [&](int x) {
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < 512; ++y) {
      if (pixel(picture, x, y) != 0xffffffu) continue;
      if (!runs.empty() && runs.back().first + runs.back().second == y)
        ++runs.back().second;
      else
        runs.emplace_back(y, 1);
    }
    return runs;
  };
  // The line at x = 512 - 6, 200 pixels from y = 156 (its 2-pixel pen
  // covers one more pixel at each end and x = 505 beside it).
  EXPECT_EQ(white_runs(506), (std::vector<std::pair<int, int>>{{155, 202}}));
  // Five ticks, 50 pixels apart, 4 pixels long to the left.
  const std::vector<std::pair<int, int>> ticks = {{155, 2}, {205, 2}, {255, 2}, {305, 2}, {355, 2}};
  EXPECT_EQ(white_runs(503), ticks);
  EXPECT_TRUE(white_runs(499).empty());
}

struct Oblique_case {
  std::string name;
  Synthetic_mammogram_view view;
  std::string view_text;      // the opposite-axilla line
  std::string view_place;     // where it goes: position, mode and clip
  std::string diagonal_clip;  // the clip of the diagonal-axilla line
  bool bar_on_the_right;
};

void PrintTo(const Oblique_case& c, std::ostream* os) { *os << c.name; }

class Viewer_oblique : public Viewer_corner_text,
                       public ::testing::WithParamInterface<Oblique_case> {};

std::string placement_of(const Recording_display& display, const std::string& text) {
  for (const std::string& item : display.retained()) {
    if (item.find("\"" + text + "\"") == std::string::npos || item.find("#000000") != item.npos)
      continue;
    const std::size_t at = item.find(' ') + 1;
    return item.substr(at, item.find(' ', at) - at) + item.substr(item.find(" m"), 3) +
           item.substr(item.find(" clip"));
  }
  return "not drawn";
}

TEST_P(Viewer_oblique, BlocksAndIconBarGoToTheAxillaSide) {
  const Oblique_case& c = GetParam();
  load_example_config();
  Recording_display display(640, 800);
  show(display, c.view);
  EXPECT_EQ(placement_of(display, c.view_text), c.view_place);
  const std::string diagonal = placement_of(display, "MLO view");
  EXPECT_NE(diagonal.find(c.diagonal_clip), std::string::npos) << diagonal;
  int first_icon_x = -1;
  for (const std::string& item : display.retained()) {
    if (item.rfind("add_bitmap ", 0) != 0) continue;
    EXPECT_NE(item.find("clip 0,0 "), std::string::npos) << item;
    if (first_icon_x < 0) first_icon_x = std::stoi(item.substr(item.find(' ', 11) + 1));
  }
  ASSERT_GE(first_icon_x, 0);
  EXPECT_EQ(first_icon_x > 320, c.bar_on_the_right) << first_icon_x;

  Cairo_display picture(640, 800);
  view_->set_display(&picture);
  view_->update();
  std::string error;
  EXPECT_TRUE(picture.write_png(dir_.file(c.name + ".png"), error)) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Viewer_oblique,
    ::testing::Values(
        // Anterior to the right, feet up: the axilla at the top right.
        Oblique_case{"right_mlo_a_fr",
                     {"R", "MLO", "A\\FR"},
                     "RMLO",
                     "638,62 m2 clip 0,24 639,399",
                     "clip 0,400 639,799",
                     true},
        // Posterior to the right: the chest wall on the right, the axilla at the top left.
        Oblique_case{"left_mlo_p_fl",
                     {"L", "MLO", "P\\FL"},
                     "LMLO",
                     "2,95 m0 clip 0,24 639,399",
                     "clip 0,400 639,799",
                     false}),
    [](const ::testing::TestParamInfo<Oblique_case>& info) { return info.param.name; });

}  // namespace
