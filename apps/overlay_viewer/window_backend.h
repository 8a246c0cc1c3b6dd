// The window of `overlay-viewer view` as the rest of the program sees it:
// events in our own terms and a picture to show. The SDL implementation
// lives in a module of its own (window_sdl.cpp), loaded only by `view`, so
// that `render` neither needs a display nor links the window's libraries;
// the tests put a scripted window in its place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class Window_key {
  other,
  character,  // a key with a character (Window_event::character)
  delete_key,
  backspace,
  enter,
  tab,
  escape,
  left,
  right,
  up,
  down,
  home,
  end,
  shift,
  ctrl,
  alt,
  f1,
};

struct Window_event {
  enum class Kind { closed, press, release, motion, wheel, key_down, key_up, text, exposed };
  Kind kind = Kind::exposed;
  int x = 0;  // window pixels (pointer events; the wheel's pointer)
  int y = 0;
  int button = 0;   // press, release: 1 left, 2 middle, 3 right
  int clicks = 1;   // press: 2 for the second press of a double click
  int buttons = 0;  // motion: the buttons held, bit 0 the left one
  int wheel = 0;    // notches, away from the user positive
  Window_key key = Window_key::other;
  char character = 0;   // character keys: the key's own character (a lower-case letter ...)
  bool repeat = false;  // a key held down repeating
  std::string text;     // text: what was typed, UTF-8
};

class Window_backend {
 public:
  virtual ~Window_backend() = default;
  // Opens a window of that many pixels; false with `error`.
  virtual bool open(const std::string& title, int width, int height, std::string& error) = 0;
  // The next event, waiting at most `timeout_ms` for one (0: not at all);
  // false when none came.
  virtual bool next_event(Window_event& event, int timeout_ms) = 0;
  // Shows `height` rows of `width` 32-bit xRGB pixels (Cairo's RGB24),
  // `stride` bytes apart, as the whole window.
  virtual bool present(const std::uint8_t* pixels, int width, int height, int stride,
                       std::string& error) = 0;
  // What the window shows of the rectangle, read back from it: rows of
  // `width` xRGB pixels, 4 * `width` bytes each.
  virtual bool read_pixels(int x, int y, int width, int height, std::vector<std::uint8_t>& pixels,
                           std::string& error) = 0;
};

// The module's one entry point: a new window (not yet open), or null.
#define OVERLAY_VIEWER_WINDOW_ENTRY "overlay_viewer_make_window_v1"
using Make_window_backend = Window_backend* (*)();
