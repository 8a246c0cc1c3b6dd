// The window through SDL2, built as a module of its own that `view` loads
// (window_module.cpp). A software renderer shows the picture unscaled, so
// that what the window shows is the views' pixels exactly, and reading it
// back gives them again.
#include <SDL.h>

#include <cstring>
#include <memory>

#include "apps/overlay_viewer/window_backend.h"

namespace {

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
  return code >= 32 && code < 127 ? Window_key::character : Window_key::other;
}

class Sdl_window : public Window_backend {
 public:
  ~Sdl_window() override {
    if (texture_m != nullptr) SDL_DestroyTexture(texture_m);
    if (renderer_m != nullptr) SDL_DestroyRenderer(renderer_m);
    if (window_m != nullptr) SDL_DestroyWindow(window_m);
    if (started_m) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool open(const std::string& title, int width, int height, std::string& error) override {
    // The program's own signal handlers stay (they remove its temporary
    // files); closing comes from the window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return failed("cannot start SDL's video", error);
    started_m = true;
    window_m = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width, height, SDL_WINDOW_SHOWN);
    if (window_m == nullptr) return failed("cannot open a window", error);
    renderer_m = SDL_CreateRenderer(window_m, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_m == nullptr) return failed("cannot draw in the window", error);
    texture_m = SDL_CreateTexture(renderer_m, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  width, height);
    if (texture_m == nullptr) return failed("cannot make the window's picture", error);
    width_m = width;
    height_m = height;
    SDL_StartTextInput();
    return true;
  }

  bool next_event(Window_event& event, int timeout_ms) override {
    SDL_Event e;
    const int got = timeout_ms > 0 ? SDL_WaitEventTimeout(&e, timeout_ms) : SDL_PollEvent(&e);
    if (got == 0) return false;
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
        event.button = e.button.button;
        event.clicks = e.button.clicks;
        return true;
      case SDL_MOUSEMOTION:
        event.kind = Window_event::Kind::motion;
        event.x = e.motion.x;
        event.y = e.motion.y;
        event.buttons = static_cast<int>(e.motion.state);
        return true;
      case SDL_MOUSEWHEEL:
        event.kind = Window_event::Kind::wheel;
        SDL_GetMouseState(&event.x, &event.y);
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
        event.kind = Window_event::Kind::exposed;
        return true;
      default:
        // Events of no interest here.
        event.kind = Window_event::Kind::exposed;
        return true;
    }
  }

  bool present(const std::uint8_t* pixels, int width, int height, int stride,
               std::string& error) override {
    if (width != width_m || height != height_m) {
      error = "the picture does not fit the window";
      return false;
    }
    if (SDL_UpdateTexture(texture_m, nullptr, pixels, stride) != 0 ||
        SDL_RenderCopy(renderer_m, texture_m, nullptr, nullptr) != 0)
      return failed("cannot show the picture", error);
    SDL_RenderPresent(renderer_m);
    return true;
  }

  bool read_pixels(int x, int y, int width, int height, std::vector<std::uint8_t>& pixels,
                   std::string& error) override {
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    // What was presented last is drawn again first: a presented buffer's
    // content is not kept by every renderer.
    SDL_RenderCopy(renderer_m, texture_m, nullptr, nullptr);
    const SDL_Rect area{x, y, width, height};
    if (SDL_RenderReadPixels(renderer_m, &area, SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4) !=
        0)
      return failed("cannot read the window's pixels", error);
    return true;
  }

 private:
  static bool failed(const char* what, std::string& error) {
    error = std::string(what) + ": " + SDL_GetError();
    return false;
  }

  bool started_m = false;
  SDL_Window* window_m = nullptr;
  SDL_Renderer* renderer_m = nullptr;
  SDL_Texture* texture_m = nullptr;
  int width_m = 0;
  int height_m = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) Window_backend* overlay_viewer_make_window_v1() {
  return new Sdl_window();
}
