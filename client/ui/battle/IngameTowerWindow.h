#pragma once

// A tower battle's hero queue: the row of small portraits with the stage,
// and, when the fighting hero changes, a large preview that freezes the
// battle for a few seconds of real time and then restarts it after a
// countdown. Also the script's paid revive of the tower heroes, and the
// tower's revive rules as the base screens provide them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/PlayerData.h"
#include "client/ui/battle/HudModuleHooks.h"
#include "client/ui/battle/IngameUserInputWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/PointerProxies.h"
#include "client/ui/framework/UITime.h"

namespace Shared::Meta::Common {
class TowerMissionsBuildingClientItem;
}
namespace Client::UI {
class ArvButtonWithPrices;
}

namespace Client::Battle::View {

using Shared::Battle::Common::PlayerHero;
using TowerBuilding = Shared::Meta::Common::TowerMissionsBuildingClientItem;

// Whether the tower still allows reviving its heroes, and the revive.
class ITowerReviveRules {
 public:
  virtual ~ITowerReviveRules() = default;
  virtual bool CanRevive(const TowerBuilding& building) = 0;
  // Revives for the next price; `onError` when offline or none is left.
  virtual void TryRevive(TowerBuilding& building, std::function<void()> onSuccess, std::function<void()> onError) = 0;
};

struct TowerMissionsBuildingExtensions {
  // Not owned; null: no rules, so no revive.
  static void SetRules(ITowerReviveRules* rules);
  static bool CanRevive(const TowerBuilding& building);
  static void TryRevive(TowerBuilding& building, std::function<void()> onSuccess, std::function<void()> onError);
};

// The small icon of a hero in a skin (the hero's own without that skin);
// empty when the database has no such hero.
std::string HeroSmallIcon(int16_t heroId, int16_t skinId);

// A small portrait of the queue (also the arena's).
class IngameTowerHeroItem final : public Client::UI::MicroPoolObject {
 public:
  explicit IngameTowerHeroItem(Client::UI::UIElement& element);
  Client::UI::UIElement* canvasGroup = nullptr;
  Client::UI::UIElement* character = nullptr;
  Client::UI::UIElement* selected = nullptr;
  Client::UI::UIElement* disabled = nullptr;
  Client::UI::UIClickProxy* clickProxy = nullptr;
  void SetSelected(bool value);
  void SetDisabled(bool value);
  bool IsSelected() const;
  bool IsDisabled() const;
  void OnRetain() override;
  void OnRelease() override;

 private:
  std::unique_ptr<Client::UI::UIClickProxy> mClick;
};

// A large portrait of the preview.
class CharacterSelectItem final : public Client::UI::MicroPoolObject {
 public:
  static constexpr Client::UI::Color characterPurchasedColor{255, 255, 255, 255};
  static constexpr Client::UI::Color characterUnpurchasedColor{90, 90, 90, 255};
  explicit CharacterSelectItem(Client::UI::UIElement& element);
  Client::UI::UIElement* characterImage = nullptr;
  Client::UI::AnimationMachine animationMachine;
  void Init(const PlayerHero& hero);
  void OnRetain() override;
  void OnRelease() override;

 private:
  Client::UI::UIElement* mElement;
};

class IngameTowerWindow final : public Client::UI::ArvBaseWindow, public Client::UI::IUIUpdate, public IHudTowerWindow {
 public:
  IngameTowerWindow();
  ~IngameTowerWindow() override;

  Client::UI::UIElement* parent = nullptr;
  Client::UI::UIElement* bigPreviewParent = nullptr;
  Client::UI::UIElement* bigPreviewGroup = nullptr;
  Client::UI::UIElement* bigPreviewLabel = nullptr;
  Client::UI::UIElement* stageLabel = nullptr;
  Client::UI::UIElement* checkpointLabel = nullptr;
  float showDelay = 3.0f;

  void Awake() override;
  void OnShow() override;
  // The queue in fighting order (not owned; outlives the window's use).
  void Init(const std::vector<const PlayerHero*>& data, int64_t uid);
  void UpdateHero(int16_t descId, int16_t skinId) override;
  void Clear();
  void UIUpdate() override;
  void OnRelease() override;

  int32_t FirstAliveIndex() const { return _firstAliveIndex; }
  const std::vector<IngameTowerHeroItem*>& SmallItems() const { return _spawnedItems; }
  const std::vector<CharacterSelectItem*>& BigItems() const { return _spawnedBigItems; }
  bool PreviewShown() const;

 private:
  void StopPreview();
  bool mHasData = false;
  std::vector<const PlayerHero*> _data;
  std::vector<IngameTowerHeroItem*> _spawnedItems;
  std::vector<CharacterSelectItem*> _spawnedBigItems;
  std::unique_ptr<Client::UI::MicroPool<IngameTowerHeroItem>> mSmallPool;
  std::unique_ptr<Client::UI::MicroPool<CharacterSelectItem>> mBigPool;
  std::string _stageFormat;
  float _currentShowDelay = 0.0f;
  int32_t _firstAliveIndex = 0;
  int32_t mMade = 0;
};

class IngameTowerPopup final : public IngameUserInputWindow {
 public:
  IngameTowerPopup();
  Client::UI::ArvButtonWithPrices* confirm = nullptr;
  Client::UI::ArvButton* cancel = nullptr;
  Client::UI::UIElement* title = nullptr;
  Client::UI::UIElement* label = nullptr;

  void Awake() override;
  void OnRetain() override;
  void Initialize(IHUDWindowHost* hudModule, const Shared::Battle::Trusted::ManageWindowEvent& eventData) override;
  void OnConfirmClick();
  void OnSuccess();
  void OnCancelClick();
  void OnRelease() override;

 private:
  void Answer(bool result);
};

}  // namespace Client::Battle::View
