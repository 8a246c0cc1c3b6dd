#include "host/key_state.h"

namespace {

// Bit of a modifier key in the held mask, or 0 for other keys.
unsigned key_bit(int virtual_key) {
  switch (virtual_key) {
    case VK_SHIFT:
      return 1u;
    case VK_CONTROL:
      return 2u;
    case VK_MENU:
      return 4u;
    default:
      return 0u;
  }
}

Key_state built_in_state;
std::atomic<Key_state*> installed_state{nullptr};

}  // namespace

short Key_state::get_key_state(int virtual_key) const {
  const unsigned bit = key_bit(virtual_key);
  // Held keys report the high bit set, as the desktop call does.
  return bit != 0 && (held_m.load(std::memory_order_acquire) & bit) != 0 ? static_cast<short>(-128)
                                                                         : static_cast<short>(0);
}

void Key_state::set_held(int virtual_key, bool held) {
  const unsigned bit = key_bit(virtual_key);
  if (bit == 0) return;
  if (held)
    held_m.fetch_or(bit, std::memory_order_acq_rel);
  else
    held_m.fetch_and(~bit, std::memory_order_acq_rel);
}

void Key_state::release_all() { held_m.store(0, std::memory_order_release); }

Key_state& qk_get_key_state() {
  Key_state* installed = installed_state.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : built_in_state;
}

void qk_set_key_state(Key_state* state) { installed_state.store(state, std::memory_order_release); }

short GetKeyState(int virtual_key) { return qk_get_key_state().get_key_state(virtual_key); }
