#pragma once

// Battle pass rules: the progress along the milestones, the pass level, the
// rewards ready to collect per track, for the aggregator building's pass
// and for a battle pass event. They read the inventory and the database of
// the current data root and send nothing.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "meta/events/BattlePassDescriptions.h"

namespace Shared::Meta::Common {
class BattlePassClientComponent;
namespace BattlePass {
class BattlePassGameEventClientItem;
}
}  // namespace Shared::Meta::Common
namespace Shared::CommonData {
class ItemBaseDescription;
}

namespace ArvMeta {

// The rules over the milestone list alone, shared by both kinds of pass.
struct BattlePassProgress {
  int32_t previousStarItemCount = 0;
  int32_t currentStarItemCount = 0;
  int32_t nextStarItemCount = 0;
  int32_t nextMilestoneIndex = 0;
  bool operator==(const BattlePassProgress&) const = default;

  // The reached milestones: the segment is full once every one is reached.
  int32_t Level() const;
  // "{0}/{1}" of the segment.
  int32_t SegmentValue() const { return currentStarItemCount - previousStarItemCount; }
  int32_t SegmentLength() const { return nextStarItemCount - previousStarItemCount; }
  // In [0, 1]; 1 for an empty segment.
  float SegmentFill() const;
};

namespace BattlePassRules {
using Fields = Shared::CommonData::Yal::BattlePassMilestoneFields;
using Collected = std::optional<std::vector<int32_t>>;

bool IsCollected(const Collected& collected, int32_t milestoneIndex);
// Fixed items or a display-only drop on the free (or premium) track.
bool HasFreeReward(const Fields& milestone);
bool HasPaidReward(const Fields& milestone);

template <class M>
BattlePassProgress GetProgress(const Shared::CommonData::Yal::RecordList<M>& milestones, int32_t starCount) {
  BattlePassProgress p;
  p.currentStarItemCount = starCount;
  for (size_t i = 0; i < milestones.size(); ++i) {
    const int32_t stars = milestones[i] != nullptr ? milestones[i]->StarsCount : 0;
    if (stars > starCount) {
      p.nextStarItemCount = stars;
      p.nextMilestoneIndex = int32_t(i);
      return p;
    }
    p.previousStarItemCount = stars;
  }
  // Every milestone reached: the last segment, full.
  const size_t n = milestones.size();
  p.nextMilestoneIndex = int32_t(n) - 1;
  if (n == 0) {
    p.nextMilestoneIndex = 0;
    p.previousStarItemCount = p.nextStarItemCount = p.currentStarItemCount = 0;
    return p;
  }
  p.nextStarItemCount = p.currentStarItemCount = milestones[n - 1] != nullptr ? milestones[n - 1]->StarsCount : 0;
  p.previousStarItemCount = n >= 2 && milestones[n - 2] != nullptr ? milestones[n - 2]->StarsCount : 0;
  return p;
}

// Milestones 0 to lastReached inclusive: a free reward not yet collected, or
// with the pass held a premium one.
template <class M>
bool HasReadyToCollectReward(const Shared::CommonData::Yal::RecordList<M>& milestones, int32_t lastReached,
                             const Collected& free, const Collected& paid, bool hasPass) {
  const int32_t last = std::min<int32_t>(lastReached, int32_t(milestones.size()) - 1);
  for (int32_t i = 0; i <= last; ++i) {
    const M* m = milestones[size_t(i)].get();
    if (m != nullptr && HasFreeReward(*m) && !IsCollected(free, i)) return true;
  }
  if (!hasPass) return false;
  for (int32_t i = 0; i <= last; ++i) {
    const M* m = milestones[size_t(i)].get();
    if (m != nullptr && HasPaidReward(*m) && !IsCollected(paid, i)) return true;
  }
  return false;
}

// 0 for a negative index; the last milestone's stars past the end.
template <class M>
int32_t GetMilestoneScore(const Shared::CommonData::Yal::RecordList<M>& milestones, int32_t milestoneIndex) {
  if (milestoneIndex < 0 || milestones.empty()) return 0;
  const size_t i = std::min(size_t(milestoneIndex), milestones.size() - 1);
  return milestones[i] != nullptr ? milestones[i]->StarsCount : 0;
}

// The first unreached milestone (the last when all are reached) and the
// length of its segment.
template <class M>
int32_t GetCurrentMilestoneAndScore(const Shared::CommonData::Yal::RecordList<M>& milestones, int32_t starCount,
                                    int32_t& currentMilestoneScore) {
  currentMilestoneScore = 0;
  if (milestones.empty()) return 0;
  const int32_t reached = Shared::CommonData::Yal::Detail::MaxAchievedMilestoneIndex(milestones, starCount);
  const int32_t a = std::clamp(reached + 1, 0, int32_t(milestones.size()) - 1);
  currentMilestoneScore = GetMilestoneScore(milestones, a) - (a > 0 ? GetMilestoneScore(milestones, a - 1) : 0);
  return a;
}
}  // namespace BattlePassRules

class BattlePassExtensions {
 public:
  using Description = Shared::CommonData::Yal::BattlePassComponentDescription;
  using Component = Shared::Meta::Common::BattlePassClientComponent;

