/*
 * Keeps one screen state for the whole process, which the static getters read and the setters
 * change. Until something is set, it describes a 1920 by 1080 landscape screen of unknown density.
 */
#include "client/ui/framework/UIScreen.h"

namespace Client::UI {

namespace {
struct ScreenState {
  int32_t width = 1920;
  int32_t height = 1080;
  float dpi = 0.0f;
  Platform::Render::Rect safe{0.0f, 0.0f, 1920.0f, 1080.0f};
  ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
};
ScreenState& TheScreen() {
  static ScreenState screen;
  return screen;
}
}  // namespace

int32_t UIScreen::width() { return TheScreen().width; }
int32_t UIScreen::height() { return TheScreen().height; }
float UIScreen::dpi() { return TheScreen().dpi; }
Platform::Render::Rect UIScreen::safeArea() { return TheScreen().safe; }
ScreenOrientation UIScreen::orientation() { return TheScreen().orientation; }

void UIScreen::Set(int32_t width, int32_t height, float dpi) {
  ScreenState& s = TheScreen();
  // Kept at 1 or more, so code dividing by the size never meets zero.
  s.width = width > 0 ? width : 1;
  s.height = height > 0 ? height : 1;
  s.dpi = dpi > 0.0f ? dpi : 0.0f;
  // Overwrites any earlier safe area, so SetSafeArea must follow Set; the orientation is kept.
  s.safe = Platform::Render::Rect{0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.height)};
}

void UIScreen::SetSafeArea(Platform::Render::Rect area) { TheScreen().safe = area; }
void UIScreen::SetOrientation(ScreenOrientation orientation) { TheScreen().orientation = orientation; }

}  // namespace Client::UI
