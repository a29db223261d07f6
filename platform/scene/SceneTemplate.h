#pragma once

// Scene templates by asset path: a tree of named nodes with their active
// flags, transforms, renderers and components (a type name with text
// properties that the view reads), instantiated as scene nodes whose
// renderers join a scene's renderer list. A compiled template file holds
// every template of the content; its reader refuses damaged bytes with one
// line saying what and where, never a crash.
//
// The file (little-endian): "VTPL", version u16, template count u32, then
// per template its path and root node. A node: name, flags u8 (bit 0
// active), position, Euler angles (degrees) and scale (3 x f32 each),
// renderer count u16 and renderers (kind u8, asset, colour RGBA, sorting
// order i32, material colour count u16 and (name, RGBA) pairs), component
// count u16 and components (type, property count u16 and (key, value)
// pairs), child count u16 and children. A text is a u16 length and UTF-8
// bytes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/SceneDrawList.h"
#include "platform/scene/SceneNode.h"

namespace Platform::Scene {

struct TemplateComponent {
  std::string type;
  std::vector<std::pair<std::string, std::string>> properties;
  // Null when the component has no such property.
  const std::string* Find(std::string_view key) const;
  bool operator==(const TemplateComponent&) const = default;
};

struct TemplateRenderer {
  SceneRenderer::Kind kind = SceneRenderer::Kind::Sprite;
  std::string asset;
  Color color = Render::WHITE;
  int32_t sortingOrder = 0;
  std::vector<std::pair<std::string, Color>> materialColors;
  bool operator==(const TemplateRenderer&) const = default;
};

struct TemplateNode {
  std::string name;
  bool active = true;
  Vector3 position;
  // Degrees, turned as Quaternion::Euler does.
  Vector3 euler;
  Vector3 scale{1.0f, 1.0f, 1.0f};
  std::vector<TemplateRenderer> renderers;
  std::vector<TemplateComponent> components;
  std::vector<TemplateNode> children;
  bool operator==(const TemplateNode&) const = default;
};

struct SceneTemplate {
  std::string path;
  TemplateNode root;

  // A new tree of nodes; each template renderer becomes one of `renderers`
  // on its node.
  std::unique_ptr<SceneNode> Instantiate(SceneRenderers& renderers) const;
  // The first component of that type on the root, or null.
  const TemplateComponent* RootComponent(std::string_view type) const;
  bool operator==(const SceneTemplate&) const = default;
};

class SceneTemplateLibrary {
 public:
  static constexpr uint16_t VERSION = 1;
  static constexpr size_t MAX_TEXT = 1024;
  static constexpr int32_t MAX_DEPTH = 32;
  static constexpr size_t MAX_NODES = 65536;

  // The compiled form of `templates` (paths are not checked here).
  static std::vector<uint8_t> Write(const std::vector<SceneTemplate>& templates);
  // Replaces the library with the file's templates; on a fault keeps
  // nothing and says why and at which byte in `error`.
  bool Read(const uint8_t* data, size_t size, std::string& error);

  const SceneTemplate* Find(std::string_view path) const;
  size_t Count() const { return mTemplates.size(); }
  const std::vector<SceneTemplate>& Templates() const { return mTemplates; }

 private:
  std::vector<SceneTemplate> mTemplates;
  std::map<std::string, size_t, std::less<>> mByPath;
};

}  // namespace Platform::Scene
