/*
 * Translates a display level to and from text and applies the one a message carries to the shared
 * level. The message is decoded before the lock is taken, so the lock covers only the shared level
 * and the repaint request.
 */
#include "tools/display_level_message.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "host/image_view.h"
#include "overlay/display_level.h"

void Display_level::pack_data(std::string& text) const { text = std::to_string(level_m); }

int Display_level::extract_data(const std::string& text) {
  if (text.empty() || text.size() > 32) return 0;
  // The whole text is the number: no blanks before or after it.
  const char first = text.front();
  // strtol would skip leading blanks, so " 5" has to be refused here.
  if (first != '-' && first != '+' && (first < '0' || first > '9')) return 0;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The end check refuses "5x", errno catches values beyond long, and the int limits matter where
  // long is wider than int.
  if (end != text.c_str() + text.size() || errno != 0 || value < INT_MIN || value > INT_MAX)
    return 0;
  level_m = static_cast<int>(value);
  return 1;
}

std::optional<int> display_level_of(const Message* message) {
  if (message == nullptr) return std::nullopt;
  if (message->has_packed_data()) {
    Display_level level(0);
    if (level.extract_data(message->get_packed_data()) == 0) return std::nullopt;
    return level.get_level();
  }
  // Another payload type under the same name is not a level.
  const auto* level = dynamic_cast<const Display_level*>(message->get_data());
  if (level == nullptr) return std::nullopt;
  return level->get_level();
}

void apply_display_level_message(const Message* message, std::mutex& lock, Image_view* view) {
  const std::optional<int> level = display_level_of(message);
  const std::lock_guard<std::mutex> guard(lock);
  if (!global_display_level.exists()) return;
  if (level) global_display_level.set(*level);
  // The repaint is requested even when the message held no usable level.
  if (view != nullptr) view->schedule_update(0);
}
