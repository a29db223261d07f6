/*
 * Answers questions about battle pass progress and rewards by joining three inputs: the milestone
 * list in a description, the star count in the player's inventory, and the collected lists on the
 * pass itself. Two parallel classes, one taking a component and its description, the other an
 * event item, fetch those inputs and hand them to the shared BattlePassRules. Nothing is cached
 * between calls, so two calls can differ if the inventory changes in between. Missing inventory or
 * description data mostly reads as zero stars, no pass and no reward.
 */
#include "client/app/inventory/BattlePassExtensions.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/WhereToFindItemExtensions.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/models/BattlePassModels.h"

namespace ArvMeta {

namespace {

// Fetched anew on each call rather than kept. It can be null, so both helpers below test it before
// use.
const PlayerInventory* PassInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

int32_t PassStarCount(int16_t starItemDescId) {
  const PlayerInventory* inventory = PassInventory();
  return inventory != nullptr ? CurrenciesExtensions::GetCurrentCount(inventory->Currencies, starItemDescId) : 0;
}

bool HoldsPassItem(int16_t passItemDescId) {
  const PlayerInventory* inventory = PassInventory();
  return inventory != nullptr && inventory->TryGetFirstItem(passItemDescId) != nullptr;
}

// Either source is enough: a null drop with two display-only entries still counts as a reward,
// while a drop object without items and no such entries does not.
bool HasPassDrop(const Shared::CommonData::Yal::DropItems* drop, size_t fakeCount) {
  return (drop != nullptr && drop->HasItems()) || fakeCount > 0;
}

}  // namespace

int32_t BattlePassProgress::Level() const {
  // GetProgress stops at the first milestone above the star count, so a segment in mid-track is
  // never full. With milestones 10, 30, 60 and 35 stars it is 5 of 30 at index 2, giving level 2.
  // At 60 or more stars it is 30 of 30, still at index 2, and the added one gives level 3.
  return SegmentValue() >= SegmentLength() ? nextMilestoneIndex + 1 : nextMilestoneIndex;
}

float BattlePassProgress::SegmentFill() const {
  const int32_t length = SegmentLength();
  // Guards the division below: an empty milestone list leaves both ends of the segment at 0.
  if (length <= 0) return 1.0f;
  // The casts matter, since integer division would give 0 until the segment is full. 5 of 30 gives
  // about 0.17.
  const float fill = float(SegmentValue()) / float(length);
  return std::clamp(fill, 0.0f, 1.0f);
}

// An absent list means nothing has been collected. Entries are milestone positions counted from 0,
// so reordering the milestones would change what a stored entry refers to.
bool BattlePassRules::IsCollected(const Collected& collected, int32_t milestoneIndex) {
  return collected.has_value() &&
         std::find(collected->begin(), collected->end(), milestoneIndex) != collected->end();
}

bool BattlePassRules::HasFreeReward(const Fields& milestone) {
  return HasPassDrop(milestone.Reward.get(), milestone.FakeDrop.size());
}

bool BattlePassRules::HasPaidReward(const Fields& milestone) {
  return HasPassDrop(milestone.BattlePassReward.get(), milestone.BattlePassFakeDrop.size());
}

// ---------------------------------------------------------------- aggregator pass

const Shared::CommonData::ItemBaseDescription* BattlePassExtensions::GetStarItemDescription(
    const Description& battlePassDescription) {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const Shared::CommonData::Yal::ItemsDescriptions* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  if (db == nullptr) return nullptr;
  // The lookup yields a pointer to the stored pointer, hence the second dereference once the id is
  // known to exist.
  const auto* const* found = db->Items.TryGet(battlePassDescription.StarItemDescId);
  return found != nullptr ? *found : nullptr;
}

int32_t BattlePassExtensions::GetStarCount(const Description& battlePassDescription) {
  return PassStarCount(battlePassDescription.StarItemDescId);
}

// Unpacks the struct overload. The current count given here is capped once every milestone is
// reached: with a last milestone of 60 and 75 stars owned it is 60. GetStarCount gives the
// uncapped 75.
void BattlePassExtensions::GetProgress(const Description& battlePassDescription, int32_t& previousStarItemCount,
                                       int32_t& currentStarItemCount, int32_t& nextStarItemCount,
                                       int32_t& nextMilestoneIndex) {
  const BattlePassProgress p = GetProgress(battlePassDescription);
  previousStarItemCount = p.previousStarItemCount;
  currentStarItemCount = p.currentStarItemCount;
  nextStarItemCount = p.nextStarItemCount;
  nextMilestoneIndex = p.nextMilestoneIndex;
}

BattlePassProgress BattlePassExtensions::GetProgress(const Description& battlePassDescription) {
  return BattlePassRules::GetProgress(battlePassDescription.Milestones, GetStarCount(battlePassDescription));
}

bool BattlePassExtensions::HasBattlePass(const Description& battlePassDescription) {
  return HoldsPassItem(battlePassDescription.BattlePassItemDescId);
}

bool BattlePassExtensions::HasReadyToCollectReward(const Component& battlePass, const Description& battlePassDescription) {
  // The index of the highest milestone reached with the owned stars; a negative one means none is
  // reached yet, so neither track can have anything to collect.
  const int32_t reached = Shared::CommonData::Yal::BattlePassMilestoneCalculator::GetMaxAchievedMilestoneIndex(
      battlePassDescription.Milestones, GetStarCount(battlePassDescription));
  if (reached < 0) return false;
  // Holding the pass is asked only when the free track has nothing.
  if (BattlePassRules::HasReadyToCollectReward(battlePassDescription.Milestones, reached, battlePass.CollectedRewards,
                                               battlePass.CollectedBattlePassRewards, false)) {
    return true;
  }
  // The free track is scanned again inside this call, but it has just come up empty, so a true
  // result here comes from the premium track.
  return HasBattlePass(battlePassDescription) &&
         BattlePassRules::HasReadyToCollectReward(battlePassDescription.Milestones, reached, battlePass.CollectedRewards,
                                                  battlePass.CollectedBattlePassRewards, true);
}

int32_t BattlePassExtensions::GetMilestoneScore(const Description& battlePassDescription, int32_t milestoneIndex) {
  return BattlePassRules::GetMilestoneScore(battlePassDescription.Milestones, milestoneIndex);
}

int32_t BattlePassExtensions::GetScoreDiffWithCurrentValue(const Description& battlePassDescription,
                                                           int32_t milestoneIndex) {
  // Signed: 35 stars against a milestone of 60 gives -25, and zero or more means the milestone is
  // reached. The owned count is not capped, so the surplus past the last milestone shows too.
  return GetStarCount(battlePassDescription) - GetMilestoneScore(battlePassDescription, milestoneIndex);
}

int32_t BattlePassExtensions::GetScoreDiffForMilestones(const Description& battlePassDescription,
                                                        int32_t milestoneIndexA, int32_t milestoneIndexB) {
  // B minus A, so swapping the indices flips the sign. With milestones 10, 30, 60, going from 0 to
  // 2 gives 50. A negative index scores 0, so -1 to 0 gives the full 10 of the first milestone.
  return GetMilestoneScore(battlePassDescription, milestoneIndexB) -
         GetMilestoneScore(battlePassDescription, milestoneIndexA);
}

// The two tracks keep separate lists, so taking the free reward of a milestone leaves its premium
// one open.
bool BattlePassExtensions::IsFreeCollected(const Component& battlePassData, int32_t milestoneIndex) {
  return BattlePassRules::IsCollected(battlePassData.CollectedRewards, milestoneIndex);
}

bool BattlePassExtensions::IsPaidCollected(const Component& battlePassData, int32_t milestoneIndex) {
  return BattlePassRules::IsCollected(battlePassData.CollectedBattlePassRewards, milestoneIndex);
}

void BattlePassExtensions::OpenShop(const Description& battlePassDescription) {
  // The list of places lives inside Visual, so this test must come before its address is taken.
  if (battlePassDescription.Visual == nullptr) return;
  const auto* entry = WhereToFindItemExtensions::GetFirstAvailable(&battlePassDescription.Visual->ShopButtonGoTo);
  if (entry != nullptr) WhereToFindItemExtensions::TryToOpen(*entry);
}

// ---------------------------------------------------------------- event pass

namespace {
// The typed data may be null; each caller tests it and falls back to zero or false.
const Shared::CommonData::Yal::BattlePassGameEventDescriptionData* EventPassData(
    const BattlePassGameEventExtensions::Description& description) {
  return description.TypedData;
}
const BattlePassGameEventExtensions::Description* EventPassDescription(const BattlePassGameEventExtensions::Item& item) {
  return item.battlePassGameEventDescription;
}
}  // namespace

int32_t BattlePassGameEventExtensions::GetStarCount(const Description& battlePassGameEventDescription) {
  const auto* data = EventPassData(battlePassGameEventDescription);
  return data != nullptr ? PassStarCount(data->StarItemDescId) : 0;
}

bool BattlePassGameEventExtensions::IsFreeCollected(const Item& battlePassGameEventItem, int32_t milestoneIndex) {
  return BattlePassRules::IsCollected(battlePassGameEventItem.CollectedRewards, milestoneIndex);
}

bool BattlePassGameEventExtensions::IsPaidCollected(const Item& battlePassGameEventItem, int32_t milestoneIndex) {
  return BattlePassRules::IsCollected(battlePassGameEventItem.CollectedBattlePassRewards, milestoneIndex);
}

int32_t BattlePassGameEventExtensions::GetMilestoneScore(const Description& battlePassGameEventDescription,
                                                         int32_t milestoneIndex) {
  const auto* data = EventPassData(battlePassGameEventDescription);
  return data != nullptr ? BattlePassRules::GetMilestoneScore(data->Milestones, milestoneIndex) : 0;
}

int32_t BattlePassGameEventExtensions::GetScoreDiffWithCurrentValue(const Description& battlePassGameEventDescription,
                                                                    int32_t milestoneIndex) {
  // Without typed data both terms are 0, and so is the difference.
  return GetStarCount(battlePassGameEventDescription) - GetMilestoneScore(battlePassGameEventDescription, milestoneIndex);
}

int32_t BattlePassGameEventExtensions::GetScoreDiffForMilestones(const Description& battlePassGameEventDescription,
                                                                 int32_t milestoneIndexA, int32_t milestoneIndexB) {
  return GetMilestoneScore(battlePassGameEventDescription, milestoneIndexB) -
         GetMilestoneScore(battlePassGameEventDescription, milestoneIndexA);
}

int32_t BattlePassGameEventExtensions::GetCurrentMilestoneAndScore(const Description& battlePassGameEventDescription,
                                                                   int32_t& currentMilestoneScore) {
  // Set before the early return so that the caller never reads an unset value.
  currentMilestoneScore = 0;
  const auto* data = EventPassData(battlePassGameEventDescription);
  if (data == nullptr) return 0;
  // With milestones 10, 30, 60 and 35 stars this returns index 2 and a score of 30, the length
  // from 30 to 60 rather than the stars still missing.
  return BattlePassRules::GetCurrentMilestoneAndScore(data->Milestones, GetStarCount(battlePassGameEventDescription),
                                                      currentMilestoneScore);
}

bool BattlePassGameEventExtensions::HasBattlePass(const Item& battlePassGameEventItem) {
  const Description* description = EventPassDescription(battlePassGameEventItem);
  // Two links can be absent, the item's description and its typed data; either one missing counts
  // as not holding the pass.
  const auto* data = description != nullptr ? EventPassData(*description) : nullptr;
  return data != nullptr && HoldsPassItem(data->BattlePassItemDescId);
}

bool BattlePassGameEventExtensions::HasReadyToCollectReward(const Item& battlePassGameEventItem) {
  const Description* description = EventPassDescription(battlePassGameEventItem);
  const auto* data = description != nullptr ? EventPassData(*description) : nullptr;
  if (data == nullptr) return false;
  // Same order as for the component pass: reached milestones, then the free track, then the
  // premium one. The stars are read straight from the typed data already at hand.
  const int32_t reached = Shared::CommonData::Yal::BattlePassGameEventMilestoneCalculator::GetMaxAchievedMilestoneIndex(
      data->Milestones, PassStarCount(data->StarItemDescId));
  if (reached < 0) return false;
  if (BattlePassRules::HasReadyToCollectReward(data->Milestones, reached, battlePassGameEventItem.CollectedRewards,
                                               battlePassGameEventItem.CollectedBattlePassRewards, false)) {
    return true;
  }
  // The inventory is searched for the pass item only at this point, after the free track has
  // yielded nothing.
  return HasBattlePass(battlePassGameEventItem) &&
         BattlePassRules::HasReadyToCollectReward(data->Milestones, reached, battlePassGameEventItem.CollectedRewards,
                                                  battlePassGameEventItem.CollectedBattlePassRewards, true);
}

}  // namespace ArvMeta
