/*
 * Records the client battle's calls as nested start and end records, and plays such a log back.
 * The writer classes wrap the battle, its clock and its transport, so that callbacks made during
 * an outer call are written between that call's two records. On playback ReplayTickReader rebuilds
 * one outer call at a time as a tree, and AsyncBattleUntrustedReplay issues it to the battle
 * again. The replaying clock and transport then answer the battle from the tree's callbacks, which
 * must be asked for in the recorded order.
 */
#include "client/battle/session/ReplayTicks.h"

#include <algorithm>
#include <utility>

#include "battle/common/commands/Commands.h"
#include "core/Exceptions.h"
#include "core/ScopeExit.h"
#include "core/pools/ObjectPool.h"
#include "core/time/UnixTime.h"
#include "net/models/TickData.h"
#include "log/Log.h"

namespace Mixed {

bool DateTimeData::Serialize(Serializer::IBinarySerializer& dst) {
  int64_t ticks = Value.Ticks();
  dst.Add(ticks);
  // One body serves both directions: Add fills `ticks` when reading, and the range is checked
  // before a DateTime is made from it.
  if (dst.isReader()) {
    if (ticks < 0 || ticks > Shared::DateTime::MaxValue().Ticks()) {
      throw Shared::InvalidDataException("A recorded date-time out of range: " + std::to_string(ticks));
    }
    Value = Shared::DateTime(ticks);
  }
  return true;
}

// --- Writing ------------------------------------------------------------------------------------

void ReplayTickWriter::WriteStart(Action action, Serializer::IDataStruct* payload) {
  Common::TickInfoUntrusted::WriteTo(action, true, payload, ReplayWriter,
                                     [this](Serializer::IBinarySerializer& writer) { WriteWorldState(writer); });
  // Counted after the start record is written; the clock uses the count to tell whether it is
  // being read inside a call.
  ++mOpenCalls;
}

void ReplayTickWriter::WriteEnd(Action action, Serializer::IDataStruct* payload) {
  Common::TickInfoUntrusted::WriteTo(action, false, payload, ReplayWriter,
                                     [this](Serializer::IBinarySerializer& writer) { WriteWorldState(writer); });
  // An end without a start cannot take the count below zero.
  if (mOpenCalls > 0) --mOpenCalls;
}

void ReplayTickWriter::WriteWorldState(Serializer::IBinarySerializer&) {}

Shared::DateTime ReplayWriteDateTimeProvider::Now() const {
  // At top level a callback pair would not form a call tree.
  if (mWriter.OpenCalls() == 0) return mClock.Now();
  mWriter.WriteStart(Action::DateTimeUtcNow, nullptr);
  // The clock is read once, and the same value is recorded and returned; a second read could
  // differ from what playback will serve.
  DateTimeData value(mClock.Now());
  mWriter.WriteEnd(Action::DateTimeUtcNow, &value);
  return value.Value;
}

void ReplayWriterBattle::Tick(Shared::DeltaTime dTime) {
  Common::DeltaTimeData payload(dTime);
  // A tick that reads the clock once gives four records: LogicTick start, DateTimeUtcNow start,
  // DateTimeUtcNow end, LogicTick end.
  mWriter.WriteStart(Action::LogicTick, &payload);
  BattleWrapper::Tick(dTime);
  mWriter.WriteEnd(Action::LogicTick, nullptr);
}

void ReplayWriterBattle::VisualTick(Shared::DeltaTime dTime) {
  Common::DeltaTimeData payload(dTime);
  mWriter.WriteStart(Action::VisualTick, &payload);
  BattleWrapper::VisualTick(dTime);
  mWriter.WriteEnd(Action::VisualTick, nullptr);
}

void ReplayWriterBattle::PushCheat(const std::string& cmd) {
  // The command text goes with the start record, from which ProcessCall issues it again.
  Common::StringData payload(cmd);
  mWriter.WriteStart(Action::SendCheat, &payload);
  BattleWrapper::PushCheat(cmd);
  mWriter.WriteEnd(Action::SendCheat, nullptr);
}

// --- Reading ------------------------------------------------------------------------------------

namespace {
// Calls nest no deeper than this in a log of ours (an outer call, its
// callbacks); a deeper log is damaged, and building it would only grow the
// stack.
constexpr int32_t MAX_CALL_DEPTH = 64;
}  // namespace

// Builds the call that starts at `index` and leaves `index` just past its end. With a LogicTick at
// records 0 and 3 and a clock read at 1 and 2, the root takes 0, the recursion takes 1 and 2 as
// its child, the root closes at 3 and `index` becomes 4. The nodes point into the log's records,
// so the log must stay unchanged while the tree is in use.
std::unique_ptr<ReplayTickReader::TickInfo> ReplayTickReader::Build(size_t& index, TickInfo* parent, int32_t depth) {
  const auto& records = ReplayLog.ticksUntrusted;
  if (depth > MAX_CALL_DEPTH || index >= records.size() || !records[index].IsStart) {
    throw WrongReplayStateException();
  }
  auto tick = std::make_unique<TickInfo>();
  tick->Parent = parent;
  tick->StartCall = &records[index];
  ++index;
  while (true) {
    // A log that ends inside a call.
    if (index >= records.size()) throw WrongReplayStateException();
    const Common::TickInfoUntrusted& record = records[index];
    // An end record of another action falls through to the recursion, which throws because it is
    // not a start.
    if (!record.IsStart && record.Act == tick->StartCall->Act) {
      tick->EndCall = &record;
      ++index;
      return tick;
    }
    tick->Children.push_back(Build(index, tick.get(), depth + 1));
  }
}

ReplayTickReader::TickInfo* ReplayTickReader::ReadNextTick() {
  // The stack points into the current tree, so the tree may not be replaced while a call is still
  // running.
  if (!mCallStack.empty()) throw WrongReplayStateException();
  curTick.reset();
  if (mTickIndex < 0 || size_t(mTickIndex) >= ReplayLog.ticksUntrusted.size()) return nullptr;
  size_t index = size_t(mTickIndex);
  curTick = Build(index, nullptr, 0);
  // Moved on only after a whole call was built; a damaged call throws again at the same place if
  // it is retried.
  mTickIndex = int32_t(index);
  return curTick.get();
}

void ReplayTickReader::ProcesTick(TickInfo& tick) {
  // Outer calls are driven from here; callbacks have to come from the battle itself, through
  // ProcessCallback.
  if (tick.StartCall->IsCallback()) throw WrongReplayStateException();
  PushStack(tick);
  // Pops on an exception as well, so the stack does not keep a call that has ended.
  struct Pop {
    ReplayTickReader& reader;
    ~Pop() { reader.PopStack(); }
  } pop{*this};
  if (CallInvoker) CallInvoker(tick);
}

// Matches a request from the battle with the next recorded child of the running call, CIndex
// marking that child. A different action, no child left or no running call means that the battle
// has strayed from the recording, and throws. The returned node lives until the next ReadNextTick.
ReplayTickReader::TickInfo& ReplayTickReader::ProcessCallback(Action action) {
  TickInfo* parent = PeekStack();
  if (parent == nullptr || parent->CIndex < 0 || size_t(parent->CIndex) >= parent->Children.size()) {
    throw WrongReplayStateException();
  }
  TickInfo& child = *parent->Children[size_t(parent->CIndex)];
  if (child.StartCall->Act != action || !child.StartCall->IsCallback()) throw WrongReplayStateException();
  PushStack(child);
  {
    struct Pop {
      ReplayTickReader& reader;
      ~Pop() { reader.PopStack(); }
    } pop{*this};
    // Outer calls recorded inside the callback are issued again before it returns, as they came;
    // they may hold no callbacks of their own.
    for (auto& grandchild : child.Children) {
      if (!grandchild->Children.empty()) throw WrongReplayStateException();
      ProcesTick(*grandchild);
    }
  }
  ++parent->CIndex;
  return child;
}

Shared::DateTime ReplayReadDateTimeProvider::Now() const {
  // Reads outside a call were not recorded, so the log's creation time stands in for them.
  if (mReader.PeekStack() == nullptr) {
    return Shared::UnixTime::UnixTimeToDateTime(mReader.ReplayLog.createdTime);
  }
  ReplayTickReader::TickInfo& tick = mReader.ProcessCallback(Action::DateTimeUtcNow);
  // The value is in the end record, since it was known only once the clock had answered.
  return tick.EndCall->ReadData<DateTimeData>().Value;
}

// --- Transports ---------------------------------------------------------------------------------

bool CommandsWriteData::Serialize(Serializer::IBinarySerializer& dst) {
  if (Commands == nullptr) return true;
  for (int32_t i = 0; i < Commands->Count(); ++i) {
    // Lent to the writer, which only reads it.
    std::unique_ptr<Serializer::IDataStruct> lent(dynamic_cast<Serializer::IDataStruct*>((*Commands)[i]));
    // Declared after `lent`, so it runs first and takes the command out of the unique_ptr before
    // that could delete it, on the early return too.
    Shared::ScopeExit giveBack([&lent] { (void)lent.release(); });
    if (!dst.Add(lent)) return false;
  }
  return true;
}

bool TrustedTicksData::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.isReader()) {
    // A null list is written as a count of 0 and reads back as an empty list, not as null.
    int32_t count = Value != nullptr ? Value->Count() : 0;
    dst.Add(count);
    for (int32_t i = 0; i < count; ++i) {
      Shared::Protocol::TrustedLogicTickData* tick = (*Value)[i];
      if (tick == nullptr || !tick->Serialize(dst)) return false;
    }
    return true;
  }
  int32_t count = 0;
  dst.Add(count);
  auto* reader = dynamic_cast<Serializer::IDataReader*>(&dst);
  // Checked before the list is allocated, so a damaged count such as 1000 with 10 bytes left is
  // refused at once.
  if (count < 0 || (reader != nullptr && !reader->CanRead(count, 1))) {
    throw Shared::InvalidDataException("More recorded trusted ticks than bytes left: " + std::to_string(count));
  }
  Value = Shared::ObjectPool<IUntrustedSideTransport::TickEnumerable>::Allocate();
  for (int32_t i = 0; i < count; ++i) {
    auto tick = std::make_unique<Shared::Protocol::TrustedLogicTickData>();
    if (!tick->Serialize(dst)) {
      // When a tick does not read, the ticks already added are deleted, the list is released and
      // Value is left null, which the replaying transport checks for.
      for (int32_t k = 0; k < Value->Count(); ++k) delete (*Value)[k];
      Value->Release();
      Value = nullptr;
      return false;
    }
    Value->Add(tick.release());
  }
  return true;
}

