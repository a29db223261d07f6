#pragma once

// The UI's scene: a tree of named elements, each a rectangle laid out in
// its parent by anchors, pivot, position and size (screen pixels, x right,
// y down, anchors 0 at the parent's left and top), with optional parts: a
// canvas group (alpha, interactivity, raycast blocking down its subtree),
// an image (sprite path and colour), a text label, a canvas with its own
// sorting order, and pointer handlers. Elements own their children; a
// window's root is owned by its window and only points at the rectangle it
// is laid out in.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/framework/UIMeshes.h"
#include "platform/render/RenderTypes.h"

namespace Client::UI {

using Platform::Render::Color;
using Platform::Render::Rect;
using Platform::Render::Vec2;

class UIElement;
class UISprite;
class UIMeshAsset;

struct PointerEventData {
  int32_t pointerId = -1;
  // 0 primary, 1 secondary, 2 middle.
  int32_t button = 0;
  Vec2 position;
  Vec2 pressPosition;
  Vec2 delta;
  Vec2 scrollDelta;
  bool dragging = false;
  UIElement* pointerPress = nullptr;
};

// What an element's components answer; every handler does nothing by default.
class IPointerHandler {
 public:
  virtual ~IPointerHandler() = default;
  virtual void OnPointerDown(PointerEventData&) {}
  virtual void OnPointerUp(PointerEventData&) {}
  virtual void OnPointerEnter(PointerEventData&) {}
  virtual void OnPointerExit(PointerEventData&) {}
  virtual void OnPointerClick(PointerEventData&) {}
  virtual void OnBeginDrag(PointerEventData&) {}
  virtual void OnDrag(PointerEventData&) {}
  virtual void OnEndDrag(PointerEventData&) {}
  virtual void OnScroll(PointerEventData&) {}
  // Whether this handler takes drags (the event system looks up the tree
  // for the first that does).
  virtual bool HandlesDrag() const { return false; }
  virtual bool HandlesScroll() const { return false; }
};

struct CanvasGroup {
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
};

class UIElement {
 public:
  explicit UIElement(std::string name);
  ~UIElement();
  UIElement(const UIElement&) = delete;
  UIElement& operator=(const UIElement&) = delete;

  const std::string& name() const { return mName; }
  UIElement* parent() const { return mParent; }
  // A new child at the end (drawn last, hit first).
  UIElement& AddChild(std::string name);
  UIElement& AddChild(std::unique_ptr<UIElement> child);
  // Detaches a child (ownership to the caller); null when not a child.
  std::unique_ptr<UIElement> RemoveChild(UIElement* child);
  // Lays a detached root out inside `layoutParent` without owning it.
  void SetLayoutParent(UIElement* layoutParent) { mParent = layoutParent; }
  const std::vector<std::unique_ptr<UIElement>>& children() const { return mChildren; }
  size_t GetSiblingIndex() const;
  void SetAsLastSibling();

  // The descendant at "a/b/c" (names, first match at each level); null when
  // there is none. An empty path is this element.
  UIElement* Find(std::string_view path);
  // "root/child/..." from the topmost element.
  std::string Path() const;

  // Layout.
  Vec2 anchorMin{0.0f, 0.0f};
  Vec2 anchorMax{1.0f, 1.0f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0.0f, 0.0f};
  Vec2 sizeDelta{0.0f, 0.0f};
  Vec2 localScale{1.0f, 1.0f};
  // Degrees about the pivot; drawing ignores it, hit tests too.
  float rotation = 0.0f;
  // Depth of the element's transform (effects in front or behind); the
  // canvas draws in tree order whatever it is.
  float localZ = 0.0f;
  // Left out of layout groups (released list items).
  bool ignoreLayout = false;
  // A layout group placing the children (from the top left corner, in
  // child order) and sizing this element to hold them along its axis.
  struct LayoutGroup {
    enum class Kind : uint8_t { None = 0, Vertical = 1, Horizontal = 2, Grid = 3 };
    Kind kind = Kind::None;
    float spacing = 0.0f;
    // Grid: cell size, spacing between cells, cells per row.
    Vec2 cellSize{100.0f, 100.0f};
    Vec2 gridSpacing{0.0f, 0.0f};
    int32_t constraintCount = 1;
    // Grid rows run down (vertical lists) or columns run right.
    bool gridByColumns = false;
  } layoutGroup;
  // Places the children as the layout group says (no group: nothing).
  void RebuildLayout();
  // The same, with the parent's rectangle already known.
  void RebuildLayout(const Rect& parentRect);
  void SetAsFirstSibling();
  // The rectangle of a root without parent.
  Rect rootRect{0.0f, 0.0f, 0.0f, 0.0f};
  // Fixed size centred at a point of the parent (anchors together).
  void SetFixed(Vec2 anchor, Vec2 size, Vec2 offset = {});
  // Stretched over the parent with insets.
  void SetStretch(float left = 0, float top = 0, float right = 0, float bottom = 0);
  Rect WorldRect() const;
  // This element's rectangle inside a parent of rectangle `p`.
  Rect RectIn(const Rect& p) const;

