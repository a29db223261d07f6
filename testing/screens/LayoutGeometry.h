#pragma once

// What the layout files say about an element, worked out by the tests on
// their own: the authored XML of content/ui/Layouts.xml and
// content/ui/screens/*.xml read again here (a folder's attributes are its
// values, `use` takes another layout's values and elements under the
// element's own), and the element's rectangle placed by its anchors,
// pivot, position and size (or stretch) inside its parents on a canvas of
// a given size. The pictures' expected rectangles and colours come from
// here, never from the client's element tree or its renderer.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/RenderTypes.h"

namespace Testing::Screens {

class LayoutGeometry {
 public:
  struct Node {
    std::string name;
    std::map<std::string, std::string> values;
    std::vector<Node> children;
    std::vector<Node> row;
    std::string file;
  };
  struct Element {
    // Canvas units.
    Platform::Render::Rect rect;
    const Node* node = nullptr;
    std::optional<Platform::Render::Color> color;
    std::optional<Platform::Render::Color> border;
    float borderWidth = 0.0f;
    std::string term;
    std::string text;
    int32_t fontSize = 24;
    std::string image;
    // Inactive itself or below an inactive parent.
    bool hidden = false;
  };

  // Reads the files of the source tree.
  LayoutGeometry();

  // "Layout/a/b" on a canvas of that size (1920 x 1080 at 16:9).
  std::optional<Element> Find(const std::string& path, Platform::Render::Vec2 canvas = {1920.0f, 1080.0f}) const;
  // The row template of the list at "Layout/a/list" (its values resolved)
  // and the list's spacing.
  std::optional<Element> Row(const std::string& listPath) const;
  float ListSpacing(const std::string& listPath) const;
  // The layout resolved (its `use` taken in), or null.
  const Node* Layout(const std::string& name) const;

  static std::optional<Platform::Render::Color> ParseColor(const std::string& text);

 private:
  Node Resolve(const Node& n, int32_t depth) const;
  std::map<std::string, Node> mRaw;
  mutable std::map<std::string, std::shared_ptr<Node>> mResolved;
};

}  // namespace Testing::Screens
