// The pick rule and the visibility rule of the base class.
#include <gtest/gtest.h>

#include <string>

#include "host/tagparse.h"
#include "tests/overlay/overlay_fixture.h"

namespace {

// Each row gives the state before the pick, then the return value and the picked mark afterwards.
// The two are listed apart because a pick that returns 0 may leave the mark set.
struct Pick_case {
  const char* name;
  int archived;
  int ps;
  int visible;
  int complete;
  int hit;
  int picked_before;
  int result;
  int picked_after;
  bool tests_hit;  // pick_test is consulted
};

class Pick_rule : public Overlay_fixture, public testing::WithParamInterface<Pick_case> {};

TEST_P(Pick_rule, FollowsTheStepsInOrder) {
  const Pick_case& c = GetParam();
  // The fixture has already called set(), which works out visible_m, so these direct writes come
  // last and stand until pick() reads them.
  overlay_m.archived_m = c.archived;
  overlay_m.ps_overlay_m = c.ps;
  overlay_m.visible_m = c.visible;
  overlay_m.complete_m = c.complete;
  overlay_m.hit_m = c.hit;
  overlay_m.picked_m = c.picked_before;
  EXPECT_EQ(overlay_m.pick(50, 60), c.result);
  EXPECT_EQ(overlay_m.picked(), c.picked_after);
  // This tells a real hit test from an early return: a result of 0 alone could come from either.
  EXPECT_EQ(overlay_m.pick_tests_m != 0, c.tests_hit);
}

// Archived, presentation state and invisible overlays return 0 before any hit test and keep their
// picked mark. An overlay under construction then takes every press, even a miss, and becomes
// picked. Only a complete overlay consults pick_test, and its miss clears the mark. The rows with
// complete 0 fix the order: ps and invisibility are checked before the construction step.
INSTANTIATE_TEST_SUITE_P(
    Steps, Pick_rule,
    testing::Values(
        // name, archived, ps, visible, complete, hit, before, result, after, tests_hit
        Pick_case{"ArchivedOnTheOverlay", 1, 0, 1, 1, 1, 0, 0, 0, false},
        Pick_case{"ArchivedKeepsPicked", 1, 0, 1, 1, 1, 1, 0, 1, false},
        Pick_case{"PsOnTheOverlay", 0, 1, 1, 1, 1, 0, 0, 0, false},
        Pick_case{"PsKeepsPicked", 0, 1, 1, 0, 1, 1, 0, 1, false},
        Pick_case{"InvisibleKeepsPicked", 0, 0, 0, 1, 1, 1, 0, 1, false},
        Pick_case{"InvisibleUnderConstruction", 0, 0, 0, 0, 0, 0, 0, 0, false},
        Pick_case{"UnderConstructionTakesAMiss", 0, 0, 1, 0, 0, 0, 1, 1, false},
        Pick_case{"CompleteHit", 0, 0, 1, 1, 1, 0, 1, 1, true},
        Pick_case{"CompleteMissDeactivates", 0, 0, 1, 1, 0, 1, 0, 0, true},
        Pick_case{"CompleteMiss", 0, 0, 1, 1, 0, 0, 0, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Overlay_fixture, PickedDeactivateAndSetPicked) {
  EXPECT_EQ(overlay_m.picked(), 0);
  overlay_m.set_picked();
  EXPECT_EQ(overlay_m.picked(), 1);
  overlay_m.deactivate();
  EXPECT_EQ(overlay_m.picked(), 0);
}

struct Visibility_case {
  const char* name;
  int picked;
  int ps;
  int sr;
  int showing_annotations;
  int showing_by_others;
  int showing_ps;
  const char* view_user;
  const char* overlay_user;
  int visible;
};

class Visibility_rule : public Overlay_fixture,
                        public testing::WithParamInterface<Visibility_case> {};

// set() is what applies the visibility rule, so every switch and name has to be in place before it
// is called.
TEST_P(Visibility_rule, FollowsTheStepsInOrder) {
  const Visibility_case& c = GetParam();
  overlay_m.picked_m = c.picked;
  overlay_m.ps_overlay_m = c.ps;
  overlay_m.sr_overlay_m = c.sr;
  overlay_m.user_m = c.overlay_user;
  host_m.view.showing_annotations_m = c.showing_annotations;
  host_m.view.showing_by_others_m = c.showing_by_others;
  host_m.view.showing_ps_m = c.showing_ps;
  host_m.view.user_m = c.view_user;
  overlay_m.visible_m = 1 - c.visible;  // the rule must set it either way
  overlay_m.set(&surface_m, 0, 0, 100, 100);
  EXPECT_EQ(overlay_m.is_visible(), c.visible);

  // An invisible overlay cannot be picked, even on a hit.
  overlay_m.hit_m = 1;
  overlay_m.picked_m = 0;
  // A shown presentation state overlay is visible but still refuses the pick, as the PsShown row
  // demonstrates, so visibility alone does not predict the result.
  const int expected_pick = c.visible != 0 && c.ps == 0 ? 1 : 0;
  EXPECT_EQ(overlay_m.pick(1, 1), expected_pick);
}

// The first step that applies decides: picked, ps, sr, the annotations switch, the by-others
// switch, then the user names. An overlay with both ps and sr follows the ps switch. Names must
// match exactly and in full, so "Bob" and "bob" differ, as do "bo" and "bob", while two empty
// names match and show the overlay.
INSTANTIATE_TEST_SUITE_P(
    Steps, Visibility_rule,
    testing::Values(
        // name, picked, ps, sr, annotations, by_others, ps switch, view user, own user, visible
        Visibility_case{"PickedBeatsEverything", 1, 1, 0, 0, 0, 0, "bob", "alice", 1},
        Visibility_case{"PsShown", 0, 1, 0, 0, 0, 1, "bob", "alice", 1},
        Visibility_case{"PsHiddenBeforeSr", 0, 1, 1, 1, 1, 0, "bob", "bob", 0},
        Visibility_case{"SrIgnoresTheSwitches", 0, 0, 1, 0, 0, 0, "bob", "alice", 1},
        Visibility_case{"AnnotationsOff", 0, 0, 0, 0, 1, 1, "bob", "bob", 0},
        Visibility_case{"ByOthersShown", 0, 0, 0, 1, 1, 1, "bob", "alice", 1},
        Visibility_case{"OwnAnnotation", 0, 0, 0, 1, 0, 1, "bob", "bob", 1},
        Visibility_case{"OtherUsersAnnotation", 0, 0, 0, 1, 0, 1, "bob", "alice", 0},
        Visibility_case{"CaseSensitive", 0, 0, 0, 1, 0, 1, "Bob", "bob", 0},
        Visibility_case{"WholeTextCompared", 0, 0, 0, 1, 0, 1, "bob", "bo", 0},
        Visibility_case{"EmptyOwnUserAndNamedUser", 0, 0, 0, 1, 0, 1, "bob", "", 0},
        Visibility_case{"NamedOwnUserAndEmptyUser", 0, 0, 0, 1, 0, 1, "", "bob", 0},
        Visibility_case{"BothEmpty", 0, 0, 0, 1, 0, 1, "", "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Overlay_fixture, SetStoresTheSurfaceAndViewport) {
  Recording_display other;
  overlay_m.set(&other, 5, 6, 70, 80);
  EXPECT_EQ(overlay_m.get_output(), &other);
  EXPECT_EQ(overlay_m.viewport_x_m, 5);
  EXPECT_EQ(overlay_m.viewport_y_m, 6);
  EXPECT_EQ(overlay_m.viewport_width_m, 70);
  EXPECT_EQ(overlay_m.viewport_height_m, 80);
  // The rectangle holds inclusive corners, so the far corner is 5 + 70 - 1 = 74 and 6 + 80 - 1 =
  // 85.
  EXPECT_EQ(overlay_m.clip_rect(), QK_Rectangle(5, 6, 74, 85));
}

TEST(Overlay_construction, StartsUnpickedUnshownWithoutPipeOrId) {
  Test_host host;
  Tagparse tool_config;
  Tagparse* config = &tool_config;
  const Probe_overlay overlay(&host.view, config);
  EXPECT_EQ(overlay.app_m, &host.app);
  EXPECT_EQ(overlay.config_m, config);
  EXPECT_EQ(overlay.get_view(), &host.view);
  EXPECT_EQ(overlay.get_pipe(), nullptr);
  EXPECT_EQ(overlay.get_output(), nullptr);
  // The id -1 means that none has been set. Such an overlay neither saves nor restores a record.
  EXPECT_EQ(overlay.get_id(), -1);
  EXPECT_EQ(overlay.picked_m, 0);
  EXPECT_EQ(overlay.get_color(), "#ffffff");
  EXPECT_EQ(overlay.get_user_name(), "");
  EXPECT_EQ(overlay.is_archived(), 0);

  // The application pointer is taken from the view, so the constructor has to cope with a null
  // view and leave it null.
  const Probe_overlay without_view(nullptr, nullptr);
  EXPECT_EQ(without_view.app_m, nullptr);
}

}  // namespace
