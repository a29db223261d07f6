#pragma once

// The logic-shape debug view: the areas the trusted logic works with
// (rectangles, hollow rectangles, circles, rings and their sectors) as
// pooled scene objects whose measures a developer can read. A removed shape
// stays one second of real time ("coma") before it goes back to its pool.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "battle/common/debug/DebugChannel.h"
#include "battle/common/geometry/CircleSector.h"
#include "battle/common/geometry/Shapes2d.h"
#include "client/ui/battle/ViewObject.h"
#include "platform/loop/EngineLoop.h"
#include "platform/render/RenderTypes.h"
#include "platform/scene/SceneGizmos.h"

namespace Client::Battle::View {

using Shared::Battle::LogicInfoId;
using Shared::Battle::LogicInfoType;

enum class LifeState : uint8_t { Alive = 0, Coma = 1, ReadyToDie = 2, Dead = 3 };

// Three decimals, halves away from zero (so -2 stays -2, not -1.999).
float CropParam(float value);
// A negative angle (degrees) gets 360 added.
float CropAngle(float degrees);

class LogicInfoMonoBehavior : public ViewObject {
 public:
  explicit LogicInfoMonoBehavior(LogicInfoType type) : ViewObject("Logic"), InfoType(type) {}

  void OnRetain() override;
  void OnRelease() override;
  virtual void ReadyToDie();
  // Once per fixed step of the engine.
  virtual void FixedUpdate() {}
  bool IsNeedToDestroy() const { return State == LifeState::ReadyToDie || State == LifeState::Dead; }
  bool enabled() const { return mEnabled; }

  LogicInfoId Id = LogicInfoId::Invalid;
  LogicInfoId OwnerId = LogicInfoId::Invalid;
  LogicInfoType InfoType;
  std::string Name;
  LifeState State = LifeState::Dead;
  Platform::Render::Color color;

 protected:
  void InitBase(const Shared::Battle::ILogicInfo& info);

 private:
  bool mEnabled = false;
};

class LogicGeometryMonoBehavior : public LogicInfoMonoBehavior {
 public:
  using LogicInfoMonoBehavior::LogicInfoMonoBehavior;

  void ReadyToDie() override;
  void FixedUpdate() override;
  // While enabled: a yellow sphere of radius 0.1 at the centre.
  void OnDrawGizmosBase(Platform::Scene::SceneGizmos& gizmos) const;
  // Tells the record's shape by its type: false when this is another shape.
  virtual bool Init(const Shared::Battle::ILogicInfo& info) = 0;
  virtual bool UpdateLogic(const Shared::Battle::ILogicInfoUpdate& update) = 0;

  Geom2d::Vector Center;
  Geom2d::Vector Direction;
  float mComaTimeout = 1.0f;
  float mDeathTime = 0.0f;

 protected:
  void UpdateBaseGeometry(const Shared::Battle::ILogicGeometryUpdate& update);
};

class RectLogicMonoBehavior final : public LogicGeometryMonoBehavior {
 public:
  RectLogicMonoBehavior() : LogicGeometryMonoBehavior(LogicInfoType::RectGeometry) {}
  bool Init(const Shared::Battle::ILogicInfo& info) override;
  bool UpdateLogic(const Shared::Battle::ILogicInfoUpdate& update) override;

  Geom2d::Quad Quad;
  Platform::Engine::Vector3 mPoints[4];
  float Width = 0, Height = 0, dX = 0, dY = 0, Rotation = 0;
};

class HollowRectLogicMonoBehavior final : public LogicGeometryMonoBehavior {
 public:
  HollowRectLogicMonoBehavior() : LogicGeometryMonoBehavior(LogicInfoType::HollowRectGeometry) {}
  bool Init(const Shared::Battle::ILogicInfo& info) override;
  bool UpdateLogic(const Shared::Battle::ILogicInfoUpdate& update) override;

  Geom2d::Quad OuterQuad;
  Geom2d::Quad InnerQuad;
  Platform::Engine::Vector3 mOuterPoints[4];
  Platform::Engine::Vector3 mInnerPoints[4];
  float WidthOuter = 0, HeightOuter = 0, WidthInner = 0, HeightInner = 0, dX = 0, dY = 0, Rotation = 0;
  Platform::Render::Color colorInner;
};

class CircleLogicMonoBehavior final : public LogicGeometryMonoBehavior {
 public:
  CircleLogicMonoBehavior() : LogicGeometryMonoBehavior(LogicInfoType::CircleGeometry) {}
  bool Init(const Shared::Battle::ILogicInfo& info) override;
  bool UpdateLogic(const Shared::Battle::ILogicInfoUpdate& update) override;

