#pragma once

// Window layouts as authored data: storage-tree XML with a folder per
// window under "Layouts", whose values set the window root's parts and
// whose sub-folders are its elements, in drawing order, each again with
// values and sub-folders. Values (all optional):
//   anchor, anchorMin, anchorMax, pivot, position, size, scale  "x y"
//   stretch "left top right bottom" (insets over the parent)
//   active, raycast, ignoreLayout, mesh (a mesh graphic)        bool
//   image (sprite path, may be empty), color, textColor         "#RRGGBB[AA]"
//   text, fontSize, align (Left, Center, Right)
//   group (a canvas group), alpha, interactable, blocksRaycasts
//   layout (None, Vertical, Horizontal, Grid), spacing, cellSize,
//   gridSpacing, constraintCount, byColumns
// A bad value, an unknown key, two siblings of one name or two windows of
// one name give one error line naming the file, the window and the
// element; that window's layout is left out, the others load. Windows bind
// their fields by element path once the layout is built.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/framework/UIElement.h"

namespace Client::UI {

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
  // The element at `path` under `root`; null with the error line
  // "{file}: {window}: missing element '{path}'" when absent.
  static UIElement* Bind(UIElement& root, std::string_view path);
};

}  // namespace Client::UI
