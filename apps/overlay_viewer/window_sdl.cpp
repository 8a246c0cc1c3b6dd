// The window through SDL2, built as a module of its own that `view` loads
// (window_module.cpp). The picture goes unscaled into the window's own
// surface, so that what the window shows is the views' pixels exactly, and
// reading the surface back gives them again.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "apps/overlay_viewer/window_backend.h"

namespace {

// SDL's key codes for printable keys are the characters themselves, and its codes for keys without
// one, such as the arrows, carry a high bit that puts them far above 127. The named keys must
// therefore be sorted out one by one first, and what is left can be judged by its range.
Window_key key_of(SDL_Keycode code) {
  switch (code) {
    case SDLK_DELETE:
      return Window_key::delete_key;
    case SDLK_BACKSPACE:
      return Window_key::backspace;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Window_key::enter;
    case SDLK_TAB:
      return Window_key::tab;
    case SDLK_ESCAPE:
      return Window_key::escape;
    case SDLK_LEFT:
      return Window_key::left;
    case SDLK_RIGHT:
      return Window_key::right;
    case SDLK_UP:
      return Window_key::up;
    case SDLK_DOWN:
      return Window_key::down;
    case SDLK_HOME:
      return Window_key::home;
    case SDLK_END:
      return Window_key::end;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return Window_key::shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return Window_key::ctrl;
    case SDLK_LALT:
    case SDLK_RALT:
      return Window_key::alt;
    case SDLK_F1:
      return Window_key::f1;
    default:
      break;
  }
  // Space (32) to tilde (126) count as characters: the A key gives 97, 'a', whether shift is held
  // or not. A keypad digit lies above the range and becomes `other`.
  return code >= 32 && code < 127 ? Window_key::character : Window_key::other;
}

// open() must succeed before the other calls, which all work on its window. The window's surface
// doubles as the memory of the last picture: present() compares against it, and read_pixels()
// reads it back.
class Sdl_window : public Window_backend {
 public:
  // The window goes before the video subsystem it belongs to. The two are tested separately
  // because open() can start the video and then fail to make the window.
  ~Sdl_window() override {
    if (window_m != nullptr) SDL_DestroyWindow(window_m);
    if (started_m) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool open(const std::string& title, int width, int height, std::string& error) override {
    // The program's own signal handlers stay (they remove its temporary
    // files); closing comes from the window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return failed("cannot start SDL's video", error);
    // Set before the window is tried, so that the destructor ends the video even when no window
    // comes of it.
    started_m = true;
    // Without the resizable flag the user cannot drag the window to another size; present() counts
    // on the size given here.
    window_m = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width, height, SDL_WINDOW_SHOWN);
    if (window_m == nullptr) return failed("cannot open a window", error);
    width_m = width;
    height_m = height;
    // SDL sends SDL_TEXTINPUT, the source of `text` events, only while text input is on.
    SDL_StartTextInput();
    return true;
  }

  bool next_event(Window_event& event, int timeout_ms) override {
    SDL_Event e;
    const int got = timeout_ms > 0 ? SDL_WaitEventTimeout(&e, timeout_ms) : SDL_PollEvent(&e);
    if (got == 0) return false;
    // The caller may pass the same event again and again, so fields left from the previous one
    // must not show through.
    event = Window_event();
    switch (e.type) {
      case SDL_QUIT:
        event.kind = Window_event::Kind::closed;
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        event.kind =
            e.type == SDL_MOUSEBUTTONDOWN ? Window_event::Kind::press : Window_event::Kind::release;
        event.x = e.button.x;
        event.y = e.button.y;
        // SDL also numbers the left, middle and right buttons 1, 2 and 3, so the number passes
        // unchanged.
        event.button = e.button.button;
        event.clicks = e.button.clicks;
        return true;
      case SDL_MOUSEMOTION:
        event.kind = Window_event::Kind::motion;
        event.x = e.motion.x;
        event.y = e.motion.y;
        // SDL's mask has the left button in bit 0, the middle in bit 1 and the right in bit 2:
        // left and right held give 5.
        event.buttons = static_cast<int>(e.motion.state);
        return true;
      case SDL_MOUSEWHEEL:
        event.kind = Window_event::Kind::wheel;
        // A wheel event's own x and y are scroll amounts, so the pointer's place has to be asked
        // for.
        SDL_GetMouseState(&event.x, &event.y);
        // With a flipped ("natural") direction SDL reports the opposite sign; turning it back
        // keeps "away from the user" positive.
        event.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        return true;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        event.kind =
            e.type == SDL_KEYDOWN ? Window_event::Kind::key_down : Window_event::Kind::key_up;
        event.key = key_of(e.key.keysym.sym);
        if (event.key == Window_key::character)
          event.character = static_cast<char>(e.key.keysym.sym);
        event.repeat = e.key.repeat != 0;
        return true;
      case SDL_TEXTINPUT:
        event.kind = Window_event::Kind::text;
        event.text = e.text.text;
        return true;
      case SDL_WINDOWEVENT:
        // The window's content may be gone: the next picture goes whole.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESTORED)
          whole_m = true;
        event.kind = Window_event::Kind::exposed;
        return true;
      default:
        // Events of no interest still return true, since false would tell the caller that the
        // queue is empty while more may be waiting.
        event.kind = Window_event::Kind::exposed;
        return true;
    }
  }

