/*
 * Records a battle tick by tick and plays it back, checking that the replaying world still matches
 * the record. When recording, the writer transport takes a snapshot, draws a check number, pulls
 * the live commands and packs them into one record. When replaying, the record at the front of the
 * log serves its tick in two steps: PrepareForTick raises its connects and disconnects, then
 * ExtractClientsCommands verifies the world, hands out the recorded commands and pops the record.
 * Both sides need Init with the world before commands are extracted. They share one walk over the
 * world, so the order of that walk is the snapshot's format.
 */
#include "battle/trusted/world/ReplayTransports.h"

#include <exception>
#include <string>

#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "core/Exceptions.h"
#include "core/TypeName.h"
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
  // Dispatch data of another type has no position here: null makes both the writing and the
  // restoring walk skip the dispatch.
  auto* data = dynamic_cast<Common::DispatchData*>(dispatch.Data());
  return data != nullptr ? &data->PositionComponent() : nullptr;
}

const uint8_t* BytesOf(const DataWriterWithPool& writer, int32_t& size) {
  // The pointer leads into the writer's own buffer, so it is good only until that writer is reset,
  // written to again or destroyed.
  return writer.Writer.ShowByteDataUnsafe(size).data();
}

}  // namespace

// --- Snapshot -----------------------------------------------------------------

namespace {

// The label mismatches are reported under. Unit 12 without a name and with description 7 gives
// "unit 12 (description 7)"; with the name Tank it gives "unit 12 (Tank)".
std::string UnitRecord(IUnitImpl& unit) {
  const std::string name = unit.Name();
  return "unit " + std::to_string(unit.Id().mId) +
         (name.empty() ? " (description " + std::to_string(unit.DescriptionId()) + ")" : " (" + name + ")");
}

// A component's full state; with marks, each component is named before it.
void WriteComponents(Common::IChangeableComponentManagerEx& components, Serializer::IBinarySerializer& writer,
                     ReplayHelper::IStateMarks* marks) {
  // Recording passes no marks and verifying does, so the two branches must produce the same bytes.
  if (marks == nullptr) {
    components.SerializeFull(writer);
    return;
  }
  // The walk of SerializeFull, one component at a time.
  for (Common::IChangeableComponent* component : components.Components()) {
    // Has to skip just what SerializeFull skips: one component more or less shifts every byte
    // after it against the record.
    if (component == nullptr || component->LockSerialization()) continue;
    marks->Component(Shared::TypeNameOf(typeid(*component)));
    component->ReadWriteFull(writer);
  }
}

}  // namespace

// Writes the tick head, then units, then dispatches, in the selector's order. Positions go to
// their own stream so that RestorePositions can read them back without parsing components. The
// walk writes no ids, counts or separators of its own: an entity without components or position
// leaves no gap, and a reader can only line up by making the same walk over the same entities.
void ReplayHelper::WriteWorldState(Serializer::IBinarySerializer& mainWriter,
                                   Serializer::IBinarySerializer& extraWriter, IServerWorld& provider,
                                   IStateMarks* marks) {
  // The head gets a record name of its own, so a difference in the tick id or span is not reported
  // against a unit.
  if (marks != nullptr) marks->Entity("the tick head");
  ID<Common::LogicTick> tickId = provider.TickId();
  mainWriter.Field("TickId");
  IdTypesExtensions::AddId(mainWriter, tickId);
  TimeSpan span = provider.TickSpan();
  mainWriter.Field("TickSpan");
  TimeExtensions::AddTimeSpan(mainWriter, span);
  IServerObjectSelector& selector = provider.Selector();
  for (IUnitImpl* unit : selector.Units()) {
    if (marks != nullptr) marks->Entity(UnitRecord(*unit));
    if (Common::IChangeableComponentManagerEx* components = unit->ChangeableComponents()) {
      WriteComponents(*components, mainWriter, marks);
    }
    // The position follows the components of the same entity. The marks rely on this: the
    // position's name replaces the component's as the current part.
    if (Common::IPositionComponent* position = unit->BaseUnit().PositionComponent()) {
      if (marks != nullptr) marks->Position(Shared::TypeNameOf(typeid(*position)));
      position->Serialize(extraWriter);
    }
  }
  for (IDispatchImpl* dispatch : selector.Dispatches()) {
    if (marks != nullptr) marks->Entity("dispatch " + std::to_string(dispatch->Id().mId));
    if (Common::IChangeableComponentManagerEx* components = dispatch->ChangeableComponents()) {
      WriteComponents(*components, mainWriter, marks);
    }
    if (Common::IPositionComponent* position = DispatchPosition(*dispatch)) {
      if (marks != nullptr) marks->Position(Shared::TypeNameOf(typeid(*position)));
      position->Serialize(extraWriter);
    }
  }
}

