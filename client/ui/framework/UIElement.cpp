/*
 * Keeps the element tree and works out from it where each element lies and what state it inherits.
 * A parent's child list owns its elements, while the parent pointer may also name an element that
 * merely lends its rectangle, so code that needs a place among siblings searches the list first.
 * Layout groups write their children's anchors, positions and sometimes sizes, then their own
 * size; rectangles are computed from those fields on each request, with nothing cached. Alpha,
 * activity and input flags are likewise gathered by walking up the parent pointers.
 */
#include "client/ui/framework/UIElement.h"

#include <algorithm>

#include "platform/scene/TreePath.h"

namespace Client::UI {

UIElement::UIElement(std::string name) : mName(std::move(name)) {}
UIElement::~UIElement() = default;

UIElement& UIElement::AddChild(std::string name) { return AddChild(std::make_unique<UIElement>(std::move(name))); }

// The child must not be null. The returned reference survives later additions, since the list
// moves only pointers, not elements.
UIElement& UIElement::AddChild(std::unique_ptr<UIElement> child) {
  child->mParent = this;
  mChildren.push_back(std::move(child));
  return *mChildren.back();
}

std::unique_ptr<UIElement> UIElement::RemoveChild(UIElement* child) {
  for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
    if (it->get() == child) {
      // Ownership is taken out before the erase, which would otherwise destroy the element.
      std::unique_ptr<UIElement> out = std::move(*it);
      mChildren.erase(it);
      out->mParent = nullptr;
      return out;
    }
  }
  return nullptr;
}

size_t UIElement::GetSiblingIndex() const {
  if (mParent == nullptr) return 0;
  const auto& c = mParent->mChildren;
  for (size_t i = 0; i < c.size(); ++i) {
    if (c[i].get() == this) return i;
  }
  // An element that is only laid out in its parent also gets 0, the same answer as a first child.
  return 0;
}

void UIElement::SetAsLastSibling() {
  if (mParent == nullptr) return;
  auto& c = mParent->mChildren;
  auto it = std::find_if(c.begin(), c.end(), [this](const auto& p) { return p.get() == this; });
  if (it == c.end()) return;
  std::rotate(it, it + 1, c.end());
}

void UIElement::SetAsFirstSibling() {
  if (mParent == nullptr) return;
  auto& c = mParent->mChildren;
  auto it = std::find_if(c.begin(), c.end(), [this](const auto& p) { return p.get() == this; });
  if (it == c.end()) return;
  // Brings the element forward and keeps the others in order: moving C in A B C D gives C A B D.
  std::rotate(c.begin(), it, it + 1);
}

void UIElement::RebuildLayout() {
  if (layoutGroup.kind == LayoutGroup::Kind::None) return;
  RebuildLayout(mParent != nullptr ? mParent->WorldRect() : rootRect);
}

// Places direct children only. A nested group's size is read as it stands, so rebuild inner groups
// before outer ones.
void UIElement::RebuildLayout(const Rect& p) {
  using Kind = LayoutGroup::Kind;
  const LayoutGroup& g = layoutGroup;
  if (g.kind == Kind::None) return;
  float along = 0.0f;
  int32_t inRow = 0;
  // At least 1, or the row count below would never match and no row would end.
  const int32_t per = g.constraintCount > 0 ? g.constraintCount : 1;
  bool any = false;
  for (const auto& child : mChildren) {
    UIElement& c = *child;
    if (c.ignoreLayout || !c.activeSelf) continue;
    // With anchors and pivot at zero, anchoredPosition is simply the child's top left corner
    // inside this element.
    c.anchorMin = Vec2{0.0f, 0.0f};
    c.anchorMax = Vec2{0.0f, 0.0f};
    c.pivot = Vec2{0.0f, 0.0f};
    switch (g.kind) {
      case Kind::Vertical:
        // Spacing goes before every child but the first, so none trails: heights of 30 with
        // spacing 5 start at 0, 35 and 70 and total 100.
        if (any) along += g.spacing;
        c.anchoredPosition = Vec2{0.0f, along};
        along += c.sizeDelta.y;
        break;
      case Kind::Horizontal:
        if (any) along += g.spacing;
        c.anchoredPosition = Vec2{along, 0.0f};
        along += c.sizeDelta.x;
        break;
      case Kind::Grid: {
        c.sizeDelta = g.cellSize;
        const float across = static_cast<float>(inRow);
        if (!g.gridByColumns) {
          c.anchoredPosition = Vec2{across * (g.cellSize.x + g.gridSpacing.x), along};
        } else {
          c.anchoredPosition = Vec2{along, across * (g.cellSize.y + g.gridSpacing.y)};
        }
        if (++inRow == per) {
          inRow = 0;
          along += g.gridByColumns ? g.cellSize.x + g.gridSpacing.x : g.cellSize.y + g.gridSpacing.y;
        }
        break;
      }
      case Kind::None:
        break;
    }
    any = true;
  }
  if (g.kind == Kind::Grid) {
    // A part-filled row has not been counted yet, while a full last row has left one spacing too
    // many. With cells of 100, spacing 10 and three a row, five cells give 110 + 100 and six give
    // 220 - 10, both 210.
    if (inRow > 0) along += g.gridByColumns ? g.cellSize.x : g.cellSize.y;
    else if (any) along -= g.gridByColumns ? g.gridSpacing.x : g.gridSpacing.y;
  }
  // The group sizes its element along its axis (anchored at one edge).
  const bool vertical = g.kind == Kind::Vertical || (g.kind == Kind::Grid && !g.gridByColumns);
  if (vertical) {
    // RectIn adds the anchors' span to sizeDelta, so it is taken off here: content of 210
    // stretched over a parent of 600 stores -390.
    sizeDelta.y = along - (anchorMax.y - anchorMin.y) * p.h;
  } else {
    sizeDelta.x = along - (anchorMax.x - anchorMin.x) * p.w;
  }
}

