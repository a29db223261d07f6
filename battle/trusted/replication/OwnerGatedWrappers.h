#pragma once

// Recording wrappers of a peer battle's unit parts that the unit's owner
// alone changes: a shield's remaining amount and a status's stacks and
// lifetime. Every peer records its calls; on the owner they are made at
// once, on another peer they are only asked (recorded, nothing changed on
// its copy). A replayed call of the owner goes into the core; one of
// another peer is taken by the owner as its own call (recorded for every
// peer, the asker too) and left alone by the rest. So every peer holds
// these parts in the order their owner changed them.
//
// Recording and streams are the generated wrappers'; a gate between the
// wrapper and the core decides what reaches the core, armed by the
// wrapper's Receive for the one inner call a replay makes (as the judged
// impact set's gate is).

#include <functional>
#include <string>
#include <utility>

#include "battle/common/sync/Wrapper.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/replication/PeerReplayJudge.h"
#include "generated/wrappers/WrapperIModifyAbleParam.h"
#include "generated/wrappers/WrapperIStatusControl.h"

namespace Shared::Battle::Trusted {

// Whose call reaches the core.
class OwnerRule {
 public:
  enum class Replay { Apply, Take, Drop };

  // `isReadOnly`: true on a peer that does not own the unit (empty: every
  // peer owns it). `judge` tells whether a replay's sender owns the unit;
  // without one every replayed call counts as the owner's.
  OwnerRule(std::function<bool()> isReadOnly, PeerReplayJudge judge)
      : mIsReadOnly(std::move(isReadOnly)), mJudge(judge) {}

  // A call of this peer's own is made here only on the owner.
  bool AppliesOwnCall() const { return !NotOwner(); }
  Replay OnReplay() const {
    if (!mJudge.Judges() || mJudge.SenderOwnsUnit()) return Replay::Apply;
    return NotOwner() ? Replay::Drop : Replay::Take;
  }

 private:
  bool NotOwner() const { return mIsReadOnly ? mIsReadOnly() : false; }

  const std::function<bool()> mIsReadOnly;
  const PeerReplayJudge mJudge;
};

class ShieldOwnerGate final : public IModifyAbleParam {
 public:
  ShieldOwnerGate(IModifyAbleParam* inner, OwnerRule rule) : mInner(inner), mRule(std::move(rule)) {}

  void Modify(ID<LogicImpact> impactId, float value) override;

  // The wrapper a taken call goes through; set once it is built.
  void SetWrapper(IModifyAbleParam* wrapper) { mWrapper = wrapper; }
  void Arm(bool armed) { mArmed = armed; }

 private:
  IModifyAbleParam* const mInner;
  IModifyAbleParam* mWrapper = nullptr;
  const OwnerRule mRule;
  bool mArmed = false;
};

// Everything but the stack and lifetime changes passes to the status.
class StatusOwnerGate final : public IStatusControl {
 public:
  StatusOwnerGate(IStatusControl* inner, OwnerRule rule) : mInner(inner), mRule(std::move(rule)) {}

  IStatusInfo* Info() const override { return mInner->Info(); }
  Common::EntityId AffectorId() const override { return mInner->AffectorId(); }
  Common::PlayerRole AffectorRole() const override { return mInner->AffectorRole(); }
  uint16_t NameId() const override { return mInner->NameId(); }
  bool HasTags(uint32_t tags) const override { return mInner->HasTags(tags); }
  bool HasTag(StatusFlags tag) const override { return mInner->HasTag(tag); }
  Common::AlgorithmID AlgorithmId() const override { return mInner->AlgorithmId(); }
  int32_t SharedStatusId() const override { return mInner->SharedStatusId(); }
  StatusId GetStatusId() const override { return mInner->GetStatusId(); }
  bool IsAlwaysAlive() const override { return mInner->IsAlwaysAlive(); }
  bool IsUndispellable() const override { return mInner->IsUndispellable(); }
  bool IsStackable() const override { return mInner->IsStackable(); }
  uint8_t CurStackCount() const override { return mInner->CurStackCount(); }
  bool GetVariable(const std::string& name, float& value) const override { return mInner->GetVariable(name, value); }
  bool IsLifeComplete() const override { return mInner->IsLifeComplete(); }
  void Prolongate() override;
  void DecreaseStackCount(int32_t count) override;
  void TryInvokeCustomSlot(const std::string& signalName) override {
    Disarm();
    mInner->TryInvokeCustomSlot(signalName);
  }
  void Cancel() override {
    Disarm();
    mInner->Cancel();
  }
  void RestartStatusEffects() override { mInner->RestartStatusEffects(); }

  void SetWrapper(IStatusControl* wrapper) { mWrapper = wrapper; }
  void Arm(bool armed) { mArmed = armed; }

 private:
  // Whether the call at hand is a replay (disarming the gate).
  bool Disarm() {
    const bool replay = mArmed;
    mArmed = false;
    return replay;
  }

  IStatusControl* const mInner;
  IStatusControl* mWrapper = nullptr;
  const OwnerRule mRule;
  bool mArmed = false;
};

namespace Detail {
// Built before the wrappers that call them.
struct ShieldOwnerGateHolder {
  ShieldOwnerGate mGate;
};
struct StatusOwnerGateHolder {
  StatusOwnerGate mGate;
};
}  // namespace Detail

// Named as the wrappers they extend, so that their streams carry those names.
namespace OwnerGated {

class WrapperIModifyAbleParam final : private Detail::ShieldOwnerGateHolder, public Trusted::WrapperIModifyAbleParam {
 public:
  WrapperIModifyAbleParam(LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::IDEntityKey>* context,
                          IModifyAbleParam* core, OwnerRule rule)
      : Detail::ShieldOwnerGateHolder{ShieldOwnerGate(core, std::move(rule))},
        Trusted::WrapperIModifyAbleParam(context, &mGate) {
    mGate.SetWrapper(this);
  }

  bool Receive(LogicSynchronizer::StreamId streamId, LogicSynchronizer::BufferDataReader& reader) override;
};

// Records on every peer (never read-only): the gate decides.
class WrapperIStatusControl final : private Detail::StatusOwnerGateHolder, public Trusted::WrapperIStatusControl {
 public:
  WrapperIStatusControl(LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::IDKey<IStatusControl>>* context,
                        IStatusControl* core, OwnerRule rule)
      : Detail::StatusOwnerGateHolder{StatusOwnerGate(core, std::move(rule))},
        Trusted::WrapperIStatusControl(context, &mGate, {}) {
    mGate.SetWrapper(this);
  }

  bool Receive(LogicSynchronizer::StreamId streamId, LogicSynchronizer::BufferDataReader& reader) override;
};

}  // namespace OwnerGated

}  // namespace Shared::Battle::Trusted
