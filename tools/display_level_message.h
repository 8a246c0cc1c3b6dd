// The display-level message: "image_info_level" with a Display_level
// payload sets the library-wide display level (overlay/display_level.h).
// The host sends it; the pan tool and the information text receive it and
// share the handler's body below, so a level from a message is treated the
// same everywhere: clamped to 0-10, a payload that is not a level ignored.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "host/message_router.h"

class Image_view;

inline constexpr const char* display_level_message_name = "image_info_level";

class Display_level : public Message_data {
 public:
  explicit Display_level(int level) : level_m(level) {}
  int get_level() const { return level_m; }

  // The level as decimal text, and back: only a whole decimal integer is
  // taken (0 and the level unchanged otherwise).
  void pack_data(std::string& text) const override;
  int extract_data(const std::string& text) override;

 private:
  int level_m;
};

// The level a message carries: its packed text, or its Display_level
// payload; nothing for a message without a usable level.
std::optional<int> display_level_of(const Message* message);

// The body of every "image_info_level" handler: under `lock`, when the
// library-wide level exists, sets it from the message (clamped to 0-10) and
// asks `view` (when there is one) for a repaint.
void apply_display_level_message(const Message* message, std::mutex& lock, Image_view* view);
