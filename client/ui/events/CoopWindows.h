#pragma once

// The co-op battle's two windows: the partner search (112), ended by the
// player's cancel or by the server's failed, stopped or found push, and
// the result of a won battle (114), the larger damage share first.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/UIColors.h"
#include "core/Event.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "meta/models/CoopModels.h"
#include "meta/models/ItemUpdates.h"

namespace Client::UI {

class RewardElement;

// The server's pushes that end a co-op or PvP search (failed, stopped),
// heard while a window shows the search; taken back from the same service
// only (a new connection's service never had them).
class SearchEndPushes {
 public:
  using Failed = std::function<void(const Shared::Meta::Common::CoopBattleSearchFailedRequest&)>;
  using Stopped = std::function<void(const Shared::Meta::Common::CoopBattleSearchStoppedRequest&)>;
  SearchEndPushes() = default;
  SearchEndPushes(const SearchEndPushes&) = delete;
  SearchEndPushes& operator=(const SearchEndPushes&) = delete;
  ~SearchEndPushes() { Unsubscribe(); }
  // Nothing when already subscribed or when there is no service.
  void Subscribe(ArvMeta::Items::GameEventsSubService* events, Failed failed, Stopped stopped);
  void Unsubscribe();

 private:
  ArvMeta::Items::GameEventsSubService* mSubscribedTo = nullptr;
  Shared::Event<const Shared::Meta::Common::CoopBattleSearchFailedRequest&>::Subscription mFailed = 0;
  Shared::Event<const Shared::Meta::Common::CoopBattleSearchStoppedRequest&>::Subscription mStopped = 0;
};

class SyncPveMatchmakingSearchWindow final : public ArvBaseWindow {
 public:
  SyncPveMatchmakingSearchWindow();
  ~SyncPveMatchmakingSearchWindow() override;
  UIElement* titleLabel = nullptr;
  UIElement* subTitleLabel = nullptr;
  ArvButton* cancelButton = nullptr;
  void Init(ArvMeta::Inventory::ItemID eventId);
  ArvMeta::Inventory::ItemID EventId() const { return _eventId; }
  void OnCancelClick();
  void Awake() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  void CloseBySearchEnd();
  ArvMeta::Inventory::ItemID _eventId = ArvMeta::Inventory::ItemID::Invalid;
  bool _closedByCancel = false;
  SearchEndPushes mSearchEnd;
};

// The lobby's note that the match-maker is looking for a PvP opponent or
// co-op partners: a strip at the top of the screen that takes no touches.
// The battle's loading closes it with every window; a search the server
// reports failed or stopped closes it too.
class MatchmakingIndicatorWindow final : public ArvBaseWindow {
 public:
  MatchmakingIndicatorWindow();
  ~MatchmakingIndicatorWindow() override;
  UIElement* panel = nullptr;
  UIElement* textLabel = nullptr;
  void Init(bool coop) { _coop = coop; }
  bool Coop() const { return _coop; }
  void OnShow() override;
  void OnHide() override;

  // Opens the indicator over the lobby; false when there is no window layer.
  static bool Show(bool coop);
  static void Close();

 private:
  void ShowText();
  bool _coop = false;
  SearchEndPushes mSearchEnd;
};

class SyncPveBattleResultPlayerElement final : public ArvWindowNestedWidget {
 public:
  static constexpr uint32_t currentPlayerNameColorHex = 0xFFC425FFu;
  static constexpr uint32_t anotherPlayerNameColorHex = 0x6FE2FFFFu;
  static constexpr int32_t REWARDS = 3;
  SyncPveBattleResultPlayerElement(UIElement& parent, const std::string& name, Vec2 anchor);
  ~SyncPveBattleResultPlayerElement() override;
  UIElement* canvasGroup = nullptr;
  UIElement* heroIconImage = nullptr;
  UIElement* playerNameLabel = nullptr;
  UIElement* damageTextLabel = nullptr;
  UIElement* damageValueLabel = nullptr;
  std::vector<std::unique_ptr<RewardElement>> rewardElements;
  // How many reward widgets are in use.
  int32_t shownRewards = 0;
  void Init(const std::string& heroIcon, const std::string& playerName, int32_t damage);
  void Init(const std::string& heroIcon, const std::string& playerName, int32_t damage,
            const std::vector<Shared::ArvMeta::ItemIdWithCount>* rewardItems);
  void Init(const std::string& heroIcon, const std::string& playerName, int32_t damage,
            const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>* rewardItems);
  void Hide();
  void OnWindowRetain() override;
  void OnWindowRelease() override;
};

class SyncPveBattleResultWindow final : public ArvBaseWindow {
 public:
  SyncPveBattleResultWindow();
  UIElement* titleLabel = nullptr;
  SyncPveBattleResultPlayerElement* playerElements[2] = {nullptr, nullptr};
  ArvButton* continueButton = nullptr;
  void Init(const std::vector<int16_t>* heroDescriptionsIds, const std::vector<int16_t>* unitSkinIds,
            const std::vector<std::string>* playerNames, int32_t playerDamagePercent,
            const std::vector<Shared::ArvMeta::ItemIdWithCount>* playerDrop,
            const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>* allyDrop,
            std::function<void()> onSubmit);
  void Awake() override;
  void OnRetain() override;
  void OnRelease() override;

 private:
  std::function<void()> _onSubmit;
};

}  // namespace Client::UI
