#include "overlay/display_level_message.h"

#include <charconv>

#include "host/image_view.h"
#include "overlay/display_level.h"

void Display_level::pack_data(std::string& text) const { text = std::to_string(level_m); }

int Display_level::extract_data(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t");
  std::size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) return 0;
  int level = 0;
  const char* first = text.data() + begin;
  const char* last = text.data() + end + 1;
  const auto [ptr, ec] = std::from_chars(first, last, level);
  if (ec != std::errc() || ptr != last) return 0;
  level_m = level;
  return 1;
}

void apply_display_level_message(Message* message, std::recursive_mutex& lock, Image_view* view) {
  Display_level unpacked(0);
  const Display_level* payload = nullptr;
  if (message != nullptr && message->has_packed_data()) {
    if (unpacked.extract_data(message->get_packed_data()) != 0) payload = &unpacked;
  } else if (message != nullptr) {
    // A payload of another type carries no level.
    payload = dynamic_cast<const Display_level*>(message->get_data());
  }
  std::lock_guard<std::recursive_mutex> guard(lock);
  if (!global_display_level.exists()) return;
  if (payload != nullptr) global_display_level.set(payload->get_level());
  if (view != nullptr) view->schedule_update(0);
}
