// Scripts over several views: choosing the view, pointer events kept inside
// it, modifier keys held and named on a line, key names, stack walking and
// tiles, synchronisation groups shown in the picture, and script text that
// enters as Windows-1252 and round-trips through records and drawing.
#include <cairo.h>
#include <gtest/gtest.h>

#include <sstream>

#include "host/key_state.h"
#include "tests/viewer/probe_overlay.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/dicom_image.h"
#include "viewer/interaction_script.h"
#include "viewer/recording_display.h"
#include "viewer/script_runner.h"
#include "viewer/text_encoding.h"
#include "viewer/view_grid.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_stack.h"
#include "viewer/viewer_view.h"

namespace {

// A parse error is reported without stopping the test, and the script is returned as the parser
// left it. Tests that expect a refusal therefore call the parser themselves.
Interaction_script parsed(const std::string& text) {
  Interaction_script script;
  std::string error;
  EXPECT_TRUE(parse_interaction_script(text, "test.script", script, error)) << error;
  return script;
}

TEST(Script_grammar, NewCommandsKeyNamesAndModifiersRead) {
  struct Case {
    const char* line;
    Script_op op;
    // The horizontal position for pointer commands, otherwise the first number: the view, the
    // image, the rows of `tiles`, or the code of a key.
    int x;
    int y;
    // For pointer commands the number after the position, which is 1 when left out, as in "release
    // 3 4". For keys it is the character as a Windows-1252 byte, so "key €" gives 0x80, and 0 for
    // a key without one.
    int value;
    // A sum of bits: 1 for shift, 2 for ctrl, 4 for alt. "shift ctrl" is 1 + 2 = 3.
    int modifiers;
  };
  // The word `release` has two meanings, told apart by what follows: a modifier name gives
  // `let_go`, a position gives `release`. A single character typed as a key goes under code 1024
  // with the character in `value`, as enter and backspace do, while delete and left have codes of
  // their own and the value 0.
  const Case cases[] = {
      {"view 2", Script_op::view, 2, 0, 0, 0},
      {"tiles 2 3", Script_op::tiles, 2, 3, 0, 0},
      {"slice 7", Script_op::slice, 7, 0, 0, 0},
      {"next", Script_op::next, 0, 0, 0, 0},
      {"previous", Script_op::previous, 0, 0, 0, 0},
      {"sync 4", Script_op::sync, 4, 0, 0, 0},
      {"hold shift", Script_op::hold, 0, 0, 0, 1},
      {"release alt", Script_op::let_go, 0, 0, 0, 4},
      {"release 3 4", Script_op::release, 3, 4, 1, 0},
      {"drag 5 6 1 shift ctrl", Script_op::drag, 5, 6, 1, 3},
      {"press 5 6 alt", Script_op::press, 5, 6, 1, 4},
      {"key delete", Script_op::key, 1060, 0, 0, 0},
      {"key backspace", Script_op::key, 1024, 0, 8, 0},
      {"key enter ctrl", Script_op::key, 1024, 0, 13, 2},
      {"key_down shift", Script_op::key_down, 1049, 0, 0, 0},
      {"key left", Script_op::key, 1064, 0, 0, 0},
      {"key a", Script_op::key, 1024, 0, 'a', 0},
      {"key ä", Script_op::key, 1024, 0, 0xE4, 0},
      {"key 1024 €", Script_op::key, 1024, 0, 0x80, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Interaction_script script = parsed(c.line);
    // Fatal, because the next line reads the first command.
    ASSERT_EQ(script.commands.size(), 1u);
    const Script_command& command = script.commands[0];
    EXPECT_EQ(command.op, c.op);
    EXPECT_EQ(command.x, c.x);
    EXPECT_EQ(command.y, c.y);
    EXPECT_EQ(command.value, c.value);
    EXPECT_EQ(command.modifiers, c.modifiers);
  }
  // The command holds bits and not the order in which the modifiers were written, so "ctrl shift"
  // comes back as "shift ctrl".
  EXPECT_EQ(describe(parsed("drag 5 6 1 ctrl shift").commands[0]), "drag 5 6 1 shift ctrl");
  EXPECT_EQ(describe(parsed("hold alt").commands[0]), "hold alt");
}

TEST(Script_grammar, BadNewLinesAndTextWithoutWindows1252FormAreRefused) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"view 0", "test.script:1: view number must be 1 to 64"},
      {"tiles 9 1", "test.script:1: tiles take rows and columns of 1 to 8"},
      {"slice 0", "test.script:1: bad image number"},
      {"hold meta", "test.script:1: \"meta\" is not shift, ctrl or alt"},
      {"press 1 2 shift shift", "test.script:1: modifier \"shift\" given twice"},
      {"key enter 13", "test.script:1: key \"enter\" takes no character"},
      {"key qq", "test.script:1: unknown key \"qq\" (a code, a key name or one character)"},
      {"\ntype 5 mm², 中", "test.script:2: the character U+4E2D \"中\" has no Windows-1252 form"},
      {"key 中", "test.script:1: the character U+4E2D \"中\" has no Windows-1252 form"},
      {"type \xC3(", "test.script:1: invalid UTF-8 (byte 0xC3 at byte 1)"},
      {"type \xC2\x85",
       "test.script:1: the character U+0085 \"\xC2\x85\" has no Windows-1252 form"},
  };
  for (const Case& c : cases) {
    Interaction_script script;
    std::string error;
    EXPECT_FALSE(parse_interaction_script(c.text, "test.script", script, error)) << c.text;
    // Compared whole, so a change to the wording of a message has to be made here too.
    EXPECT_EQ(error, c.message);
  }
}