  // The picture goes into the window's own surface, and only the rows and
  // columns that changed since the last one are sent to the display: while
  // a drag changes a small part of the views, a frame sends that part.
  bool present(const std::uint8_t* pixels, int width, int height, int stride,
               std::string& error) override {
    // Fetched anew for each picture: SDL replaces the surface when the window's size changes, and
    // an old pointer would then be invalid.
    SDL_Surface* surface = SDL_GetWindowSurface(window_m);
    if (surface == nullptr) return failed("cannot draw in the window", error);
    // The loop below copies `width` pixels into each of `height` rows, so a smaller surface would
    // be written past its end.
    if (width != width_m || height != height_m || surface->w < width || surface->h < height) {
      error = "the picture does not fit the window";
      return false;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
      return failed("cannot draw in the window", error);
    // SDL's RGB888 is 32-bit xRGB, the same layout as Cairo's RGB24. Only then can rows be
    // compared and copied as they are; any other format is converted and sent whole.
    const bool same_format = surface->format->format == SDL_PIXELFORMAT_RGB888;
    if (!same_format) whole_m = true;
    // An empty rectangle to start with: the first changed row sets all four edges, and if none
    // changes `bottom` stays below `top`.
    int top = height;
    int bottom = -1;
    int left = width;
    int right = -1;
    auto* target = static_cast<std::uint8_t*>(surface->pixels);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height && same_format; ++y) {
      const auto* from = reinterpret_cast<const std::uint32_t*>(pixels + y * stride);
      auto* to = reinterpret_cast<std::uint32_t*>(target + y * surface->pitch);
      if (!whole_m && std::memcmp(from, to, row_bytes) == 0) continue;
      int first = 0;
      int last = width - 1;
      // memcmp has found a difference in this row, so both scans stop inside it. If pixels 2 to 5
      // of 8 changed, `first` is 2, `last` is 5, and 4 pixels (16 bytes) are copied.
      if (!whole_m) {
        while (from[first] == to[first]) ++first;
        while (from[last] == to[last]) --last;
      }
      std::memcpy(to + first, from + first, static_cast<std::size_t>(last - first + 1) * 4);
      top = std::min(top, y);
      bottom = y;
      left = std::min(left, first);
      right = std::max(right, last);
    }
    if (!same_format &&
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, pixels, stride,
                          surface->format->format, surface->pixels, surface->pitch) != 0) {
      // The lock is given back on the failing path too.
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
      return failed("cannot show the picture", error);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // After a conversion the loop above has not run and the edges are still empty, so they are set
    // here.
    if (whole_m) {
      top = 0;
      bottom = height - 1;
      left = 0;
      right = width - 1;
    }
    whole_m = false;
    if (bottom < top) return true;  // nothing changed
    // The edges are inclusive, hence the + 1: left 2 and right 5 make a width of 4.
    const SDL_Rect changed{left, top, right - left + 1, bottom - top + 1};
    if (SDL_UpdateWindowSurfaceRects(window_m, &changed, 1) != 0)
      return failed("cannot show the picture", error);
    return true;
  }

  // What the window's surface holds: what it shows.
  bool read_pixels(int x, int y, int width, int height, std::vector<std::uint8_t>& pixels,
                   std::string& error) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_m);
    if (surface == nullptr || x < 0 || y < 0 || x + width > surface->w || y + height > surface->h) {
      error = "cannot read the window's pixels";
      return false;
    }
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
      return failed("cannot read the window's pixels", error);
    // Rows are `pitch` bytes apart, which may be more than the pixels need: at 4 bytes a pixel and
    // a pitch of 3200, x 10 and y 2 start at byte 6440.
    const auto* start = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch +
                        x * surface->format->BytesPerPixel;
    // The result is kept until the surface is unlocked, so that both outcomes unlock it.
    const int converted =
        SDL_ConvertPixels(width, height, surface->format->format, start, surface->pitch,
                          SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (converted != 0) return failed("cannot read the window's pixels", error);
    return true;
  }

 private:
  // Returns false so that callers can return it directly. SDL_GetError() gives the latest error,
  // so this belongs right after the call that failed.
  static bool failed(const char* what, std::string& error) {
    error = std::string(what) + ": " + SDL_GetError();
    return false;
  }

  bool started_m = false;
  SDL_Window* window_m = nullptr;
  int width_m = 0;
  int height_m = 0;
  // True at first, because nothing has been shown yet that a picture could be compared with.
  bool whole_m = true;
};

}  // namespace

// The unmangled, exported name must stay equal to OVERLAY_VIEWER_WINDOW_ENTRY, which the loader
// looks up with dlsym(). The caller owns the window returned.
extern "C" __attribute__((visibility("default"))) Window_backend* overlay_viewer_make_window_v1() {
  return new Sdl_window();
}
