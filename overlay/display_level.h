// The library-wide display level: which level-dependent graphics are drawn
// (the pan tool's mini viewport, the lines of the information text, the
// calipers and orientation labels). It holds a level from 0 to 10 and does
// not exist until the first overlay that needs it creates it; whoever finds
// it absent creates it, later creations leave its value alone. The message
// handlers that set it may run on another thread than the drawing code, so
// the value is atomic: readers never see a torn or half-created level.
#pragma once

#include <atomic>

class Shared_display_level {
 public:
  static constexpr int min_level = 0;
  static constexpr int max_level = 10;

  bool exists() const { return level_m.load(std::memory_order_acquire) != absent; }
  // The level, or `fallback` while it does not exist.
  int get_or(int fallback) const {
    const int level = level_m.load(std::memory_order_acquire);
    return level == absent ? fallback : level;
  }
  // Creates the level with `initial` (clamped) unless it exists; true when
  // this call created it.
  bool create_if_absent(int initial) {
    int expected = absent;
    return level_m.compare_exchange_strong(expected, clamp(initial), std::memory_order_acq_rel);
  }
  // Sets the level (clamped to 0-10), creating it when absent.
  void set(int level) { level_m.store(clamp(level), std::memory_order_release); }
  // Drops the level: the next creation starts it again.
  void drop() { level_m.store(absent, std::memory_order_release); }

  static int clamp(int level) {
    return level < min_level ? min_level : (level > max_level ? max_level : level);
  }

 private:
  static constexpr int absent = -1;
  std::atomic<int> level_m{absent};
};

// The one display level of the library.
extern Shared_display_level global_display_level;
