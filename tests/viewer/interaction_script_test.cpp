// Interaction scripts: the grammar, its error messages (file and line),
// and a run on a view with save and reload through a records file.
#include "viewer/interaction_script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/viewer/probe_overlay.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/recording_display.h"
#include "viewer/script_runner.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_view.h"

namespace {

// Checks scripts in two stages: text is parsed into a list of commands without a view, and such
// lists are then run on a view with a recording display. parsed() joins the stages, and its fixed
// name test.script is what the messages of both begin with. A failed parse is reported there, but
// the script is still returned. In the second stage the fixture supplies the view and an output
// stream, and each test makes its own runner with a records path in a fresh directory, so nothing
// can be reloaded until a save has run or the test has written that file.
Interaction_script parsed(const std::string& text) {
  Interaction_script script;
  std::string error;
  EXPECT_TRUE(parse_interaction_script(text, "test.script", script, error)) << error;
  return script;
}

TEST(Interaction_script, EveryCommandReadsItsArguments) {
  const Interaction_script script = parsed(
      "# a comment\n"
      "   \n"
      "tool measure_distance\n"
      "press 10 -20\n"
      "press 10 20 3   # trailing comment\n"
      "release 1 2 2\n"
      "move 5 6\n"
      "drag 7 8 5\n"
      "click 9 10\n"
      "double_click 11 12\n"
      "key 1060\n"
      "key 1024 8\n"
      "key 1024 a\n"
      "key_down 1050\n"
      "key_up 1050\n"
      "type a\\nb\\\\c # not a comment\n"
      "wheel 3 4 -120\n"
      "save\nreload\nprint\nfit\n"
      "zoom 2.5\n"
      "pan 0.25 0.75\n"
      "orient 7\n"
      "window 2048 4096\n"
      "mode 3\r\n");
  const auto& c = script.commands;
  ASSERT_EQ(c.size(), 24u);
  EXPECT_EQ(c[0].op, Script_op::tool);
  EXPECT_EQ(c[0].text, "measure_distance");
  EXPECT_EQ(c[0].line, 3);
  EXPECT_EQ(c[1].y, -20);
  EXPECT_EQ(c[1].value, 1);  // the first button by default
  EXPECT_EQ(c[2].value, 3);
  EXPECT_EQ(c[5].value, 5);
  // Arguments that are not positions share the same fields: key code, orientation and mode are all
  // found in x, while fractional numbers go to a and b.
  EXPECT_EQ(c[8].x, 1060);
  // Digits are read as a decimal byte, so this is the value 8 and not the character '8'. The
  // single letter in the next command stands for its own byte.
  EXPECT_EQ(c[9].value, 8);
  EXPECT_EQ(c[10].value, 'a');
  EXPECT_EQ(c[11].op, Script_op::key_down);
  EXPECT_EQ(c[12].op, Script_op::key_up);
  EXPECT_EQ(c[12].x, 1050);
  EXPECT_EQ(c[13].op, Script_op::type);
  EXPECT_EQ(c[13].text, "a\nb\\c # not a comment");
  EXPECT_EQ(c[14].value, -120);
  EXPECT_EQ(c[18].op, Script_op::fit);
  EXPECT_DOUBLE_EQ(c[19].a, 2.5);
  EXPECT_DOUBLE_EQ(c[20].b, 0.75);
  EXPECT_EQ(c[21].x, 7);
  EXPECT_DOUBLE_EQ(c[22].b, 4096.0);
  // The last line ends in CR LF, so this also shows that a carriage return does not spoil the
  // final argument.
  EXPECT_EQ(c[23].x, 3);
  EXPECT_EQ(describe(c[2]), "press 10 20 3");
  // The description quotes the decoded text, so the newline appears as a real line break and not
  // as \n.
  EXPECT_EQ(describe(c[13]), "type \"a\nb\\c # not a comment\"");
}

TEST(Interaction_script, BadLinesAreReportedWithFileAndLine) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"jump 1 2", "test.script:1: unknown command \"jump\""},
      {"\n\npress 1", "test.script:3: \"press\" takes 2 to 3 argument(s), not 1"},
      {"press 1 2 3 4", "test.script:1: \"press\" takes 2 to 3 argument(s), not 4"},
      {"press x 2", "test.script:1: bad position"},
      {"press 1 2000000", "test.script:1: bad position"},
      {"press 1 2 -1", "test.script:1: bad button"},
      {"tool", "test.script:1: \"tool\" takes 1 argument(s), not 0"},
      {"key 1024 ab", "test.script:1: bad character (a decimal byte or one character)"},
      {"key 99999", "test.script:1: bad key code"},
      {"type", "test.script:1: \"type\" needs a text"},
      {"zoom 0", "test.script:1: bad zoom factor"},
      {"zoom nan", "test.script:1: bad zoom factor"},
      {"orient 8", "test.script:1: orientation code must be 0 to 7"},
      {"window 10 0", "test.script:1: bad window (centre, width >= 1)"},
      {"wheel 1 2 40000", "test.script:1: bad wheel delta"},
      {"save now", "test.script:1: \"save\" takes 0 argument(s), not 1"},
      {std::string("move 1 2\nmove 3 4\0x", 19), "test.script:2: NUL byte in the line"},
  };
  for (const Case& c : cases) {
    Interaction_script script;
    script.name = "unchanged";
    std::string error;
    EXPECT_FALSE(parse_interaction_script(c.text, "test.script", script, error)) << c.text;
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(script.name, "unchanged");  // nothing half-parsed is handed out
  }
}