  static const Shared::CommonData::ItemBaseDescription* GetStarItemDescription(const Description& battlePassDescription);
  // The owned stars (0 without a data root or currency).
  static int32_t GetStarCount(const Description& battlePassDescription);
  static void GetProgress(const Description& battlePassDescription, int32_t& previousStarItemCount,
                          int32_t& currentStarItemCount, int32_t& nextStarItemCount, int32_t& nextMilestoneIndex);
  static BattlePassProgress GetProgress(const Description& battlePassDescription);
  static bool HasBattlePass(const Description& battlePassDescription);
  static bool HasReadyToCollectReward(const Component& battlePass, const Description& battlePassDescription);
  static int32_t GetMilestoneScore(const Description& battlePassDescription, int32_t milestoneIndex);
  static int32_t GetScoreDiffWithCurrentValue(const Description& battlePassDescription, int32_t milestoneIndex);
  static int32_t GetScoreDiffForMilestones(const Description& battlePassDescription, int32_t milestoneIndexA,
                                           int32_t milestoneIndexB);
  static bool IsFreeCollected(const Component& battlePassData, int32_t milestoneIndex);
  static bool IsPaidCollected(const Component& battlePassData, int32_t milestoneIndex);
  // The first available place where the pass is sold; nothing when none.
  static void OpenShop(const Description& battlePassDescription);
};

class BattlePassGameEventExtensions {
 public:
  using Item = Shared::Meta::Common::BattlePass::BattlePassGameEventClientItem;
  using Description = Shared::CommonData::Yal::BattlePassGameEventDescription;

  static int32_t GetStarCount(const Description& battlePassGameEventDescription);
  static bool IsFreeCollected(const Item& battlePassGameEventItem, int32_t milestoneIndex);
  static bool IsPaidCollected(const Item& battlePassGameEventItem, int32_t milestoneIndex);
  static int32_t GetMilestoneScore(const Description& battlePassGameEventDescription, int32_t milestoneIndex);
  static int32_t GetScoreDiffWithCurrentValue(const Description& battlePassGameEventDescription, int32_t milestoneIndex);
  static int32_t GetScoreDiffForMilestones(const Description& battlePassGameEventDescription, int32_t milestoneIndexA,
                                           int32_t milestoneIndexB);
  static int32_t GetCurrentMilestoneAndScore(const Description& battlePassGameEventDescription,
                                             int32_t& currentMilestoneScore);
  static bool HasBattlePass(const Item& battlePassGameEventItem);
  static bool HasReadyToCollectReward(const Item& battlePassGameEventItem);
};

}  // namespace ArvMeta
