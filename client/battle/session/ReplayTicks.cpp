#include "client/battle/session/ReplayTicks.h"

#include <algorithm>
#include <utility>

#include "core/Exceptions.h"
#include "log/Log.h"

namespace Mixed {

bool DateTimeData::Serialize(Serializer::IBinarySerializer& dst) {
  int64_t ticks = Value.Ticks();
  dst.Add(ticks);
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
}

void ReplayTickWriter::WriteEnd(Action action, Serializer::IDataStruct* payload) {
  Common::TickInfoUntrusted::WriteTo(action, false, payload, ReplayWriter,
                                     [this](Serializer::IBinarySerializer& writer) { WriteWorldState(writer); });
}

void ReplayTickWriter::WriteWorldState(Serializer::IBinarySerializer&) {}

Shared::DateTime ReplayWriteDateTimeProvider::Now() const {
  mWriter.WriteStart(Action::DateTimeUtcNow, nullptr);
  DateTimeData value(mClock.Now());
  mWriter.WriteEnd(Action::DateTimeUtcNow, &value);
  return value.Value;
}

void ReplayWriterBattle::Tick(Shared::DeltaTime dTime) {
  Common::DeltaTimeData payload(dTime);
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
    if (!record.IsStart && record.Act == tick->StartCall->Act) {
      tick->EndCall = &record;
      ++index;
      return tick;
    }
    tick->Children.push_back(Build(index, tick.get(), depth + 1));
  }
}

ReplayTickReader::TickInfo* ReplayTickReader::ReadNextTick() {
  if (!mCallStack.empty()) throw WrongReplayStateException();
  curTick.reset();
  if (mTickIndex < 0 || size_t(mTickIndex) >= ReplayLog.ticksUntrusted.size()) return nullptr;
  size_t index = size_t(mTickIndex);
  curTick = Build(index, nullptr, 0);
  mTickIndex = int32_t(index);
  return curTick.get();
}

void ReplayTickReader::ProcesTick(TickInfo& tick) {
  if (tick.StartCall->IsCallback()) throw WrongReplayStateException();
  PushStack(tick);
  struct Pop {
    ReplayTickReader& reader;
    ~Pop() { reader.PopStack(); }
  } pop{*this};
  if (CallInvoker) CallInvoker(tick);
}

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
    for (auto& grandchild : child.Children) {
      if (!grandchild->Children.empty()) throw WrongReplayStateException();
      ProcesTick(*grandchild);
    }
  }
  ++parent->CIndex;
  return child;
}

Shared::DateTime ReplayReadDateTimeProvider::Now() const {
  ReplayTickReader::TickInfo& tick = mReader.ProcessCallback(Action::DateTimeUtcNow);
  return tick.EndCall->ReadData<DateTimeData>().Value;
}

// --- Playback -----------------------------------------------------------------------------------

AsyncBattleUntrustedReplay::AsyncBattleUntrustedReplay(const Common::ReplayLog& replayLog,
                                                       std::unique_ptr<Shared::Battle::IClientBattle> battle)
    : BattleWrapper(std::move(battle)),
      mReplayTickReader(std::make_unique<ReplayTickReader>(
          replayLog, [this](ReplayTickReader::TickInfo& tick) { ProcessCall(tick); })) {}

void AsyncBattleUntrustedReplay::VisualTick(Shared::DeltaTime dTime) {
  const int32_t step = std::min(dTime.MilliSeconds(), MAX_VISUAL_STEP_MS);
  mVisualTime = mVisualTime + Shared::DeltaTime(std::max(step, 0));
  while (mReplayVisualTime < mVisualTime) {
    ReplayTickReader::TickInfo* tick = mReplayTickReader->ReadNextTick();
    if (tick == nullptr) {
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
      mReplayVisualTime = mReplayVisualTime + dt;
      break;
    }
    case Action::LogicTick:
      BattleWrapper::Tick(start.ReadData<Common::DeltaTimeData>().Value);
      break;
    case Action::SendCheat:
      BattleWrapper::PushCheat(start.ReadData<Common::StringData>().Value);
      break;
    default:
      // Control and input calls are not replayed.
      break;
  }
}

}  // namespace Mixed
