/*
 * Converts a level to and from decimal text and reads it out of a message, where packed text takes
 * precedence over an attached object.
 */
#include "overlay/display_level_message.h"

#include <charconv>

void Display_level::pack_data(std::string& text) const { text = std::to_string(level_m); }

int Display_level::extract_data(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return 0;
  const std::size_t end = text.find_last_not_of(" \t");
  const char* first = text.data() + begin;
  const char* last = text.data() + end + 1;
  int level = 0;
  const auto [ptr, ec] = std::from_chars(first, last, level);
  // The number must use up the trimmed text: " 7 " gives 7, while "7x", "+7" or a value too large
  // for int leaves level_m as it was.
  if (ec != std::errc() || ptr != last) return 0;
  level_m = level;
  return 1;
}

std::optional<int> display_level_of(const Message* message) {
  if (message == nullptr) return std::nullopt;
  if (message->has_packed_data()) {
    Display_level level(0);
    // Unreadable packed text ends the search here; the message's object is not tried instead.
    if (level.extract_data(message->get_packed_data()) == 0) return std::nullopt;
    return level.get_level();
  }
  // Another payload type under the same name is not a level.
  const auto* level = dynamic_cast<const Display_level*>(message->get_data());
  if (level == nullptr) return std::nullopt;
  return level->get_level();
}
