#include "battle/trusted/world/ReplayTransports.h"

#include <exception>
#include <string>

#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "core/Exceptions.h"
#include "core/diag/Diagnostics.h"
#include "serializer/binary/DataReader.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"
#include "serializer/tools/ManagedWriterVerifier.h"

namespace Shared::Battle::Trusted {

using Common::ClientInfo;
using DBG::Diagnostics;
using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::TimeExtensions;
using Serializer::Extensions::Pool::DataWriterWithPool;

namespace {

Common::IPositionComponent* DispatchPosition(IDispatchImpl& dispatch) {
  auto* data = dynamic_cast<Common::DispatchData*>(dispatch.Data());
  return data != nullptr ? &data->PositionComponent() : nullptr;
}

const uint8_t* BytesOf(const DataWriterWithPool& writer, int32_t& size) {
  return writer.Writer.ShowByteDataUnsafe(size).data();
}

}  // namespace

// --- Snapshot -----------------------------------------------------------------

void ReplayHelper::WriteWorldState(Serializer::IBinarySerializer& mainWriter,
                                   Serializer::IBinarySerializer& extraWriter, IServerWorld& provider,
                                   const EntityStart* onEntity) {
  if (onEntity != nullptr) (*onEntity)("the tick head");
  ID<Common::LogicTick> tickId = provider.TickId();
  IdTypesExtensions::AddId(mainWriter, tickId);
  TimeSpan span = provider.TickSpan();
  TimeExtensions::AddTimeSpan(mainWriter, span);
  IServerObjectSelector& selector = provider.Selector();
  for (IUnitImpl* unit : selector.Units()) {
    if (onEntity != nullptr) {
      (*onEntity)("unit " + std::to_string(unit->Id().mId) + " (description " + std::to_string(unit->DescriptionId()) +
                  ")");
    }
    if (Common::IChangeableComponentManagerEx* components = unit->ChangeableComponents()) {
      components->SerializeFull(mainWriter);
    }
    if (Common::IPositionComponent* position = unit->BaseUnit().PositionComponent()) position->Serialize(extraWriter);
  }
  for (IDispatchImpl* dispatch : selector.Dispatches()) {
    if (onEntity != nullptr) (*onEntity)("dispatch " + std::to_string(dispatch->Id().mId));
    if (Common::IChangeableComponentManagerEx* components = dispatch->ChangeableComponents()) {
      components->SerializeFull(mainWriter);
    }
    if (Common::IPositionComponent* position = DispatchPosition(*dispatch)) position->Serialize(extraWriter);
  }
}

// --- Writer -------------------------------------------------------------------

ReplayWriterTransport::ReplayWriterTransport(Common::ILogWriter& dataWriter, Common::ITrustedSideTransport& transport)
    : TrustedSideTransportWrapped(transport),
      mDataWriter(dataWriter),
      mRecord(std::make_unique<DataWriterWithPool>(mFactory)),
      mMain(std::make_unique<DataWriterWithPool>()),
      mExtra(std::make_unique<DataWriterWithPool>()) {
  mOwnConnect = SubscribeOnConnect([this](PlayerRole role) { Connect(role); });
  mOwnDisconnect = SubscribeOnDisconnect([this](PlayerRole role) { Disconnect(role); });
}

ReplayWriterTransport::~ReplayWriterTransport() {
  UnsubscribeOnConnect(mOwnConnect);
  UnsubscribeOnDisconnect(mOwnDisconnect);
}

void* ReplayWriterTransport::QueryImplementator(std::type_index type) {
  if (type == typeid(ReplayWriterTransport)) return this;
  return TrustedSideTransportWrapped::QueryImplementator(type);
}

void ReplayWriterTransport::WriteWorldState(IServerWorld& provider, Serializer::IBinarySerializer& writer) {
  DataWriterWithPool main;
  DataWriterWithPool extra;
  ReplayHelper::WriteWorldState(main, extra, provider);
  int32_t mainSize = 0;
  const uint8_t* mainBytes = BytesOf(main, mainSize);
  writer.AddRawBlock(Serializer::RawBlock::Copy(mainBytes, mainSize));
  int32_t extraSize = 0;
  const uint8_t* extraBytes = BytesOf(extra, extraSize);
  writer.AddRawBlock(Serializer::RawBlock::Copy(extraBytes, extraSize));
}

List<ClientInfo>* ReplayWriterTransport::ExtractClientsCommands(TimeSpan tickSpan) {
  Diagnostics::Assert(mProvider != nullptr, "ReplayWriterTransport is used before Init");
  DataWriterWithPool& record = *mRecord;
  DataWriterWithPool& main = *mMain;
  DataWriterWithPool& extra = *mExtra;
  record.Reset();
  main.Reset();
  extra.Reset();
  const bool fullState = mDataWriter.FullState() && mProvider != nullptr;
  // An observer sees the snapshot also when the record does not keep it.
  if (mProvider != nullptr && (fullState || mStateObserver)) ReplayHelper::WriteWorldState(main, extra, *mProvider);
  // Drawn on every recorded tick: the replaying world draws at the same point.
  const int32_t nextRnd =
      mProvider != nullptr && mProvider->Random() != nullptr
          ? mProvider->Random()->Next(ReplayHelper::RANDOM_CHECK_BOUND)
          : 0;
  List<ClientInfo>* clients = mTransport.ExtractClientsCommands(tickSpan);
  int32_t mainSize = 0;
  int32_t extraSize = 0;
  const uint8_t* mainBytes = BytesOf(main, mainSize);
  const uint8_t* extraBytes = BytesOf(extra, extraSize);
  if (mProvider != nullptr && mStateObserver) mStateObserver(mainBytes, mainSize);
  // A writer that wants snapshots always finds the two arrays, empty when
  // the world was not given.
  Common::TickInfo::WriteTo(record, mDataWriter.FullState(), fullState ? mainBytes : nullptr, mainSize,
                            fullState ? extraBytes : nullptr, extraSize, nextRnd, tickSpan, mConnectsInfo, *clients);
  mConnectsInfo.clear();
  int32_t size = 0;
  const uint8_t* bytes = BytesOf(record, size);
  mDataWriter.Write(bytes, 0, size);
  return clients;
}

void ReplayWriterTransport::Close() {
  TrustedSideTransportWrapped::Close();
  mDataWriter.Close();
}

// --- Reader -------------------------------------------------------------------

void ReplayReader::PrepareForTick() {
  if (mIsClosed || mReplay.ticks.empty()) return;
  // A copy: a handler may close the reader or consume nothing, but the
  // record's list stays as it was while its events are raised.
  const std::vector<Common::ConnectInfo> connects = mReplay.ticks.front().connects;
  for (const Common::ConnectInfo& info : connects) {
    if (info.isDisconnect) {
      mDisconnect.Invoke(info.role);
    } else {
      mConnect.Invoke(info.role);
    }
  }
}

std::string ReplayMismatch::ToString() const {
  return "tick " + std::to_string(Tick) + " does not verify: " + Record + ": " + Field;
}

void ReplayReader::Mismatch(std::string record, std::string field) {
  if (mFirstMismatch) return;
  mFirstMismatch = ReplayMismatch{mTicksRead, std::move(record), std::move(field)};
}

void ReplayReader::VerifyState(const Common::TickInfo& tick) {
  const std::vector<uint8_t>& state = *tick.stateData;
  static const std::vector<uint8_t> kNone;
  const std::vector<uint8_t>& fixer = tick.fixerData.has_value() ? *tick.fixerData : kNone;
  Serializer::ManagedWriterVerifier verifier(state);
  // The reader reports the first mismatch itself: one line, not one per value.
  verifier.SetLogging(false);
  Serializer::DataWriterWithPoolAndVerifier writer(verifier);
  Serializer::DataReader positions;
  positions.Reader.Reset(fixer, 0, int32_t(fixer.size()));
  const std::string time = mWorld->TickStart().ToString();
  std::vector<ReplayHelper::StateMark> marks;
  const ReplayHelper::EntityStart onEntity = [&marks, &writer](const std::string& record) {
    marks.push_back(ReplayHelper::StateMark{record, writer.ByteSize()});
  };
  try {
    ReplayHelper::WriteWorldState(writer, positions, *mWorld, &onEntity);
  } catch (const std::exception& e) {
    // More entities than were recorded: what was left is not compared.
    Diagnostics::Assert(false, "Verify Error: the world outgrew the recorded state. Time: {0} ({1})", time,
                        std::string(e.what()));
    Mismatch(marks.empty() ? std::string("the world state") : marks.back().Record,
             "the world outgrew the recorded state of " + std::to_string(state.size()) + " bytes");
    return;
  }
  if (mStateObserver) {
    int32_t size = 0;
    const std::vector<uint8_t>& own = writer.Writer.Inner().ShowByteDataUnsafe(size);
    mStateObserver(own.data(), size);
  }
  if (const auto& first = verifier.FirstMismatch()) {
    const ReplayHelper::StateMark* at = nullptr;
    for (const ReplayHelper::StateMark& mark : marks) {
      if (mark.Start <= first->Position) at = &mark;
    }
    const std::string text = first->Text.rfind("Verify Error: ", 0) == 0 ? first->Text.substr(14) : first->Text;
    // One line for the replay's first difference, none for the values after it.
    if (!mFirstMismatch) {
      Diagnostics::Assert(false, "Verify Error: {0} of {1} at byte {2} of the state. Time: {3}", text,
                          at != nullptr ? at->Record : std::string("the world state"), first->Position, time);
    }
    Mismatch(at != nullptr ? at->Record : std::string("the world state"),
             text + " at byte " + std::to_string(first->Position - (at != nullptr ? at->Start : 0)) +
                 " of its state (" + std::to_string(verifier.MismatchCount()) + " values differ in this tick)");
  }
  if (writer.ByteSize() != int32_t(state.size())) {
    Diagnostics::Assert(false, "Verify Error: state of {0} bytes, {1} recorded. Time: {2}", writer.ByteSize(),
                        int32_t(state.size()), time);
    Mismatch("the world state", "state of " + std::to_string(writer.ByteSize()) + " bytes, " +
                                    std::to_string(state.size()) + " recorded");
  }
  if (!positions.IsEndOfBuffer()) {
    Diagnostics::Assert(false, "Verify Error: recorded positions left unread. Time: {0}", time);
    Mismatch("the world state", "recorded positions left unread");
  }
}

List<ClientInfo>* ReplayReader::ExtractClientsCommands(Time) {
  List<ClientInfo>* clients = Lists<ClientInfo>::Allocate();
  if (mIsClosed) return clients;
  if (mReplay.ticks.empty() || mWorld == nullptr) {
    Lists<ClientInfo>::Free(clients);
    throw Shared::InvalidOperationException(mWorld == nullptr ? "The replay reader has no world"
                                                              : "No trusted tick record is left in the replay");
  }
  ++mTicksRead;
  Common::TickInfo& tick = mReplay.ticks.front();
  if (mReplay.fullState && tick.stateData.has_value()) VerifyState(tick);
  const Time start = mWorld->TickStart();
  const int32_t nextRnd =
      mWorld->Random() != nullptr ? mWorld->Random()->Next(ReplayHelper::RANDOM_CHECK_BOUND) : tick.nextRnd;
  if (nextRnd != tick.nextRnd) {
    Diagnostics::Assert(false, "Wrong random. Time: {0}", start.ToString());
    Mismatch("the random check", "drew " + std::to_string(nextRnd) + ", " + std::to_string(tick.nextRnd) +
                                     " recorded");
  }
  if (tick.time != start) {
    Diagnostics::Assert(false, "WrongTime. Time: {0}", start.ToString());
    Mismatch("the tick time", "the world's tick starts at " + start.ToString() + ", the record's at " +
                                  tick.time.ToString());
  }
  for (ClientInfo& client : tick.clientInfos) clients->push_back(std::move(client));
  mReplay.ticks.pop_front();
  return clients;
}

void ReplayReader::Close() {
  Diagnostics::Assert(!mIsClosed, "The replay reader is closed already");
  mIsClosed = true;
}

// --- Read wrapper -------------------------------------------------------------

ReplayReadTransportWrapper::ReplayReadTransportWrapper(Common::ReplayLog& replay, PlayerRole clientRole,
                                                       Common::ITrustedSideTransport& trustedSideTransport)
    : TrustedSideTransportWrapped(trustedSideTransport),
      mReplayReader(replay),
      mObserveRole(clientRole) {}

ReplayReadTransportWrapper::~ReplayReadTransportWrapper() {
  mReplayReader.Connect().Remove(mConnectBinding);
  mReplayReader.Disconnect().Remove(mDisconnectBinding);
}

void* ReplayReadTransportWrapper::QueryImplementator(std::type_index type) {
  if (type == typeid(ReplayReadTransportWrapper)) return this;
  return TrustedSideTransportWrapped::QueryImplementator(type);
}

void ReplayReadTransportWrapper::Init(IServerWorld& provider) {
  mReplayReader.Init(provider);
  mReplayReader.Connect().Remove(mConnectBinding);
  mReplayReader.Disconnect().Remove(mDisconnectBinding);
  mConnectBinding = mReplayReader.Connect().Add([this](PlayerRole role) { mOnConnect.Invoke(role); });
  mDisconnectBinding = mReplayReader.Disconnect().Add([this](PlayerRole role) { mOnDisconnect.Invoke(role); });
}

void ReplayReadTransportWrapper::PrepareForTick(IWorld& world) {
  mReplayReader.PrepareForTick();
  mTransport.PrepareForTick(world);
}

List<ClientInfo>* ReplayReadTransportWrapper::ExtractClientsCommands(TimeSpan tickSpan) {
  // Live input never reaches the replaying world: every live command goes
  // back to its pool.
  List<ClientInfo>* live = mTransport.ExtractClientsCommands(tickSpan);
  for (ClientInfo& client : *live) {
    for (auto& block : client.ticksData) {
      if (block == nullptr) continue;
      block->Commands().clear();
    }
  }
  Lists<ClientInfo>::Free(live);
  return mReplayReader.ExtractClientsCommands(tickSpan.Start());
}

void ReplayReadTransportWrapper::Close() {
  mTransport.Close();
  mReplayReader.Close();
}

}  // namespace Shared::Battle::Trusted