  // Active in the hierarchy: itself and every parent active.
  bool activeSelf = true;
  bool ActiveInHierarchy() const;

  bool hasCanvasGroup = false;
  CanvasGroup canvasGroup;
  CanvasGroup& AddCanvasGroup() {
    hasCanvasGroup = true;
    return canvasGroup;
  }
  // Products of the canvas groups from here to the top.
  float EffectiveAlpha() const;
  bool EffectiveInteractable() const;
  bool EffectiveBlocksRaycasts() const;

  // Image.
  bool hasImage = false;
  std::string sprite;
  Color color = Platform::Render::WHITE;
  // Takes pointer hits (images, labels and touch areas).
  bool raycastTarget = false;
  bool enabledGraphic = true;
  // The loaded sprite the image shows (`sprite` holds its name); kept by
  // the resource helper, none for a plain colour.
  const UISprite* spriteAsset = nullptr;
  // The image's tint is `color` times `baseColor` (a multiplied image;
  // white leaves `color` as it is).
  Color baseColor = Platform::Render::WHITE;
  Color DrawnColor() const { return Multiply(color, baseColor); }
  // A mesh graphic, the mesh it draws and how it fits the rectangle.
  bool hasMesh = false;
  const UIMeshAsset* mesh = nullptr;
  UIMesh meshGraphic;
  // A procedural disc or ring drawn in the rectangle (tinted by `color`).
  std::unique_ptr<UICircle> circle;
  // Label.
  bool hasLabel = false;
  std::string text;
  // The term the text shows (a layout's `term`, HelperExtension::SetTerm)
  // and the text it gave: while the text is still that one, a language
  // change shows the term again in the new language.
  std::string term;
  std::string termText;
  Color textColor = Platform::Render::WHITE;
  int32_t fontSize = 24;
  Platform::Render::TextAlign align = Platform::Render::TextAlign::Center;

  // Canvas.
  bool hasCanvas = false;
  bool overrideSorting = false;
  int32_t sortingOrder = 0;

  // A token that expires with the element (holders that went away are
  // found by it) and a number unique among the elements asked for one.
  std::weak_ptr<const void> Life() const;
  int32_t InstanceId() const;

  std::vector<IPointerHandler*> handlers;
  void AddHandler(IPointerHandler* handler) { handlers.push_back(handler); }
  void RemoveHandler(IPointerHandler* handler);

 private:
  std::string mName;
  UIElement* mParent = nullptr;
  std::vector<std::unique_ptr<UIElement>> mChildren;
  mutable std::shared_ptr<const int32_t> mLife;
};

inline Rect UIElement::RectIn(const Rect& p) const {
  const float aMinX = p.x + anchorMin.x * p.w;
  const float aMaxX = p.x + anchorMax.x * p.w;
  const float aMinY = p.y + anchorMin.y * p.h;
  const float aMaxY = p.y + anchorMax.y * p.h;
  const float w = (aMaxX - aMinX + sizeDelta.x) * localScale.x;
  const float h = (aMaxY - aMinY + sizeDelta.y) * localScale.y;
  const float px = aMinX + (aMaxX - aMinX) * pivot.x + anchoredPosition.x;
  const float py = aMinY + (aMaxY - aMinY) * pivot.y + anchoredPosition.y;
  return Rect{px - w * pivot.x, py - h * pivot.y, w, h};
}

}  // namespace Client::UI
