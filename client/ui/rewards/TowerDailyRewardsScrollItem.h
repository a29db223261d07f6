#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/AggregatorItemExtensions.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/rewards/RewardElement.h"
#include "meta/database/Drops.h"

namespace Client::UI {

// One row of a reward list shared by three lists: a tower floor's daily
// reward (its number, marked below, at or above the floor to play), an
// aggregator leaderboard range, and an arena league's place range; each
// with its rewards and the player's mark.
class TowerDailyRewardsScrollItem final : public ArvAbstractScrollItem {
 public:
  using Range = ArvMeta::AggregatorLeaderBoardScrollItemData::Range;
  static constexpr int32_t REWARD_ELEMENTS = 4;
  static constexpr Color checkpointOpenedBackColor = FromPacked(0xFFFFFFFFu);
  static constexpr Color checkpointCurrentBackColor = FromPacked(0x68EF57FFu);
  static constexpr Color checkpointClosedBackColor = FromPacked(0x6FE2FFFFu);
  static constexpr Color checkpointOpenedTextColor = FromPacked(0x00000000u);
  static constexpr Color checkpointCurrentTextColor = FromPacked(0x073F72FFu);
  static constexpr Color checkpointClosedTextColor = FromPacked(0x073F72FFu);
  TowerDailyRewardsScrollItem(UIElement& content, const std::string& name);
  ~TowerDailyRewardsScrollItem() override;
  UIElement* checkpointBackGraphic = nullptr;
  UIElement* checkpointLabel = nullptr;
  UIElement* indexLabel = nullptr;
  UIElement* completeGroup = nullptr;
  std::vector<std::unique_ptr<RewardElement>> rewardElements;
  int32_t ShownRewards() const { return mShownRewards; }
  // A floor's daily reward: every reward in order; relative position 0 is
  // the floor just below the one to play, negative below it.
  void InitFromTower(int32_t stageIndex, const Shared::CommonData::Yal::DropItems* rewards, int32_t indexRelativeToPosition);
  void InitFromAggregatorLeaderBoard(const Range& rangeDescription, bool isCurrentPlayerRange);
  // A league's place range; marked when it holds the current place.
  void InitFromLeaderboard(int64_t minPlace, int64_t maxPlace, const Shared::CommonData::Yal::DropItems* rewards,
                           int64_t currentPlace);
  void OnRelease() override;

 private:
  // Fills the elements in order, past the rewards hidden in previews when
  // `visibleOnly`, and releases those left over.
  void FillRewards(const Shared::CommonData::Yal::DropItems* rewards, bool visibleOnly);
  int32_t mShownRewards = 0;
};

}  // namespace Client::UI
