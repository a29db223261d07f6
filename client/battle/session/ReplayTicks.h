#pragma once

// The client records of a logic replay: every call into the client world
// from outside (a visual tick, a logic tick, a cheat) is written as a start
// and an end record, and the calls the client world makes outward whose
// results it depends on (reading the clock, enumerating trusted ticks,
// sending commands) lie between them as callback pairs with their results.
// Playback reads the records back as call trees, re-issues each outer call
// and answers each callback from the log.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/replay/ReplayLog.h"
#include "battle/common/debug/DebugChannel.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/common/tick/ILogWriter.h"
#include "battle/common/tick/TickRecords.h"
#include "client/battle/session/InProcessTransports.h"
#include "client/battle/world/BattleEventListener.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "core/time/DateTimeProviders.h"
#include "net/models/TickData.h"
#include "serializer/binary/IDataStruct.h"

namespace Shared::Battle::Trusted {
class BattleScript;
class IBattleStatisticsTracker;
}  // namespace Shared::Battle::Trusted

namespace Client::Battle::Untrusted {
class IUntrustedLogicConstructionDataBuilder;
class SyncClientConstructionData;
namespace Interpolators {
class IInterpolator;
}
}

namespace Mixed {

namespace Common = Shared::Battle::Common;
using Action = Common::TickInfoUntrusted::Action;

// A date-time as 100-nanosecond ticks since 0001-01-01 (the kind is not
// kept).
struct DateTimeData final : Serializer::IDataStruct {
  Shared::DateTime Value;
  DateTimeData() = default;
  explicit DateTimeData(Shared::DateTime value) : Value(value) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ReplayTickWriter {
 public:
  // The writer is not owned and outlives this one.
  explicit ReplayTickWriter(Common::ILogWriter& replayWriter) : ReplayWriter(replayWriter) {}

  void Init(const void* untrustedWorld) { mUntrustedWorld = untrustedWorld; }
  // Payload may be null.
  void WriteStart(Action action, Serializer::IDataStruct* payload);
  void WriteEnd(Action action, Serializer::IDataStruct* payload);
  // The client world's state for the full-state check: nothing yet.
  void WriteWorldState(Serializer::IBinarySerializer& writer);
  void Close() { ReplayWriter.Close(); }
  // Calls open (started, not yet ended) right now.
  int32_t OpenCalls() const { return mOpenCalls; }

  Common::ILogWriter& ReplayWriter;

 private:
  const void* mUntrustedWorld = nullptr;
  int32_t mOpenCalls = 0;
};

// "Wrong replay state!": the client records do not form call trees.
class WrongReplayStateException : public std::runtime_error {
 public:
  WrongReplayStateException() : std::runtime_error("Wrong replay state!") {}
};

class ReplayTickReader {
 public:
  struct TickInfo {
    TickInfo* Parent = nullptr;
    const Common::TickInfoUntrusted* StartCall = nullptr;
    const Common::TickInfoUntrusted* EndCall = nullptr;
    std::vector<std::unique_ptr<TickInfo>> Children;
    int32_t CIndex = 0;
  };
  using Invoker = std::function<void(TickInfo&)>;

  // The log outlives the reader.
  ReplayTickReader(const Common::ReplayLog& replayLog, Invoker callInvoker)
      : ReplayLog(replayLog), CallInvoker(std::move(callInvoker)) {}

  // The next call tree, or null after the last; WrongReplayStateException
  // while a call is open or for records that do not nest.
  TickInfo* ReadNextTick();
  // Re-issues an outer call through the invoker (a callback's tree is
  // refused).
  void ProcesTick(TickInfo& tick);
  // The next recorded child of the open call, which must be a callback of
  // `action`.
  TickInfo& ProcessCallback(Action action);
  TickInfo* GetCurTick() const { return curTick.get(); }

  TickInfo* PeekStack() const { return mCallStack.empty() ? nullptr : mCallStack.back(); }
  void PushStack(TickInfo& tick) { mCallStack.push_back(&tick); }
  void PopStack() {
    if (!mCallStack.empty()) mCallStack.pop_back();
  }
  int32_t TickIndex() const { return mTickIndex; }

  const Common::ReplayLog& ReplayLog;
  Invoker CallInvoker;

 private:
  // The tree whose start record is at `index`; `index` moves past its end.
  std::unique_ptr<TickInfo> Build(size_t& index, TickInfo* parent, int32_t depth);

  int32_t mTickIndex = 0;
  std::unique_ptr<TickInfo> curTick;
  std::vector<TickInfo*> mCallStack;
};

// The clock the client world reads, recorded / answered from the log. A
// read outside any recorded call (while the world is built) is not
// recorded: playback answers it with the log's creation time.
class ReplayWriteDateTimeProvider final : public Shared::IDateTimeProvider {
 public:
  ReplayWriteDateTimeProvider(ReplayTickWriter& writer, const Shared::IDateTimeProvider& clock)
      : mWriter(writer), mClock(clock) {}
  Shared::DateTime Now() const override;

