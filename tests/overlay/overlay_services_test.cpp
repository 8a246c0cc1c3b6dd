// The marks' colours, the change notification, the tissue-region test and
// the copy to the clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/clipboard.h"
#include "host/tagparse.h"
#include "tests/overlay/overlay_fixture.h"

namespace {

struct Ps_case {
  const char* name;
  int on;
  const char* color;
};

class Set_ps_overlay : public Overlay_fixture, public testing::WithParamInterface<Ps_case> {};

// The colour starts as a third value, neither of the two expected ones, so both the on and the off
// case have to overwrite it.
TEST_P(Set_ps_overlay, SetsTheColourWhateverItWas) {
  overlay_m.color_m = "#123456";
  overlay_m.set_ps_overlay(GetParam().on);
  EXPECT_EQ(overlay_m.is_ps_overlay(), GetParam().on);
  EXPECT_EQ(overlay_m.get_color(), GetParam().color);
}

// The value is stored as given and not reduced to 0 or 1: 2 reads back as 2, yet it selects the
// same colour as 1.
INSTANTIATE_TEST_SUITE_P(Values, Set_ps_overlay,
                         testing::Values(Ps_case{"On", 1, "#a0a0a0"}, Ps_case{"Off", 0, "#ffffff"},
                                         Ps_case{"AnyNonZero", 2, "#a0a0a0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike set_ps_overlay, this setter must leave the colour alone, both when switching on and when
// switching off.
TEST_F(Overlay_fixture, SetSrOverlayLeavesTheColour) {
  overlay_m.set_color("#123456");
  overlay_m.set_sr_overlay(1);
  EXPECT_EQ(overlay_m.is_sr_overlay(), 1);
  EXPECT_EQ(overlay_m.get_color(), "#123456");
  overlay_m.set_sr_overlay(0);
  EXPECT_EQ(overlay_m.is_sr_overlay(), 0);
  EXPECT_EQ(overlay_m.get_color(), "#123456");
}

struct Dirty_receiver {
  int calls = 0;
  bool had_payload = false;
  // A static function has no object of its own, so the receiver travels through the context
  // pointer given to subscribe. A payload can come as a data pointer or in packed form, so both
  // are checked; the flag describes the latest message.
  static void s_receive(Message* message, void* context) {
    auto* self = static_cast<Dirty_receiver*>(context);
    ++self->calls;
    self->had_payload = message->get_data() != nullptr || message->has_packed_data();
  }
};

TEST_F(Overlay_fixture, DirtyReachesTheSubscribersOfImageDirtyMsg) {
  Dirty_receiver receiver;
  Dirty_receiver other;
  host_m.app.router_m.subscribe("image_dirty_msg", &Dirty_receiver::s_receive, &receiver);
  // The second receiver listens to another message name and must stay at 0 calls, which shows that
  // delivery goes by name.
  host_m.app.router_m.subscribe("image_info_level", &Dirty_receiver::s_receive, &other);
  overlay_m.notify_dirty();
  EXPECT_EQ(receiver.calls, 1);
  EXPECT_FALSE(receiver.had_payload);
  EXPECT_EQ(other.calls, 0);
}

// Breaks the chain from overlay to router at three places: no application, an application without
// a router, and no view. There is nothing to compare, so the test passes when all three calls
// return normally.
TEST(Overlay_dirty, WithoutApplicationOrRouterDoesNothing) {
  Test_host host;
  // The overlay takes its application from the view when it is made, so the view is changed before
  // each probe is constructed.
  host.view.app_m = nullptr;
  Probe_overlay without_app(&host.view, nullptr);
  without_app.notify_dirty();

  Application bare;  // no router
  host.view.app_m = &bare;
  Probe_overlay without_router(&host.view, nullptr);
  without_router.notify_dirty();

  Probe_overlay without_view(nullptr, nullptr);
  without_view.notify_dirty();
}

// One point and the pipe's answer about the region. Only a region_result of 1 makes the region
// count: with 0 or 2 the point 0,0 is accepted although it maps to -5,-5, outside the region.
struct Tissue_case {
  const char* name;
  int region_result;
  QK_Rectangle region;  // image pixels
  int x;                // device pixels: image = (device - 10) / 2
  int y;
  int expected;
};

class Tissue_region : public Overlay_fixture, public testing::WithParamInterface<Tissue_case> {
 protected:
  void SetUp() override {
    host_m.pipe.scale_x_m = 2.0;
    host_m.pipe.scale_y_m = 2.0;
    host_m.pipe.offset_x_m = 10.0;
    host_m.pipe.offset_y_m = 10.0;
  }
};

// Borders belong to the region, and a fraction past the far border still counts as the border
// pixel: device x 71 maps to 30.5 and is accepted, 72 maps to 31 and is refused. On the near side,
// 29 maps to 9.5 and is refused. The corners may come in any order, so {30, 40, 10, 20} and {30,
// 20, 10, 40} describe the same area as {10, 20, 30, 40}.
TEST_P(Tissue_region, AcceptsPointsInsideTheRegionOnly) {
  const Tissue_case& c = GetParam();
  host_m.pipe.tissue_result_m = c.region_result;
  host_m.pipe.tissue_region_m = c.region;
  EXPECT_EQ(overlay_m.tissue_test(c.x, c.y), c.expected);
}

// Region x 10..30, y 20..40 in image pixels: device x 30..70, y 50..90.
INSTANTIATE_TEST_SUITE_P(
    Points, Tissue_region,
    testing::Values(Tissue_case{"NoRegion", 0, {10, 20, 30, 40}, 0, 0, 1},
                    Tissue_case{"RegionAnswerNotOne", 2, {10, 20, 30, 40}, 0, 0, 1},
                    Tissue_case{"Inside", 1, {10, 20, 30, 40}, 50, 70, 1},
                    Tissue_case{"UpperLeftBorder", 1, {10, 20, 30, 40}, 30, 50, 1},
                    Tissue_case{"LowerRightBorder", 1, {10, 20, 30, 40}, 71, 91, 1},
                    Tissue_case{"LeftOfIt", 1, {10, 20, 30, 40}, 29, 70, 0},
                    Tissue_case{"RightOfIt", 1, {10, 20, 30, 40}, 72, 70, 0},
                    Tissue_case{"AboveIt", 1, {10, 20, 30, 40}, 50, 49, 0},
                    Tissue_case{"BelowIt", 1, {10, 20, 30, 40}, 50, 92, 0},
                    Tissue_case{"CornersReversed", 1, {30, 40, 10, 20}, 30, 50, 1},
                    Tissue_case{"CornersCrossed", 1, {30, 20, 10, 40}, 71, 91, 1},
                    Tissue_case{"CornersReversedOutside", 1, {30, 40, 10, 20}, 29, 50, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Overlay_fixture, TissueTestWithoutPipelineAcceptsEveryPoint) {
  // The region is set before the pipe is taken away, so the acceptance comes from the missing pipe
  // and not from a missing region.
  host_m.pipe.tissue_result_m = 1;
  host_m.pipe.tissue_region_m = {0, 0, 1, 1};
  overlay_m.set_pipe(nullptr);
  EXPECT_EQ(overlay_m.tissue_test(500, 500), 1);
}

// Installs its own clipboard for the test and counts the calls.
class Counting_clipboard : public Clipboard {
 public:
  // Failed attempts are counted too, and the base class is not touched when the failure is
  // simulated.
  bool open() override {
    ++opens_m;
    return fail_open_m ? false : Clipboard::open();
  }
  // A null result stands for memory running out, which lets a test reach the path between emptying
  // the clipboard and storing the text.
  char* allocate(std::size_t size) override {
    return fail_allocate_m ? nullptr : Clipboard::allocate(size);
  }
  void close() override {
    ++closes_m;
    Clipboard::close();
  }
  bool fail_open_m = false;
  bool fail_allocate_m = false;
  int opens_m = 0;
  int closes_m = 0;
};

class Overlay_clipboard : public Overlay_fixture {
 protected:
  static constexpr unsigned format = 49300;
  Overlay_clipboard() { qk_set_clipboard(&clipboard_m); }
  // The destructor body runs before clipboard_m is destroyed, so the global pointer is reset while
  // its target still exists.
  ~Overlay_clipboard() override { qk_set_clipboard(nullptr); }
  // Stores a text that a later copy has to replace, keep or drop. It needs open and allocate to
  // work, so a test sets the failure flags after calling it. It also adds one to closes_m.
  void put_old_text() {
    ASSERT_TRUE(clipboard_m.open());
    clipboard_m.empty();
    char* block = clipboard_m.allocate(4);
    ASSERT_NE(block, nullptr);
    // Four characters: the three letters and the terminating zero.
    std::copy_n("old", 4, block);
    clipboard_m.set_data(format, block);
    clipboard_m.close();
  }
  Counting_clipboard clipboard_m;
};

// Colour, archived flag and user are base class fields. They are given values here so that the
// exact comparison would show them if they got into the text.
TEST_F(Overlay_clipboard, HoldsOnlyTheClassKeys) {
  overlay_m.color_m = "#ff0000";
  overlay_m.archived_m = 1;
  overlay_m.user_m = "alice";
  overlay_m.keys_m = {{"type", "probe"}, {"x", "3"}, {"label", "a < b & c"}};
  overlay_m.copy_to_clipboard(format);
  const std::string text = clipboard_m.get_text(format);
  // The characters < and & are escaped in the text, and parsing it back below must restore the
  // label exactly.
  EXPECT_EQ(text, "<type>probe</type>\n<x>3</x>\n<label>a &lt; b &amp; c</label>\n");

  Tagparse parsed;
  ASSERT_TRUE(parsed.parse(text));
  Pipe_overlay back;
  back.load_from(parsed);
  EXPECT_EQ(back.entries(), (std::vector<State_dictionary::Entry>{
                                {"type", "probe"}, {"x", "3"}, {"label", "a < b & c"}}));
  EXPECT_EQ(clipboard_m.closes_m, 1);
}

TEST_F(Overlay_clipboard, ReplacesWhatWasThere) {
  put_old_text();
  overlay_m.copy_to_clipboard(format);
  // These are the keys a Probe_overlay starts with.
  EXPECT_EQ(clipboard_m.get_text(format), "<type>probe</type>\n<x>3</x>\n");
}

TEST_F(Overlay_clipboard, ThatCannotBeOpenedStaysAsItWas) {
  put_old_text();
  clipboard_m.fail_open_m = true;
  overlay_m.copy_to_clipboard(format);
  // The old text survives because a copy may empty the clipboard only after it has opened it.
  EXPECT_EQ(clipboard_m.get_text(format), "old");
}

TEST_F(Overlay_clipboard, WithoutMemoryIsEmptiedAndClosed) {
  put_old_text();
  clipboard_m.fail_allocate_m = true;
  // put_old_text has already closed the clipboard once, so the test compares with the count at
  // this point.
  const int closes = clipboard_m.closes_m;
  overlay_m.copy_to_clipboard(format);
  // Emptying comes before allocating, so the old text is gone even though no new text could be
  // stored.
  EXPECT_FALSE(clipboard_m.has_data(format));
  EXPECT_EQ(clipboard_m.closes_m, closes + 1);
  EXPECT_TRUE(clipboard_m.open());  // it was closed again
  clipboard_m.close();
}

// Probe_overlay overrides none of the methods called here, so the answers are those of the base
// class. They are 0 for not handled or not possible, apart from host_can_save_state, which gives
// 1.
TEST_F(Overlay_fixture, BaseDefaultsAnswerNothing) {
  QK_Overlay& base = overlay_m;
  EXPECT_EQ(base.need_all_keys(), 0);
  EXPECT_EQ(base.key_press(1, 2, qk_key::delete_key, 0, 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(base.key_release(1, 2, qk_key::delete_key, 0, 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(base.button_press(1, 2, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(base.button_release(1, 2, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(base.double_click(1, 2, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(base.pointer_move(1, 2, 0, 0, nullptr), 0);
  EXPECT_EQ(base.pointer_drag(1, 2, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(base.mouse_wheel(1, 2, 0, 120, 0, 0, nullptr), 0);
  EXPECT_EQ(base.can_be_copied(), 0);
  EXPECT_EQ(base.can_be_rotated(), 0);
  EXPECT_EQ(base.host_can_save_state(), 1);
  CRect area(1, 2, 3, 4);
  std::string text = "kept";
  // A result of 0 also means that the area and the text passed in are left as they were.
  EXPECT_EQ(base.get_mouse_tooltip_text(CPoint(1, 1), area, text), 0);
  EXPECT_EQ(area, CRect(1, 2, 3, 4));
  EXPECT_EQ(text, "kept");
}

struct Deletion_case {
  const char* name;
  QK_KEY key;
  unsigned char ascii;
  bool deletes;
};

class Deletion_key : public testing::TestWithParam<Deletion_case> {};

// Key 1060 counts with any character tried, here 0 and 'a'. Key 1024 counts with character 8 but
// not with 'x' or 13, and character 8 on key 1063 does not count, so neither argument decides
// alone.
TEST_P(Deletion_key, IsDeleteOrBackspace) {
  EXPECT_EQ(is_deletion_key(GetParam().key, GetParam().ascii), GetParam().deletes);
}

INSTANTIATE_TEST_SUITE_P(Keys, Deletion_key,
                         testing::Values(Deletion_case{"Delete", 1060, 0, true},
                                         Deletion_case{"DeleteWithCharacter", 1060, 'a', true},
                                         Deletion_case{"Backspace", 1024, 8, true},
                                         Deletion_case{"OtherCharacter", 1024, 'x', false},
                                         Deletion_case{"BackspaceOnOtherKey", 1063, 8, false},
                                         Deletion_case{"Enter", 1024, 13, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
