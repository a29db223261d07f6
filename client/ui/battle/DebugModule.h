#pragma once

// The battle view's two small developer modules: DebugModule keeps a gizmo
// drawer of the battle's units (DebugWorldViewer, under the scene's "Debug"
// object), XDebugModule shows the texts of GUI debug blueprints in the
// cheat window's stats panel (GUIDebug runs those blueprints). Main thread
// only.

#include <memory>
#include <string>
#include <vector>

#include "battle/common/debug/DebugChannel.h"
#include "battle/common/entities/EntityTypes.h"
#include "client/battle/world/ClientMessages.h"
#include "platform/render/RenderTypes.h"
#include "platform/scene/SceneGizmos.h"
#include "platform/scene/SceneNode.h"

namespace Shared::Battle {
class IUnit;
}

namespace Client::Battle::View {

// Draws the units it holds as editor gizmos: a wire sphere of the unit's
// body at its position and an arrow along its direction; the player's unit
// yellow, its team green, the others red. Dead units are left out.
class DebugWorldViewer {
 public:
  static constexpr Platform::Render::Color PLAYER = Platform::Render::Color::Rgb(241, 196, 15);
  static constexpr Platform::Render::Color ALLY = Platform::Render::Color::Rgb(46, 204, 113);
  static constexpr Platform::Render::Color ENEMY = Platform::Render::Color::Rgb(231, 76, 60);
  static constexpr float ARROW_ANGLE = 25.0f;
  static constexpr float ARROW_SIZE = 0.3f;

  Shared::Battle::IUnit* PlayerUnit = nullptr;
  // A unit already held stays where it is.
  void AddUnit(Shared::Battle::IUnit& unit);
  void RemoveUnit(Shared::Battle::Common::EntityId id);
  void RemoveAllUnits() { mUnits.clear(); }
  size_t Count() const { return mUnits.size(); }
  // The units in the order they were added.
  const std::vector<Shared::Battle::IUnit*>& Units() const { return mUnits; }
  void OnDrawGizmos(Platform::Scene::SceneGizmos& gizmos) const;

 private:
  std::vector<Shared::Battle::IUnit*> mUnits;
};

class DebugModule {
 public:
  // Finds or makes "Debug" below `scene` and "UnitsGizmos" below it.
  explicit DebugModule(Platform::Scene::SceneNode& scene);
  void ChangePlayerUnit(Shared::Battle::IUnit* unit) { mViewer.PlayerUnit = unit; }
  void AddUnit(Shared::Battle::IUnit& unit) { mViewer.AddUnit(unit); }
  void RemoveUnit(Shared::Battle::Common::EntityId id) { mViewer.RemoveUnit(id); }
  void DisconnectFromBattle();
  DebugWorldViewer& WorldViewer() { return mViewer; }
  Platform::Scene::SceneNode& DebugRoot() { return *debugRoot; }
  Platform::Scene::SceneNode& GizmosObject() { return *mGizmosObject; }

 private:
  Platform::Scene::SceneNode* debugRoot;
  Platform::Scene::SceneNode* mGizmosObject;
  DebugWorldViewer mViewer;
};

// The cheat window's stats panel as the debug texts use it (the cheat
// window implements it).
class IDebugStatsWindow {
 public:
  virtual ~IDebugStatsWindow() = default;
  virtual void ShowStatsPanel(float alpha) = 0;
  virtual void HideStatsPanel() = 0;
  virtual void SetStat(const std::string& path, const std::string& text) = 0;
};

class XDebugModule final : public IXDebugBlueprintModule {
 public:
  static constexpr float STATS_ALPHA = 0.75f;
  // Finds the open cheat window and keeps it; with one, shows its stats
  // panel. The arguments are not used.
  void InstantiatePrefab(const std::string& id, const std::string& path, Geom3d::Vector3 position,
                         float duration) override;
  void DestroyInstance(const std::string& id) override;
  void SetText(const std::string& id, const std::string& path, const std::string& text) override;
  // Forgets the cheat window (it may close after the battle).
  void Forget() { _lobbyCheatsWindow = nullptr; }

 private:
  IDebugStatsWindow* _lobbyCheatsWindow = nullptr;
};

// Runs a GUI debug blueprint's messages on the viewer's XDebug module.
class GUIDebug final : public AbstractDebugBlueprintTypeExecutor {
 public:
  explicit GUIDebug(const Shared::Battle::Common::GUIDebugDataHandler* data) : Data(data) {}
  void Execute(IBlueprintViewer& viewer) override;
  // The factory the client's debug blueprints make their executor with.
  static Untrusted::GuiDebugExecutorFactory Factory();

  const Shared::Battle::Common::GUIDebugDataHandler* Data;
};

}  // namespace Client::Battle::View
