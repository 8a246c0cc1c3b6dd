// The display-level message "image_info_level": the host sends it with a
// Display_level payload to change the library-wide display level (see
// display_level.h). Every overlay that follows the level (the pan tool, the
// information text) subscribes its own handler and runs the shared body
// below under its own lock, so a level from a message is treated the same
// everywhere: clamped to 0-10, a payload that is not a level ignored.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "host/image_view.h"
#include "host/message_router.h"
#include "overlay/display_level.h"

inline constexpr const char* display_level_message_name = "image_info_level";

// The payload: one level. It travels as an object, or packed as its decimal
// text.
class Display_level : public Message_data {
 public:
  explicit Display_level(int level) : level_m(level) {}
  int get_level() const { return level_m; }
  void set_level(int level) { level_m = level; }

  void pack_data(std::string& text) const override;
  // 1 when `text` is a whole decimal integer in the int range (blanks around
  // it allowed); 0 and the level unchanged otherwise.
  int extract_data(const std::string& text) override;

 private:
  int level_m;
};

// The level a message carries: its packed text, or its Display_level
// payload; nothing for a message without a usable level.
std::optional<int> display_level_of(const Message* message);

// The body of every "image_info_level" handler: under `lock`, when the
// library-wide level exists, sets it from the message (clamped to 0-10) and
// asks `view` (when there is one) for a repaint. A message without a
// readable level only asks for the repaint.
template <class Lock>
void apply_display_level_message(const Message* message, Lock& lock, Image_view* view) {
  const std::optional<int> level = display_level_of(message);
  const std::lock_guard<Lock> guard(lock);
  if (!global_display_level.exists()) return;
  if (level) global_display_level.set(*level);
  if (view != nullptr) view->schedule_update(0);
}
