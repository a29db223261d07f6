#pragma once

// SDL's events as the platform's input events, polled once per frame:
// keys and text, the mouse (SDL's copies of touches left out), touch
// fingers under small ids of ours (the lowest free one for a new finger),
// the wheel, game controllers (opened as they connect, known by SDL's
// instance id) and the window's quit, close, resize and focus. What SDL
// reports that does not fit (an unknown key or button, a finger or
// controller that is not down or open, a position outside the window)
// reaches the queue, which drops it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/InputQueue.h"

struct _SDL_GameController;

namespace Platform::Sdl {

class SdlSystem;

class SdlInput {
 public:
  // Starts SDL's events and game controllers; Ok() tells whether they did.
  SdlInput();
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  bool Ok() const;
  // Moves every event SDL has queued into `queue`; returns how many SDL
  // had.
  int32_t Poll(Input::InputQueue& queue);
  int32_t OpenControllers() const { return int32_t(mControllers.size()); }
  // Where the one line about an input the client cannot use goes (a key
  // of no name, a controller without a game-controller mapping), once per
  // key or device; stderr by default.
  using Notice = std::function<void(const std::string& text)>;
  void SetNotice(Notice notice) { mNotice = std::move(notice); }

 private:
  struct Finger {
    bool Used = false;
    int64_t Touch = 0;
    int64_t Id = 0;
  };
  struct Controller {
    int32_t Id = 0;
    _SDL_GameController* Handle = nullptr;
  };

  int32_t FingerSlot(int64_t touch, int64_t id) const;
  void Tell(const std::string& text) const;

  std::unique_ptr<SdlSystem> mSystem;
  Notice mNotice;
  std::vector<int32_t> mToldKeys;
  std::vector<std::string> mToldDevices;
  std::array<Finger, Input::MAX_FINGERS> mFingers{};
  std::vector<Controller> mControllers;
};

}  // namespace Platform::Sdl
