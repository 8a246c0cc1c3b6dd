// The display-level message "image_info_level": the host sends it with a
// Display_level payload to change the library-wide display level (see
// display_level.h). Every overlay that follows the level subscribes its own
// handler and runs the shared steps below under its own lock.
#pragma once

#include <mutex>
#include <string>

#include "host/message_router.h"

class Image_view;

inline constexpr const char* display_level_message_name = "image_info_level";

// The payload: one level. It travels as an object, or packed as its decimal
// text.
class Display_level : public Message_data {
 public:
  explicit Display_level(int level) : level_m(level) {}
  int get_level() const { return level_m; }
  void set_level(int level) { level_m = level; }

  void pack_data(std::string& text) const override;
  // 1 when `text` is a decimal level (blanks around it allowed).
  int extract_data(const std::string& text) override;

 private:
  int level_m;
};

// The handler's work: takes the level from the message (the payload object,
// or the packed text unpacked into a Display_level) and, under `lock` and
// while the global level exists, sets it and asks `view` (when given) for a
// repaint. A message without a readable level only asks for the repaint.
void apply_display_level_message(Message* message, std::recursive_mutex& lock, Image_view* view);
