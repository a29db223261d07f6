#pragma once

// A status as the sets see it, over a real description it holds (a status
// info that travels between peers by its id): what it tells of itself comes
// from that description; what the sets ask of it does nothing unless a test
// derives and notes it.

#include <cstdint>
#include <string>

#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/entities/UnitLogicSet.h"

namespace Testing::Trusted {

class DescribedStatus : public Shared::Battle::Trusted::IStatusControl {
 public:
  using EntityId = Shared::Battle::Common::EntityId;
  using PlayerRole = Shared::Battle::Common::PlayerRole;
  using StatusFlags = Shared::Battle::Common::StatusFlags;
  using StatusId = Shared::Battle::Trusted::StatusId;

  // Known by `statusId` (shared id 7, 3 s of life), `flags` its status
  // flags, `stacks` of at most 4 on.
  DescribedStatus(int32_t statusId, int32_t affector, PlayerRole role, uint16_t nameId, uint32_t flags = 0,
                  uint8_t stacks = 1)
      : mAffector(affector), mRole(role) {
    auto* stack = Shared::Battle::Trusted::StatusStackableState::Construct(4, stacks, false, false, false, false);
    mInfo = Shared::Battle::Trusted::StatusInfo::Construct(
        Shared::ID<Shared::Battle::Trusted::Algorithm>(statusId), Shared::Battle::Common::AlgorithmID(), 7,
        Shared::DeltaTime(3000), nameId, flags, stack);
    stack->Release();
  }
  // Over `info`, whose reference it takes.
  DescribedStatus(Shared::Battle::Trusted::StatusInfo* info, int32_t affector, PlayerRole role)
      : mInfo(info), mAffector(affector), mRole(role) {}
  DescribedStatus(const DescribedStatus&) = delete;
  DescribedStatus& operator=(const DescribedStatus&) = delete;
  ~DescribedStatus() override { mInfo->Release(); }

  Shared::Battle::Trusted::IStatusInfo* Info() const override { return mInfo; }
  EntityId AffectorId() const override { return EntityId(mAffector); }
  PlayerRole AffectorRole() const override { return mRole; }
  uint16_t NameId() const override { return mInfo->NameId(); }
  bool HasTags(uint32_t tags) const override { return mInfo->HasTags(tags); }
  bool HasTag(StatusFlags tag) const override { return mInfo->HasTag(tag); }
  Shared::Battle::Common::AlgorithmID AlgorithmId() const override { return mInfo->AlgorithmId(); }
  int32_t SharedStatusId() const override { return mInfo->SharedStatusId(); }
  StatusId GetStatusId() const override { return StatusId(mInfo->StatusId().SerializeTo()); }
  bool IsAlwaysAlive() const override { return false; }
  bool IsUndispellable() const override { return false; }
  bool IsStackable() const override { return true; }
  uint8_t CurStackCount() const override { return mInfo->StackableState()->CurStackCount(); }
  bool GetVariable(const std::string&, float& value) const override {
    value = 0;
    return false;
  }
  bool IsLifeComplete() const override { return false; }
  void Prolongate() override {}
  void DecreaseStackCount(int32_t) override {}
  void TryInvokeCustomSlot(const std::string&) override {}
  void Cancel() override {}
  void RestartStatusEffects() override {}

 protected:
  // The description's stacks, one up or `count` down, as a status's own
  // prolongation and decrease move them.
  void StackUp() { mInfo->GetStackableState()->TryIncreaseStack(); }
  void StackDown(int32_t count) {
    bool decreased = false;
    mInfo->GetStackableState()->TryDecreaseStack(count, decreased);
  }

  Shared::Battle::Trusted::StatusInfo* mInfo = nullptr;

 private:
  int32_t mAffector;
  PlayerRole mRole;
};

}  // namespace Testing::Trusted