TEST(Interaction_script, AMissingFileIsNamed) {
  Interaction_script script;
  std::string error;
  EXPECT_FALSE(read_interaction_script("/no/such/file.script", script, error));
  EXPECT_EQ(error, "/no/such/file.script: cannot open file");
}

class Script_run : public ::testing::Test {
 protected:
  Script_run() : display_(200, 100), view_(&app_) {
    view_.set_display(&display_);
    view_.add_image(gradient_image(200, 100));
  }
  // view_ holds the addresses of app_ and display_, so it is declared after both and destroyed
  // before them.
  Temp_dir dir_;
  Viewer_application app_;
  Recording_display display_;
  Viewer_view view_;
  std::ostringstream out_;
};

TEST_F(Script_run, UnknownToolsAreFoundBeforeAnythingRuns) {
  Script_runner runner(view_, out_, dir_.file("records.txt"));
  std::string error;
  EXPECT_FALSE(runner.run(parsed("tool viewer_probe\nclick 10 10\ntool no_such_tool\n"), error));
  // rfind with position 0 tests for a prefix. The list of tools that follows is left open, so a
  // new tool does not break the test.
  EXPECT_EQ(error.rfind("test.script:3: unknown tool \"no_such_tool\" (the tools: ", 0), 0u)
      << error;
  EXPECT_NE(error.find("annotation_line, "), std::string::npos) << error;
  EXPECT_EQ(view_.overlay_count(0), 0u);  // the first line did not run
  EXPECT_TRUE(out_.str().empty());
}

TEST_F(Script_run, SaveAndReloadGoThroughTheRecordsFile) {
  Script_runner runner(view_, out_, dir_.file("records.txt"));
  std::string error;
  ASSERT_TRUE(runner.run(parsed("tool viewer_probe\n"
                                "click 30 40\n"
                                "tool viewer_probe\n"
                                "click 80 20\n"
                                "save\n"
                                "key 1060\n"  // deletes the second probe
                                "reload\n"
                                "print\n"),
                         error))
      << error;
  const std::string out = out_.str();
  EXPECT_NE(out.find("line 1: tool viewer_probe -> overlay 0\n"), std::string::npos) << out;
  // The script names no button; the report shows the 1 that the parser filled in.
  EXPECT_NE(out.find("line 2: click 30 40 1 -> press taken, release taken\n"), std::string::npos);
  EXPECT_NE(out.find("line 5: save -> 2 record(s) stored\n"), std::string::npos) << out;
  EXPECT_NE(out.find("line 7: reload -> 2 overlay(s) restored\n"), std::string::npos) << out;
  // These are the coordinates of the second click, unchanged because image and display are both
  // 200 x 100. It is the probe that key 1060 deleted, here printed after the reload.
  EXPECT_NE(out.find("  image 0 record 1: type=viewer_probe x=80 y=20 archived=0\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(view_.overlay_count(0), 2u);  // the deleted one came back from the file
}

TEST_F(Script_run, ViewCommandsChangeThePipeline) {
  Script_runner runner(view_, out_, dir_.file("records.txt"));
  std::string error;
  ASSERT_TRUE(runner.run(parsed("zoom 2\npan 0.25 0.5\norient 5\nwindow 100 50\nmode 3\n"), error))
      << error;
  Internal_pipe_state state;
  view_.get_pipeline(0)->get_state(state);
  EXPECT_DOUBLE_EQ(state.zoom_m, 2.0);
  EXPECT_DOUBLE_EQ(state.pan_center_x_m, 0.25);
  EXPECT_EQ(state.orientation_m, 5);
  EXPECT_DOUBLE_EQ(state.window_width_m, 50.0);
  EXPECT_EQ(view_.get_modified_interaction_mode(), 3);
  ASSERT_TRUE(runner.run(parsed("fit\n"), error));
  // The state is a snapshot in a local variable, so it has to be fetched again after the second
  // run.
  view_.get_pipeline(0)->get_state(state);
  EXPECT_EQ(state.fit_m, 1);
}

TEST_F(Script_run, AReloadOfAMissingOrUnreadableFileFailsNamingTheLine) {
  const std::string path = dir_.file("records.txt");
  Script_runner runner(view_, out_, path);
  std::string error;
  // The parser accepts a reload without a save; the failure comes only when that line runs, after
  // print has been carried out.
  EXPECT_FALSE(runner.run(parsed("print\nreload\n"), error));
  EXPECT_EQ(error, "test.script:2: nothing to reload: no save ran before");
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // the next run opens it.
  std::ofstream(path) << "<overlay_records>";
  EXPECT_FALSE(runner.run(parsed("reload\n"), error));
  // The message gives two positions: the line of the reload in the script, then the line in the
  // records file. Only its beginning is compared.
  EXPECT_EQ(error.rfind("test.script:1: " + path + ": line 1: unclosed tag", 0), 0u) << error;
}

}  // namespace
