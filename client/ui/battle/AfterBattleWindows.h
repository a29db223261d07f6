#pragma once

// The windows that end a battle: the general one (victory or defeat, the
// mission's quests on a win), the tower's (closes itself after a few
// seconds of real time) and the arena's. Each invokes its continue
// callback exactly once, when it goes back to its pool.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/trusted/scripts/PVEExtTransport.h"
#include "client/ui/battle/HudModuleHooks.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/UITime.h"

namespace Client::Battle::View {

using Shared::Battle::Common::PlayerResultType;

// One quest line: its progress text in the done or the failed colour.
class QuestItem final : public Client::UI::MicroPoolObject {
 public:
  static constexpr Client::UI::Color doneColor{255, 237, 37, 255};
  static constexpr Client::UI::Color failColor{247, 102, 110, 255};
  explicit QuestItem(Client::UI::UIElement& element);
  Client::UI::UIElement& element() { return *mElement; }
  Client::UI::UIElement* progressLabel = nullptr;
  Client::UI::UIElement* icon = nullptr;
  void Initialize(const Shared::Battle::Trusted::QuestInfo& quest, bool done);
  void OnRetain() override;
  void OnRelease() override;

 private:
  Client::UI::UIElement* mElement;
};

// Where to get stronger after a defeat: heroes, weapons, craft. Each
// button (unless a tutorial runs) queues its screen for the next lobby
// start, then runs what the window adds.
class WhereToBecomeStrongerWidget final : public Client::UI::ArvWindowNestedWidget {
 public:
  // `root` holds "heroes", "weapons", "craft" (buttons with a "caption") and "title".
  WhereToBecomeStrongerWidget(Client::UI::ArvBaseWindow& window, Client::UI::UIElement& root);
  Client::UI::ArvButton* heroesButton = nullptr;
  Client::UI::ArvButton* weaponsButton = nullptr;
  Client::UI::ArvButton* craftButton = nullptr;
  Client::UI::UIElement* defeatTitleLabel = nullptr;
  Client::UI::UIElement* craftCell = nullptr;
  // Runs after the button's own action on each of the three.
  void AddClickAction(const std::function<void()>& action);
  void SetButtonsEnabled(bool enabled);
  void OnWindowRetain() override;

 private:
  void Bind(Client::UI::ArvButton* button, int32_t screenWindowId);
  std::vector<std::function<void()>> mActions;
};

class AfterBattleWindow final : public Client::UI::ArvBaseWindow, public IHudForceClose {
 public:
  AfterBattleWindow();
  ~AfterBattleWindow() override;

  Client::UI::UIElement* winCanvasGroup = nullptr;
  Client::UI::UIElement* looseCanvasGroup = nullptr;
  std::vector<Client::UI::UIElement*> winLabels;
  std::vector<Client::UI::UIElement*> loseLabels;
  Client::UI::UIElement* victoryTitleLabel = nullptr;
  Client::UI::UIElement* questWrapper = nullptr;
  Client::UI::UIElement* defeatCauseLabel = nullptr;
  WhereToBecomeStrongerWidget* whereToBecomeStrongerWidget = nullptr;
  Client::UI::ArvButton* continueButton = nullptr;
  // The stars the mission's quests give, lit as earned, and their count
  // in words ("window/stars").
  Client::UI::UIElement* starsRow = nullptr;
  std::vector<Client::UI::UIElement*> starImages;
  Client::UI::UIElement* starsLabel = nullptr;
  // The atlas's gold star as drawn when earned; dimmed when not.
  static constexpr Client::UI::Color earnedStarColor{255, 255, 255, 255};
  static constexpr Client::UI::Color missingStarColor{70, 76, 110, 200};

  void Awake() override;
  void OnShow() override;
  // `quests` may be null.
  void Initialize(const std::vector<Shared::Battle::Trusted::QuestInfo>* quests,
                  Shared::Battle::Common::MissionType missionType, PlayerResultType result,
                  std::function<void()> onContinueAfterBattleResults);
  void ForceClose() override;
  void OnRelease() override;

  bool Win() const { return _win; }
  int32_t EarnedStars() const { return mEarnedStars; }
  int32_t TotalStars() const { return mTotalStars; }
  size_t QuestLines() const { return _spawnedElements.size(); }
  QuestItem* QuestLine(size_t fromTop);

 private:
  void ShowStars(const std::vector<Shared::Battle::Trusted::QuestInfo>* quests,
                 Shared::Battle::Common::MissionType missionType, bool win);
  bool _win = false;
  int32_t mEarnedStars = 0;
  int32_t mTotalStars = 0;
  std::function<void()> _onContinueAfterBattleResults;
  std::unique_ptr<Client::UI::MicroPool<QuestItem>> _pool;
  std::vector<QuestItem*> _spawnedElements;
  int32_t mMade = 0;
};

class AfterBattleTowerWindow final : public Client::UI::ArvBaseWindow, public Client::UI::IUIUpdate {
 public:
  AfterBattleTowerWindow();
  ~AfterBattleTowerWindow() override;

  float hideDelay = 5.0f;
  Client::UI::UIElement* winLabel = nullptr;
  Client::UI::UIElement* winLabelClone = nullptr;
  Client::UI::UIElement* loseLabel = nullptr;
  Client::UI::UIElement* loseLabelClone = nullptr;
  Client::UI::UIElement* winStageLabel = nullptr;
  Client::UI::UIElement* loseStageLabel = nullptr;
  Client::UI::UIElement* checkpointLabel = nullptr;
  Client::UI::UIElement* checkpointCanvasGroup = nullptr;
  Client::UI::UIElement* currentStageLabel = nullptr;

  void OnShow() override;
  void Initialize(PlayerResultType result, int64_t uid, std::function<void()> callback);
  void UIUpdate() override;
  void OnRelease() override;
  float CurrentDelay() const { return _currentDelay; }

 private:
  float _currentDelay = 0.0f;
  std::function<void()> _onFinish;
};

class AfterBattleAsyncPvpWindow final : public Client::UI::ArvBaseWindow {
 public:
  AfterBattleAsyncPvpWindow();
  Client::UI::UIElement* winLabel = nullptr;
  Client::UI::UIElement* winLabelClone = nullptr;
  Client::UI::UIElement* loseLabel = nullptr;
  Client::UI::UIElement* loseLabelClone = nullptr;
  WhereToBecomeStrongerWidget* whereToBecomeStrongerWidget = nullptr;
  Client::UI::ArvButton* closeButton = nullptr;

  void Awake() override;
  void OnShow() override;
  void Initialize(PlayerResultType result, int64_t uid, std::function<void()> callback);
  void OnRelease() override;

 private:
  std::function<void()> _onFinish;
};

}  // namespace Client::Battle::View
