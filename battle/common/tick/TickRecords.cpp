/*
 * Turns replay records and the client's tick of commands into bytes and back. Each replay record
 * begins with a kind byte that the writers put down but the reading constructors do not take, so
 * the caller must consume it first and pick the constructor by it. The small structs use one
 * Serialize for both directions, so the order of its Add calls is the format. The larger records
 * have separate writing and reading code, whose field orders must change together.
 */
#include "battle/common/tick/TickRecords.h"

#include "battle/common/tick/ILogWriter.h"
#include "core/Exceptions.h"
#include "log/Log.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/tools/ManagedWriterVerifier.h"

namespace Shared::Battle {

using Serializer::IBinarySerializer;
using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::TimeExtensions;

// The protocol version and the two creation times keep their values.
void UntrustedLogicTickData::Init(ID<Common::LogicTick> tickId, DeltaTime tickLength, std::vector<CommandRef> commands) {
  mTickId = tickId;
  mLength = tickLength;
  mCommands = std::move(commands);
}

void UntrustedLogicTickData::Reset() {
  // The tick id stays as it was until the next Init.
  mCommands.clear();
  mLength = DeltaTime::Zero();
}

bool UntrustedLogicTickData::Serialize(IBinarySerializer& saver) {
  saver.Add(mProtocolVersion);
  IdTypesExtensions::AddId(saver, mTickId);
  TimeExtensions::AddDeltaTime(saver, mLength);
  // The result is kept, not returned at once, so the two times that follow are still processed.
  // Only a failure of the commands reaches the caller.
  const bool ok = saver.Add(mCommands);
  // The local carries the time both ways: a writer leaves it alone and the same time is rebuilt,
  // while a reader replaces it and the new time is stored.
  int64_t creation = mCreationTime.ToBinary();
  saver.Add(creation);
  mCreationTime = DateTime::FromBinary(creation);
  int64_t opponent = mOpponentCreationTime.ToBinary();
  saver.Add(opponent);
  mOpponentCreationTime = DateTime::FromBinary(opponent);
  return ok;
}

}  // namespace Shared::Battle

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::Pool::DataWriterWithPool;

namespace {

// The bytes a pooled writer holds.
struct WrittenBytes {
  // Points into the writer's own buffer, so use it only while that writer lives and before
  // anything more is added to it.
  const std::vector<uint8_t>* buffer;
  // The buffer may be longer than the written part, so go by this and not by buffer->size().
  int32_t size;
};
WrittenBytes Written(const DataWriterWithPool& writer) {
  int32_t size = 0;
  const std::vector<uint8_t>& buffer = writer.Writer.ShowByteDataUnsafe(size);
  return WrittenBytes{&buffer, size};
}

void AddBlock(IBinarySerializer& dst, const DataWriterWithPool& from) {
  const WrittenBytes bytes = Written(from);
  // The reading side takes such a block back with Add on a byte vector.
  dst.AddRawBlock(Serializer::RawBlock::Of(*bytes.buffer, 0, bytes.size));
}

// A count of records that each take at least `minBytes`, checked against
// what the reader has left.
int32_t ReadCount(IBinarySerializer& reader, int32_t minBytes, const char* what) {
  int32_t count = 0;
  reader.Add(count);
  // Checked first, since a negative count would become a huge size in the caller's reserve.
  if (count < 0) throw Shared::InvalidDataException(std::string("Negative count of ") + what);
  auto* data = dynamic_cast<Serializer::IDataReader*>(&reader);
  // With a minimum of 2, a count of 1000 needs 2000 bytes left. A damaged count is thus refused
  // before memory is reserved for it. A serializer that is not an IDataReader skips this check.
  if (data != nullptr && !data->CanRead(count, minBytes)) {
    throw Shared::InvalidDataException(std::string("More ") + what + " than bytes left: " + std::to_string(count));
  }
  return count;
}

}  // namespace

bool ClientInfo::Serialize(IBinarySerializer& dst) {
  dst.Add(Role);
  return dst.Add(ticksData);
}

bool ConnectInfo::Serialize(IBinarySerializer& dst) {
  dst.Add(role);
  dst.Add(isDisconnect);
  return true;
}

