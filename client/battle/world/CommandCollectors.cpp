/*
 * Drains the requests queued since the last tick into the tick's command writer, in the order they
 * were pushed, and measures how long sent blocks wait for their acknowledgement. Each collector's
 * Tick looks up the sender once, pushes one command per queued item and then empties its queue.
 * The analyzer notes a send time per block in OnSendToServer and matches it when a SyncTimeMessage
 * arrives. That handler reads the times stored by the TrustedLogicTickData overload, so the
 * block's data must be reported before its message.
 */
#include "client/battle/world/CommandCollectors.h"

#include "battle/common/commands/Commands.h"
#include "log/Log.h"
#include "net/models/TickData.h"

namespace Client::Battle::Untrusted {

namespace {

// Without an active unit the sender is Invalid and the queued requests still go out.
EntityId SenderOf(IUntrustedWorld& world) {
  IUnitImpl* active = world.ActiveUnit();
  return active != nullptr ? active->Id() : EntityId::Invalid;
}

TimeSpan MessageSpanOf(IUntrustedWorld& world) { return TimeSpan(world.TickStart(), DeltaTime::Zero()); }

}  // namespace

void CheatsCollector::Tick(ICommandWriter& commands) {
  const EntityId sender = SenderOf(mWorld);
  for (std::string& cheat : mCheats) {
    // The text is moved out, so the queue holds emptied strings until the clear below. Ids run on
    // across ticks: three cheats from the start take 1000, 1001 and 1002, and the next tick begins
    // at 1003.
    commands.Push(Common::Commands::CheatCommandData::Construct(EntityId::Invalid, mWorld.TickStart(), mWorld.Role(),
                                                                sender, std::move(cheat), mCheatSequenceId));
    ++mCheatSequenceId;
  }
  mCheats.clear();
}

void PingCollectors::Tick(ICommandWriter& commands) {
  const EntityId sender = SenderOf(mWorld);
  for (const Ping& ping : mPings) {
    commands.Push(
        Common::Commands::PlayerMessageCommandData::Construct(sender, MessageSpanOf(mWorld), ping.PingId, ping.Position));
  }
  mPings.clear();
}

void BattleChatCollector::Tick(ICommandWriter& commands) {
  const EntityId sender = SenderOf(mWorld);
  for (const MessageData& message : mBattleMessages) {
    commands.Push(
        Common::Commands::PlayerMessageCommandData::Construct(sender, MessageSpanOf(mWorld), message.group, message.id));
  }
  mBattleMessages.clear();
}

void SurrenderCollector::Tick(ICommandWriter& commands) {
  const EntityId sender = SenderOf(mWorld);
  for (const SurrenderData& message : mMessages) {
    commands.Push(Common::Commands::PlayerMessageCommandData::Construct(sender, MessageSpanOf(mWorld), message.Group));
  }
  mMessages.clear();
}

// --- ServerPerfAnalyzer ---------------------------------------------------------------

ServerPerfAnalyzer::ServerPerfAnalyzer(const Shared::IDateTimeProvider* clock)
    : mClock(clock != nullptr ? *clock : Shared::HighResDateTimeProvider::Instance()),
      mServerTickDataSerializeTime(mClock.Now()),
      mServerTickDataReceiveTime(mServerTickDataSerializeTime) {}

void ServerPerfAnalyzer::OnSendToServer(const Shared::Battle::UntrustedLogicTickData& tickData) {
  // Blocks must be reported in rising tick order, because the acknowledgement looks just at the
  // front of the queue.
  mUnconfirmedTicks.push_back(UnconfirmedTickInfo{tickData.TickId(), mClock.Now()});
}

void ServerPerfAnalyzer::OnReceiveFromServer(const Shared::Protocol::TrustedLogicTickData& tickData) {
  mServerTickDataSerializeTime = tickData.SerializingTime();
  mServerTickDataReceiveTime = tickData.ReceiveTime();
}

void ServerPerfAnalyzer::OnReceiveFromServer(const Common::SyncTimeMessage& message) {
  const Shared::ID<Common::LogicTick> ack = message.ClientTickId();
  // With 5, 6 and 7 waiting and 7 acknowledged, 5 and 6 are logged and dropped here and 7 is
  // measured below.
  while (!mUnconfirmedTicks.empty() && mUnconfirmedTicks.front().Tick < ack) {
    Shared::Log::e("UntrustedLogicTickData {0} was never acknowledged, the trusted side acknowledged {1}",
                   mUnconfirmedTicks.front().Tick, ack);
    mUnconfirmedTicks.pop_front();
  }
  if (!mUnconfirmedTicks.empty() && mUnconfirmedTicks.front().Tick == ack) {
    const UnconfirmedTickInfo info = mUnconfirmedTicks.front();
    mUnconfirmedTicks.pop_front();
    const Shared::DateTime now = mClock.Now();
    const double lag = (now - info.SendTime).TotalSeconds();
    // An average of 0.1 s and a new lag of 0.2 s give 0.11 s.
    mAvgLag = DeltaTime::FromSeconds(lag * 0.1 + mAvgLag.Seconds() * 0.9);
    if (!TickProcessed.Empty()) {
      // Each bracket subtracts times of one side, so a fixed offset between the two clocks
      // cancels. The four spans add up to now minus the send time.
      const Shared::SystemTimeSpan network =
          (mServerTickDataReceiveTime - info.SendTime) - (mServerTickDataSerializeTime - message.ClientTickAckTime());
      const Shared::SystemTimeSpan prepare = message.ServerRealTime() - message.ClientTickAckTime();
      const Shared::SystemTimeSpan process = mServerTickDataSerializeTime - message.ServerRealTime();
      const Shared::SystemTimeSpan client = now - mServerTickDataReceiveTime;
      TickProcessed.Invoke(now, info, network, prepare, process, client);
    }
    return;
  }
  // Reached when the queue is empty or its front is newer than the acknowledged tick; an invalid
  // id is passed over silently.
  if (ack.IsValid()) Shared::Log::e("Missing UntrustedLogicTickData with id {0}", ack);
}

}  // namespace Client::Battle::Untrusted