 private:
  ReplayTickWriter& mWriter;
  const Shared::IDateTimeProvider& mClock;
};

class ReplayReadDateTimeProvider final : public Shared::IDateTimeProvider {
 public:
  explicit ReplayReadDateTimeProvider(ReplayTickReader& reader) : mReader(reader) {}
  // Reads within a call are answered from the log, others with this.
  Shared::DateTime Now() const override;

 private:
  ReplayTickReader& mReader;
};

using Client::Battle::Untrusted::ICommandReader;
using Client::Battle::Untrusted::IUntrustedSideTransport;

// The commands of one tick, each as a model with its prefix, no count;
// nothing when the queue is absent. Written (and verified) only.
struct CommandsWriteData final : Serializer::IDataStruct {
  const ICommandReader* Commands = nullptr;
  explicit CommandsWriteData(const ICommandReader* commands) : Commands(commands) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Trusted ticks as a count and each tick's fields; reading makes a new
// enumerable of new ticks (the caller owns them, as from a transport).
struct TrustedTicksData final : Serializer::IDataStruct {
  IUntrustedSideTransport::TickEnumerable* Value = nullptr;
  TrustedTicksData() = default;
  explicit TrustedTicksData(IUntrustedSideTransport::TickEnumerable* value) : Value(value) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The client world's transport, recorded: what it sends and what it is
// given, as callbacks of the open outer call.
class UntrustedReplayWriterTransport : public IUntrustedSideTransport {
 public:
  // Neither is owned; both outlive this one.
  UntrustedReplayWriterTransport(ReplayTickWriter& writer, IUntrustedSideTransport& transport)
      : mWriter(writer), mTransport(transport) {}
  void SendCommands(const Shared::Battle::IWorld& provider, const ICommandReader& commands) override;
  TickEnumerable* EnumerateTrustedLogicTicks(Shared::TimeSpan tickSpan) override;
  void ReleaseMessages(Client::Battle::Untrusted::MessageArray& messages) override {
    mTransport.ReleaseMessages(messages);
  }
  void Close() override { mTransport.Close(); }
  void RecycleTick(std::unique_ptr<Shared::Protocol::TrustedLogicTickData> tick) override {
    mTransport.RecycleTick(std::move(tick));
  }

 private:
  ReplayTickWriter& mWriter;
  IUntrustedSideTransport& mTransport;
};

// The same answered from the log: the recorded ticks, whatever the span;
// the commands sent are compared with the recorded ones ("Verify Error:
// ..." for each difference) and go nowhere.
class UntrustedReplayReadTransport : public IUntrustedSideTransport {
 public:
  explicit UntrustedReplayReadTransport(ReplayTickReader& reader) : mReader(reader) {}
  void SendCommands(const Shared::Battle::IWorld& provider, const ICommandReader& commands) override;
  TickEnumerable* EnumerateTrustedLogicTicks(Shared::TimeSpan tickSpan) override;
  void ReleaseMessages(Client::Battle::Untrusted::MessageArray& messages) override { messages.clear(); }
  void Close() override {}

 private:
  ReplayTickReader& mReader;
};

// The same for a client world that shares the trusted world's state: its
// messages come through the second transport's event, unrecorded (playback
// makes them again with the trusted world).
class UntrustedReplayWriterMixedTransport final : public UntrustedReplayWriterTransport,
                                                  public IUntrustedMixedSideTransport {
 public:
  UntrustedReplayWriterMixedTransport(ReplayTickWriter& writer, VoidTransport& transport)
      : UntrustedReplayWriterTransport(writer, transport), mMixedSideTransport(transport) {}
  bool IsSharedTransport() const override { return true; }
  ReceiveEvent::Subscription SubscribeOnReceiveEvent(ReceiveEvent::Handler handler) override {
    return mMixedSideTransport.SubscribeOnReceiveEvent(std::move(handler));
  }
  bool UnsubscribeOnReceiveEvent(ReceiveEvent::Subscription subscription) override {
    return mMixedSideTransport.UnsubscribeOnReceiveEvent(subscription);
  }

 private:
  IUntrustedMixedSideTransport& mMixedSideTransport;
};

class UntrustedReplayReaderMixedTransport final : public UntrustedReplayReadTransport,
                                                  public IUntrustedMixedSideTransport {
 public:
  UntrustedReplayReaderMixedTransport(ReplayTickReader& reader, IUntrustedMixedSideTransport& mixed)
      : UntrustedReplayReadTransport(reader), mMixedSideTransport(mixed) {}
  bool IsSharedTransport() const override { return true; }
  ReceiveEvent::Subscription SubscribeOnReceiveEvent(ReceiveEvent::Handler handler) override {
    return mMixedSideTransport.SubscribeOnReceiveEvent(std::move(handler));
  }
  bool UnsubscribeOnReceiveEvent(ReceiveEvent::Subscription subscription) override {
    return mMixedSideTransport.UnsubscribeOnReceiveEvent(subscription);
  }

 private:
  IUntrustedMixedSideTransport& mMixedSideTransport;
};

// What a recording battle owns for its client world (none when it was
// given only a tick writer): built before the battle, gone after it.
struct ReplayWriterBattleParts {
  std::unique_ptr<ReplayTickWriter> TickWriter;
  std::unique_ptr<Shared::IDateTimeProvider> Clock;
  std::unique_ptr<IUntrustedSideTransport> ClientSide;
};

// Forwards to the wrapped battle and records the outer calls (a logic
// tick, a visual tick, a cheat) around them, so that whatever the client
// world calls back during them nests inside.
class ReplayWriterBattle final : private ReplayWriterBattleParts, public Shared::Battle::BattleWrapper {
 public:
  ReplayWriterBattle(ReplayTickWriter& writer, std::unique_ptr<Shared::Battle::IClientBattle> battle)
      : BattleWrapper(std::move(battle)), mWriter(writer) {}
  // `parts` holds the tick writer.
  ReplayWriterBattle(ReplayWriterBattleParts parts, std::unique_ptr<Shared::Battle::IClientBattle> battle)
      : ReplayWriterBattleParts(std::move(parts)), BattleWrapper(std::move(battle)), mWriter(*TickWriter) {}

