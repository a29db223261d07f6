#pragma once

// Kinds the battle view's parts share: a unit's side as its widgets show
// it, the decals' kinds, and the target indicator a decal stands for.

#include <cstdint>

#include "client/ui/battle/AnchorsManager.h"

namespace Platform::Scene {
class SceneNode;
}

namespace Client::Battle::View {

enum class UnitRole : int32_t { Enemy = 0, Ally = 1, Player = 2 };

enum class DecalType : int32_t {
  None = 0,
  AreaOfTargeting = 1,
  TargetSelector = 2,
  TargetIndicator = 3,
  StrongTargetIndicator = 4,
};

// The view-side decal the target indicator is (the decals' base implements it).
class ITargetIndicatorDecal {
 public:
  virtual ~ITargetIndicatorDecal() = default;
  // The anchor of the target it shows on.
  virtual AnchorType DecalAnchor() const = 0;
  virtual void Init(DecalType type) = 0;
  virtual void Show(Platform::Scene::SceneNode& anchor) = 0;
};

}  // namespace Client::Battle::View