// Reads positions back in the order WriteWorldState wrote them, units before dispatches. Nothing
// in the stream says whose position comes next, so the world must hold the same entities with
// positions as when it was recorded. The same Serialize call that wrote a position fills it here,
// as the serializer passed in is a reader.
void ReplayHelper::RestorePositions(Serializer::IBinarySerializer& positions, IServerWorld& provider) {
  IServerObjectSelector& selector = provider.Selector();
  for (IUnitImpl* unit : selector.Units()) {
    if (Common::IPositionComponent* position = unit->BaseUnit().PositionComponent()) position->Serialize(positions);
  }
  for (IDispatchImpl* dispatch : selector.Dispatches()) {
    if (Common::IPositionComponent* position = DispatchPosition(*dispatch)) position->Serialize(positions);
  }
}

// --- Writer -------------------------------------------------------------------

ReplayWriterTransport::ReplayWriterTransport(Common::ILogWriter& dataWriter, Common::ITrustedSideTransport& transport)
    : TrustedSideTransportWrapped(transport),
      mDataWriter(dataWriter),
      mRecord(std::make_unique<DataWriterWithPool>(mFactory)),
      mMain(std::make_unique<DataWriterWithPool>()),
      mExtra(std::make_unique<DataWriterWithPool>()) {
  // Both handlers capture this, which is why the destructor has to unsubscribe them.
  mOwnConnect = SubscribeOnConnect([this](PlayerRole role) { Connect(role); });
  mOwnDisconnect = SubscribeOnDisconnect([this](PlayerRole role) { Disconnect(role); });
}

ReplayWriterTransport::~ReplayWriterTransport() {
  UnsubscribeOnConnect(mOwnConnect);
  UnsubscribeOnDisconnect(mOwnDisconnect);
}

void* ReplayWriterTransport::QueryImplementator(std::type_index type) {
  // Answers for its own type first; other types are left to the wrapped transport class.
  if (type == typeid(ReplayWriterTransport)) return this;
  return TrustedSideTransportWrapped::QueryImplementator(type);
}