  void Tick(Shared::DeltaTime dTime) override;
  void VisualTick(Shared::DeltaTime dTime) override;
  void PushCheat(const std::string& cmd) override;
  ReplayTickWriter& Writer() const { return mWriter; }

 private:
  ReplayTickWriter& mWriter;
};

// What a playback owns besides the wrapped battle; it outlives it.
struct UntrustedReplayParts {
  std::unique_ptr<ReplayTickReader> mReplayTickReader;
  std::unique_ptr<ReplayReadDateTimeProvider> mClock;
  std::unique_ptr<IUntrustedSideTransport> mClientSide;
  std::unique_ptr<Common::SubtractiveRandom> mRandom;
};

// Plays the client records back against the wrapped battle: each frame
// moves the recorded visual time by at most 50 ms and re-issues the calls
// recorded up to it.
class AsyncBattleUntrustedReplay final : private UntrustedReplayParts, public Shared::Battle::BattleWrapper {
 public:
  static constexpr int32_t MAX_VISUAL_STEP_MS = 50;

  // The log outlives the battle.
  AsyncBattleUntrustedReplay(const Common::ReplayLog& replayLog,
                             std::unique_ptr<Shared::Battle::IClientBattle> battle);
  // The in-process battle of the log played again: the trusted world takes
  // the recorded commands, the client world's callbacks are answered from
  // the client records and the commands it sends are compared with them.
  // The client world's events go to the builder's listener.
  static std::unique_ptr<AsyncBattleUntrustedReplay> WithTrustedLogic(
      Common::ReplayLog& replayLog, std::unique_ptr<Shared::Battle::Trusted::BattleScript> battleScript,
      Common::PlayerRole role, Client::Battle::Untrusted::IUntrustedLogicConstructionDataBuilder& builder,
      Shared::Battle::ILogicInfoPresenterProxy* lipProxy, const Common::BattleData& battleData,
      Shared::Battle::Trusted::IBattleStatisticsTracker* statisticsTracker, const Shared::IDateTimeProvider* clock);

  // A relay battle's log played again against a client world alone: it is
  // given the recorded trusted ticks and clock, and the commands it sends
  // are compared with the recorded ones. Its generator has the log's seed,
  // its limits are the log's; `interpolator` is the one the recorded world
  // had (none: none). The client world's events go to the data's listener.
  static std::unique_ptr<AsyncBattleUntrustedReplay> ClientWorldOnly(
      const Common::ReplayLog& replayLog, Common::PlayerRole role, const Common::BattleData& battleData,
      Client::Battle::Untrusted::SyncClientConstructionData& constructionData,
      std::unique_ptr<Client::Battle::Untrusted::Interpolators::IInterpolator> interpolator = nullptr);

  // Playback is driven by the visual tick.
  void Tick(Shared::DeltaTime) override {}
  void PushCheat(const std::string&) override {}
  void VisualTick(Shared::DeltaTime dTime) override;

  ReplayTickReader& Reader() { return *mReplayTickReader; }
  Shared::Time VisualTime() const { return mVisualTime; }
  Shared::Time ReplayVisualTime() const { return mReplayVisualTime; }
  // No call tree left.
  bool Ended() const { return mEnded; }

 private:
  explicit AsyncBattleUntrustedReplay(const Common::ReplayLog& replayLog);
  void ProcessCall(ReplayTickReader::TickInfo& tick);

  Shared::Time mVisualTime = Shared::Time(0);
  Shared::Time mReplayVisualTime = Shared::Time(0);
  bool mEnded = false;
};

}  // namespace Mixed
