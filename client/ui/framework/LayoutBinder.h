#pragma once

// How a screen's code reaches the elements of its layout: a window (or a
// list row) is built from its layout, then each field is bound by its path
// from the root. A path the layout lacks gives one error line naming the
// layout's file, the layout and the path, and an empty element made there,
// hidden, so that the code goes on and the screen opens with what it has.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/UIElement.h"
#include "client/ui/framework/WindowLayouts.h"

namespace Client::UI {

class LayoutBinder {
 public:
  // Builds layout `layout` into `window` (elements, machines, lists).
  LayoutBinder(ArvBaseWindow& window, std::string_view layout);
  // Binds below `root`, which the caller built from `layout` (a list's row
  // from its template, a part); buttons made here are the caller's.
  LayoutBinder(UIElement& root, std::string_view layout);
  // Binds a list row the caller built with its machines (BuildRow with a
  // RowMachines); its buttons are widgets of `owner`.
  LayoutBinder(ArvBaseWindow& owner, UIElement& row, std::string_view layout, const WindowLayouts::RowMachines& machines);

  bool Built() const { return mBuilt; }
  UIElement& Root() { return *mRoot; }
  // The element at `path` ("" is the root); never null.
  UIElement& Element(std::string_view path);
  // The element at `path` as a button of the window: its "caption" child
  // (when there is one) as the caption, the element's own machine as the
  // machine of its looks. Only with a window (or a row's owner).
  ArvButton& Button(std::string_view path);
  // The same as a button the caller owns (rows).
  std::unique_ptr<ArvButton> OwnButton(std::string_view path);
  // The machine the layout made for the element at `path` (null: none).
  AnimationMachine* Machine(std::string_view path);
  // The list the layout made at `path`; one made there when the layout has
  // none (with the error line). Only with a window.
  ArvVerticalScroll& VerticalList(std::string_view path);
  ArvHorizontalScroll& HorizontalList(std::string_view path);

  // The layout of a window's own root name when there is one, else
  // `fallback` (windows of one class under several names).
  static std::string LayoutFor(std::string_view rootName, std::string_view fallback);
  // Wires a button for the looks its layout gives (caption, machine).
  static void Dress(ArvButton& button, UIElement& element, AnimationMachine* machine);

 private:
  template <class Scroll>
  Scroll& List(std::string_view path);
  void Missing(std::string_view path, const char* what);

  ArvBaseWindow* mWindow = nullptr;
  const WindowLayouts::RowMachines* mRowMachines = nullptr;
  UIElement* mRoot = nullptr;
  std::string mLayout;
  bool mBuilt = false;
};

}  // namespace Client::UI
