#pragma once

// What the UI knows of the screen: size in pixels, density, the safe area
// and the orientation. The loop (or a test) sets them.

#include <cstdint>

#include "platform/render/RenderTypes.h"

namespace Client::UI {

enum class ScreenOrientation : int32_t { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4 };

struct UIScreen {
  static int32_t width();
  static int32_t height();
  // 0 when the device reports none.
  static float dpi();
  static Platform::Render::Rect safeArea();
  static ScreenOrientation orientation();
  // The safe area becomes the whole screen.
  static void Set(int32_t width, int32_t height, float dpi);
  static void SetSafeArea(Platform::Render::Rect area);
  static void SetOrientation(ScreenOrientation orientation);
};

}  // namespace Client::UI
