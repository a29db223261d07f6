#pragma once

// Stands in for a status that another peer added to a unit: it answers
// every query from the replicated description and ignores what would run
// the status's behaviour, which only the owning peer runs. It holds one
// reference to the description until Destroy.

#include <string>

#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/entities/UnitLogicSet.h"

namespace Shared::Battle::Trusted {

class StatusDecoy final : public IStatusControl {
 public:
  // Takes a reference of its own to `statusInfo` (null allowed).
  StatusDecoy(Common::EntityId affectorId, PlayerRole affectorRole, StatusInfo* statusInfo);
  StatusDecoy(const StatusDecoy&) = delete;
  StatusDecoy& operator=(const StatusDecoy&) = delete;
  ~StatusDecoy() override { Destroy(); }

  IStatusInfo* Info() const override { return mStatusInfo; }
  Common::EntityId AffectorId() const override { return mAffectorId; }
  PlayerRole AffectorRole() const override { return mAffectorRole; }
  uint16_t NameId() const override { return mStatusInfo != nullptr ? mStatusInfo->NameId() : 0; }
  bool HasTags(uint32_t tags) const override { return mStatusInfo != nullptr && mStatusInfo->HasTags(tags); }
  bool HasTag(StatusFlags tag) const override { return mStatusInfo != nullptr && mStatusInfo->HasTag(tag); }
  Common::AlgorithmID AlgorithmId() const override {
    return mStatusInfo != nullptr ? mStatusInfo->AlgorithmId() : Common::AlgorithmID::Invalid;
  }
  int32_t SharedStatusId() const override { return mStatusInfo != nullptr ? mStatusInfo->SharedStatusId() : 0; }
  // The description's status id, as the status set keys it.
  StatusId GetStatusId() const override;
  bool IsAlwaysAlive() const override { return HasTag(StatusFlags::AlwaysAlive); }
  bool IsUndispellable() const override { return HasTag(StatusFlags::Undispellable); }
  bool IsStackable() const override { return Stack() != nullptr && Stack()->MaxStackCount() != 0; }
  uint8_t CurStackCount() const override { return Stack() != nullptr ? Stack()->CurStackCount() : 0; }
  bool GetVariable(const std::string&, float& value) const override {
    value = 0.0f;
    return false;
  }
  bool IsLifeComplete() const override { return false; }
  void Prolongate() override;
  void DecreaseStackCount(int32_t count) override;
  void TryInvokeCustomSlot(const std::string&) override {}
  void Cancel() override {}
  void RestartStatusEffects() override {}

  // Gives the description back; queries answer empty values from then on.
  void Destroy();

 private:
  StatusStackableState* Stack() const {
    return mStatusInfo != nullptr ? mStatusInfo->GetStackableState() : nullptr;
  }

  Common::EntityId mAffectorId;
  PlayerRole mAffectorRole;
  StatusInfo* mStatusInfo = nullptr;
};

}  // namespace Shared::Battle::Trusted