// Every character Windows-1252 defines converts from UTF-8 and back; every
// one the text editor takes (it ignores 128 to 159 as control characters),
// typed as UTF-8, is stored as its Windows-1252 byte and handed to the
// surface as that byte; a stored text of every character is drawn whole.
TEST(Script_text, EveryWindows1252CharacterRoundTrips) {
  // `every` gets 218 characters: the 224 bytes from 0x20 to 0xFF less the six skipped below.
  // `typable` gets 190, as it also leaves out the backslash and the 27 defined characters from
  // 0x80 to 0x9F.
  std::string every;
  std::string typable;
  for (int b = 0x20; b <= 0xFF; ++b) {
    // 0x7F is the delete control character; the other five bytes have no character in
    // Windows-1252.
    if (b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
    every += static_cast<char>(b);
    if (b != '\\' && (b < 0x80 || b >= 0xA0)) typable += static_cast<char>(b);
  }
  std::string back;
  std::string why;
  ASSERT_TRUE(utf8_to_windows1252(windows1252_to_utf8(every), back, why)) << why;
  EXPECT_EQ(back, every);

  Temp_dir dir;
  Viewer_application app;
  // Declared before the view, which is given its address, so that it outlives the view.
  Recording_display display(400, 300);
  Viewer_view view(&app);
  view.set_display(&display);
  view.add_image(gradient_image(400, 300));
  std::ostringstream out;
  Script_runner runner(view, out, dir.file("records.txt"));
  std::string error;
  // The script is UTF-8 text, so the typed characters are converted on the way in and have to be
  // converted back by the parser.
  ASSERT_TRUE(runner.run(parsed("tool annotation_text\nclick 20 40\ntype " +
                                windows1252_to_utf8(typable) + "\nsave\nreload\n"),
                         error))
      << error;
  // Looks for the text inside a recorded call, since an entry holds more than the string that was
  // drawn.
  const auto drawn = [&](const std::string& text) {
    for (const std::string& call : display.calls())
      if (call.rfind("add_string", 0) == 0 && call.find(text) != std::string::npos) return true;
    return false;
  };
  Pipe_overlay* record = view.get_record_store().get_record(0, 0);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->get_value("text"), nullptr);
  // The record keeps the text in an encoded form, which has to be undone before it can be
  // compared.
  EXPECT_EQ(Tagparse::restore_tp_secure_s(record->get_value("text")), typable);
  view.update();
  EXPECT_TRUE(drawn(typable));

  // Written straight into the record, past the text editor, which would drop the characters from
  // 0x80 to 0x9F.
  record->put_value("text", Tagparse::make_tp_secure_s(every));
  // The overlay on the image still has the old text. It is discarded and built again from the
  // changed record.
  view.discard_overlays(0);
  ASSERT_EQ(view.restore_records(0), 1);
  // Empties the list of calls, so that a match below can only come from the update that follows.
  display.clear();
  view.update();
  EXPECT_TRUE(drawn(every));
}

