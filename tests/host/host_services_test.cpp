/*
 * Checks two host services: the record of held modifier keys, and the commands that change a
 * pipeline's window. Key states are tested directly, through the process-wide GetKeyState and from
 * several threads. The window commands are applied to test pipelines, whose state is then compared
 * with worked numbers.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/key_state.h"
#include "host/pipe_commands.h"
#include "tests/support/test_host.h"

namespace {

TEST(Key_state, EachModifierIsHeldUntilReleasedAndOtherKeysNever) {
  Key_state keys;
  const int modifiers[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
  for (const int key : modifiers) {
    SCOPED_TRACE(key);
    keys.set_held(key, true);
    // As in the Windows API, a held key reads as negative because the high bit is set, so the test
    // is for the sign and not for 1.
    EXPECT_LT(keys.get_key_state(key), 0);
    for (const int other : modifiers) {
      if (other != key) {
        EXPECT_EQ(keys.get_key_state(other), 0);
      }
    }
    keys.set_held(key, false);
    EXPECT_EQ(keys.get_key_state(key), 0);
  }
  keys.set_held('A', true);  // not a modifier: ignored
  EXPECT_EQ(keys.get_key_state('A'), 0);
  keys.set_held(VK_SHIFT, true);
  keys.set_held(VK_MENU, true);
  keys.release_all();
  EXPECT_EQ(keys.get_key_state(VK_SHIFT), 0);
  EXPECT_EQ(keys.get_key_state(VK_MENU), 0);
}

TEST(Key_state, GetKeyStateAsksTheInstalledServiceAndFallsBack) {
  Key_state mine;
  mine.set_held(VK_CONTROL, true);
  qk_set_key_state(&mine);
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  // Uninstalls the service while mine still exists; the key held in mine must no longer be seen
  // afterwards.
  qk_set_key_state(nullptr);
  EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
}

TEST(Key_state, KeysHeldFromSeveralThreadsAllArrive) {
  Key_state keys;
  std::vector<std::thread> threads;
  for (const int key : {VK_SHIFT, VK_CONTROL, VK_MENU})
    threads.emplace_back([&keys, key] {
      // The loop ends with i = 999, which releases the key, so the final call decides. An update
      // lost between threads could leave a key released.
      for (int i = 0; i < 1000; ++i) keys.set_held(key, i % 2 == 0);
      keys.set_held(key, true);
    });
  for (std::thread& t : threads) t.join();
  for (const int key : {VK_SHIFT, VK_CONTROL, VK_MENU}) EXPECT_LT(keys.get_key_state(key), 0);
}

// The command made from one pipeline's state sets that pipeline's window and
// moves another pipeline's window by the same change.
TEST(Window_level_commands, RelativeCommandMovesEachWindowByTheChange) {
  Test_pipeline source;
  source.state_m.window_center_m = 100.0;
  source.state_m.window_width_m = 400.0;
  Test_pipeline partner;
  partner.state_m.window_center_m = 40.0;
  partner.state_m.window_width_m = 200.0;
  partner.state_m.window_description_m = "lung";

  // Width comes before centre. Against the source's 400 and 100 this is a change of -100 and +50,
  // so the partner goes from 200 to 100 and from 40 to 90.
  const Modify_pipe_wl command(source.state_m, 300.0, 150.0, "");
  // Applying it to the source first proves that the change was fixed at construction; worked out
  // afresh afterwards it would be zero, and the partner would not move.
  command.modify_pipe(&source);
  command.modify_pipe(&partner);
  command.modify_pipe(nullptr);
  EXPECT_DOUBLE_EQ(source.state_m.window_center_m, 150.0);
  EXPECT_DOUBLE_EQ(source.state_m.window_width_m, 300.0);
  EXPECT_DOUBLE_EQ(partner.state_m.window_center_m, 90.0);
  EXPECT_DOUBLE_EQ(partner.state_m.window_width_m, 100.0);
  EXPECT_EQ(partner.state_m.window_description_m, "lung");

  Modify_pipe_wl_abs(500.0, -50.0).modify_pipe(&partner);
  EXPECT_DOUBLE_EQ(partner.state_m.window_center_m, -50.0);
  EXPECT_DOUBLE_EQ(partner.state_m.window_width_m, 500.0);
  // Made from the partner's current values, so the window change is zero and the description is
  // what differs.
  Modify_pipe_wl(partner.state_m, 500.0, -50.0, "bone").modify_pipe(&partner);
  EXPECT_EQ(partner.state_m.window_description_m, "bone");
}

}  // namespace