UIElement* UIElement::Find(std::string_view path) {
  return Platform::Scene::FindByPath(this, path, [](const UIElement& e) -> std::string_view { return e.mName; });
}

std::string UIElement::Path() const {
  // A window root points at its layout rectangle without being its child:
  // its path starts at itself.
  std::string out = mName;
  const UIElement* at = this;
  while (at->mParent != nullptr) {
    const auto& c = at->mParent->mChildren;
    if (std::none_of(c.begin(), c.end(), [at](const auto& p) { return p.get() == at; })) break;
    at = at->mParent;
    out = at->mName + "/" + out;
  }
  return out;
}

void UIElement::SetFixed(Vec2 anchor, Vec2 size, Vec2 offset) {
  anchorMin = anchor;
  anchorMax = anchor;
  sizeDelta = size;
  anchoredPosition = offset;
}

void UIElement::SetStretch(float left, float top, float right, float bottom) {
  anchorMin = Vec2{0.0f, 0.0f};
  anchorMax = Vec2{1.0f, 1.0f};
  pivot = Vec2{0.5f, 0.5f};
  // Insets of 10 left and 30 right in a width of 200 give a width of 160 centred at 90, so it runs
  // from 10 to 170.
  sizeDelta = Vec2{-(left + right), -(top + bottom)};
  anchoredPosition = Vec2{(left - right) * 0.5f, (top - bottom) * 0.5f};
}

Rect UIElement::WorldRect() const {
  // Top-down over the chain of parents without recursion; a very deep
  // tree continues from the element where the chain ends.
  constexpr int32_t CHAIN = 32;
  const UIElement* chain[CHAIN];
  int32_t n = 0;
  const UIElement* at = this;
  while (at->mParent != nullptr && n < CHAIN) {
    chain[n++] = at;
    at = at->mParent;
  }
  // A parent still left here means the chain filled up: 40 levels down, the first 32 are collected
  // and one further call resolves the rest.
  Rect r = at->mParent == nullptr ? at->rootRect : at->WorldRect();
  while (n > 0) r = chain[--n]->RectIn(r);
  return r;
}


bool UIElement::ActiveInHierarchy() const {
  for (const UIElement* at = this; at != nullptr; at = at->mParent) {
    if (!at->activeSelf) return false;
  }
  return true;
}

float UIElement::EffectiveAlpha() const {
  float a = 1.0f;
  for (const UIElement* at = this; at != nullptr; at = at->mParent) {
    // Nested groups multiply: 0.5 inside 0.5 gives 0.25.
    if (at->hasCanvasGroup) a *= at->canvasGroup.alpha;
  }
  return a;
}

bool UIElement::EffectiveInteractable() const {
  for (const UIElement* at = this; at != nullptr; at = at->mParent) {
    if (at->hasCanvasGroup && !at->canvasGroup.interactable) return false;
  }
  return true;
}

bool UIElement::EffectiveBlocksRaycasts() const {
  for (const UIElement* at = this; at != nullptr; at = at->mParent) {
    if (at->hasCanvasGroup && !at->canvasGroup.blocksRaycasts) return false;
  }
  return true;
}

namespace {
int32_t gNextInstanceId = 1;
}

std::weak_ptr<const void> UIElement::Life() const {
  // Made on first request and then kept, so the number stays the same for the element's lifetime.
  // The element holds the only lasting reference, which is what makes the token expire with it.
  if (!mLife) mLife = std::make_shared<const int32_t>(gNextInstanceId++);
  return mLife;
}

int32_t UIElement::InstanceId() const {
  if (!mLife) Life();
  return *mLife;
}

void UIElement::RemoveHandler(IPointerHandler* handler) {
  // Removes every entry of this handler without deleting it. Iterators into the list do not
  // survive this.
  handlers.erase(std::remove(handlers.begin(), handlers.end(), handler), handlers.end());
}

}  // namespace Client::UI
