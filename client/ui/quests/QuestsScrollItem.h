#pragma once

// A quest of a meta event's quest list: icon, title, description, the
// first counter's progress (capped at its target), the rewards in the
// cell's fixed reward cells, and the buttons by state: go to, skip for the
// force-complete price or a rewarded video while active, collect when
// completed, the collected mark once collected.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/ValueWidgets.h"
#include "client/ui/rewards/RewardElement.h"
#include "meta/models/QuestModels.h"

namespace Client::UI {

using QuestClient = ::Meta::Common::Yal::Quests::QuestsListItemClient::QuestClient;

class QuestsScrollItem final : public ArvAbstractScrollItem {
 public:
  static constexpr Vec2 SIZE{1200.0f, 220.0f};
  // The video placement of a quest ("ads_quest").
  static constexpr int32_t QUEST_VIDEO_PLACEMENT = 8;

  QuestsScrollItem(UIElement& content, const std::string& name, ArvBaseWindow& window, int32_t rewardCells = 3);
  ~QuestsScrollItem() override;

  UIElement* iconBackGraphic = nullptr;
  UIElement* iconImage = nullptr;
  UIElement* titleLabel = nullptr;
  UIElement* descriptionLabel = nullptr;
  UIElement* progressGroup = nullptr;
  std::unique_ptr<ArvProgressBarWidget> progressBarWidget;
  UIElement* progressBarLabel = nullptr;
  UIElement* rewardGroup = nullptr;
  // The reward cells' row inside `rewardGroup`, side by side and centred.
  UIElement* rewardRow = nullptr;
  UIElement* rewardLabel = nullptr;
  std::vector<std::unique_ptr<RewardElement>> rewardElements;
  ArvButton* goToButton = nullptr;
  ArvButton* completeButton = nullptr;
  ArvButtonWithPrices* skipButton = nullptr;
  ArvButton* rewardedVideoButton = nullptr;
  UIElement* collectedGroup = nullptr;

  void Init(const QuestClient& questScrollItemData);
  const QuestClient* Quest() const { return _questScrollItemData; }
  bool RewardShown(size_t index) const { return index < mRetained.size() && mRetained[index]; }
  void OnGoToClick();
  void OnCollectClick();
  void OnSkipClick();
  void OnVideoClick();

  void OnRetain() override;
  void OnRelease() override;

 private:
  void ReleaseRewards(size_t from);
  const QuestClient* _questScrollItemData = nullptr;
  const Shared::CommonData::Yal::Price* _forceCompletePrice = nullptr;
  std::vector<bool> mRetained;
};

}  // namespace Client::UI
