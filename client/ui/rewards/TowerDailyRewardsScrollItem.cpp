/*
 * Builds a reward row with a checkpoint plate, two labels, a completion mark and four reward
 * cells, and refills it for whichever list uses it. The constructor makes the elements once; the
 * three InitFrom methods write the texts, colours and mark, and pass their rewards to FillRewards,
 * which shares out the cells. Each of them sets both the plate's and the checkpoint label's
 * colour, so a row can move between lists without keeping its earlier look. OnRelease empties the
 * cells before the base class takes the row back.
 */
#include "client/ui/rewards/TowerDailyRewardsScrollItem.h"

#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/TowerMissionsBuildingExtensions.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UITemplates.h"

namespace Client::UI {

namespace Yal = Shared::CommonData::Yal;

namespace {

constexpr Color CLEAR{0, 0, 0, 0};

}  // namespace

TowerDailyRewardsScrollItem::TowerDailyRewardsScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{1000.0f, 180.0f}) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = UIColors::darkBlue;
  checkpointBackGraphic =
      &UITemplates::Quiet(UITemplates::Image(cell, "checkpointBack", Vec2{0.12f, 0.5f}, Vec2{200.0f, 160.0f}, UIColors::white));
  checkpointLabel = &UITemplates::Quiet(UITemplates::Label(cell, "checkpoint", Vec2{0.12f, 0.3f}, Vec2{200.0f, 40.0f}, 22));
  indexLabel = &UITemplates::Quiet(UITemplates::Label(cell, "index", Vec2{0.12f, 0.7f}, Vec2{200.0f, 50.0f}, 30));
  completeGroup = &UITemplates::Quiet(UITemplates::Image(cell, "complete", Vec2{0.95f, 0.2f}, Vec2{50.0f, 50.0f}, UIColors::yellow));
  for (int32_t i = 0; i < REWARD_ELEMENTS; ++i) {
    UIElement& slot = cell.AddChild("element" + std::to_string(i));
    // Centres lie 0.17 of the row's width apart: 0.35, 0.52, 0.69 and 0.86 for the four cells.
    slot.SetFixed(Vec2{0.35f + 0.17f * float(i), 0.5f}, RewardElement::SIZE);
    rewardElements.push_back(std::make_unique<RewardElement>(slot, "cell"));
  }
}

TowerDailyRewardsScrollItem::~TowerDailyRewardsScrollItem() = default;

// A null list shows nothing and releases every cell. Cells are taken from the left without gaps,
// since null and hidden rewards use none: with `visibleOnly`, a hidden reward followed by A and B
// puts A in cell 0 and B in cell 1.
void TowerDailyRewardsScrollItem::FillRewards(const Yal::DropItems* rewards, bool visibleOnly) {
  mShownRewards = 0;
  if (rewards != nullptr) {
    for (const auto& item : rewards->Items) {
      if (size_t(mShownRewards) >= rewardElements.size()) break;
      if (item == nullptr) continue;
      if (!visibleOnly) {
        RewardElement& cell = *rewardElements[size_t(mShownRewards++)];
        cell.OnRetain();
        cell.Init(*item);
        continue;
      }
      // The pooled object is scratch space for the visibility check, and the cell is then filled
      // from it rather than from the item. It goes back to the pool on both outcomes, after Init
      // has read it.
      ArvMeta::ItemWithCountNanoPoolObject* view = ArvMeta::ItemWithCountNanoPoolObject::Retain();
      if (ArvMeta::ItemWithCountExtensions::IsVisibleAsReward(*item, *view, false)) {
        RewardElement& cell = *rewardElements[size_t(mShownRewards++)];
        cell.OnRetain();
        cell.Init(*view);
      }
      ArvMeta::ItemWithCountNanoPoolObject::Release(view);
    }
  }
  // After two shown rewards, cells 2 and 3 are released here, so a reused row keeps no reward from
  // its last use.
  for (size_t i = size_t(mShownRewards); i < rewardElements.size(); ++i) rewardElements[i]->OnRelease();
}

void TowerDailyRewardsScrollItem::InitFromTower(int32_t stageIndex, const Yal::DropItems* rewards,
                                                int32_t indexRelativeToPosition) {
  HelperExtension::SetText(checkpointLabel, HelperExtension::Localize("window/checkpoint"));
  // Floors read with three digits: 001, 010, 100.
  HelperExtension::SetText(indexLabel, ArvMeta::TowerMissionsBuildingExtensions::FloorText(stageIndex + 1));
  FillRewards(rewards, false);
  HelperExtension::SetVisible(*completeGroup, indexRelativeToPosition == 0);
  if (indexRelativeToPosition == 0) {
    checkpointBackGraphic->color = checkpointCurrentBackColor;
    checkpointLabel->textColor = checkpointCurrentTextColor;
  } else if (indexRelativeToPosition < 0) {
    checkpointBackGraphic->color = checkpointOpenedBackColor;
    checkpointLabel->textColor = checkpointOpenedTextColor;
  } else {
    checkpointBackGraphic->color = checkpointClosedBackColor;
    checkpointLabel->textColor = checkpointClosedTextColor;
  }
}

void TowerDailyRewardsScrollItem::InitFromAggregatorLeaderBoard(const Range& range, bool isCurrentPlayerRange) {
  const bool count = range.Type() == Range::RangeType::Count;
  HelperExtension::SetText(checkpointLabel, HelperExtension::Localize(count ? "aggregator/range_count" : "aggregator/range_percent"));
  const int32_t start = range.Visual != nullptr ? range.Visual->StartValue : 0;
  const int32_t finish = range.Visual != nullptr ? range.Visual->FinishValue : 0;
  // A percent range of 1 to 5 reads "1-5%", a count range of 3 to 3 just "3".
  std::string index = std::to_string(start);
  if (start != finish) index += "-" + std::to_string(finish);
  if (!count) index += "%";
  HelperExtension::SetText(indexLabel, index);
  FillRewards(range.Reward.get(), true);
  HelperExtension::SetVisible(*completeGroup, isCurrentPlayerRange);
  checkpointBackGraphic->color = CLEAR;
  checkpointLabel->textColor = checkpointClosedBackColor;
}

void TowerDailyRewardsScrollItem::InitFromLeaderboard(int64_t minPlace, int64_t maxPlace, const Yal::DropItems* rewards,
                                                      int64_t currentPlace) {
  HelperExtension::SetText(checkpointLabel, HelperExtension::Localize("window/async_pvp_leaderboard_place"));
  HelperExtension::SetText(indexLabel, std::to_string(minPlace) + "-" + std::to_string(maxPlace));
  FillRewards(rewards, true);
  // Both ends belong to the range: for 11-20, place 20 is marked and place 21 is not.
  HelperExtension::SetVisible(*completeGroup, minPlace <= currentPlace && currentPlace <= maxPlace);
  checkpointBackGraphic->color = CLEAR;
  checkpointLabel->textColor = checkpointClosedBackColor;
}

void TowerDailyRewardsScrollItem::OnRelease() {
  // Cells that FillRewards left over are released a second time here, so RewardElement::OnRelease
  // has to bear repeated calls.
  for (auto& r : rewardElements) r->OnRelease();
  mShownRewards = 0;
  ArvAbstractScrollItem::OnRelease();
}

}  // namespace Client::UI