void ReplayWriterTransport::WriteWorldState(IServerWorld& provider, Serializer::IBinarySerializer& writer) {
  DataWriterWithPool main;
  DataWriterWithPool extra;
  ReplayHelper::WriteWorldState(main, extra, provider);
  int32_t mainSize = 0;
  const uint8_t* mainBytes = BytesOf(main, mainSize);
  // Copied because both writers are locals whose buffers end with this call. The components' block
  // comes first, the positions' block second.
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
  // The three writers are kept between ticks and reused; without the reset a record would begin
  // with the bytes of the tick before.
  record.Reset();
  main.Reset();
  extra.Reset();
  // Tells whether the record keeps the snapshot. It is separate from whether one is taken, since
  // an observer alone is enough for that.
  const bool fullState = mDataWriter.FullState() && mProvider != nullptr;
  // An observer sees the snapshot also when the record does not keep it.
  if (mProvider != nullptr && (fullState || mStateObserver)) ReplayHelper::WriteWorldState(main, extra, *mProvider);
  // Drawn on every recorded tick: the replaying world draws at the same point.
  const int32_t nextRnd =
      mProvider != nullptr && mProvider->Random() != nullptr
          ? mProvider->Random()->Next(ReplayHelper::RANDOM_CHECK_BOUND)
          : 0;
  // Pulled after the snapshot and the draw, so the snapshot shows the world before these commands
  // reach it. The reader keeps the same order: verify, draw, hand out commands. The list goes on
  // to the caller once it has been written to the record.
  List<ClientInfo>* clients = mTransport.ExtractClientsCommands(tickSpan);
  int32_t mainSize = 0;
  int32_t extraSize = 0;
  const uint8_t* mainBytes = BytesOf(main, mainSize);
  const uint8_t* extraBytes = BytesOf(extra, extraSize);
  // The observer gets the components' stream only, without positions, as it does on the replaying
  // side.
  if (mProvider != nullptr && mStateObserver) mStateObserver(mainBytes, mainSize);
  // A writer that wants snapshots always finds the two arrays, empty when
  // the world was not given.
  Common::TickInfo::WriteTo(record, mDataWriter.FullState(), fullState ? mainBytes : nullptr, mainSize,
                            fullState ? extraBytes : nullptr, extraSize, nextRnd, tickSpan, mConnectsInfo, *clients);
  // Cleared once written, so that a connect or disconnect is stored in one record and not repeated
  // in the next.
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
  // A closed reader raises no more events. Otherwise the front record is only looked at here and
  // stays in the list, because ExtractClientsCommands still needs its state and commands.
  if (mIsClosed) return;
  mReplay.FetchTick();
  if (mReplay.ticks.empty()) return;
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

// Gives, for example, "tick 3 does not verify: the random check: drew 5, 9 recorded".
std::string ReplayMismatch::ToString() const {
  return "tick " + std::to_string(Tick) + " does not verify: " + Record + ": " + Field;
}

void ReplayReader::Mismatch(std::string record, std::string field) {
  // Only the first difference is kept. Later ones are often just its consequences and must not
  // overwrite it.
  if (mFirstMismatch) return;
  mFirstMismatch = ReplayMismatch{mTicksRead, std::move(record), std::move(field)};
}

namespace {

// Where the parts of a snapshot start in its two streams, as the walk
// names them: what a mismatch at a byte is reported against.
class SnapshotMarks final : public ReplayHelper::IStateMarks {
 public:
  // One named place in a stream. Start is the stream's size when the mark was made, that is, the
  // offset of the next byte written. An empty Field marks the start of an entity or of a component
  // or position, and an empty Part means that no component has begun yet.
  struct Mark {
    std::string Entity;
    std::string Part;
    std::string Field;
    int32_t Start = 0;
  };

  // Field names of one stream, each where its writer stands.
  class Stream final : public Serializer::IFieldMarks {
   public:
    Stream(SnapshotMarks& owner, Serializer::DataWriterWithPoolAndVerifier& writer) : mOwner(owner), mWriter(writer) {
      // The writer keeps a pointer to this object, hence the deleted copies and the reset in the
      // destructor.
      mWriter.SetFieldMarks(this);
    }
    ~Stream() { mWriter.SetFieldMarks(nullptr); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    void Field(const char* name) override { Add(mOwner.mPart, name); }
    void Add(const std::string& part, std::string field) {
      Marks.push_back(Mark{mOwner.mEntity, part, std::move(field), mWriter.ByteSize()});
    }
    // The last mark at or before `position`; null before the first.
    const Mark* At(int32_t position) const {
      const Mark* at = nullptr;
      for (const Mark& mark : Marks) {
        // Marks are appended as the stream grows, so Start never falls and the last match is the
        // nearest. With equal starts the most specific one wins: if an entity, its component and
        // that component's first field all begin at byte 12, position 12 yields the field.
        if (mark.Start <= position) at = &mark;
      }
      return at;
    }
    std::vector<Mark> Marks;

   private:
    SnapshotMarks& mOwner;
    Serializer::DataWriterWithPoolAndVerifier& mWriter;
  };

  // The streams are declared before mEntity and mPart, so those strings do not exist yet at this
  // point: the Stream constructor may store the owner but not read from it.
  SnapshotMarks(Serializer::DataWriterWithPoolAndVerifier& main, Serializer::DataWriterWithPoolAndVerifier& extra)
      : Main(*this, main), Extra(*this, extra) {}

  void Entity(std::string record) override {
    mEntity = std::move(record);
    // Without this, fields written before the entity's first component would be reported under the
    // last part of the entity before.
    mPart.clear();
    Main.Add(mPart, std::string());
  }
  void Component(std::string name) override {
    mPart = std::move(name);
    Main.Add(mPart, std::string());
  }
  void Position(std::string name) override {
    mPart = std::move(name);
    // Marks the positions' stream, since that is where the position's bytes go. The entity name
    // comes from the last Entity call, which itself marks only the main stream.
    Extra.Add(mPart, std::string());
  }

  Stream Main;
  Stream Extra;

 private:
  std::string mEntity;
  std::string mPart;
};

// "UnitHealthComponent, field HasShield: wrong bool value, recorded true,
// replayed false (byte 4 of the component)".
std::string MismatchText(const Serializer::ManagedWriterVerifier::Mismatch& first, const SnapshotMarks::Mark* at,
                         const SnapshotMarks::Stream& stream) {
  // Drops the 14 characters of the prefix, as VerifyState puts the same prefix before the whole
  // line.
  const std::string what = first.Text.rfind("Verify Error: ", 0) == 0 ? first.Text.substr(14) : first.Text;
  std::string text;
  int32_t partStart = 0;
  if (at != nullptr) {
    for (const SnapshotMarks::Mark& mark : stream.Marks) {
      if (mark.Start > first.Position) break;
      // A mark with an empty field is the part's own start, from which the reported byte is
      // counted. If the part starts at byte 40 and the values differ at byte 44, the text says
      // byte 4.
      if (mark.Entity == at->Entity && mark.Part == at->Part && mark.Field.empty()) partStart = mark.Start;
    }
    if (!at->Part.empty()) text = at->Part + ", ";
    if (!at->Field.empty()) text += "field " + at->Field + ": ";
  }
  text += what;
  // Some mismatches carry no values; the pair is added when at least one side has text.
  if (!first.Recorded.empty() || !first.Written.empty()) {
    text += ", recorded " + first.Recorded + ", replayed " + first.Written;
  }
  text += " (byte " + std::to_string(first.Position - partStart) + " of " +
          (at != nullptr && !at->Part.empty() ? std::string("its part") : std::string("the state")) + ")";
  return text;
}

}  // namespace

// Writes the replaying world through verifiers that hold the recorded bytes, reports the first
// difference, and then takes over the recorded positions. The caller must have checked that
// stateData is present.
void ReplayReader::VerifyState(const Common::TickInfo& tick) {
  const std::vector<uint8_t>& state = *tick.stateData;
  static const std::vector<uint8_t> NO_FIXER_DATA;
  // A record without positions is compared as one of zero bytes. The empty vector is static so
  // that the reference outlives this statement.
  const std::vector<uint8_t>& fixer = tick.fixerData.has_value() ? *tick.fixerData : NO_FIXER_DATA;
  // The reader reports the first mismatch itself: one line, not one per value.
  Serializer::ManagedWriterVerifier mainVerifier(state);
  mainVerifier.SetLogging(false);
  Serializer::DataWriterWithPoolAndVerifier main(mainVerifier);
  // The recorded positions are checked as the components are, and then
  // taken: a position that differs fails the replay even where the world
  // would go on from it.
  Serializer::ManagedWriterVerifier extraVerifier(fixer);
  extraVerifier.SetLogging(false);
  Serializer::DataWriterWithPoolAndVerifier extra(extraVerifier);
  const std::string time = mWorld->TickStart().ToString();
  // Declared after both writers and so destroyed before them, which lets the streams detach from
  // writers that still exist.
  SnapshotMarks marks(main, extra);
  try {
    ReplayHelper::WriteWorldState(main, extra, *mWorld, &marks);
  } catch (const std::exception& e) {
    // More entities than were recorded: what was left is not compared.
    Diagnostics::Assert(false, "Verify Error: the world outgrew the recorded state. Time: {0} ({1})", time,
                        std::string(e.what()));
    // The last mark made names the entity being written when the record ran out. Returning here
    // also skips the size checks and the restoring of positions.
    Mismatch(marks.Main.Marks.empty() ? std::string("the world state") : marks.Main.Marks.back().Entity,
             "the world outgrew the recorded state of " + std::to_string(state.size()) + " bytes and " +
                 std::to_string(fixer.size()) + " bytes of positions");
    return;
  }
  if (mStateObserver) {
    int32_t size = 0;
    // These are the bytes the replaying world wrote, not the recorded ones, so an observer can
    // compare them with what the recording side saw.
    const std::vector<uint8_t>& own = main.Writer.Inner().ShowByteDataUnsafe(size);
    mStateObserver(own.data(), size);
  }
  // Components are looked at before positions. As only the first mismatch is kept, a component
  // that differs takes precedence over a position that differs in the same tick.
  for (const auto& [verifier, stream] :
       {std::pair<const Serializer::ManagedWriterVerifier*, const SnapshotMarks::Stream*>{&mainVerifier, &marks.Main},
        {&extraVerifier, &marks.Extra}}) {
    const auto& first = verifier->FirstMismatch();
    if (!first) continue;
    const SnapshotMarks::Mark* at = stream->At(first->Position);
    const std::string record = at != nullptr ? at->Entity : std::string("the world state");
    const std::string field = MismatchText(*first, at, *stream);
    // One line for the replay's first difference, none for the values after it.
    if (!mFirstMismatch) {
      Diagnostics::Assert(false, "Verify Error: {0}: {1}. Time: {2}", record, field, time);
    }
    Mismatch(record, field + " (" + std::to_string(verifier->MismatchCount()) + " values differ in this tick)");
  }
  // Catches a world that wrote less than was recorded although each value it wrote matched: 96
  // bytes against 100 recorded gives no value mismatch, only this one.
  if (main.ByteSize() != int32_t(state.size())) {
    Diagnostics::Assert(false, "Verify Error: state of {0} bytes, {1} recorded. Time: {2}", main.ByteSize(),
                        int32_t(state.size()), time);
    Mismatch("the world state", "state of " + std::to_string(main.ByteSize()) + " bytes, " +
                                    std::to_string(state.size()) + " recorded");
  }
  // With another size the recorded positions cannot be matched to this world's entities, so the
  // method returns before restoring any.
  if (extra.ByteSize() != int32_t(fixer.size())) {
    Diagnostics::Assert(false, "Verify Error: positions of {0} bytes, {1} recorded. Time: {2}", extra.ByteSize(),
                        int32_t(fixer.size()), time);
    Mismatch("the world state", "positions of " + std::to_string(extra.ByteSize()) + " bytes, " +
                                    std::to_string(fixer.size()) + " recorded");
    return;
  }
  // The recorded positions, read back whole.
  Serializer::DataReader positions;
  // Reached also when position values differ, as long as the sizes agree: the world then goes on
  // from the recorded positions, and one drift does not carry over into later ticks.
  positions.Reader.Reset(fixer, 0, int32_t(fixer.size()));
  ReplayHelper::RestorePositions(positions, *mWorld);
  if (!positions.IsEndOfBuffer()) {
    Diagnostics::Assert(false, "Verify Error: recorded positions left unread. Time: {0}", time);
    Mismatch("the world state", "recorded positions left unread");
  }
}

// Serves one recorded tick; the world's own tick start is what the record's time is compared with,
// not the argument. The returned list comes from the pool and passes to the caller, so the paths
// that throw here after allocating it give it back first. A closed reader returns an empty list
// and counts no tick.
List<ClientInfo>* ReplayReader::ExtractClientsCommands(Time) {
  List<ClientInfo>* clients = Lists<ClientInfo>::Allocate();
  if (mIsClosed) return clients;
  try {
    mReplay.FetchTick();
  } catch (...) {
    Lists<ClientInfo>::Free(clients);
    throw;
  }
  if (mReplay.ticks.empty() || mWorld == nullptr) {
    Lists<ClientInfo>::Free(clients);
    throw Shared::InvalidOperationException(mWorld == nullptr ? "The replay reader has no world"
                                                              : "No trusted tick record is left in the replay");
  }
  // Raised before the checks, because Mismatch stores this number as the tick that failed.
  ++mTicksRead;
  Common::TickInfo& tick = mReplay.ticks.front();
  // Must come before the draw below, as the recording side took its snapshot before drawing.
  if (mReplay.fullState && tick.stateData.has_value()) VerifyState(tick);
  const Time start = mWorld->TickStart();
  // The draw both checks the generator and keeps it in step with the recording, which drew once at
  // this point too. A world without a generator takes the recorded number, so the comparison
  // passes.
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
  // The commands are moved out because the record is dropped next. After pop_front the tick
  // reference is dangling, so nothing below may use it.
  for (ClientInfo& client : tick.clientInfos) clients->push_back(std::move(client));
  mReplay.ticks.pop_front();
  return clients;
}

void ReplayReader::Close() {
  // Closing is expected once. Afterwards PrepareForTick does nothing and ExtractClientsCommands
  // returns empty lists.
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
  // The handlers bound in Init capture this and must not stay registered past its lifetime.
  mReplayReader.Connect().Remove(mConnectBinding);
  mReplayReader.Disconnect().Remove(mDisconnectBinding);
}

void* ReplayReadTransportWrapper::QueryImplementator(std::type_index type) {
  if (type == typeid(ReplayReadTransportWrapper)) return this;
  return TrustedSideTransportWrapped::QueryImplementator(type);
}

void ReplayReadTransportWrapper::Init(IServerWorld& provider) {
  mReplayReader.Init(provider);
  // Old bindings are removed first, so that a second Init does not make each recorded connect
  // arrive twice.
  mReplayReader.Connect().Remove(mConnectBinding);
  mReplayReader.Disconnect().Remove(mDisconnectBinding);
  // Recorded connects are passed on as this transport's own, so its subscribers see the roles of
  // the recorded battle.
  mConnectBinding = mReplayReader.Connect().Add([this](PlayerRole role) { mOnConnect.Invoke(role); });
  mDisconnectBinding = mReplayReader.Disconnect().Add([this](PlayerRole role) { mOnDisconnect.Invoke(role); });
}

void ReplayReadTransportWrapper::PrepareForTick(IWorld& world) {
  // Recorded connects and disconnects are raised before the live transport prepares its tick.
  mReplayReader.PrepareForTick();
  mTransport.PrepareForTick(world);
}

List<ClientInfo>* ReplayReadTransportWrapper::ExtractClientsCommands(TimeSpan tickSpan) {
  // Live input never reaches the replaying world: every live command goes
  // back to its pool.
  List<ClientInfo>* live = mTransport.ExtractClientsCommands(tickSpan);
  for (ClientInfo& client : *live) {
    for (auto& block : client.ticksData) {
      // A client may have empty slots among its tick blocks; they hold no commands to give back.
      if (block == nullptr) continue;
      block->Commands().clear();
    }
  }
  Lists<ClientInfo>::Free(live);
  // The live list is released before this call, which can throw when the log has run out.
  return mReplayReader.ExtractClientsCommands(tickSpan.Start());
}

void ReplayReadTransportWrapper::Close() {
  mTransport.Close();
  mReplayReader.Close();
}

}  // namespace Shared::Battle::Trusted
