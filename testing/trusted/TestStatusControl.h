#pragma once

// A status as a logic set sees it, attached to a real set: it counts the
// cancels, stack decreases, signals and restarts the set asks of it.

#include <cstdint>
#include <string>
#include <vector>

#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/units/LogicSet.h"

namespace Testing::Trusted {

using Shared::Battle::Common::EntityId;
using Shared::Battle::Common::PlayerRole;
using Shared::Battle::Trusted::IStatusControl;
using Shared::Battle::Trusted::LogicSet;
using Shared::Battle::Trusted::StatusId;

class TestStatusControl final : public IStatusControl {
 public:
  TestStatusControl(EntityId affector, PlayerRole role, uint16_t nameId, uint32_t tags, bool undispellable = false,
                    bool alwaysAlive = false)
      : mAffector(affector), mRole(role), mNameId(nameId), mTags(tags), mUndispellable(undispellable),
        mAlwaysAlive(alwaysAlive) {}
  // Must run before Cancel, which uses both the set pointer and the id stored here.
  void Attach(LogicSet* set) {
    mSet = set;
    mId = set->AddStatus(this);
  }
  Shared::Battle::Trusted::IStatusInfo* Info() const override { return nullptr; }
  EntityId AffectorId() const override { return mAffector; }
  PlayerRole AffectorRole() const override { return mRole; }
  bool IsLifeComplete() const override { return false; }
  uint16_t NameId() const override { return mNameId; }
  // One shared bit is enough, and a zero mask gives false. HasTag takes a bit number instead: with
  // mTags 10, tag 3 tests 10 & 8 and is true, while HasTags(5) tests 10 & 5 and is false.
  bool HasTags(uint32_t tags) const override { return (mTags & tags) != 0; }
  bool HasTag(Shared::Battle::Common::StatusFlags tag) const override {
    return (mTags & (1u << uint32_t(tag))) != 0;
  }
  Shared::Battle::Common::AlgorithmID AlgorithmId() const override { return {}; }
  int32_t SharedStatusId() const override { return 7; }
  StatusId GetStatusId() const override { return mId; }
  bool IsStackable() const override { return true; }
  uint8_t CurStackCount() const override { return 1; }
  bool IsUndispellable() const override { return mUndispellable; }
  bool IsAlwaysAlive() const override { return mAlwaysAlive; }
  void Prolongate() override {}
  void TryInvokeCustomSlot(const std::string& signal) override { Signals.push_back(signal); }
  void Cancel() override {
    // The count rises before the removal, so it is already up to date for any code the removal
    // runs.
    ++Cancels;
    mSet->RemoveStatus(mId, mRole);
  }
  // Sums the amounts, not the calls: requests for 2 and 3 leave 5, while CurStackCount stays 1.
  void DecreaseStackCount(int32_t count) override { Decreased += count; }
  void RestartStatusEffects() override { ++Restarts; }
  bool GetVariable(const std::string&, float& value) const override {
    // The output is overwritten with zero even though the result reports no variable.
    value = 0.0f;
    return false;
  }

  int32_t Cancels = 0;
  int32_t Decreased = 0;
  int32_t Restarts = 0;
  std::vector<std::string> Signals;

 private:
  LogicSet* mSet = nullptr;
  StatusId mId = StatusId::Invalid;
  EntityId mAffector;
  PlayerRole mRole;
  uint16_t mNameId;
  uint32_t mTags;
  bool mUndispellable;
  bool mAlwaysAlive;
};

}  // namespace Testing::Trusted
