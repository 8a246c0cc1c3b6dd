/*
 * Checks how a mark annotation guards its deletion and its visibility. The fixture helper places a
 * mark and clicks its frame, which leaves the overlay in move mode; the tests then send key events
 * and compare the removal, the dirty notifications and the text. A count of held modifiers decides
 * whether a deletion key takes effect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotation/annot_mark_overlay.h"
#include "tests/annotation/annotation_test_host.h"

namespace {

class Annot_mark_test : public Annotation_fixture<Annot_mark_overlay> {
 protected:
  // A placed mark in move mode.
  void start_moving() {
    place("mark", 10, 100);
    overlay->pick(6, 97);
    overlay->button_press(6, 97, 1, 0, 0, nullptr);
    overlay->button_release(6, 97, 1, 0, 0, nullptr);
    ASSERT_EQ(overlay->in_move_mode(), 1);
  }
};

TEST_F(Annot_mark_test, DeletionNeedsTwoHeldModifiers) {
  struct Event {
    bool press;
    QK_KEY key;
  };
  struct Case {
    const char* name;
    std::vector<Event> modifiers;
    QK_KEY deletion_key;
    unsigned char ascii;
    bool removes;
  };
  // The overlay counts presses and releases, not distinct keys: 1050 twice gives 2 and deletes,
  // while two presses and one release give 1 and do not. Early releases leave the count at 0, so
  // two later presses still reach 2.
  const std::vector<Case> cases = {
      {"no modifier", {}, qk_key::delete_key, 0, false},
      {"one modifier", {{true, 1049}}, qk_key::delete_key, 0, false},
      {"both modifiers", {{true, 1049}, {true, 1050}}, qk_key::delete_key, 0, true},
      {"one modifier pressed twice", {{true, 1050}, {true, 1050}}, qk_key::delete_key, 0, true},
      {"backspace with both", {{true, 1049}, {true, 1050}}, qk_key::character, 8, true},
      {"one released again",
       {{true, 1049}, {true, 1050}, {false, 1049}},
       qk_key::delete_key,
       0,
       false},
      {"releases never go below zero",
       {{false, 1049}, {false, 1050}, {true, 1049}, {true, 1050}},
       qk_key::delete_key,
       0,
       true},
      {"other keys are no modifiers", {{true, 1051}, {true, 1048}}, qk_key::delete_key, 0, false},
      {"a letter is no deletion key", {{true, 1049}, {true, 1050}}, qk_key::character, 'x', false},
  };
  for (const Case& c : cases) {
    make_overlay();
    start_moving();
    for (const Event& e : c.modifiers) {
      const int result = e.press ? key(e.key) : release_key(e.key);
      EXPECT_EQ(result, 1) << c.name;
    }
    // Placing the mark has already raised the dirty count, so only the difference shows what the
    // deletion key sent.
    const int dirty_before = dirty.count();
    EXPECT_EQ(key(c.deletion_key, c.ascii), 1) << c.name;
    EXPECT_EQ(removed(), c.removes) << c.name;
    EXPECT_EQ(dirty.count() - dirty_before, c.removes ? 1 : 0) << c.name;
    EXPECT_EQ(joined_text(*overlay), "mark") << c.name;
  }
}

TEST_F(Annot_mark_test, ModifiersCountOnlyInMoveMode) {
  place("mark", 10, 100);
  key(1049);
  key(1050);
  EXPECT_EQ(overlay->get_modifier_count(), 0);
  EXPECT_EQ(joined_text(*overlay), "mark");  // the editor ignores them
  key(1061);
  key(qk_key::character, 8);  // outside move mode backspace edits
  EXPECT_EQ(joined_text(*overlay), "mar");
  EXPECT_FALSE(removed());
}

// Even with the view's annotations switched off, the mark stays visible and adds retained drawing.
TEST_F(Annot_mark_test, AlwaysShown) {
  place("mark", 10, 100);
  overlay->deactivate();
  host.view.showing_annotations_m = 0;
  surface.clear();
  overlay->set(&surface, 0, 0, pane, pane);
  EXPECT_EQ(overlay->is_visible(), 1);
  EXPECT_FALSE(surface.retained().empty());
}

}  // namespace
