/*
 * Searches a UI tree for reward cells that spill out of their slots, and compares one close button
 * with a fixed look and place. Both public functions start an empty list, append a text line for
 * each mismatch and return it, so an empty result means nothing differed. Rectangles are compared
 * in world coordinates, and nothing is kept between calls.
 */
#include "testing/ui/CellsInSlots.h"

#include <cmath>
#include <cstdio>

namespace Testing::Ui {

namespace {

using Client::UI::Color;
using Client::UI::Rect;
using Client::UI::UIElement;
using Client::UI::Vec2;

// Child names that together mark an element as a reward cell.
constexpr const char* PARTS[] = {"icon", "usedBy", "level", "rune0", "rune1", "count"};

// Looks at direct children only and needs every name in PARTS; further children do not matter.
bool IsRewardCell(const UIElement& e) {
  for (const char* part : PARTS) {
    bool found = false;
    for (const auto& c : e.children()) found = found || c->name() == part;
    if (!found) return false;
  }
  return true;
}

// Each edge may overshoot by half a unit: against a left edge at 100, a cell at 99.6 passes and
// one at 99.4 fails.
bool Inside(const Rect& in, const Rect& out) {
  constexpr float SLACK = 0.5f;
  return in.x >= out.x - SLACK && in.y >= out.y - SLACK && in.x + in.w <= out.x + out.w + SLACK &&
         in.y + in.h <= out.y + out.h + SLACK;
}

// Only the numbers go through the fixed buffer, so a long path in `what` is never cut.
std::string Line(const std::string& what, const Rect& in, const Rect& out) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, " (%.1f %.1f %.1f x %.1f in %.1f %.1f %.1f x %.1f)", in.x, in.y, in.w, in.h, out.x,
                out.y, out.w, out.h);
  return what + buffer;
}

void Walk(const UIElement& e, std::vector<std::string>& faults) {
  const UIElement* slot = e.parent();
  // The parent is tested for null first, because the root of a tree may have none.
  if (slot != nullptr && IsRewardCell(e) && slot->layoutGroup.kind == UIElement::LayoutGroup::Kind::None) {
    const Rect cell = e.WorldRect();
    const Rect room = slot->WorldRect();
    if (!Inside(cell, room)) faults.push_back(Line(e.Path() + " leaves its slot", cell, room));
    // Every direct child is held to the cell's own rectangle, not the slot's.
    for (const auto& c : e.children()) {
      const Rect part = c->WorldRect();
      if (!Inside(part, cell)) faults.push_back(Line(c->Path() + " leaves its cell", part, cell));
    }
  }
  // Descends even below a faulty cell, so one walk gathers all faults.
  for (const auto& c : e.children()) Walk(*c, faults);
}

}  // namespace

std::vector<std::string> CellsOutsideTheirSlots(const UIElement& root) {
  std::vector<std::string> faults;
  Walk(root, faults);
  return faults;
}

// With a parent at (0, 0), 1000 wide, and an inset of (10, 20), the expected corner is x = 1000 -
// 10 - 96 = 894, y = 20.
std::vector<std::string> NotTheSharedClose(const UIElement& close, Vec2 inset) {
  std::vector<std::string> faults;
  const std::string at = close.Path();
  if (close.sprite != "UI/close") faults.push_back(at + ": sprite " + close.sprite);
  if (close.color != (Color{0xC0, 0x39, 0x2B, 0xFF})) faults.push_back(at + ": not the red fill");
  if (close.borderColor != (Color{0x7B, 0x1E, 0x15, 0xFF}) || close.borderWidth != 4.0f) faults.push_back(at + ": not the outline");
  const UIElement* caption = nullptr;
  for (const auto& c : close.children()) caption = c->name() == "caption" ? c.get() : caption;
  if (caption == nullptr || caption->text != "\u00D7") faults.push_back(at + ": no cross");
  const Rect r = close.WorldRect();
  // Without a parent the button is measured against its own rectangle.
  const Rect parent = close.parent() != nullptr ? close.parent()->WorldRect() : r;
  const Rect want{parent.x + parent.w - inset.x - 96.0f, parent.y + inset.y, 96.0f, 96.0f};
  if (std::fabs(r.x - want.x) > 0.01f || std::fabs(r.y - want.y) > 0.01f || std::fabs(r.w - want.w) > 0.01f ||
      std::fabs(r.h - want.h) > 0.01f) {
    faults.push_back(Line(at + " is not at its corner", r, want));
  }
  return faults;
}

}  // namespace Testing::Ui