void UntrustedReplayWriterTransport::SendCommands(const Shared::Battle::IWorld& provider,
                                                  const ICommandReader& commands) {
  CommandsWriteData payload(&commands);
  // Recorded before the transport gets the commands, because a transport may release them, as the
  // replaying one below does.
  mWriter.WriteStart(Action::TransportSendCommands, &payload);
  mTransport.SendCommands(provider, commands);
  mWriter.WriteEnd(Action::TransportSendCommands, nullptr);
}

IUntrustedSideTransport::TickEnumerable* UntrustedReplayWriterTransport::EnumerateTrustedLogicTicks(
    Shared::TimeSpan tickSpan) {
  mWriter.WriteStart(Action::TransportEnumerateTicks, nullptr);
  TickEnumerable* ticks = mTransport.EnumerateTrustedLogicTicks(tickSpan);
  TrustedTicksData payload(ticks);
  // Written before the list is returned, while its ticks are still there to be serialized.
  mWriter.WriteEnd(Action::TransportEnumerateTicks, &payload);
  return ticks;
}

void UntrustedReplayReadTransport::SendCommands(const Shared::Battle::IWorld&, const ICommandReader& commands) {
  ReplayTickReader::TickInfo& tick = mReader.ProcessCallback(Action::TransportSendCommands);
  try {
    CommandsWriteData payload(&commands);
    // An exception from the comparison is logged and goes no further, so the commands are still
    // released below. A call out of the recorded order is different: ProcessCallback throws
    // outside this block.
    tick.StartCall->VerifyData(payload);
  } catch (const std::exception& e) {
    Shared::Log::wtf(e);
  }
  // Nothing is sent: the commands go back.
  for (int32_t i = 0; i < commands.Count(); ++i) {
    if (auto* releasable = dynamic_cast<Shared::IReleasable*>(commands[i])) releasable->Release();
  }
}

