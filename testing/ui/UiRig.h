#pragma once

// The UI test rig: a window manager over the framework's windows (and the
// test's own) on a screen of a chosen size, a manual clock, and a driver
// that taps, drags, wheels and types by element path ("AlertWindow/panel/
// submit": the window's root name, then the names below it) through the
// real input path (hit test, canvas groups, the input gate, the click
// lock). It reads what a player would see: texts, sprites, colours,
// visibility, button states, and the recorded draw list of a frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UIElement.h"
#include "platform/input/InputEvents.h"
#include "platform/render/DrawList.h"

namespace Client::UI {
class ArvWindowResourceHelper;
class IUIAssetSource;
}  // namespace Client::UI

namespace Testing::Ui {

class UiRig {
 public:
  static constexpr float FRAME = 1.0f / 60.0f;

  struct Options {
    int32_t width = 1920;
    int32_t height = 1080;
    float dpi = 0.0f;
    // The test's own windows, added before the framework's.
    std::function<void(Client::UI::ArvWindowSettings&)> windows;
    // Terms and their texts; others show as untranslated.
    std::vector<std::pair<std::string, std::string>> terms;
  };

  UiRig();
  explicit UiRig(Options options);
  ~UiRig();
  UiRig(const UiRig&) = delete;
  UiRig& operator=(const UiRig&) = delete;

  Client::UI::ArvWindowManager& Manager();
  // The resource helper of the run: every path loads a sprite (or mesh) of
  // that name, done when asked for, so it shows after the next frame.
  Client::UI::ArvWindowResourceHelper& Resources() { return *mResources; }

  // One frame of real time.
  void Frame(float seconds = FRAME);
  // Frames of FRAME until `seconds` have passed.
  void Run(float seconds);

  // The element at a path among the open windows (the topmost window of
  // that name first); null when none.
  Client::UI::UIElement* Find(const std::string& path) const;
  // Pointer down and up at the element's centre; false when the element is
  // missing or another element takes the hit there.
  bool Tap(const std::string& path, int32_t pointerId = -1);
  // Press at the element's centre, move by `delta` in `steps` moves, release.
  bool Drag(const std::string& path, Client::UI::Vec2 delta, int32_t steps = 8, int32_t pointerId = -1);
  // Raw pointer steps at screen pixels (any id, any position, NaN too):
  // what the input gate answers.
  bool PointerDown(Client::UI::Vec2 at, int32_t pointerId = -1);
  bool PointerMove(Client::UI::Vec2 at, int32_t pointerId = -1);
  bool PointerUp(Client::UI::Vec2 at, int32_t pointerId = -1);
  void Wheel(const std::string& path, float steps);
  void Type(const std::string& text);
  void Backspace();
  // The element's centre in screen pixels.
  Client::UI::Vec2 ScreenCentre(const Client::UI::UIElement& e) const;

  std::string Text(const std::string& path) const;
  std::string Sprite(const std::string& path) const;
  Client::UI::Color ColorOf(const std::string& path) const;
  Client::UI::Color TextColorOf(const std::string& path) const;
  // Active, inside an open shown window and not faded out.
  bool Visible(const std::string& path) const;
  // The root names of the open windows, bottom first.
  std::vector<std::string> Stack() const;
  std::vector<std::string> Snapshot() const;
  // The frame as a draw list in screen pixels (headless text: font 1).
  void Draw(Platform::Render::DrawList& list) const;

 private:
  bool Pointer(Platform::Input::InputEventType type, Client::UI::Vec2 at, int32_t id);
  std::unique_ptr<Client::UI::IUIAssetSource> mAssets;
  std::unique_ptr<Client::UI::ArvWindowResourceHelper> mResources;
};

}  // namespace Testing::Ui
