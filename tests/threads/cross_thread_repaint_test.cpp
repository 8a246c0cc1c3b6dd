// A view asked for a repaint from another thread than its own (a message
// handler run by the router on another pane's thread): the request waits in
// the view's inbox and its own thread repaints; nothing of the view is
// touched by the other thread. Meant for the ThreadSanitizer run.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "overlay/display_level.h"
#include "overlay/display_level_message.h"
#include "viewer/dicom_image.h"
#include "viewer/pixel_buffer.h"
#include "viewer/recording_display.h"
#include "viewer/viewer_application.h"
#include "viewer/viewer_stack.h"
#include "viewer/viewer_view.h"

namespace {

struct Repaint_host {
  Repaint_host() {
    qk_set_app(&app);
    auto stack = std::make_shared<Viewer_stack>();
    Pixel_buffer pixels(64, 64, Pixel_storage::unsigned_16);
    stack->add_image(std::make_unique<Dicom_image>(std::move(pixels), Dicom_image_facts{}));
    view.set_stack(stack);
    view.set_display(&display);
    view.update();
  }
  ~Repaint_host() { qk_set_app(nullptr); }
  Repaint_host(const Repaint_host&) = delete;
  Repaint_host& operator=(const Repaint_host&) = delete;

  Viewer_application app;
  Recording_display display{200, 200};
  Viewer_view view{&app};
};

TEST(Cross_thread_repaint, WaitsForTheViewsOwnThread) {
  Repaint_host host;
  const int before = host.view.get_update_requests();
  std::thread other([&host] { host.view.schedule_update(0); });
  other.join();
  EXPECT_EQ(host.view.get_update_requests(), before);
  EXPECT_TRUE(host.view.process_updates());
  EXPECT_GT(host.view.get_update_requests(), before);
  // On its own thread the request counts at once.
  host.view.schedule_update(0);
  EXPECT_GT(host.view.get_update_requests(), before + 1);
}

// The pan tool's display-level handler asks its view for a repaint; the
// message arrives on another thread while the view lays itself out.
TEST(Cross_thread_repaint, DisplayLevelMessagesFromAnotherThread) {
  Repaint_host host;
  ASSERT_NE(host.view.create_overlay("pan"), nullptr);
  std::atomic<bool> done{false};
  std::thread sender([&host, &done] {
    for (int i = 0; i < 200; ++i) {
      Display_level level(i % 11);
      Message message(display_level_message_name, &level);
      host.app.get_message_router()->send(&message);
    }
    done.store(true);
  });
  while (!done.load()) {
    host.view.process_updates();
    host.view.update();
  }
  sender.join();
  host.view.process_updates();
  EXPECT_EQ(global_display_level.get_or(-1), 199 % 11);
  global_display_level.drop();
}

}  // namespace