IUntrustedSideTransport::TickEnumerable* UntrustedReplayReadTransport::EnumerateTrustedLogicTicks(Shared::TimeSpan) {
  // The requested span is not looked at; the battle gets the ticks recorded for this call, read
  // into a new list.
  ReplayTickReader::TickInfo& tick = mReader.ProcessCallback(Action::TransportEnumerateTicks);
  TrustedTicksData payload = tick.EndCall->ReadData<TrustedTicksData>();
  if (payload.Value == nullptr) throw Shared::InvalidDataException("The recorded trusted ticks do not read");
  return payload.Value;
}

// --- Playback -----------------------------------------------------------------------------------

AsyncBattleUntrustedReplay::AsyncBattleUntrustedReplay(const Common::ReplayLog& replayLog) {
  // The callback keeps this object's address, so the replay must not move while the reader exists.
  mReplayTickReader =
      std::make_unique<ReplayTickReader>(replayLog, [this](ReplayTickReader::TickInfo& tick) { ProcessCall(tick); });
}

AsyncBattleUntrustedReplay::AsyncBattleUntrustedReplay(const Common::ReplayLog& replayLog,
                                                       std::unique_ptr<Shared::Battle::IClientBattle> battle)
    : AsyncBattleUntrustedReplay(replayLog) {
  SetBattle(std::move(battle));
}

