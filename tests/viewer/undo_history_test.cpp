// Undo and redo at host level: every change the library announces is one
// step, and going back and forth over more than a hundred of them gives the
// image exactly the records it had at each step, with its overlays made
// again from them.
#include "viewer/undo_history.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/viewer/viewer_test_support.h"
#include "viewer/interaction_script.h"
#include "viewer/recording_display.h"
#include "viewer/script_runner.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_view.h"

namespace {

using Records = Undo_history::Records;

std::string text_of(const Records& records) {
  std::string text;
  for (const auto& [id, record] : records) {
    text += std::to_string(id) + ":";
    for (const auto& [key, value] : record.entries()) text += " " + key + "=" + value;
    text += "\n";
  }
  return text;
}

Records records_of(std::initializer_list<std::pair<int, const char*>> records) {
  Records made;
  for (const auto& [id, type] : records) {
    Pipe_overlay record(static_cast<unsigned>(id));
    record.put_value("type", type);
    made.emplace(id, record);
  }
  return made;
}

// A view on a 400 x 300 image with the script runner, the path every
// event of a script or of the window takes.
class Undo_view : public ::testing::Test {
 protected:
  Undo_view() {
    view_.set_display(&display_);
    view_.add_image(gradient_image(400, 300));
    view_.update();
  }

  void run(const std::string& text) {
    Interaction_script script;
    std::string error;
    ASSERT_TRUE(parse_interaction_script(text, "edit.script", script, error)) << error;
    ASSERT_TRUE(runner_.run(script, error)) << error;
  }
  Records records() { return view_.get_record_store().image_records(0); }
  std::size_t undo_steps() const { return view_.get_undo_history().undo_count(0); }