// A colour image is shown in colour; the statistics keep their answer for it.
TEST(Script_text, StatisticsOnAColourImageSayItIsNotGrey) {
  Pixel_buffer rgb(60, 40, Pixel_buffer::rgb_8);
  // Three bytes a pixel, red first: bytes 0, 3, 6 and so on are 200, and green and blue are 30.
  for (std::size_t i = 0; i < rgb.pixel_count() * 3; ++i)
    rgb.bytes()[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 200 : 30);
  Dicom_image_facts facts;
  facts.photometric_m = "RGB";
  Temp_dir dir;
  Viewer_application app;
  Recording_display display(60, 40);
  Viewer_view view(&app);
  view.set_display(&display);
  view.add_image(std::make_unique<Dicom_image>(std::move(rgb), facts));
  view.update();
  std::ostringstream out;
  Script_runner runner(view, out, dir.file("records.txt"));
  std::string error;
  // The run itself succeeds; the refusal is an answer of the tool, found in the output below.
  ASSERT_TRUE(runner.run(parsed("tool measure_stat_circ\nclick 30 20\nclick 40 20\nsave\n"), error))
      << error;
  EXPECT_NE(out.str().find("Error: not grayscale image"), std::string::npos) << out.str();
  Pane_picture picture;
  view.get_pipeline(0)->render(picture);
  ASSERT_EQ(picture.channels, 3);
  // Pixel (30, 20) of a picture 60 wide is number 20 * 60 + 30 = 1230, so its red byte is 3690 and
  // its green byte 3691.
  EXPECT_EQ(picture.pixels[(20 * 60 + 30) * 3], 200);  // red stays red
  EXPECT_EQ(picture.pixels[(20 * 60 + 30) * 3 + 1], 30);
}

// Two views of 200 x 200 side by side, each with a stack of six images of its own. The scripts
// count views from 1 and the grid from 0, so "view 2" is grid_.view(1).
class Two_views : public ::testing::Test {
 protected:
  Two_views() : grid_(&app_, 1, 2, 400, 200) {
    for (int v = 0; v < 2; ++v) {
      auto stack = std::make_shared<Viewer_stack>();
      for (int i = 0; i < 6; ++i) stack->add_image(gradient_image(100, 100));
      grid_.view(v).set_stack(stack);
      grid_.view(v).update();
    }
    // The log is shared by all probes of the program. It is emptied here, after the views' first
    // update, and again at the end, so that no test sees the entries of another.
    Probe_overlay::log_s().clear();
  }
  ~Two_views() override { Probe_overlay::log_s().clear(); }

  // Each call makes a new runner, so the chosen view starts again at view 1. What a script did to
  // the views stays, and `out_` collects the output of all runs until a test empties it.
  bool run(const std::string& text, std::string& error) {
    Script_runner runner(grid_.views(), out_, dir_.file("records.txt"));
    return runner.run(parsed(text), error);
  }

  Temp_dir dir_;
  // Must stand before `grid_`, which is built with its address and has to be destroyed first.
  Viewer_application app_;
  View_grid grid_;
  std::ostringstream out_;
};

TEST_F(Two_views, EventsGoToTheChosenViewAndStayInsideIt) {
  std::string error;
  ASSERT_TRUE(run("view 2\ntool viewer_probe\nclick 150 80\nview 1\ntool viewer_probe\n", error))
      << error;
  EXPECT_EQ(grid_.view(1).overlay_count(0), 1u);
  // View 1 has an overlay although it was not clicked: choosing the tool is enough to create one.
  EXPECT_EQ(grid_.view(0).overlay_count(0), 1u);
  // Positions run from 0 to 199, so 200 is the first one outside.
  EXPECT_FALSE(run("view 2\nclick 200 80\n", error));
  EXPECT_EQ(error, "test.script:2: position (200, 80) lies outside view 2 (200 x 200)");
  EXPECT_FALSE(run("move -1 3\n", error));
  EXPECT_EQ(error, "test.script:1: position (-1, 3) lies outside view 1 (200 x 200)");
  out_.str("");
  // The click in the first line is valid, so empty output shows that it did not run before the bad
  // view was refused.
  EXPECT_FALSE(run("click 1 1\nview 3\n", error));
  EXPECT_EQ(error, "test.script:2: there is no view 3 (the layout has 2)");
  EXPECT_TRUE(out_.str().empty()) << "the bad view is found before anything runs";
}

