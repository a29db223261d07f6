#pragma once

// What a scene node draws and the list a frame draws: shape renderers (a
// template's shape by name), sprite renderers (a sprite by path) and trail
// renderers (a sprite drawn along the path its node moved), each
// with a colour, named material colours ("_ColorAdd" is added to the
// colour) and a sorting order. The frame's list holds every enabled
// renderer of every node active in the hierarchy, back to front: lower
// sorting orders first, then farther (larger world z) first, then in tree
// order (a node before its children, children in order).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/RenderTypes.h"
#include "platform/scene/SceneNode.h"

namespace Platform::Scene {

using Render::Color;

class SkeletonAnimation;
struct ArtSprite;

struct SceneRenderer {
  // Skeleton: a rigged skeleton's slots, each the sprite it shows, posed
  // by its bones (set by whoever owns the skeleton; never read from files).
  enum class Kind : uint8_t { Shape = 0, Sprite = 1, Trail = 2, Skeleton = 3 };
  static constexpr std::string_view COLOR_ADD = "_ColorAdd";

  Kind kind = Kind::Sprite;
  std::string asset;
  Color color = Render::WHITE;
  int32_t sortingOrder = 0;
  bool enabled = true;
  // Kind::Skeleton: the skeleton and, per slot, its sprite (null: none);
  // both owned elsewhere and outliving the renderer's drawing.
  const SkeletonAnimation* skeleton = nullptr;
  const std::vector<const ArtSprite*>* slotSprites = nullptr;

  // Material colours by name; setting one again replaces it.
  void SetColor(std::string_view name, Color value);
  // Black (nothing added) when the material has none of that name.
  Color GetColor(std::string_view name) const;
  bool HasColor(std::string_view name) const;
  void ClearColors() { mColors.clear(); }
  // A trail forgets the path drawn so far (headless: it counts the clears).
  void ClearTrail() { ++trailClears; }
  uint32_t trailClears = 0;

 private:
  std::vector<std::pair<std::string, Color>> mColors;
};

struct DrawItem {
  const SceneNode* node = nullptr;
  const SceneRenderer* renderer = nullptr;
  Vector3 position;
  Vector3 scale;
  // The renderer's colour with the red, green and blue of "_ColorAdd"
  // added (capped at 255); its alpha stays the renderer's.
  Color color;
  int32_t sortingOrder = 0;
  // The renderer's place in the scene's list (the last tie-break).
  uint32_t sequence = 0;
};

// Renderers hang off nodes by pointer (owned by whoever made them, e.g. a
// template instance); the scene keeps which node each is on.
class SceneRenderers {
 public:
  SceneRenderer& Add(const SceneNode& node);
  // Every renderer of the node (and of nothing else).
  void RemoveAll(const SceneNode& node);
  // Every renderer of the node and of the nodes below it.
  void RemoveTree(const SceneNode& root);
  // Appends the renderers of the node and of the nodes below it, in the
  // order they were added.
  void CollectTree(const SceneNode& root, std::vector<SceneRenderer*>& out) const;
  size_t Count() const { return mEntries.size(); }
  // Fills `out` (cleared first; its capacity kept) for one frame; with
  // room enough it allocates nothing.
  void CollectDrawList(std::vector<DrawItem>& out) const;

 private:
  struct Entry {
    const SceneNode* node;
    std::unique_ptr<SceneRenderer> renderer;
  };
  std::vector<Entry> mEntries;
};

}  // namespace Platform::Scene
