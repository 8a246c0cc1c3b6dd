#include "host/clipboard.h"

#include <atomic>
#include <cstring>

bool Clipboard::open() {
  std::lock_guard<std::mutex> guard(lock_m);
  if (open_m) return false;
  open_m = true;
  return true;
}

void Clipboard::empty() {
  std::lock_guard<std::mutex> guard(lock_m);
  if (open_m) data_m.clear();
}

char* Clipboard::allocate(std::size_t size) {
  std::lock_guard<std::mutex> guard(lock_m);
  std::string block(size, '\0');
  char* key = block.data();
  auto [it, inserted] = blocks_m.emplace(key, std::move(block));
  return inserted ? it->second.data() : nullptr;
}

void Clipboard::set_data(unsigned format, char* block) {
  std::lock_guard<std::mutex> guard(lock_m);
  const auto it = blocks_m.find(block);
  if (it == blocks_m.end() || !open_m) return;
  // The text ends at its NUL byte.
  data_m[format] = std::string(it->second.c_str());
  blocks_m.erase(it);
}

void Clipboard::close() {
  std::lock_guard<std::mutex> guard(lock_m);
  open_m = false;
  blocks_m.clear();
}

bool Clipboard::has_data(unsigned format) const {
  std::lock_guard<std::mutex> guard(lock_m);
  return data_m.count(format) != 0;
}

std::string Clipboard::get_text(unsigned format) const {
  std::lock_guard<std::mutex> guard(lock_m);
  const auto it = data_m.find(format);
  return it == data_m.end() ? std::string() : it->second;
}

namespace {
std::atomic<Clipboard*> installed_clipboard{nullptr};
}

Clipboard& qk_get_clipboard() {
  static Clipboard process_clipboard;
  Clipboard* installed = installed_clipboard.load();
  return installed != nullptr ? *installed : process_clipboard;
}

void qk_set_clipboard(Clipboard* clipboard) { installed_clipboard = clipboard; }