  Temp_dir dir_;
  Viewer_application app_;
  Recording_display display_{400, 300};
  Viewer_view view_{&app_};
  std::ostringstream out_;
  Script_runner runner_{view_, out_, dir_.file("records.txt")};
};

TEST_F(Undo_view, EveryStepOfMoreThanAHundredComesBackExactly) {
  // The edits of one round, each ending in one announced change; rounds
  // move about the image so that no two steps hold the same records.
  struct Edit {
    const char* name;
    const char* script;  // X and Y stand for the round's corner
  };
  const Edit edits[] = {
      {"a line made", "tool annotation_line\nclick X Y\nclick X+40 Y+10\n"},
      {"its end dragged", "press X+40 Y+10\ndrag X+50 Y+25 1\nrelease X+50 Y+25\n"},
      {"a distance made", "tool measure_distance\nclick X Y+30\nclick X+30 Y+60\n"},
      {"the distance deleted", "key delete\n"},
      {"a region with statistics made",
       "tool measure_stat_area\nclick X Y\nclick X+30 Y\nclick X+30 Y+30\n"
       "double_click X Y+30\n"},
  };
  const auto placed = [](std::string script, int x, int y) {
    for (const auto& [mark, base] : {std::pair{'X', x}, std::pair{'Y', y}}) {
      for (std::size_t at = script.find(mark); at != std::string::npos; at = script.find(mark)) {
        std::size_t end = at + 1;
        int value = base;
        if (end < script.size() && script[end] == '+') {
          std::size_t digits = end + 1;
          while (digits < script.size() && std::isdigit(static_cast<unsigned char>(script[digits])))
            ++digits;
          value += std::stoi(script.substr(end + 1, digits - end - 1));
          end = digits;
        }
        script.replace(at, end - at, std::to_string(value));
      }
    }
    return script;
  };

  std::vector<Records> states{records()};
  for (int round = 0; states.size() <= 110; ++round) {
    const int x = 20 + round * 37 % 290;
    const int y = 20 + round * 53 % 200;
    for (const Edit& edit : edits) {
      SCOPED_TRACE("round " + std::to_string(round) + ": " + edit.name);
      run(placed(edit.script, x, y));
      ASSERT_EQ(undo_steps(), states.size()) << "one step per change";
      ASSERT_NE(text_of(records()), text_of(states.back()));
      // A step stores only what the edit touched: a whole save finds
      // nothing else changed.
      const Records stepped = records();
      view_.save_records();
      ASSERT_EQ(text_of(records()), text_of(stepped));
      states.push_back(records());
    }
  }

  const std::size_t last = states.size() - 1;
  for (std::size_t step = last; step > 0; --step) {
    SCOPED_TRACE("undo to step " + std::to_string(step - 1));
    run("undo\n");
    ASSERT_EQ(text_of(records()), text_of(states[step - 1]));
    // The overlays were made again from the records, one for each.
    ASSERT_EQ(view_.overlay_count(0), states[step - 1].size());
  }
  EXPECT_FALSE(view_.undo());
  for (std::size_t step = 1; step <= last; ++step) {
    SCOPED_TRACE("redo to step " + std::to_string(step));
    run("redo\n");
    ASSERT_EQ(text_of(records()), text_of(states[step]));
    ASSERT_EQ(view_.overlay_count(0), states[step].size());
  }
  EXPECT_FALSE(view_.redo());

  // A change after undoing forgets what could have been redone; what is
  // undone then is that change.
  run("undo\nundo\n");
  run("tool annotation_point\nclick 200 150\n");
  EXPECT_FALSE(view_.redo());
  run("undo\n");
  EXPECT_EQ(text_of(records()), text_of(states[last - 2]));
}

TEST_F(Undo_view, AnOverlayUnderConstructionStaysWhileTheImageGoesBack) {
  run("tool annotation_line\nclick 20 20\nclick 80 40\n");
  run("tool annotation_line\nclick 100 100\n");  // its first end only
  run("undo\n");
  EXPECT_TRUE(records().empty());
  ASSERT_EQ(view_.overlay_count(0), 1u);
  // The line goes on where it was left, and its completion is the step.
  run("click 150 120\n");
  const Records now = records();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_STREQ(now.begin()->second.get_value("type"), "annotation_line");
  EXPECT_EQ(undo_steps(), 1u);
  EXPECT_NE(out_.str().find("undone on image 0 (0 to undo, 1 to redo)"), std::string::npos)
      << out_.str();
}

// Nothing to undo is said and the run goes on; what a reload brought back
// is where the history starts again.
TEST_F(Undo_view, NothingToUndoIsSaidAndAReloadStartsAfresh) {
  run("undo\nredo\ntool annotation_point\nclick 50 50\nsave\nreload\n");
  EXPECT_EQ(undo_steps(), 0u);
  run("undo\n");
  EXPECT_EQ(records().size(), 1u);
  const std::string log = out_.str();
  EXPECT_NE(log.find("line 1: undo -> nothing to undo"), std::string::npos) << log;
  EXPECT_NE(log.find("line 2: redo -> nothing to redo"), std::string::npos) << log;
  EXPECT_NE(log.find("line 1: undo -> nothing to undo", log.find("reload")), std::string::npos)
      << log;
}

TEST(Undo_history, KeepsTheNewestStepsAndANewStepForgetsTheRedo) {
  Undo_history history(3);
  history.reset(0, {});
  EXPECT_FALSE(history.close_step(0, {})) << "nothing changed";
  const std::vector<Records> states = {records_of({{0, "a"}}), records_of({{0, "a"}, {1, "b"}}),
                                       records_of({{1, "b"}}), records_of({{1, "c"}}),
                                       records_of({{1, "c"}, {2, "d"}})};
  for (const Records& state : states) EXPECT_TRUE(history.close_step(0, state));
  EXPECT_EQ(history.undo_count(0), 3u);
  EXPECT_EQ(text_of(*history.undo(0)), text_of(states[3]));
  EXPECT_EQ(text_of(*history.undo(0)), text_of(states[2]));
  EXPECT_EQ(text_of(*history.undo(0)), text_of(states[1]));
  EXPECT_EQ(history.undo(0), nullptr) << "the two oldest steps were let go";
  EXPECT_EQ(text_of(*history.redo(0)), text_of(states[2]));
  EXPECT_TRUE(history.close_step(0, records_of({{7, "e"}})));
  EXPECT_EQ(history.redo(0), nullptr);
  EXPECT_EQ(text_of(*history.undo(0)), text_of(states[2]));
  // Images keep histories of their own; an image never reset starts empty.
  EXPECT_EQ(history.undo(1), nullptr);
  EXPECT_TRUE(history.close_step(1, records_of({{0, "f"}})));
  EXPECT_TRUE(history.undo(1)->empty());
  EXPECT_EQ(text_of(*history.redo(0)), text_of(records_of({{7, "e"}})));
}

TEST(Undo_history, AChangedValueOrKeyOrderIsAStep) {
  Records base = records_of({{0, "a"}});
  base.at(0).put_value("x", "1");
  base.at(0).put_value("y", "2");
  Undo_history history;
  history.reset(0, base);
  Records value = base;
  value.at(0).put_value("x", "3");
  Records order = records_of({{0, "a"}});
  order.at(0).put_value("y", "2");
  order.at(0).put_value("x", "1");
  EXPECT_TRUE(history.close_step(0, value));
  EXPECT_TRUE(history.close_step(0, order));
  EXPECT_EQ(text_of(*history.undo(0)), text_of(value));
  EXPECT_EQ(text_of(*history.undo(0)), text_of(base));
}

}  // namespace
