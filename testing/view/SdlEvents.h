#pragma once

// Input for the window tests as SDL events pushed into SDL's own queue,
// which the window's polling takes between two drawn frames: keys, the
// left mouse button and its moves, wheel steps and a quit. No test
// framework here.

#include <SDL.h>

#include <cstdint>

namespace Testing::View {

inline void PushKey(SDL_Keycode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  SDL_PushEvent(&e);
}

// SDL_MOUSEMOTION (with the left button held), SDL_MOUSEBUTTONDOWN or UP.
inline bool PushMouse(Uint32 type, float x, float y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.which = 0;
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = int32_t(x);
    e.motion.y = int32_t(y);
  } else {
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = int32_t(x);
    e.button.y = int32_t(y);
  }
  return SDL_PushEvent(&e) >= 0;
}

inline void PushWheel(int32_t steps) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = steps;
  e.wheel.preciseY = float(steps);
  SDL_PushEvent(&e);
}

inline void PushQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

}  // namespace Testing::View
