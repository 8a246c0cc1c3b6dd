// The modifier-key state as a small host service with an in-process
// implementation: the host tells it which of Shift, Ctrl and Alt are held
// (from its window system, or a script), and overlays ask it the way a
// desktop program asks its key state: GetKeyState(key) is negative while
// the key is held.
#pragma once

#include <atomic>

// Virtual key codes of the modifier keys.
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;  // Alt

class Key_state {
 public:
  virtual ~Key_state() = default;
  // Negative while `virtual_key` is held, 0 otherwise (also for keys the
  // service does not know).
  virtual short get_key_state(int virtual_key) const;

  // Marks one of the three modifier keys held or released; other keys are
  // ignored. Safe from any thread.
  void set_held(int virtual_key, bool held);
  void release_all();

 private:
  std::atomic<unsigned> held_m{0};
};

// The process's key state; a host may install its own (null restores the
// built-in one).
Key_state& qk_get_key_state();
void qk_set_key_state(Key_state* state);

// The held state of a key as the platform call reports it.
short GetKeyState(int virtual_key);
