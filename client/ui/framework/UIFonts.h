#pragma once

// The one typeface of the UI at the pixel sizes its labels ask for: a
// label's font size in canvas units times the canvas scale picks the
// nearest size of a fixed ladder at or below it, each size loaded through
// the renderer the first time a label needs it (later frames take it from
// here without touching the heap). A face that does not load is reported
// once and leaves the labels without text.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/RenderTypes.h"

namespace Platform::Render {
class IRenderer;
class GlyphAtlas;
}  // namespace Platform::Render

namespace Client::UI {

class UIFonts {
 public:
  static constexpr int32_t MIN_PIXELS = 6;
  static constexpr int32_t MAX_PIXELS = 200;

  // `renderer` outlives this set.
  UIFonts(Platform::Render::IRenderer& renderer, std::string path);
  UIFonts(const UIFonts&) = delete;
  UIFonts& operator=(const UIFonts&) = delete;

  // The ladder's size for `pixels` (the largest step not above it, at
  // least MIN_PIXELS, at most MAX_PIXELS).
  static int32_t Step(float pixels);
  // The next smaller step (MIN_PIXELS stays).
  static int32_t Smaller(int32_t step);
  // The font of a ladder step; NO_FONT when the face does not load.
  Platform::Render::FontId At(int32_t step);
  // Its glyphs and metrics; null for NO_FONT.
  Platform::Render::GlyphAtlas* Atlas(Platform::Render::FontId font);
  bool Failed() const { return mFailed; }

 private:
  Platform::Render::IRenderer& mRenderer;
  std::string mPath;
  // Font of each step by the step's pixel size (NO_FONT: not loaded yet).
  std::vector<Platform::Render::FontId> mBySize;
  bool mFailed = false;
};

}  // namespace Client::UI