TEST_F(Two_views, HeldAndNamedModifiersAreTheKeyStateOfTheirLines) {
  std::string error;
  // A modifier named on a line counts for that line alone, and a held one is added until it is
  // released. The second pointer line thus has shift and alt but no longer ctrl, and the last
  // press has none.
  ASSERT_TRUE(
      run("tool viewer_probe\n"
          "press 50 50 ctrl\n"
          "hold shift\n"
          "release 50 50 alt\n"
          "release shift\n"
          "press 50 50\n",
          error))
      << error;
  const auto& log = Probe_overlay::log_s();
  // Compares whole entries, so "press 0 50,50" is not satisfied by the entry of the first press,
  // which ends in "ctrl".
  const auto has = [&](const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
  };
  EXPECT_TRUE(has("press 0 50,50 ctrl"));
  EXPECT_TRUE(has("key 1049/0 0 50,50 shift"));  // the overlay gets Shift's own press
  EXPECT_TRUE(has("release 0 50,50 shift alt"));
  EXPECT_TRUE(has("press 0 50,50"));
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  ASSERT_TRUE(run("hold ctrl\n", error));  // a run that ends lets its keys go
  EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
}

TEST_F(Two_views, TilesShowSeveralImagesAndTheWalkStopsAtTheEnds) {
  std::string error;
  ASSERT_TRUE(run("tiles 1 2\nslice 3\nnext\nnext\nnext\nnext\nprevious\n", error)) << error;
  Viewer_view& view = grid_.view(0);
  EXPECT_EQ(view.get_first_image(), 4);
  EXPECT_EQ(view.get_panes().size(), 2u);
  EXPECT_EQ(view.get_panes()[1].image_index_m, 5);
  EXPECT_NE(out_.str().find("line 5: next -> image 6 of 6"), std::string::npos) << out_.str();
  ASSERT_TRUE(run("zoom 3\n", error));
  // Both images shown in the tiles get the zoom, not just the first one.
  for (const int image : {4, 5}) {
    Internal_pipe_state state;
    view.get_pipeline(image)->get_state(state);
    EXPECT_EQ(state.zoom_m, 3.0) << image;
  }
}

// The window set in view 1 reaches view 2 of the same group, as the picture
// shows; a view out of the group keeps its own.
TEST_F(Two_views, APipelineChangeReachesTheSynchronisedViewInThePicture) {
  std::string error;
  // The gradient's values are x + 100 y; this window shows every value of
  // the image's top rows black and of its bottom rows white.
  ASSERT_TRUE(run("sync 1\nview 2\nsync 1\nview 1\nwindow 5000 100\n", error)) << error;
  const std::string png = dir_.file("picture.png");
  ASSERT_TRUE(grid_.write_png(png, error)) << error;
  cairo_surface_t* picture = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
  const unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  // The surface has 4 bytes a pixel, and `stride` is the length of a row in bytes. One colour byte
  // is enough, because red, green and blue are equal in a grey pixel.
  const auto grey = [&](int x, int y) { return data[y * stride + x * 4]; };
  // A window 100 wide around 5000 has its ramp in image rows 49 and 50 alone, whose values run
  // from 4900 to 5099. The points tested lie well away from that edge. The pixel at x = 300
  // belongs to view 2, which was given no window of its own.
  for (const int x : {100, 300}) {  // the centres of the two views
    SCOPED_TRACE(x);
    EXPECT_EQ(grey(x, 60), 0);     // image row 10: values below the window
    EXPECT_EQ(grey(x, 160), 255);  // image row 60: above it
  }
  cairo_surface_destroy(picture);

  // View 1 is still in group 1 from the first run. Once view 2 has left, the new centre of 1000
  // stays in view 1.
  ASSERT_TRUE(run("view 2\nsync 0\nview 1\nwindow 1000 100\n", error)) << error;
  Internal_pipe_state first;
  Internal_pipe_state second;
  grid_.view(0).get_pipeline(0)->get_state(first);
  grid_.view(1).get_pipeline(0)->get_state(second);
  EXPECT_EQ(first.window_center_m, 1000.0);
  EXPECT_EQ(second.window_center_m, 5000.0);
}

}  // namespace
