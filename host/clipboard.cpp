#include "host/clipboard.h"

#include <atomic>
#include <cstring>
#include <exception>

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
  // The block is keyed by the address of its bytes. The string is sized in
  // its own map node and the node is re-keyed without moving the string:
  // moving a short string would change that address.
  std::map<char*, std::string> staging;
  auto node = staging.extract(staging.try_emplace(nullptr).first);
  try {
    node.mapped().resize(size);
  } catch (const std::exception&) {
    return nullptr;  // no memory: the caller closes the clipboard and stops
  }
  char* address = node.mapped().data();
  node.key() = address;
  std::lock_guard<std::mutex> guard(lock_m);
  blocks_m.insert(std::move(node));
  return address;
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
