#pragma once

// The windows of battles with or against other players: the co-operative
// damage shares (foldable), the co-operative seconds countdown and the
// arena's names, scores and hero queues.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/PlayerData.h"
#include "client/ui/battle/IngameTowerWindow.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/PointerProxies.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/ValueWidgets.h"

namespace Client::Battle::View {

using Shared::Battle::Common::PlayerData;

class IngameSyncPveDamageWindow final : public Client::UI::ArvBaseWindow, public IHudDamageWindow {
 public:
  struct PlayerInfoWrapper {
    Client::UI::UIElement* playerIcon = nullptr;
    Client::UI::UIElement* playerNick = nullptr;
    Client::UI::UIElement* playerDamageTitleLabel = nullptr;
    Client::UI::ArvProgressBarWidget* damageProgress = nullptr;
    Client::UI::UIElement* damagePercentLabel = nullptr;
    void ShowPercent(int32_t percent);
  };

  IngameSyncPveDamageWindow();
  Client::UI::UIElement* itemsRoot = nullptr;
  PlayerInfoWrapper playerWrapper;
  PlayerInfoWrapper allyWrapper;
  Client::UI::Vec2 sizes{100.0f, 520.0f};
  Client::UI::UIClickProxy* proxy = nullptr;
  Client::UI::UIElement* contentCanvasGroup = nullptr;
  Client::UI::UIElement* arrowIconTransform = nullptr;

  void Awake() override;
  void OnShow() override;
  void OnRetain() override;
  // Either may be null.
  void InitWithHeroes(const PlayerData* hero, const PlayerData* ally);
  // `value` is a health decrease (negative); the player's share goes into
  // `damagePercentInt` once any damage is counted.
  void AddDamage(int32_t value, bool allyDamage, int32_t& damagePercentInt) override;
  void Toggle();
  void OnRelease() override;

  bool IsShowed() const { return _isShowed; }
  int32_t TotalDamage() const { return _totalDamage; }
  int32_t TotalDamageAlly() const { return _totalDamageAlly; }

 private:
  void ApplyState();
  int32_t _totalDamage = 0;
  int32_t _totalDamageAlly = 0;
  bool _isShowed = true;
};

class IngameCoopCountdown final : public Client::UI::ArvBaseWindow, public Client::UI::IUIUpdate {
 public:
  IngameCoopCountdown();
  ~IngameCoopCountdown() override;
  Client::UI::UIElement* secondsLabel = nullptr;
  float defaultRemainingSeconds = 10.0f;
  void OnShow() override;
  void OnHide() override;
  void UIUpdate() override;
  float RemainingSeconds() const { return _remainingSeconds; }

 private:
  float _remainingSeconds = 0.0f;
};

class IngameAsyncPVPWindow final : public Client::UI::ArvBaseWindow, public IHudAsyncPvpWindow {
 public:
  IngameAsyncPVPWindow();
  Client::UI::UIElement* playerName1 = nullptr;
  Client::UI::UIElement* playerScore1 = nullptr;
  Client::UI::UIElement* playerItemRoot1 = nullptr;
  Client::UI::UIElement* playerName2 = nullptr;
  Client::UI::UIElement* playerScore2 = nullptr;
  Client::UI::UIElement* playerItemRoot2 = nullptr;

  void Awake() override;
  // The hero lists in queue order (not owned; they outlive the window's use).
  void Init(const std::string& allyPlayerName, const std::string& enemyPlayerName,
            const std::vector<const PlayerHero*>& allyHeroes, const std::vector<const PlayerHero*>& enemyHeroes);
  // The hero unit of the description id that was knocked out.
  void UpdateAlly(int16_t unitDescriptionId);
  void UpdateEnemy(int16_t unitDescriptionId);
  // The HUD module's calls with the knocked-out unit (none changes nothing).
  void UpdateAlly(Shared::Battle::IUnit* unit) override;
  void UpdateEnemy(Shared::Battle::IUnit* unit) override;
  void OnRelease() override;

  const std::vector<IngameTowerHeroItem*>& AllyItems() const { return mAllyItems; }
  const std::vector<IngameTowerHeroItem*>& EnemyItems() const { return mEnemyItems; }

 private:
  void Fill(const std::vector<const PlayerHero*>& heroes, Client::UI::MicroPool<IngameTowerHeroItem>& pool,
            std::vector<IngameTowerHeroItem*>& items);
  static int32_t KnockOut(const std::vector<const PlayerHero*>& heroes, std::vector<IngameTowerHeroItem*>& items,
                          int16_t unitDescriptionId);
  std::vector<const PlayerHero*> _allyHeroes;
  std::vector<const PlayerHero*> _enemyHeroes;
  std::unique_ptr<Client::UI::MicroPool<IngameTowerHeroItem>> mAllyPool;
  std::unique_ptr<Client::UI::MicroPool<IngameTowerHeroItem>> mEnemyPool;
  std::vector<IngameTowerHeroItem*> mAllyItems;
  std::vector<IngameTowerHeroItem*> mEnemyItems;
  int32_t mMade = 0;
};

}  // namespace Client::Battle::View