  Geom2d::Circle Circle;
  float Radius = 0, dX = 0, dY = 0;
};

class TorusLogicMonoBehavior final : public LogicGeometryMonoBehavior {
 public:
  TorusLogicMonoBehavior() : LogicGeometryMonoBehavior(LogicInfoType::TorusGeometry) {}
  bool Init(const Shared::Battle::ILogicInfo& info) override;
  bool UpdateLogic(const Shared::Battle::ILogicInfoUpdate& update) override;

  Geom2d::Circle OuterCircle;
  float InnerRadius = 0;
  float RadiusMax = 0, RadiusMin = 0, dX = 0, dY = 0;
  Platform::Render::Color colorInner;
};

class CircleSectorLogicMonoBehavior final : public LogicGeometryMonoBehavior {
 public:
  CircleSectorLogicMonoBehavior() : LogicGeometryMonoBehavior(LogicInfoType::CircleSectorGeometry) {}
  bool Init(const Shared::Battle::ILogicInfo& info) override;
  bool UpdateLogic(const Shared::Battle::ILogicInfoUpdate& update) override;

  Geom2d::CircleSector Sector;
  float Radius = 0, Angle = 0, dX = 0, dY = 0, Rotation = 0;
};

class TorusSectorLogicMonoBehavior final : public LogicGeometryMonoBehavior {
 public:
  TorusSectorLogicMonoBehavior() : LogicGeometryMonoBehavior(LogicInfoType::TorusSectorGeometry) {}
  bool Init(const Shared::Battle::ILogicInfo& info) override;
  bool UpdateLogic(const Shared::Battle::ILogicInfoUpdate& update) override;

  Geom2d::CircleSector OuterSector;
  float InnerRadius = 0;
  float RadiusMax = 0, RadiusMin = 0, Angle = 0, dX = 0, dY = 0, Rotation = 0;
  Platform::Render::Color colorInner;
};

class LogicInfoViewer {
 public:
  static constexpr std::string_view RECT_GEOM_LOGIC_PREFAB = "Assets/_DATA/Prefabs/Logic/RectLogic.prefab";
  static constexpr std::string_view HOLLOW_RECT_GEOM_LOGIC_PREFAB = "Assets/_DATA/Prefabs/Logic/HollowRectLogic.prefab";
  static constexpr std::string_view CIRCLE_GEOM_LOGIC_PREFAB = "Assets/_DATA/Prefabs/Logic/CircleLogic.prefab";
  static constexpr std::string_view TORUS_GEOM_LOGIC_PREFAB = "Assets/_DATA/Prefabs/Logic/TorusLogic.prefab";
  static constexpr std::string_view CIRCLE_SECTOR_GEOM_LOGIC_PREFAB =
      "Assets/_DATA/Prefabs/Logic/CircleSectorLogic.prefab";
  static constexpr std::string_view TORUS_SECTOR_GEOM_LOGIC_PREFAB =
      "Assets/_DATA/Prefabs/Logic/TorusSectorLogic.prefab";
  // The template path of a shape type; empty for Unknown and other values.
  static std::string_view PrefabOf(LogicInfoType type);

  // The "Logic" object hangs under `sceneRoot`; shapes come from `pool`.
  LogicInfoViewer(Platform::Scene::SceneNode& sceneRoot, Client::UI::MacroPool& pool);
  ~LogicInfoViewer();
  LogicInfoViewer(const LogicInfoViewer&) = delete;
  LogicInfoViewer& operator=(const LogicInfoViewer&) = delete;

  void AddLogicVisualizer(const Shared::Battle::ILogicInfo& logic);
  void UpdateLogicVisualizer(const Shared::Battle::ILogicInfoUpdate& update);
  void RemoveLogicVisualizer(LogicInfoId id);
  void DisconnectFromBattle();
  // Once per frame: shapes ready to die go back to their pools.
  void Update();
  // Once per fixed step (the engine loop calls it while the viewer lives).
  void FixedUpdate();

  Platform::Scene::SceneNode& ParentTransform() { return *mParentTransform; }
  LogicInfoMonoBehavior* Find(LogicInfoId id);
  const std::vector<LogicInfoMonoBehavior*>& Shapes() const { return mLogicList; }

 private:
  class FixedStep;
  void CreateLogicBehaviour(const Shared::Battle::ILogicInfo& info);
  void UpdateLogicBehaviour(const Shared::Battle::ILogicInfoUpdate& update);

  Platform::Scene::SceneNode* mParentTransform;
  Client::UI::MacroPool* mPool;
  std::map<LogicInfoId, LogicInfoMonoBehavior*> mLogicDict;
  std::vector<LogicInfoMonoBehavior*> mLogicList;
  std::unique_ptr<FixedStep> mFixedStep;
};

}  // namespace Client::Battle::View
