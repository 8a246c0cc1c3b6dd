// The clipboard as a small host service with an in-process implementation.
// The calls mirror the usual desktop sequence: open, empty, allocate a
// movable block, set data of a format, close.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual bool open();
  virtual void empty();
  // Allocates a block of `size` bytes for set_data; null when it fails.
  virtual char* allocate(std::size_t size);
  // Hands a block from allocate() to the clipboard under `format`.
  virtual void set_data(unsigned format, char* block);
  virtual void close();

  // Reading back (the host's paste side and tests).
  bool has_data(unsigned format) const;
  std::string get_text(unsigned format) const;

 private:
  mutable std::mutex lock_m;
  bool open_m = false;
  std::map<unsigned, std::string> data_m;
  std::map<char*, std::string> blocks_m;
};

// The process's clipboard; a host may install its own.
Clipboard& qk_get_clipboard();
void qk_set_clipboard(Clipboard* clipboard);
