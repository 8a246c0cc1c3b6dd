// One thread per pane: two views of one application, each driven on a thread
// of its own, draw, measure, store and send each other pipeline commands
// through their synchronisation group while the message bus delivers every
// view's "image_dirty_msg" to both. Meant for the ThreadSanitizer run as much
// as for its own checks: nothing of one view is touched by the other's thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/application.h"
#include "host/key_state.h"
#include "viewer/dicom_image.h"
#include "viewer/pixel_buffer.h"
#include "viewer/view_commands.h"
#include "viewer/view_grid.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_stack.h"
#include "viewer/viewer_view.h"

namespace {

constexpr int rounds = 40;

std::unique_ptr<Dicom_image> gradient(int side) {
  Pixel_buffer pixels(side, side, Pixel_storage::unsigned_16);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) pixels.set_value(x, y, x * 20 + y * 3);
  return std::make_unique<Dicom_image>(std::move(pixels), Dicom_image_facts{});
}

// What a pane's thread does, round after round: a distance and a text drawn
// with the mouse, a window/level drag, repaints, a zoom handed to the other
// pane, the records stored; it takes what the other pane sent whenever it
// is woken.
void drive_pane(Viewer_view& view, int pane, std::atomic<int>& woken) {
  for (int round = 0; round < rounds; ++round) {
    const int x = 20 + (round * 7) % 120;
    const int y = 30 + (round * 11 + pane * 5) % 120;
    view.create_overlay(round % 2 == 0 ? "measure_distance" : "annotation_text");
    view.press(x, y, 1);
    view.drag(x + 30, y + 10, 1);
    view.release(x + 30, y + 10, 1);
    view.press(x + 40, y + 20, 1);
    view.release(x + 40, y + 20, 1);
    if (round % 2 != 0) view.key(1024, static_cast<unsigned char>('a' + round % 26));
    qk_get_key_state().set_held(VK_SHIFT, round % 3 == 0);
    // The window/level tool reads the key state and hands its window to
    // the other pane when the drag ends.
    view.set_interaction_mode(5);
    view.create_overlay("window_level");
    view.press(x, y, 1);
    view.drag(x + 15, y - 10, 1);
    view.release(x + 15, y - 10, 1);
    view.set_interaction_mode(1);
    Modify_pipe_zoom_to zoom(0.5 + 0.01 * round);
    view.apply_pipe_modifier(&zoom, view.get_active_image());
    Pipe_modifier* handed = new Modify_pipe_zoom_to(0.5 + 0.01 * round);
    view.add_sync_operation(handed);
    view.process_updates();
    view.update();
    if (round % 8 == 7) view.save_records();
    if (woken.exchange(0) != 0) view.process_updates();
  }
  view.save_records();
  view.process_updates();
}

TEST(Two_panes, EachViewOnItsOwnThreadTouchesOnlyItsOwnState) {
  Viewer_application app;
  qk_set_app(&app);
  {
    View_grid grid(&app, 1, 2, 400, 200);
    std::atomic<int> woken[2] = {0, 0};
    for (int v = 0; v < 2; ++v) {
      auto stack = std::make_shared<Viewer_stack>();
      stack->add_image(gradient(180));
      grid.view(v).set_stack(stack);
      grid.view(v).set_sync_group(7);
      grid.view(v).set_wake([&woken, v] { woken[v].store(1); });
      grid.view(v).update();
    }
    std::thread first(drive_pane, std::ref(grid.view(0)), 0, std::ref(woken[0]));
    std::thread second(drive_pane, std::ref(grid.view(1)), 1, std::ref(woken[1]));
    first.join();
    second.join();
    qk_get_key_state().release_all();
    for (int v = 0; v < 2; ++v) {
      SCOPED_TRACE(v);
      Viewer_view& view = grid.view(v);
      view.process_updates();
      EXPECT_GE(view.overlay_count(0), static_cast<std::size_t>(rounds / 2));
      EXPECT_GE(view.get_record_store().size(), static_cast<std::size_t>(rounds / 2));
      // Both views' edits reached both views as messages.
      EXPECT_GE(view.get_dirty_messages(), rounds);
      Internal_pipe_state state;
      view.get_pipeline(0)->get_state(state);
      EXPECT_NEAR(state.zoom_m, 0.5 + 0.01 * (rounds - 1), 1e-9);
    }
    std::string error;
    const std::string png = (std::filesystem::temp_directory_path() /
                             ("two-panes-" + std::to_string(getpid()) + ".png"))
                                .string();
    EXPECT_TRUE(grid.write_png(png, error)) << error;
    std::filesystem::remove(png);
  }
  qk_set_app(nullptr);
}

}  // namespace
