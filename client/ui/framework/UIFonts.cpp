/*
 * Turns a label's wanted pixel size into a ladder step and keeps one renderer font per step. A
 * label goes through Step, perhaps Smaller, then At for the font and Atlas for its glyphs.
 */
#include "client/ui/framework/UIFonts.h"

#include <algorithm>
#include <cmath>

#include "log/Log.h"
#include "platform/render/Renderer.h"

namespace Client::UI {

UIFonts::UIFonts(Platform::Render::IRenderer& renderer, std::string path)
    : mRenderer(renderer), mPath(std::move(path)), mBySize(MAX_PIXELS + 1, Platform::Render::NO_FONT) {}

int32_t UIFonts::Step(float pixels) {
  // Written as a negated test so that NaN also lands on MIN_PIXELS and never reaches the integer
  // cast.
  if (!(pixels >= float(MIN_PIXELS))) return MIN_PIXELS;
  const int32_t p = pixels >= float(MAX_PIXELS) ? MAX_PIXELS : static_cast<int32_t>(pixels);
  // Every pixel up to 24, then steps that grow with the size: a few dozen
  // fonts cover every label from a phone to a large window.
  if (p <= 24) return p;
  // For example 47.9 gives 46, 63 gives 60 and 127 gives 120.
  if (p <= 48) return p - p % 2;
  if (p <= 96) return p - p % 4;
  return p - p % 8;
}

int32_t UIFonts::Smaller(int32_t step) {
  if (step <= MIN_PIXELS) return MIN_PIXELS;
  return Step(float(step - 1));
}

Platform::Render::FontId UIFonts::At(int32_t step) {
  step = std::clamp(step, MIN_PIXELS, MAX_PIXELS);
  Platform::Render::FontId& font = mBySize[static_cast<size_t>(step)];
  // One failure stops loading for every step, while steps loaded earlier keep their fonts.
  if (font != Platform::Render::NO_FONT || mFailed) return font;
  std::string error;
  font = mRenderer.LoadFont(mPath, step, error);
  if (font == Platform::Render::NO_FONT) {
    mFailed = true;
    Shared::Log::e("The UI font '{0}' does not load: {1}; labels are drawn without text", mPath, error);
  }
  return font;
}

Platform::Render::GlyphAtlas* UIFonts::Atlas(Platform::Render::FontId font) {
  return font == Platform::Render::NO_FONT ? nullptr : mRenderer.Font(font);
}

}  // namespace Client::UI
