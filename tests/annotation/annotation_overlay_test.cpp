/*
 * Exercises a text annotation from placement through moving, typing, drawing and removal, and the
 * wheel that steps through predefined texts. The tests drive the overlay with pointer, key and
 * wheel events and read the results from the fixture's recording surface, host view and dirty
 * counter. Placement comes first, since the first press sets the origin and later presses pick,
 * move or edit. Expected coordinates are mostly worked out from the text "ab" placed at (10, 100).
 * Tables of cases build a fresh overlay where one case would otherwise leave state behind for the
 * next.
 */
#include "annotation/annotation_overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/annotation/annotation_test_host.h"
#include "tests/support/log_capture.h"

namespace {

using Annotation_test = Annotation_fixture<Annotation_overlay>;

// Entry 1 is absent, so reading ends there and "third" at 2 is not reached. The empty string in
// front is not configured; the overlay adds it.
TEST_F(Annotation_test, PredefinedTextsStopAtTheFirstGap) {
  Tagparse config = predefined_config({{0, "first"}, {2, "third"}});
  make_overlay(&config);
  EXPECT_EQ(overlay->get_predefined_texts(), (std::vector<std::string>{"", "first"}));
}

// Byte order puts capitals before small letters and the byte 0xe9 after both, independent of a
// locale. Equal texts are kept, so "b" appears twice.
TEST_F(Annotation_test, PredefinedTextsAreUnescapedAndSortedBytewise) {
  Tagparse root;
  Tagparse* tool = root.add_tag("tool");  // the section may lie deeper in the tree
  tool->set_tag_value("DEF_PREDEF_ANNOT_CONF.0.text", "b");
  tool->set_tag_value("DEF_PREDEF_ANNOT_CONF.1.text", "\xe9t\xe9");
  tool->set_tag_value("DEF_PREDEF_ANNOT_CONF.2.text", "a%3Cb%3E");
  tool->set_tag_value("DEF_PREDEF_ANNOT_CONF.3.text", "B");
  tool->set_tag_value("DEF_PREDEF_ANNOT_CONF.4.text", "b");
  make_overlay(&root);
  EXPECT_EQ(overlay->get_predefined_texts(),
            (std::vector<std::string>{"", "B", "a<b>", "b", "b", "\xe9t\xe9"}));
}

// The origin is kept in image coordinates and the line position in pane pixels: at scale 2 the
// press at (20, 200) gives origin (10, 100), and the drag to (60, 80) gives (30, 40). The dirty
// notification waits for the release, so a long drag sends one, not one per movement.
TEST_F(Annotation_test, FirstPressPlacesAndTheDragCarriesIt) {
  host.pipe.scale_x_m = host.pipe.scale_y_m = 2.0;
  std::string preset = "note";
  overlay->preset_string(&preset);
  EXPECT_EQ(overlay->pick(300, 300), 1);                           // not yet placed: any press
  EXPECT_EQ(overlay->button_press(20, 200, 3, 0, 0, nullptr), 1);  // any button places
  EXPECT_EQ(overlay->get_origin(), QK_Point(10, 100));
  EXPECT_EQ(joined_text(*overlay), "note");
  EXPECT_EQ(overlay->get_line(0)->font_m.name_m, "helvetica");
  EXPECT_EQ(overlay->pointer_drag(60, 80, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(overlay->get_origin(), QK_Point(30, 40));
  EXPECT_EQ(overlay->get_line(0)->position_m, QK_Point(60, 80));
  EXPECT_EQ(dirty.count(), 0);
  EXPECT_EQ(overlay->button_release(60, 80, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(dirty.count(), 1);
  EXPECT_EQ(overlay->pointer_drag(100, 100, 1, 0, 0, nullptr), 0);  // the drag has ended
}

// The line position is derived again from the origin when the overlay is laid out: origin (10,
// 100) at scale 3 becomes (30, 300).
TEST_F(Annotation_test, AnchorFollowsThePipelineAtEachLayout) {
  place("ab", 10, 100);
  overlay->deactivate();
  host.pipe.scale_x_m = host.pipe.scale_y_m = 3.0;
  overlay->set(&surface, 0, 0, pane, pane);
  EXPECT_EQ(overlay->get_line(0)->position_m, QK_Point(30, 300));
}

// "ab" at (10, 100): area (9, 90) - (23, 105); the frame band reaches from
// 4 pixels outside to 2 pixels inside.
TEST_F(Annotation_test, FrameBandHitTest) {
  place("ab", 10, 100);
  struct Case {
    const char* name;
    int x;
    int y;
    int hit;
    int frame;
  };
  const std::vector<Case> cases = {
      {"3 pixels left of the area", 6, 97, 1, 1},
      {"5 pixels left of the area", 4, 97, 0, 0},
      {"3 pixels right of the area", 26, 97, 1, 1},
      {"5 pixels right of the area", 28, 97, 0, 0},
      {"3 pixels above the area", 15, 87, 1, 1},
      {"5 pixels below the area", 15, 110, 0, 0},
      {"2 pixels inside the border", 11, 97, 1, 1},
      {"3 pixels inside the border", 12, 97, 1, 0},
      {"inside the text", 15, 97, 1, 0},
  };
  for (const Case& c : cases) {
    // The hit test also sets move mode, which the next two checks read, so it has to run first. At
    // x 11, 2 pixels inside the left border 9, the frame still wins; at x 12 the point counts as
    // text, move mode is cleared and the overlay asks for all keys again.
    EXPECT_EQ(overlay->pick_test(c.x, c.y), c.hit) << c.name;
    EXPECT_EQ(overlay->in_move_mode(), c.frame) << c.name;
    EXPECT_EQ(overlay->need_all_keys(), c.frame != 0 ? 0 : 1) << c.name;
  }
}

TEST_F(Annotation_test, PressOnTheFrameMovesTheAnnotation) {
  place("ab", 10, 100);
  ASSERT_EQ(overlay->pick(6, 97), 1);
  ASSERT_EQ(overlay->button_press(6, 97, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(overlay->in_move_mode(), 1);
  EXPECT_EQ(overlay->pointer_drag(106, 197, 1, 0, 0, nullptr), 1);
  // The press at (6, 97) lies (4, 3) before the origin (10, 100). Adding that offset to the
  // pointer at (106, 197) gives (110, 200), so the text does not jump to the pointer.
  EXPECT_EQ(overlay->get_origin(), QK_Point(110, 200));  // the grab offset is kept
  const int dirty_before = dirty.count();
  EXPECT_EQ(overlay->button_release(106, 197, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(dirty.count(), dirty_before + 1);
  EXPECT_EQ(overlay->pointer_drag(150, 150, 1, 0, 0, nullptr), 0);
}

TEST_F(Annotation_test, MovesStayAwayFromTheViewportEdges) {
  struct Case {
    const char* name;
    int x;
    int y;
    bool moves;
  };
  // The limits are not symmetric: the right edge keeps a margin of 10 pixels, while the left
  // column and the last row are still accepted.
  const std::vector<Case> cases = {
      {"11 pixels from the right edge", pane - 11, 50, true},
      {"10 pixels from the right edge", pane - 10, 50, false},
      {"left edge", 0, 50, true},
      {"left of the viewport", -1, 50, false},
      {"last row", 50, pane - 1, true},
      {"below the viewport", 50, pane, false},
      {"above the viewport", 50, -1, false},
  };
  for (const Case& c : cases) {
    // A fresh overlay is needed because the first press both places the annotation and starts the
    // drag. A refused move leaves the origin at the placement point (10, 100).
    make_overlay();
    overlay->pick(10, 100);
    overlay->button_press(10, 100, 1, 0, 0, nullptr);
    overlay->pointer_drag(c.x, c.y, 1, 0, 0, nullptr);
    const QK_Point expected = c.moves ? QK_Point(c.x, c.y) : QK_Point(10, 100);
    EXPECT_EQ(overlay->get_origin(), expected) << c.name;
  }
}

TEST_F(Annotation_test, PressesAfterPlacement) {
  place("ab", 10, 100);
  overlay->pick(15, 97);
  EXPECT_EQ(overlay->button_press(15, 97, 2, 0, 0, nullptr), 0);  // only button 1 once placed
  // A press near the end of "ab" puts the caret behind both characters, at column 2. The later
  // press far outside is not consumed; it ends the editing and reports the overlay to the view as
  // deactivated.
  EXPECT_EQ(overlay->button_press(19, 97, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(overlay->caret_col(), 2);
  EXPECT_EQ(overlay->button_press(300, 300, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(overlay->picked(), 0);
  EXPECT_EQ(host.view.deactivated_m.back(), overlay.get());
}

// An unplaced annotation consumes the release even when it is not picked. Once placed, it declines
// the release when it is not picked, and also when it is picked but the button is 2.
TEST_F(Annotation_test, ReleaseResults) {
  EXPECT_EQ(overlay->button_release(0, 0, 1, 0, 0, nullptr), 1);  // not placed, not picked
  place("ab");
  overlay->deactivate();
  EXPECT_EQ(overlay->button_release(0, 0, 1, 0, 0, nullptr), 0);
  overlay->set_picked();
  EXPECT_EQ(overlay->button_release(0, 0, 2, 0, 0, nullptr), 0);
}

TEST_F(Annotation_test, TypingEditsAndRedraws) {
  place("", 10, 100);
  const int refreshes = surface.refresh_count();
  EXPECT_EQ(key(qk_key::character, 'h'), 1);
  EXPECT_EQ(key(qk_key::character, 'i'), 1);
  EXPECT_EQ(joined_text(*overlay), "hi");
  // Each typed character causes exactly one refresh and one dirty notification, and the text being
  // edited goes to the immediate drawing, not the retained one.
  EXPECT_EQ(surface.refresh_count(), refreshes + 2);
  EXPECT_FALSE(surface.immediate().empty());
  EXPECT_EQ(dirty.count(), 1 + 2);  // placement and two insertions
}

// Here the deletion keys work without held modifiers. Other keys are consumed too, with result 1,
// but change nothing and send no dirty notification.
TEST_F(Annotation_test, DeletionKeysInMoveMode) {
  struct Case {
    const char* name;
    QK_KEY key;
    unsigned char ascii;
    bool removes;
  };
  const std::vector<Case> cases = {
      {"delete", qk_key::delete_key, 0, true},
      {"backspace", qk_key::character, 8, true},
      {"a letter", qk_key::character, 'x', false},
      {"an arrow", 1064, 0, false},
  };
  for (const Case& c : cases) {
    make_overlay();
    place("ab", 10, 100);
    overlay->pick(6, 97);
    overlay->button_press(6, 97, 1, 0, 0, nullptr);
    overlay->button_release(6, 97, 1, 0, 0, nullptr);
    ASSERT_EQ(overlay->in_move_mode(), 1) << c.name;
    const int dirty_before = dirty.count();
    EXPECT_EQ(key(c.key, c.ascii), 1) << c.name;
    EXPECT_EQ(removed(), c.removes) << c.name;
    EXPECT_EQ(joined_text(*overlay), "ab") << c.name;  // keys never edit in move mode
    EXPECT_EQ(dirty.count() - dirty_before, c.removes ? 1 : 0) << c.name;
    // Removal also has to end picking and move mode, so that later events do not reach a removed
    // annotation as if it were still being moved.
    if (c.removes) {
      EXPECT_EQ(overlay->picked(), 0) << c.name;
      EXPECT_EQ(overlay->in_move_mode(), 0) << c.name;
    }
  }
}

// Spaces and line feeds alone count as no text, and a single dot is enough to keep the annotation.
// Deactivation sends a dirty notification only when it removes; keeping the text sends none, as
// placement and typing have already reported it.
TEST_F(Annotation_test, DeactivationRemovesAnAnnotationWithoutVisibleText) {
  struct Case {
    const char* name;
    std::string text;
    bool removes;
  };
  const std::vector<Case> cases = {
      {"spaces and line feeds", " \n  \n", true},
      {"empty", "", true},
      {"a dot", " \n.", false},
  };
  for (const Case& c : cases) {
    make_overlay();
    place(c.text);
    const int dirty_before = dirty.count();
    surface.clear();
    overlay->deactivate();
    EXPECT_EQ(overlay->picked(), 0) << c.name;
    EXPECT_EQ(host.view.deactivated_m.back(), overlay.get()) << c.name;
    EXPECT_EQ(removed(), c.removes) << c.name;
    EXPECT_EQ(dirty.count() - dirty_before, c.removes ? 1 : 0) << c.name;
    EXPECT_EQ(surface.refresh_count(), 1) << c.name;
    EXPECT_EQ(surface.retained().empty(), c.removes) << c.name;  // laid out again when kept
  }
}

// Only button 1 ends the editing, and the result is 0 in both cases, so the return value does not
// tell whether the double click had an effect.
TEST_F(Annotation_test, DoubleClickDeactivates) {
  place("ab");
  EXPECT_EQ(overlay->double_click(15, 97, 2, 0, 0, nullptr), 0);
  EXPECT_EQ(overlay->picked(), 1);
  EXPECT_EQ(overlay->double_click(15, 97, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(overlay->picked(), 0);
}

TEST_F(Annotation_test, ImmediateDrawingWithFrame) {
  place("ab", 10, 100);
  struct Case {
    const char* name;
    bool move_mode;
  };
  // The order of the two cases matters: they share one overlay, and the hit test on the frame at
  // (6, 97) switches it to move mode without a press. Nothing switches it back.
  for (const Case& c : std::vector<Case>{{"editing: broken frame", false}, {"moving", true}}) {
    if (c.move_mode) overlay->pick_test(6, 97);
    surface.clear();
    overlay->draw();
    // Text, caret and frame are drawn first in black, shifted by (1, 1), then in white on top,
    // which keeps them readable on any image. The white frame runs from (8, 89) to (23, 105), its
    // black copy from (9, 90) to (24, 106).
    std::vector<std::string> expected = {
        "set_clip_rect 0,0 511,511",
        "set_color #000000",
        "set_line_width 1",
        "draw_string 11,101 \"ab\" helvetica 12 0 m0 o0",
        "draw_line 11,89 11,107",
        "set_color #ffffff",
        "draw_string 10,100 \"ab\" helvetica 12 0 m0 o0",
        "draw_line 10,88 10,106",
        "reset_clip",
        "set_clip_rect 0,0 511,511",
    };
    // The broken style belongs between the clip rectangle and the frame's first colour, so it is
    // appended before the rest. The reset to style 0 is expected in both cases.
    if (!c.move_mode) expected.push_back("set_line_style 2");
    expected.insert(expected.end(),
                    {"set_color #000000", "draw_rectangle 9,90 24,106 f0", "set_color #ffffff",
                     "draw_rectangle 8,89 23,105 f0", "set_line_style 0", "reset_clip"});
    EXPECT_EQ(surface.calls(), expected) << c.name;
  }
}

TEST_F(Annotation_test, RetainedDrawingOfAPlacedAnnotation) {
  host.pipe.offset_x_m = 5.0;
  // Placement and layout both go through the pipeline, so the offset of 5 cancels out and the
  // anchor is drawn at x 15 again. The text starts 2 pixels right of and above the anchor, at (17,
  // 98), with the black copies shifted by (1, 1).
  place("ab", 15, 100);
  overlay->deactivate();
  surface.clear();
  overlay->set(&surface, 0, 0, pane, pane);
  const std::vector<std::string> expected = {
      "set_clip_rect 0,0 511,511",
      "set_color #000000",
      "add_arc 16,101 r1 0.000000 360.000000 m0",
      "set_color #ffffff",
      "add_arc 15,100 r1 0.000000 360.000000 m0",
      "set_color #000000",
      "set_line_width 1",
      "add_string 18,99 \"ab\" helvetica 12 0 m0 o0",
      "set_color #ffffff",
      "add_string 17,98 \"ab\" helvetica 12 0 m0 o0",
      "reset_clip",
  };
  EXPECT_EQ(surface.calls(), expected);
}

TEST_F(Annotation_test, NothingIsDrawnBeforeThePlacementOrWhileHidden) {
  surface.clear();
  overlay->set(&surface, 0, 0, pane, pane);
  // Picking the overlay by hand rules out that it stays blank merely because it is not active; the
  // missing placement alone must stop the drawing.
  overlay->set_picked();
  overlay->draw();
  EXPECT_TRUE(surface.calls().empty());

  place("ab");
  overlay->deactivate();
  host.view.showing_annotations_m = 0;
  surface.clear();
  overlay->set(&surface, 0, 0, pane, pane);
  EXPECT_EQ(overlay->is_visible(), 0);
  EXPECT_TRUE(surface.calls().empty());
  EXPECT_EQ(overlay->pick(15, 97), 0);
}

// An active annotation gives up its picked state when it is laid out without a surface. Drawing it
// in that state does the same, hence the second pick by hand.
TEST_F(Annotation_test, InvisibleOrUnshownDrawDeactivates) {
  place("ab");
  overlay->set(nullptr, 0, 0, pane, pane);
  EXPECT_EQ(overlay->picked(), 0);
  overlay->set_picked();
  overlay->draw();
  EXPECT_EQ(overlay->picked(), 0);
}

TEST_F(Annotation_test, WithoutAViewSetAndDeactivateLogAndStop) {
  Log_capture log;
  Probe<Annotation_overlay> lone(nullptr, nullptr);
  lone.set(&surface, 0, 0, pane, pane);
  // The layout stops before it takes over the surface, so the output stays null. Deactivation, in
  // contrast, still clears the picked state although it logs the missing view.
  EXPECT_EQ(lone.get_output(), nullptr);
  lone.set_picked();
  lone.deactivate();
  EXPECT_EQ(lone.picked(), 0);
  const std::vector<std::string> expected = {
      "Annotation_overlay::set - ERROR - Image view not accessible.",
      "Annotation_overlay::deactivate - ERROR - Image view not accessible.",
  };
  EXPECT_EQ(log.texts(), expected);
}

// The list "", A, B with the current text "".
class Annotation_wheel_test : public Annotation_test {
 protected:
  void SetUp() override {
    Annotation_test::SetUp();
    config_m = predefined_config({{0, "A"}, {1, "B"}});
    // Replaces the overlay the base fixture built, as the predefined texts come from the
    // configuration passed at creation. The base set-up has to run first.
    make_overlay(&config_m);
    place("");
  }
  Tagparse config_m;
};

TEST_F(Annotation_wheel_test, StepsThroughTheSortedTexts) {
  struct Step {
    short delta;
    int state;
    int result;
    std::string text;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // A step is 120 units, and negative movement goes forward. The remainder is kept: -130 steps to
  // "A" and leaves -10, so -110 completes the next step to "B". With bit 1 set the movement is
  // collected without a step; the following -120 then makes -240, two steps from "" to "B". A sum
  // of exactly 0 gives result 0.
  const std::vector<Case> cases = {
      {"forward with wrap", {{-120, 0, 1, "A"}, {-120, 0, 1, "B"}, {-120, 0, 1, ""}}},
      {"back with wrap", {{120, 0, 1, "B"}, {120, 0, 1, "A"}, {120, 0, 1, ""}}},
      {"several steps at once", {{-240, 0, 1, "B"}, {360, 0, 1, "B"}}},
      {"two half steps make one", {{-60, 0, 1, ""}, {-60, 0, 1, "A"}}},
      {"remainder kept", {{-130, 0, 1, "A"}, {-110, 0, 1, "B"}}},
      {"back to zero answers 0", {{-60, 0, 1, ""}, {60, 0, 0, ""}}},
      {"bit 1 holds the step", {{-120, 2, 0, ""}, {-120, 1, 1, "B"}}},
  };
  for (const Case& c : cases) {
    // A new overlay starts with no collected movement, so a remainder from one case cannot shift
    // the next.
    make_overlay(&config_m);
    place("");
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      EXPECT_EQ(wheel(s.delta, s.state), s.result) << c.name << " step " << i;
      EXPECT_EQ(joined_text(*overlay), s.text) << c.name << " step " << i;
    }
  }
}

TEST_F(Annotation_wheel_test, ReplacedLinesComeFromADefaultItem) {
  // Half a step already rebuilds the lines, though the text stays "". The new line therefore has
  // the default item's empty font name and size 12, not the "helvetica" of a placed text.
  EXPECT_EQ(wheel(-60), 1);
  ASSERT_EQ(overlay->line_count(), 1);
  EXPECT_EQ(overlay->get_line(0)->font_m.name_m, "");
  EXPECT_EQ(overlay->get_line(0)->font_m.size_m, 12);
  EXPECT_EQ(overlay->caret_row(), 0);
  EXPECT_EQ(dirty.count(), 1);  // only the placement: the wheel sends nothing
}

TEST_F(Annotation_wheel_test, HeldStateLeavesTheLinesButCollectsTheMovement) {
  key(qk_key::character, 'x');
  // The held state blocks the change of the lines, but the typed text is still entered into the
  // list and the -100 is added up.
  EXPECT_EQ(wheel(-100, 2), 0);
  EXPECT_EQ(joined_text(*overlay), "x");
  // The typed text took the place of its entry: "A", "B", "x".
  EXPECT_EQ(overlay->get_predefined_texts(), (std::vector<std::string>{"A", "B", "x"}));
  EXPECT_EQ(wheel(-20), 1);  // 120 collected: one step from "x" wraps to "A"
  EXPECT_EQ(joined_text(*overlay), "A");
}

TEST_F(Annotation_wheel_test, MultiLineEntriesAndTheCaret) {
  Tagparse config = predefined_config({{0, "one\ntwo"}});
  make_overlay(&config);
  place("");
  // Eight characters are more than either line of the entry holds, so the caret at column 8 has to
  // be cut back to 3, the length of "one".
  for (const char c : std::string("abcdefgh"))
    key(qk_key::character, static_cast<unsigned char>(c));
  EXPECT_EQ(overlay->caret_col(), 8);
  // "abcdefgh" took the place of "": "abcdefgh", "one\ntwo".
  EXPECT_EQ(wheel(-120), 1);
  EXPECT_EQ(joined_text(*overlay), "one\ntwo");
  EXPECT_EQ(overlay->line_count(), 2);
  EXPECT_EQ(overlay->caret_row(), 0);
  EXPECT_EQ(overlay->caret_col(), 3);  // kept within the new first line
  // The step from the last of the two entries wraps to the first, which shows that the typed text
  // stays in the list and can be reached again.
  EXPECT_EQ(wheel(-120), 1);
  EXPECT_EQ(joined_text(*overlay), "abcdefgh");
}

}  // namespace
