#pragma once

// The UI drawn: every open window in sorting order, each tree from its
// root, images as filled (turned) rectangles tinted by their colour and
// the canvas groups' alpha (a sprite that is a layout shape as its disc or
// ring) with their outlines, meshes and circles as triangles, labels as
// text without their rich-text tags, into a draw list in screen
// pixels that any renderer draws (the headless one records it, SDL's
// software renderer rasterises it). The snapshot is the same walk as text,
// one line per element a player would see.

#include <string>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/RenderTypes.h"

namespace Platform::Render {
class GlyphAtlas;
}

namespace Client::UI {

class ArvWindowManager;
class UIElement;
class UIFonts;

class UICanvas {
 public:
  // A font at a size in pixels.
  struct SizedFont {
    float pixels = 0.0f;
    Platform::Render::FontId font = Platform::Render::NO_FONT;
    // Its glyphs' measures (null: a label in it is never broken into lines).
    Platform::Render::GlyphAtlas* atlas = nullptr;
  };
  // Labels take the font of their size on screen (font size x scale x the
  // canvas's pixels a unit) from `fonts` (rising sizes): the nearest one;
  // without fonts every label takes the font Draw is given.
  static void SetFontSizes(std::vector<SizedFont> fonts);
  // The measures of `font` when it is the one font Draw is given (null:
  // none), so that a label too wide for its rectangle is broken into lines.
  static void SetTextAtlas(Platform::Render::FontId font, Platform::Render::GlyphAtlas* atlas);
  static Platform::Render::FontId FontFor(float pixels, Platform::Render::FontId fallback);

  // Every label in the one font (or the font of its size, above).
  static void Draw(ArvWindowManager& manager, Platform::Render::DrawList& list, Platform::Render::FontId font);
  // Every label at its own size (font size times the canvas scale), made
  // smaller and broken into lines until it fits its rectangle; children of
  // a clipping element (a list's view) only inside it.
  static void Draw(ArvWindowManager& manager, Platform::Render::DrawList& list, UIFonts& fonts);
  // A tree that is no window (the player base's cell views) drawn the same
  // way: its rectangles scaled by `k` pixels a unit and moved by `offset`
  // pixels.
  static void DrawTree(const UIElement& root, float k, Platform::Render::Vec2 offset, Platform::Render::DrawList& list,
                       Platform::Render::FontId font);
  static void DrawTree(const UIElement& root, float k, Platform::Render::Vec2 offset, Platform::Render::DrawList& list,
                       UIFonts& fonts);
  // "path [image sprite #rrggbbaa] [text "..."]" for every visible element,
  // front-most last.
  static std::vector<std::string> Snapshot(ArvWindowManager& manager);
};

}  // namespace Client::UI