bool DeltaTimeData::Serialize(IBinarySerializer& dst) {
  Serializer::Extensions::TimeExtensions::AddDeltaTime(dst, Value);
  return true;
}

TickInfoUntrusted::TickInfoUntrusted(IBinarySerializer& reader) {
  uint8_t act = 0;
  reader.Add(act);
  // The raw byte is checked before the cast, so Act does not get a value beyond the last action.
  if (act > uint8_t(Action::DateTimeUtcNow)) throw Shared::InvalidDataException("Unknown client record action " + std::to_string(act));
  Act = Action(act);
  reader.Add(IsStart);
  reader.Add(Data);
  bool hasCheck = false;
  reader.Add(hasCheck);
  if (hasCheck) {
    // Absent check data stays distinct from an empty block, which still fills the optional.
    CheckData.emplace();
    reader.Add(*CheckData);
  }
}

void TickInfoUntrusted::WriteTo(Action act, bool isStart, Serializer::IDataStruct* data, ILogWriter& replayWriter,
                                const std::function<void(IBinarySerializer&)>& stateWriter) {
  // An exception while recording is logged here and not passed on to the caller.
  try {
    Serializer::ModelFactory factory;
    DataWriterWithPool record(factory);
    uint8_t kind = ReplayRecordKind::ClientRecord;
    record.Add(kind);
    uint8_t actByte = uint8_t(act);
    record.Add(actByte);
    bool start = isStart;
    record.Add(start);
    DataWriterWithPool payload(factory);
    // Null data leaves the payload empty, but its block is still written because the reader
    // expects one.
    if (data != nullptr) data->Serialize(payload);
    AddBlock(record, payload);
    // State goes only with visual and logic ticks of a full-state replay. The flag itself is
    // written for every action, as the reader takes it each time.
    bool withState = replayWriter.FullState() && (act == Action::VisualTick || act == Action::LogicTick);
    record.Add(withState);
    if (withState) {
      DataWriterWithPool state(factory);
      // Without a state writer the block is empty, which still matches the flag already written.
      if (stateWriter) stateWriter(state);
      AddBlock(record, state);
    }
    const WrittenBytes bytes = Written(record);
    // The record is complete before the sink sees it, so a failure while building it leaves no
    // partial record there.
    replayWriter.Write(bytes.buffer->data(), 0, bytes.size);
  } catch (const std::exception& e) {
    Shared::Log::wtf(e);
  }
}

void TickInfoUntrusted::ReadInto(const std::function<void(IBinarySerializer&)>& read) const {
  Serializer::ModelFactory factory;
  Serializer::DataReader reader(factory, nullptr);
  // Each call starts a new reader at the first byte of Data, so the payload can be read
  // repeatedly.
  reader.Reader.Reset(Data, 0, int32_t(Data.size()));
  read(reader);
}

void TickInfoUntrusted::VerifyWith(const std::function<void(IBinarySerializer&)>& write) const {
  Serializer::ModelFactory factory;
  // The verifier holds the recorded payload, so the callback must write the same fields in the
  // same order as the recording did.
  Serializer::ManagedWriterVerifier verifier(Data);
  Serializer::DataWriterWithPoolAndVerifier writer(verifier, factory);
  write(writer);
}

// The order must match PVETickInfo::WriteTo after its kind byte.
PVETickInfo::PVETickInfo(IBinarySerializer& reader) {
  reader.Add(stopTheWorld);
  reader.Add(closeDialogs);
  reader.Add(stopHighlits);
  reader.Add(closeInfos);
}

void PVETickInfo::WriteTo(ILogWriter& replayWriter) {
  Serializer::ModelFactory factory;
  DataWriterWithPool record(factory);
  uint8_t kind = ReplayRecordKind::PveRecord;
  record.Add(kind);
  record.Add(stopTheWorld);
  record.Add(closeDialogs);
  record.Add(stopHighlits);
  record.Add(closeInfos);
  const WrittenBytes bytes = Written(record);
  replayWriter.Write(bytes.buffer->data(), 0, bytes.size);
  // Cleared after the write, so each entry goes into one record and the lists survive if the write
  // throws. stopTheWorld keeps its value.
  closeDialogs.clear();
  stopHighlits.clear();
  closeInfos.clear();
}

