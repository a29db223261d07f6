#pragma once

// Window layouts as authored data: storage-tree XML with a folder per
// window under "Layouts", whose values set the window root's parts and
// whose sub-folders are its elements, in drawing order, each again with
// values and sub-folders. Beside "Layouts" the file may name shared
// "Curves" ("t v[ in out]; ..." keys, times rising; two-number keys run
// straight to their neighbours), "Gradients" ("#RRGGBBAA t; ...", times in
// 0..1 rising), animation "Presets" (a folder each: `type` UI, UIRandom,
// MRS, MaterialColor, Sprite, RandomSprite, UIMesh, ZPosition,
// CameraShake, SetActive or NestedMachine and the preset's fields by name;
// a curve or gradient value is a name or inline keys, sprite and mesh
// frames are paths split by ';'; a curve or gradient given turns its
// channel on) and "Sprites" (shapes rasterised on load: `shape` Rect,
// Circle or Ring, `size`, `color`, `segments` at least 3, `thickness`).
// Element values (all optional):
//   anchor, anchorMin, anchorMax, pivot, position, size, scale  "x y"
//   stretch "left top right bottom" (insets over the parent)
//   active, raycast, ignoreLayout, mesh (a mesh graphic)        bool
//   aspect (Default, UseWidth, UseHeight, PreserveAspect: how a mesh
//   fits), planeProjectUV, baseColor (multiplies the image's colour)
//   image (sprite path, may be empty), color, textColor         "#RRGGBB[AA]"
//   text, fontSize, align (Left, Center, Right)
//   term (the label shows the term's text, again in the new language
//   whenever the language changes)
//   group (a canvas group), alpha, interactable, blocksRaycasts
//   layout (None, Vertical, Horizontal, Grid), spacing, cellSize,
//   gridSpacing, constraintCount, byColumns
//   circle (a procedural disc), segments (at least 3), fillAmount,
//   thickness (a ring when given), color2 (the rim's colour)
//   list (Vertical, Horizontal: the element is a virtualised list's view),
//   listSpacing, threshold, movement (Unrestricted, Elastic, Clamped),
//   inertia, elasticity, decelerationRate, scrollSensitivity
// Reserved sub-folders: "Row", the template of a list's rows (built by
// BuildRow; its states' targets are paths from the row's root), and "States", the element's animation machine (the root's is
// the window's): `unscaled`, `updateDelay` and a folder per state with
// `tag` (a tag name or number), `duration`, `loop`, `inverse`, `next` (a
// state index) and a folder per track with `preset`, `window` "start end",
// `target` (an element path from the window root; none: this element),
// `bind` (RectTransform, Graphic, CanvasGroup, UIMesh, Sprite, Transform,
// MeshRenderer, AnimationMachine: the target's own machine), `speed`,
// `randomNumber`, `muted`. Nested machines that would drive each other in
// a loop are refused.
// A bad value, an unknown key, two siblings of one name, two windows of
// one name, a bad curve, an unknown preset or a track target that is not
// there give one error line naming the file, the window and the element;
// that window's layout is left out, the others load. A bad curve,
// gradient, preset or sprite likewise names itself and is left out. A term
// the texts lack or an image the sprites lack gives one error line naming
// the file, the window's path to the element and the name, when the
// window is first built; the window opens with what it has.
// Windows bind their fields by element path once the layout is built.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/ui/framework/UIElement.h"
#include "platform/engine/Curves.h"

namespace Client::UI {

class ArvBaseWindow;
class AnimationMachine;
class AnimationMachinePreset;

class WindowLayouts {
 public:
  struct Node;

  // Registers the layouts of the XML bytes (a later load of one name
  // replaces it); the number of windows refused (malformed XML counts as
  // one and registers nothing).
  static int32_t Load(const void* data, size_t size, const std::string& file);
  static int32_t LoadFile(const std::string& path);
  // The layouts built into the client (content/ui/Layouts.xml), loaded on
  // first use.
  static void LoadBuiltin();
  static std::string_view BuiltinText();
  static bool Has(std::string_view window);
  // The registered windows, by name.
  static std::vector<std::string> Names();
  static void Clear();

  // Builds the layout `window` into `root` (its values on the root, its
  // elements as children); false, with an error line, when there is none.
  static bool Build(std::string_view window, UIElement& root);
  // The whole window: its elements into `window.root()`, the machines of
  // the elements with states (owned by the window, found by MachineOf),
  // their states and bindings, and the lists (widgets of the window, found
  // by ListOf); false, with an error line, when there is no such layout.
  static bool Build(std::string_view name, ArvBaseWindow& window);
  // Builds the "Row" template of the list at `listPath` of layout `window`
  // into `row`; false, with an error line, when there is none.
  static bool BuildRow(std::string_view window, std::string_view listPath, UIElement& row);
  // A row's animation machines (its root's included; track targets are
  // paths from the row's root). They bind the row's elements, so they must
  // not outlive it: keep the holder beside the row.
  class RowMachines {
   public:
    RowMachines();
    ~RowMachines();
    RowMachines(const RowMachines&) = delete;
    RowMachines& operator=(const RowMachines&) = delete;
    // The machine of a row element; null when it has none.
    AnimationMachine* Of(const UIElement& element) const;
    void Clear();

   private:
    friend class WindowLayouts;
    std::vector<std::pair<const UIElement*, std::unique_ptr<AnimationMachine>>> mMachines;
    std::vector<std::shared_ptr<AnimationMachinePreset>> mPresets;
  };
  // The same with the row's machines, made into `machines` (emptied first).
  static bool BuildRow(std::string_view window, std::string_view listPath, UIElement& row, RowMachines& machines);

  // The shared data of the loaded files (null when absent).
  static const Platform::Engine::AnimationCurve* Curve(std::string_view name);
  static const Platform::Engine::Gradient* GradientOf(std::string_view name);
  static std::shared_ptr<AnimationMachinePreset> Preset(std::string_view name);
  struct SpriteShape {
    enum class Kind : uint8_t { Rect = 0, Circle = 1, Ring = 2 };
    Kind kind = Kind::Rect;
    Color color = Platform::Render::WHITE;
    int32_t segments = 32;
    float thickness = 0.0f;
    int32_t width = 0;
    int32_t height = 0;
    // Rows top down, four bytes a pixel (straight alpha).
    std::vector<uint8_t> rgba;
    Color PixelAt(int32_t x, int32_t y) const;
  };
  static const SpriteShape* Sprite(std::string_view name);

  // What tells the sprites the atlas has (the check of the layouts'
  // images; none: images are not checked).
  static void SetSpriteCatalogue(std::function<bool(std::string_view)> knows);

  // The element at `path` under `root`; null with the error line
  // "{file}: {window}: missing element '{path}'" when absent.
  static UIElement* Bind(UIElement& root, std::string_view path);
};

}  // namespace Client::UI
