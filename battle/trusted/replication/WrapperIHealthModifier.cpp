/*
 * Puts a unit's health calls on record and replays those of other peers. A local call enters
 * through an IHealthModifier method, which writes its arguments to that call's stream, passes it
 * to the core, or does both, depending on who owns the unit. A replayed call enters through
 * Receive, which picks the branch by stream, reads the arguments back and decides whether the core
 * gets them. The write order in a method and the read order in Receive form one format and must
 * change together.
 */
#include "battle/trusted/replication/WrapperIHealthModifier.h"

#include <utility>

#include "battle/trusted/events/BattleEvents.h"
#include "log/Log.h"
#include "serializer/binary/ModelRef.h"

namespace Shared::Battle::Trusted {

using LogicSynchronizer::BufferDataReader;
using LogicSynchronizer::SerializerHelpers;
using LogicSynchronizer::Session;
using LogicSynchronizer::StreamId;

WrapperIHealthModifier::WrapperIHealthModifier(
    LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::IDEntityKey>* context, IHealthModifier* core,
    ReadOnlyPredicate isReadOnly, PeerReplayJudge judge)
    : Wrapper(context, std::move(isReadOnly)), mCore(core), mJudge(judge) {
  // The context numbers streams in the order they are asked for, and Receive tells calls apart by
  // that number, so all peers must create these in the same order. A stream put in between would
  // shift the numbers of those after it.
  mChangeHp_chg_Stream = Context->NewDataStream(this);
  mClumpDmg_hg_Stream = Context->NewDataStream(this);
  mClumpHeal_hg_Stream = Context->NewDataStream(this);
  mKill_g_Stream = Context->NewDataStream(this);
  mRevive_sg_Stream = Context->NewDataStream(this);
  mRequestDamage_cdgc_Stream = Context->NewDataStream(this);
}

// Recorded on either side, since the same record is the owner's change or another peer's request
// depending on who sent it. The session is closed before the core runs, so whatever the core
// records in its turn follows this record instead of landing inside it.
void WrapperIHealthModifier::ChangeHp(const CausePtr& cause, int32_t hpDelta, int32_t generation) {
  {
    Session session = Context->Send(mChangeHp_chg_Stream);
    SerializerHelpers::WriteModel(session.Writer(), cause);
    session.Writer().AddInt32(hpDelta);
    session.Writer().AddInt32(generation);
    session.Dispose();
  }
  // A peer that does not own the unit only asks.
  if (!IsReadOnly()) mCore->ChangeHp(cause, hpDelta, generation);
}

// The reverse of ChangeHp: the core is called on any peer and the ownership test guards the
// recording instead. ClumpHeal, Kill and Revive follow the same pattern.
void WrapperIHealthModifier::ClumpDmg(int64_t hpClump, int32_t generation) {
  if (!IsReadOnly()) {
    Session session = Context->Send(mClumpDmg_hg_Stream);
    session.Writer().AddInt64(hpClump);
    session.Writer().AddInt32(generation);
    session.Dispose();
  }
  mCore->ClumpDmg(hpClump, generation);
}

void WrapperIHealthModifier::ClumpHeal(int64_t hpClump, int32_t generation) {
  if (!IsReadOnly()) {
    Session session = Context->Send(mClumpHeal_hg_Stream);
    session.Writer().AddInt64(hpClump);
    session.Writer().AddInt32(generation);
    session.Dispose();
  }
  mCore->ClumpHeal(hpClump, generation);
}

void WrapperIHealthModifier::Kill(int32_t generation) {
  if (!IsReadOnly()) {
    Session session = Context->Send(mKill_g_Stream);
    session.Writer().AddInt32(generation);
    session.Dispose();
  }
  mCore->Kill(generation);
}

void WrapperIHealthModifier::Revive(int32_t startHealth, int32_t generation) {
  if (!IsReadOnly()) {
    Session session = Context->Send(mRevive_sg_Stream);
    session.Writer().AddInt32(startHealth);
    session.Writer().AddInt32(generation);
    session.Dispose();
  }
  mCore->Revive(startHealth, generation);
}

void WrapperIHealthModifier::RequestDamage(const CausePtr& cause, int32_t damage, int32_t generation,
                                           Events::LogicEvent* credit) {
  // Holds the caller's reference to the event for the path that only records it. It is declared
  // before the session, so the event is released after it has been written.
  struct Drop {
    Events::LogicEvent* credit;
    ~Drop() {
      if (credit != nullptr) credit->Release();
    }
  } drop{credit};
  if (!IsReadOnly()) {
    // The owner's own: nothing to ask.
    drop.credit = nullptr;
    // The core takes over the reference here, which is why the guard is disarmed first; otherwise
    // the event would be released twice.
    mCore->RequestDamage(cause, damage, generation, credit);
    return;
  }
  Session session = Context->Send(mRequestDamage_cdgc_Stream);
  SerializerHelpers::WriteModel(session.Writer(), cause);
  session.Writer().AddInt32(damage);
  session.Writer().AddInt32(generation);
  SerializerHelpers::WriteModel(session.Writer(), credit);
  session.Dispose();
}

// Without a judge this is true for any sender, so the request branch of ChangeHp in Receive is
// reached only in a battle that has one.
bool WrapperIHealthModifier::FromOwner() const { return !mJudge.Judges() || mJudge.SenderOwnsUnit(); }

// Each branch reads all its fields before it decides anything, so the reader stands behind the
// record even when the call is dropped. A dropped call still returns true; false is kept for an
// unknown stream.
bool WrapperIHealthModifier::Receive(StreamId streamId, BufferDataReader& reader) {
  // Say peer B takes 50 from a creep that A owns. B records -50 and leaves its copy alone; A finds
  // the sender is not the owner and calls its own ChangeHp, which records and applies -50; B then
  // replays A's record into its core. The owner's calls go to mCore directly, as replaying them
  // through ChangeHp would record them again.
  if (streamId == mChangeHp_chg_Stream) {
    const CausePtr cause = SerializerHelpers::ReadShared<Common::ICause>(reader);
    const int32_t hpDelta = reader.ReadInt32();
    const int32_t generation = reader.ReadInt32();
    if (FromOwner()) {
      mCore->ChangeHp(cause, hpDelta, generation);
    } else if (!IsReadOnly()) {
      // A striker's request reaching the owner: the owner's own change from
      // now on, recorded for every peer. (Another peer leaves it alone.)
      ChangeHp(cause, hpDelta, generation);
    }
    return true;
  }
  if (streamId == mClumpDmg_hg_Stream) {
    const int64_t hpClump = reader.ReadInt64();
    const int32_t generation = reader.ReadInt32();
    if (FromOwner()) mCore->ClumpDmg(hpClump, generation);
    return true;
  }
  if (streamId == mClumpHeal_hg_Stream) {
    const int64_t hpClump = reader.ReadInt64();
    const int32_t generation = reader.ReadInt32();
    if (FromOwner()) mCore->ClumpHeal(hpClump, generation);
    return true;
  }
  if (streamId == mKill_g_Stream) {
    const int32_t generation = reader.ReadInt32();
    if (FromOwner()) mCore->Kill(generation);
    return true;
  }
  if (streamId == mRevive_sg_Stream) {
    const int32_t startHealth = reader.ReadInt32();
    const int32_t generation = reader.ReadInt32();
    if (FromOwner()) mCore->Revive(startHealth, generation);
    return true;
  }
  // FromOwner cannot serve as the test here: without a judge it is true for any sender, and the
  // owner would then drop all hits. Hence the sender's ownership counts only when there is a
  // judge.
  if (streamId == mRequestDamage_cdgc_Stream) {
    const CausePtr cause = SerializerHelpers::ReadShared<Common::ICause>(reader);
    const int32_t damage = reader.ReadInt32();
    const int32_t generation = reader.ReadInt32();
    Serializer::ModelRef<Events::LethalDamageEvent> credit = SerializerHelpers::ReadModel<Events::LethalDamageEvent>(reader);
    // The owner takes a striker's hit as its own; every other peer leaves
    // it to the owner (whose changes reach it in the owner's frame).
    if (IsReadOnly() || (mJudge.Judges() && mJudge.SenderOwnsUnit())) return true;
    // A hit in the name of a striker the sender may not act for is forged.
    if (!mJudge.AdmitsStriker(credit->AffectorId())) {
      Log::w("Hit of striker {0} refused from a peer", credit->AffectorId().ToString());
      return true;
    }
    // HandOver passes the event's reference on to the core; on the returns above it, `credit`
    // still holds the event and gives it back.
    mCore->RequestDamage(cause, damage, generation, SerializerHelpers::HandOver(credit));
    return true;
  }
  Log::e("Wrong streamId!");
  return false;
}

}  // namespace Shared::Battle::Trusted