// The record does not say whether it holds state, so fullState must equal the value it was written
// with. Otherwise every later field is read from the wrong place.
TickInfo::TickInfo(bool fullState, IBinarySerializer& reader) {
  if (fullState) {
    stateData.emplace();
    reader.Add(*stateData);
    fixerData.emplace();
    reader.Add(*fixerData);
  }
  reader.Add(nextRnd);
  Serializer::Extensions::TimeExtensions::AddTimeSpan(reader, span);
  // Not stored in the record, but taken from the span.
  time = span.Start();
  // The least size is two bytes, at least one for the role and one for the flag.
  const int32_t connectCount = ReadCount(reader, 2, "connect records");
  connects.reserve(size_t(connectCount));
  for (int32_t i = 0; i < connectCount; ++i) {
    ConnectInfo info;
    info.Serialize(reader);
    connects.push_back(info);
  }
  const int32_t clientCount = ReadCount(reader, 2, "client records");
  // A ClientInfo takes more memory than the two bytes checked per record, so the reservation goes
  // through ReserveAhead instead of using the count directly.
  clientInfos.reserve(Serializer::ReserveAhead(clientCount, sizeof(ClientInfo)));
  for (int32_t i = 0; i < clientCount; ++i) {
    ClientInfo info;
    // Unlike ConnectInfo, whose Serialize returns true in every case, this one can report a
    // failure.
    if (!info.Serialize(reader)) throw Shared::InvalidDataException("A damaged client record in a trusted tick");
    clientInfos.push_back(std::move(info));
  }
}

void TickInfo::WriteTo(IBinarySerializer& record, bool fullState, const uint8_t* stateData, int32_t stateSize,
                       const uint8_t* fixerData, int32_t fixerSize, int32_t nextRnd, TimeSpan span,
                       std::vector<ConnectInfo>& connects, std::vector<ClientInfo>& clientInfos) {
  uint8_t kind = ReplayRecordKind::TrustedTick;
  record.Add(kind);
  // Both blocks are written even when a stream is absent, because the constructor reads two
  // whenever fullState is set.
  if (fullState) {
    // An absent stream is an empty array (never a null source for the copy).
    static const uint8_t NO_BYTES = 0;
    record.AddRawBlock(stateData != nullptr ? Serializer::RawBlock::Copy(stateData, stateSize)
                                            : Serializer::RawBlock::Copy(&NO_BYTES, 0));
    record.AddRawBlock(fixerData != nullptr ? Serializer::RawBlock::Copy(fixerData, fixerSize)
                                            : Serializer::RawBlock::Copy(&NO_BYTES, 0));
  }
  record.Add(nextRnd);
  Serializer::Extensions::TimeExtensions::AddTimeSpan(record, span);
  int32_t connectCount = int32_t(connects.size());
  record.Add(connectCount);
  // The lists are not const because Serialize also serves for reading.
  for (ConnectInfo& info : connects) info.Serialize(record);
  int32_t clientCount = int32_t(clientInfos.size());
  record.Add(clientCount);
  for (ClientInfo& info : clientInfos) info.Serialize(record);
}

std::vector<uint8_t> TickInfo::Write(bool fullState, const std::vector<uint8_t>* stateData,
                                     const std::vector<uint8_t>* fixerData, int32_t nextRnd, TimeSpan span,
                                     std::vector<ConnectInfo>& connects, std::vector<ClientInfo>& clientInfos) {
  Serializer::ModelFactory factory;
  DataWriterWithPool record(factory);
  WriteTo(record, fullState, stateData != nullptr ? stateData->data() : nullptr,
          stateData != nullptr ? int32_t(stateData->size()) : 0, fixerData != nullptr ? fixerData->data() : nullptr,
          fixerData != nullptr ? int32_t(fixerData->size()) : 0, nextRnd, span, connects, clientInfos);
  const WrittenBytes bytes = Written(record);
  // Copies only the written part, and must copy, since the buffer belongs to the local writer.
  return std::vector<uint8_t>(bytes.buffer->begin(), bytes.buffer->begin() + bytes.size);
}

}  // namespace Shared::Battle::Common
