// The list of every localizer overlay and the library-wide display state
// are shared by all views; overlays of views on different threads come and
// go while another thread switches the lines on and off and asks every view
// for a repaint. Run under ThreadSanitizer by scripts/tsan.sh.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/image_view.h"
#include "reference/localizer_overlay.h"

namespace {

class Counting_view : public Image_view {
 public:
  void schedule_update(int) override { updates_m.fetch_add(1, std::memory_order_relaxed); }
  std::atomic<int> updates_m{0};
};

TEST(Localizer_registry, overlays_come_and_go_on_many_threads) {
  constexpr int workers = 4;
  constexpr int rounds = 300;
  std::atomic<bool> stop{false};
  Counting_view lasting;
  Localizer_overlay kept(&lasting, nullptr, 1, localizer_crosshair_navigation);
  // At least one round, however soon the workers are done.
  std::thread switcher([&] {
    do {
      Localizer_overlay::cmd_show_all_overlays_s(1);
      Localizer_overlay::update_all_views_s();
      Localizer_overlay::cmd_show_all_overlays_s(0);
    } while (!stop.load());
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < workers; ++t) {
    threads.emplace_back([] {
      Counting_view view;
      for (int i = 0; i < rounds; ++i) {
        Localizer_overlay overlay(&view, nullptr, 1, localizer_crosshair_navigation);
        EXPECT_EQ(overlay.find_any_active(), nullptr);  // none of them is a source
        (void)Localizer_overlay::is_shown_s();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  stop = true;
  switcher.join();
  EXPECT_GT(lasting.updates_m.load(), 0);
  Localizer_overlay::cmd_show_all_overlays_s(0);
}

}  // namespace