void AsyncBattleUntrustedReplay::VisualTick(Shared::DeltaTime dTime) {
  const int32_t step = std::min(dTime.MilliSeconds(), MAX_VISUAL_STEP_MS);
  // Negative steps count as 0 and long ones are capped, which bounds how much recorded time one
  // call can add.
  mVisualTime = mVisualTime + Shared::DeltaTime(std::max(step, 0));
  // Plays whole outer calls until recorded visual time catches up. From 0, a step of 16 ms over
  // recorded visual ticks of 10 ms plays two and stops at 20; a further step of 4 plays nothing.
  // Logic ticks do not move this time, so they run on the way to the next visual tick.
  while (mReplayVisualTime < mVisualTime) {
    ReplayTickReader::TickInfo* tick = mReplayTickReader->ReadNextTick();
    if (tick == nullptr) {
      // Set when more is due and the log has run out; if the last record just meets the time, that
      // shows on a later call.
      mEnded = true;
      return;
    }
    mReplayTickReader->ProcesTick(*tick);
  }
}

void AsyncBattleUntrustedReplay::ProcessCall(ReplayTickReader::TickInfo& tick) {
  const Common::TickInfoUntrusted& start = *tick.StartCall;
  switch (start.Act) {
    case Action::VisualTick: {
      const Shared::DeltaTime dt = start.ReadData<Common::DeltaTimeData>().Value;
      BattleWrapper::VisualTick(dt);
      // Moves by the recorded step, not by the caller's.
      mReplayVisualTime = mReplayVisualTime + dt;
      break;
    }
    case Action::LogicTick:
      BattleWrapper::Tick(start.ReadData<Common::DeltaTimeData>().Value);
      break;
    case Action::SendCheat:
      BattleWrapper::PushCheat(start.ReadData<Common::StringData>().Value);
      break;
    // The callbacks recorded inside such a call are passed over with it, since ReadNextTick has
    // already moved beyond the whole call.
    default:
      // Control and input calls are not replayed.
      break;
  }
}

}  // namespace Mixed
