#pragma once

// The global map: a horizontally scrolling scene seen by an orthographic
// camera, with one point per story act and four feature points (tower,
// arena, daily missions, seasonal missions). The window turns the scene
// on while it is shown; the points show whether they are open, their act's
// progress, an easy or hard mark and a new badge, and a selection mark
// rests on the place the player should go next.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/PointerProxies.h"
#include "client/ui/framework/UITime.h"
#include "platform/scene/SceneCamera.h"
#include "platform/scene/SceneNode.h"

namespace Client::UI {

class GlobalMapManager;

// One point of the map: an act or a feature.
class GlobalMapProxy {
 public:
  GlobalMapProxy(GlobalMapManager& manager, ArvBaseWindow& window, UIElement& parent, const std::string& name,
                 int32_t buttonId, Platform::Scene::Vector3 worldPosition);
  GlobalMapProxy(const GlobalMapProxy&) = delete;
  GlobalMapProxy& operator=(const GlobalMapProxy&) = delete;

  // A feature point from its building.
  void Init(const ArvMeta::Inventory::BuildingItem& buildingItem);
  void IsNew(bool value);
  void IsHardMode(bool value);
  void IsEasyMode(bool value);

  int32_t buttonId = 0;
  GlobalMapManager* manager = nullptr;
  Platform::Scene::Vector3 worldPosition;
  UIElement* root = nullptr;
  UIElement* nameLabel = nullptr;
  UIElement* progressGroup = nullptr;
  UIElement* progressLabel = nullptr;
  ArvButton* button = nullptr;
  std::unique_ptr<AnimationMachine> indicatorAnimationMachine;
  UIElement* indicatorMark = nullptr;
  UIElement* easyModeGroup = nullptr;
  UIElement* hardModeGroup = nullptr;
  UIElement* newBadgeGroup = nullptr;
  UIElement* newBadgeLabel = nullptr;
  std::unique_ptr<AnimationMachine> newBadgeAnimationMachine;
};

class GlobalMapManager final : public IUIUpdate {
 public:
  // Point ids: acts by chapter index, then the features.
  enum class GlobalMapButtons : int32_t {
    Act1 = 0, Act2, Act3, Act4, Act5, Act6, Act7, Act8, Act9, Act10, Act11, Act12,
    Tower = 100,
    AsyncPvp = 101,
    DailyMission = 102,
    Aggregator = 103,
  };
  static constexpr int32_t ACTS = 12;

  // Where the points stand and how far the map runs (x least, y greatest).
  // The first act stands under the middle of the features' row, so a map
  // that opens on it shows it in the middle of the view.
  struct Layout {
    std::vector<Platform::Scene::Vector3> actPositions;
    Platform::Scene::Vector3 towerPosition{-6.0f, 2.5f, 0.0f};
    Platform::Scene::Vector3 asyncPvpPosition{-2.0f, 2.5f, 0.0f};
    Platform::Scene::Vector3 dailyMissionPosition{2.0f, 2.5f, 0.0f};
    Platform::Scene::Vector3 aggregatorPosition{6.0f, 2.5f, 0.0f};
    Vec2 xConstraints{-9.5f, 53.0f};
    // The room the map keeps right of its last shown point.
    float rightMargin = 3.5f;
    float orthographicSize = 5.0f;
    static Layout Default();
  };

  // The points are made under `layer` (acts in its "acts" child, features
  // by name); `layer` is also the drag area.
  GlobalMapManager(ArvBaseWindow& window, UIElement& layer, Layout layout = Layout::Default());
  ~GlobalMapManager() override;
  GlobalMapManager(const GlobalMapManager&) = delete;
  GlobalMapManager& operator=(const GlobalMapManager&) = delete;

  static GlobalMapManager* instance;

  void SetEnable(bool enable);
  bool IsEnabled() const { return mEnabled; }
  void OnButtonClick(int32_t buttonType);
  // Moves the camera's target onto the point and gives its rectangle on
  // screen; false (nothing focused) when no point has the id.
  bool FindAndFocus(int32_t id, Rect& rect);
  GlobalMapProxy* FindProxy(int32_t id) const;

  Platform::Scene::Vector3 ClampPos(Platform::Scene::Vector3 pos) const;
  bool CanDrag() const;
  void OnDragStart(int32_t pointerId, Vec2 canvasPosition);
  void OnDrag(int32_t pointerId, Vec2 canvasPosition);
  // One frame of `dt` real seconds.
  void Update(float dt);
  void UIUpdate() override;

  void InitChapterProxys();
  void InitButtonProxys();

  Platform::Scene::SceneCamera& mapCamera() { return *mCamera; }
  Platform::Scene::SceneNode& cameraNode() { return mCameraNode; }
  const std::vector<std::unique_ptr<GlobalMapProxy>>& proxys() const { return mProxys; }
  // The point the selection mark rests on, or -1 before the first.
  int32_t SelectedId() const { return mSelectedId; }

  Vec2 xConstraints;
  // The whole map's right bound; the map ends earlier when the campaign has
  // fewer chapters than it has places.
  float mapRight = 0.0f;
  float rightMargin = 0.0f;
  float dragEasing = 20.0f;
  Vec2 dragStart;
  Platform::Scene::Vector3 targetPos;
  int32_t startTouchId = -1000;
  float cameraHalfWidth = 0.0f;
  std::unique_ptr<AnimationMachine> selectedIndicator;
  UIElement* selectedIndicatorMark = nullptr;
  AnimationMachine animationMachine;

 private:
  void PlacePoints();
  void MoveIndicator(GlobalMapProxy* proxy);
  void SyncScreen();
  Platform::Scene::Vector3 WorldUnder(Vec2 canvasPosition) const;

  UIElement* mLayer;
  Platform::Scene::SceneNode mCameraNode{"GlobalMapCamera"};
  std::unique_ptr<Platform::Scene::SceneCamera> mCamera;
  std::unique_ptr<UIDragProxy> mDragArea;
  std::vector<std::unique_ptr<GlobalMapProxy>> mProxys;
  Platform::Scene::Vector3 mIndicatorPosition;
  int32_t mSelectedId = -1;
  bool mEnabled = true;
};

// Window 97: the map scene is on while it is shown.
class GlobalMapWindow final : public ArvBaseWindow {
 public:
  GlobalMapWindow();
  ~GlobalMapWindow() override;
  ArvButton* closeButton = nullptr;
  UIElement* headerLabel = nullptr;
  void Awake() override;
  void OnShow() override;
  void OnHide() override;
  GlobalMapManager& manager() { return *mManager; }

 private:
  std::unique_ptr<GlobalMapManager> mManager;
};

}  // namespace Client::UI
