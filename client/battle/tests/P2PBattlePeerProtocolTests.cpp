// A relay battle's peer protocol, driven tick by tick against an in-process
// relay end of the same protocol (over fake transports, on manual drivers and
// a clock the test sets): the phases and their table, preparation, the sync
// streams both ways, departures, the end and every way of failing.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "client/battle/peer/P2PBattlePeerProtocol.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "core/time/DateTimeProviders.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"
#include "net/models/EmptyModels.h"
#include "net/transport/layers/ZipLayer.h"
#include "net/transport/SynchronizedAckRawClientHandler.h"
#include "testing/LogCapture.h"
#include "testing/net/protocol/EngineFakes.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/net/protocol/RelayDouble.h"

namespace {

using BattleRelayServer::Protocol::BattleFailedMessage;
using BattleRelayServer::Protocol::BattleYalProtocol;
using BattleRelayServer::Protocol::BattleYalProtocolVersion;
using BattleRelayServer::Protocol::FailBattleReason;
using BattleRelayServer::Protocol::PrepareToBattle;
using Shared::DateTime;
using Shared::DeltaTime;
using Shared::Battle::Common::BattleTopology;
using Shared::Battle::Common::ClientId;
using Shared::Battle::Common::PlayerRole;
using Shared::Battle::Peer::IP2PBattle;
using Shared::Battle::Peer::IP2PFromBattleTransport;
using Shared::Battle::Peer::P2PBattlePeerProtocol;
using Shared::Battle::Peer::PeriodicMultiLogicManualDriver;
using Shared::Battle::Peer::TransportLogic;
using Shared::Buffer::IMemoryBufferHolder;
using State = P2PBattlePeerProtocol::ProtocolState;
using Values = std::vector<int32_t>;
using Transport::Transports::Zip::ZLibCompressor;
using Transport::Transports::Zip::ZLibDecompressor;

// The battle: environment (team 0), God (team 1), two player teams (2 and 3)
// of one player each. This peer plays (2, 0), byte 0x20.
const PlayerRole kGod(1, 0), kOwn(2, 0), OTHER(3, 0);
// The same id goes into the descriptions, the fake battle's result and the result the relay sends
// back, so a test can follow one battle through the logs and messages by comparing this number.
constexpr int64_t BATTLE_ID = 123456789;
// The default session key of TestHost. It has to stay a text that no log line, role or reason
// could contain by chance, because the key test searches the collected texts for it.
const char* const SECRET = "s3cr3t-K3y-9f2c";

// Turns a test's millisecond offset into a time on the manual clock, counted from a fixed date.
// At(4999) and At(5000) lie one millisecond apart, which is how the tests show both sides of a
// delay.
DateTime At(int64_t ms) { return DateTime(2026, 1, 1).AddTicks(ms * Shared::SystemTimeSpan::TicksPerMillisecond); }

// Builds one frame as a pooled buffer with the values in order: the flag false appends at the
// back, so Frame({1, 2, 3}) pops as 1, 2, 3. The caller receives the reference and either releases
// it or hands it on by sending it. An empty list gives an empty buffer.
IMemoryBufferHolder* Frame(const Values& values) {
  auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  for (int32_t v : values) buffer->PushInt32(v, false);
  return buffer;
}

// Drains the buffer while reading it, so the content can be read once. An element that is not an
// int32 becomes -999 instead of being skipped, so a wrong element type shows up as a wrong value
// in the comparison, not as a shorter list.
Values ValuesOf(Shared::Buffer::IMemoryBuffer& buffer) {
  Values out;
  while (buffer.Count() > 0) {
    int32_t v = 0;
    Shared::Buffer::BufferElement e = buffer.PopFirst();
    out.push_back(e.AsInt32(v) ? v : -999);
  }
  return out;
}

// Appends all the bytes as one array element. They are copied because the vector behind them is
// usually a temporary that dies with the call, while the buffer goes on to be sent later.
void PushBytes(Shared::Buffer::IMemoryBuffer& buffer, const std::vector<uint8_t>& bytes) {
  buffer.PushAbstractArray(
      Shared::CollectableByteArraySegmentWrapper::CopyOf(
          Shared::ByteArraySegment::OfConst(bytes, 0, int32_t(bytes.size()))),
      false);
}

// ---------------------------------------------------------------- data

class OneMission final : public Shared::Battle::Common::IMissionsData {
 public:
  // A catalogue of one mission. Lookup by uid is the only query with an answer: "m1" finds it,
  // anything else, such as the "m9" of the failure test, gives null. The returned pointer leads
  // into this object, so it is valid only as long as the catalogue lives.
  OneMission() {
    mMission.Uid = "m1";
    mMission.Name = "Test Mission";
    mMission.PathToMapData = "Maps/m1.xml";
  }
  const Shared::Battle::Common::MissionsDifficultyInfo* GetDifficulty(
      Shared::Battle::Common::DifficultyLevel) const override {
    return nullptr;
  }
  const Shared::Battle::Common::ChapterInfo* GetChapter(const std::string&) const override { return nullptr; }
  const Shared::Battle::Common::ChapterInfo* GetChapterByMission(const std::string&) const override {
    return nullptr;
  }
  const Shared::Battle::Common::MissionInfo* GetMission(const std::string& uid) const override {
    return uid == mMission.Uid ? &mMission : nullptr;
  }
  const std::unordered_map<std::string, const Shared::Battle::Common::MissionInfo*>& GetAllMissions() const override {
    return mAll;
  }
  const std::vector<std::unique_ptr<Shared::Battle::Common::MissionsDifficultyInfo>>* DifficultiesList()
      const override {
    return nullptr;
  }

 private:
  Shared::Battle::Common::MissionInfo mMission;
  std::unordered_map<std::string, const Shared::Battle::Common::MissionInfo*> mAll;
};

// The resources the protocol loads while it prepares. Turning HasMap off makes the map load return
// null, which is one of the failures under test. Items and AI templates are null throughout, and
// battles still start with them so.
class TestResources final : public Shared::Battle::Peer::IP2PBattleResourcesProvider {
 public:
  std::unique_ptr<Shared::Battle::Common::IMissionsData> LoadMissionData() override {
    return std::make_unique<OneMission>();
  }
  std::unique_ptr<Shared::Battle::Common::IMapData> LoadMapData(const std::string& path) override {
    // Recorded before the result is chosen, so a load that fails leaves its path here too.
    MapPaths.push_back(path);
    return HasMap ? std::make_unique<Shared::Battle::Common::MapData>() : nullptr;
  }
  std::unique_ptr<Shared::Battle::Common::Descriptions> LoadUnitsDescriptions(const std::string&) override {
    return std::make_unique<Shared::Battle::Common::Descriptions>();
  }
  std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> LoadItemsDescriptions() override { return nullptr; }
  std::unique_ptr<Shared::Battle::Common::AiTemplateDescContainer> LoadAiTemplatesData() override { return nullptr; }

  bool HasMap = true;
  std::vector<std::string> MapPaths;
};

// Two player teams of one client each, 7 and 8. A player's description carries client 7, while
// God's carries the invalid id, since God is none of the topology's clients. A mission id other
// than "m1" makes a description whose mission cannot be found.
std::unique_ptr<Shared::Protocol::BattleDescription> Description(const std::string& missionId = "m1",
                                                                PlayerRole own = kOwn) {
  auto topology = std::make_unique<BattleTopology>(true, true, std::vector<std::vector<ClientId>>{{ClientId(7)}, {ClientId(8)}});
  return std::make_unique<Shared::Protocol::BattleDescription>(
      std::move(topology), own, own == kGod ? ClientId::Invalid : ClientId(7), missionId, Shared::Battle::Common::BattleScriptType::Basic_1x1,
      Shared::Battle::Common::MatchMakerBasketType::BeginnerCoop,
      std::make_unique<Shared::Battle::Common::PlayerDataSet>(), BATTLE_ID,
      Shared::Protocol::ResourcesList::Empty(), true);
}

// ---------------------------------------------------------------- the battle and its host

class FakeBattle final : public IP2PBattle {
 public:
  // The transport passed in is the TestHost that builds this battle. The pointer does not own it,
  // so the host has to outlive the battle or at least never tick it afterwards.
  explicit FakeBattle(IP2PFromBattleTransport& transport) : mTransport(&transport) {}

  void Transfer(PlayerRole playerRole, IMemoryBufferHolder* buffer) override {
    // Reads a copy: the protocol keeps its own reference.
    IMemoryBufferHolder* mine = buffer->Acquire();
    // Roles are kept in their byte form, team in the high four bits and player in the low four:
    // (3, 0) is stored as 0x30. Tests compare these bytes with the ones they put on the wire.
    Frames.emplace_back(playerRole.ConvertTo(), ValuesOf(*mine->ShowBufferUnsafe()));
    mine->Release();
  }
  void Disconnect(PlayerRole playerRole) override { Disconnects.push_back(playerRole.ConvertTo()); }
  DeltaTime GetInterpolationLag() override { return Lag; }
  std::shared_ptr<Shared::Meta::BattleResult> GetResult() override {
    ++ResultCalls;
    auto result = std::make_shared<Shared::Meta::BattleResult>();
    result->SetBattleId(BATTLE_ID);
    return result;
  }
  // Sends whatever the test queued from inside the tick, as a real battle would, when the protocol
  // is in battle and accepts frames. The queue is cleared afterwards, so each frame goes out once
  // however many ticks follow. The references made by Frame pass to the transport and are not
  // released here.
  void Tick(DeltaTime deltaTime) override {
    Ticks.push_back(deltaTime.MilliSeconds());
    for (const Values& values : ToSend) mTransport->Transfer(Frame(values));
    ToSend.clear();
  }
  bool IsFinished() const override { return Finished; }
  void Destroy() override { ++DestroyCalls; }

  std::vector<std::pair<uint8_t, Values>> Frames;
  std::vector<uint8_t> Disconnects;
  std::vector<int32_t> Ticks;
  // Frames for the next tick, one inner list each: {{1, 2, 3}, {4}} makes two separate messages,
  // not one of four values.
  std::vector<Values> ToSend;
  DeltaTime Lag = DeltaTime::Zero();
  bool Finished = false;
  int32_t ResultCalls = 0;
  int32_t DestroyCalls = 0;

 private:
  IP2PFromBattleTransport* mTransport;
};

// The protocol under test with its host hooks filled in. Each hook leaves its name in Calls
// instead of doing work, and the using declarations let tests drive SetState, Fail and the
// battle's making and destruction directly.
class TestHost final : public P2PBattlePeerProtocol {
 public:
  TestHost(TransportLogic logic, const Shared::IDateTimeProvider& clock, TestResources& resources,
           std::string key = SECRET)
      : P2PBattlePeerProtocol(std::move(logic), clock, std::move(key), resources, Shared::Log::StaticLogger(),
                              *Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()) {}

  using P2PBattlePeerProtocol::CreateBattleData;
  using P2PBattlePeerProtocol::DestroyBattle;
  using P2PBattlePeerProtocol::Fail;
  using P2PBattlePeerProtocol::SetState;

  // Hook names in the order they ran, with the reason appended for FailBattle. Tests compare the
  // whole list, or its last entry, so a new entry recorded by a hook changes what they expect.
  std::vector<std::string> Calls;
  // A view of the battle for the tests; ConstructBattle gives the ownership to the protocol. It
  // can be used only while the protocol still holds that battle, so not after DestroyBattle.
  FakeBattle* BattleObject = nullptr;
  // When false, ConstructBattle is still recorded but returns null, which leads the peer to fail
  // with "The host built no battle". Set it before FinishPreparingForBattle.
  bool BuildsBattle = true;
  std::unique_ptr<Shared::Meta::BattleResult> EndResult;
  Transport::StopReasonPtr StoppedWith;

 protected:
  void BeginPreparingToBattle() override { Calls.push_back("BeginPreparingToBattle"); }
  void BeginBattle() override { Calls.push_back("BeginBattle"); }
  void EndBattle(std::unique_ptr<Shared::Meta::BattleResult> result) override {
    Calls.push_back("EndBattle");
    EndResult = std::move(result);
  }
  void FailBattle(const BattleFailedMessage& msg) override {
    Calls.push_back("FailBattle " + std::string(BattleRelayServer::Protocol::ToString(msg.Reason())));
  }
  std::unique_ptr<IP2PBattle> ConstructBattle() override {
    Calls.push_back("ConstructBattle");
    if (!BuildsBattle) return nullptr;
    auto battle = std::make_unique<FakeBattle>(*this);
    // Taken before the unique_ptr is returned, because afterwards the local owner is empty.
    BattleObject = battle.get();
    return battle;
  }
  // A fixed length, independent of the test's clock: battle ticks are 50 ms long even while the
  // clock stands still, which is why tests can expect exact values in Ticks.
  DeltaTime CurrentTickLength() override { return DeltaTime(50); }
  void OnProtocolStopped(const Transport::StopReasonPtr& reason) override {
    // Kept so a test can examine the reason once the driver has stopped. The base method is still
    // called, as overriding it alone would cut out the protocol's own handling of the stop.
    StoppedWith = reason;
    P2PBattlePeerProtocol::OnProtocolStopped(reason);
  }
};

// ---------------------------------------------------------------- the rig

// The peer on a zero-period manual driver, the relay end over fake
// endpoints, and the buffers carried between them at every step.
class Rig {
 public:
  // SetupRelay installs handlers that capture this and touches no other member while it runs. The
  // members those handlers use, some declared after mRelay, are needed only once messages arrive.
  Rig() : mRelay(&BattleYalProtocolVersion::TypeHashes(), [this](BattleYalProtocol& p) { SetupRelay(p); }) {
    ProtocolTesting::EnsureProtocolModels();
    auto transport = std::make_unique<ProtocolTesting::FakeClientTransport>();
    // The raw pointer is taken before the transport moves into the peer. The rig needs it
    // afterwards to connect the transport and to feed it the relay's buffers.
    mFake = transport.get();
    Peer = std::make_unique<TestHost>(
        TransportLogic(std::make_unique<PeriodicMultiLogicManualDriver>(), std::move(transport)), Clock, Resources);
    EXPECT_TRUE(mDriver.Start(&Peer->RunLogic(), nullptr));
    EXPECT_TRUE(mRelay.Begin());
    // The connection is answered with the peer's own protocol hash, so both ends agree on the
    // protocol. From here on, what the peer sends collects in mPeerEnd until a step carries it
    // over.
    const std::string& hash = Peer->ProtocolHash();
    mFake->Connect(&mPeerEnd, std::vector<uint8_t>(hash.begin(), hash.end()));
    // One step completes the connection, so a test begins with a connected peer that is still in
    // the Constructed state.
    Step();
  }
  // Both ends are stopped first, since the last tick of the peer may still send. Only then are the
  // undelivered buffers released in both directions, each holding a reference nobody else will
  // return, and the compressors, held by raw pointer, are given back.
  ~Rig() {
    if (mDriver.IsStarted()) mDriver.StopAndTick();
    mRelay.Finish();
    for (IMemoryBufferHolder* b : mRelay.Endpoint.Take()) b->Release();
    for (IMemoryBufferHolder* b : mPeerEnd.Take()) b->Release();
    for (auto& [role, compressor] : mSenders) ZLibCompressor::Release(compressor);
    if (mReceiver != nullptr) ZLibDecompressor::Release(mReceiver);
  }

  // What a test sends through this end waits in the relay's endpoint and reaches the peer with the
  // next step, so several sends in a row arrive within one tick.
  BattleYalProtocol& Relay() { return *mRelay.Declarations(); }
  bool Running() const { return mDriver.IsStarted(); }

  // What the relay sent reaches the peer, the peer ticks, what it sent
  // reaches the relay.
  void Step() {
    // The order gives a whole exchange per step: after PrepareToBattle is sent, one step lets the
    // peer handle it, and any message the peer sends in that tick is at the relay when the step
    // returns. An answer of the relay to that message has to wait for the next step.
    for (IMemoryBufferHolder* b : mRelay.Endpoint.Take()) mFake->Receive(b);
    mDriver.Tick();
    for (IMemoryBufferHolder* b : mPeerEnd.Take()) mRelay.OnReceived(b);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  // The clock moves before the tick, so delays are judged against the new time. Nothing else in
  // the rig moves it: plain steps at a standing clock never let a delayed stop come due, and
  // StepAt(0) on a fresh rig is just a step.
  void StepAt(int64_t ms) {
    Clock.SetTime(At(ms));
    Step();
  }

  // The description names the role in Own, so a test that plays another role sets Own first.
  void Prepare() {
    PrepareToBattle prepare(Description("m1", Own));
    Relay().PrepareToBattle.Send(prepare);
    Step();
  }
  void Start() {
    Relay().StartBattle.Send(Shared::ArvMeta::EmptyRequest::Instance());
    Step();
  }
  // The regular order: prepare, build the battle, tell the relay, start. The battle gets its first
  // tick within Start's step. The ASSERTs end this helper and not the calling test, and they
  // require it to return void.
  void IntoBattle() {
    Prepare();
    Peer->FinishPreparingForBattle();
    Step();
    Start();
    ASSERT_EQ(Peer->CurrentState(), State::InBattle);
    ASSERT_NE(Peer->BattleObject, nullptr);
  }
  // Another peer's stream, sent by the relay: the role's byte, then what
  // the test puts after it.
  void SendStream(uint8_t roleByte, const std::function<void(Shared::Buffer::IMemoryBuffer&)>& fill) {
    IMemoryBufferHolder* buffer = Frame({});
    fill(*buffer->ShowBufferUnsafe());
    // The role's byte goes in last but at the front. Filling comes first because Pack deflates
    // everything the buffer holds, and the byte has to stay readable without inflating: the
    // receiver picks the stream by it.
    buffer->ShowBufferUnsafe()->PushByte(roleByte, true);
    (void)Relay().SyncMessageIncoming.Send(buffer);
  }
  // A frame of `role`'s own stream, deflated as that peer would.
  void SendFrame(uint8_t roleByte, const Values& values) {
    // One compressor per sender, made at its first frame and kept for the rig's life. A deflate
    // stream carries its history from frame to frame, and the peer keeps one inflater per sender,
    // so sharing or renewing a compressor midway would break the stream. The reference into the
    // map lets the new one be stored in place.
    ZLibCompressor*& compressor = mSenders[roleByte];
    if (compressor == nullptr) compressor = ZLibCompressor::Acquire(6);
    SendStream(roleByte, [&](Shared::Buffer::IMemoryBuffer& b) {
      for (int32_t v : values) b.PushInt32(v, false);
      ASSERT_TRUE(compressor->Pack(b));
    });
  }
  void PlayerLeft(PlayerRole role) {
    BattleRelayServer::Protocol::PlayerDisconnected msg(role);
    Relay().PlayerDisconnected.Send(msg);
  }

  // The role this peer plays (its description's).
  PlayerRole Own = kOwn;
  // The relay's view.
  int32_t ReadyToStartCount = 0;
  std::vector<std::pair<uint8_t, Values>> SyncReceived;
  std::vector<int64_t> Completed;
  // The stop reason the relay took from the peer's Disconnect.
  std::string RelayStopType() const {
    // An empty text is also the answer while the relay holds no stop reason, so a test expecting a
    // graceful end checks the peer's state and its stop as well.
    const Transport::StopReasonPtr reason = mRelay.CurrentReasonToStop();
    return reason ? reason->Type() : std::string();
  }

  // Clock and Resources stand before Peer because Peer takes both by reference: members are
  // destroyed in reverse order, so they outlive it.
  Shared::ThreadSafeDateTime Clock{At(0)};
  TestResources Resources;
  std::unique_ptr<TestHost> Peer;

 private:
  void SetupRelay(BattleYalProtocol& p) {
    // A server end answers its requests.
    p.Ping.SetProcessor(
        [](std::unique_ptr<NewProtocol::IRequest<Shared::ArvMeta::EmptyRequest, Shared::ArvMeta::EmptyResponse>> r) {
          r->Response(&Shared::ArvMeta::EmptyResponse::Instance());
        });
    p.ReadyToStart.SetProcessor([this](std::unique_ptr<Shared::ArvMeta::EmptyRequest>) { ++ReadyToStartCount; });
    p.BattleCompleted.SetProcessor(
        [this](std::unique_ptr<Shared::Meta::BattleResult> r) { Completed.push_back(r->BattleId()); });
    // This handler owns the buffer it is given and releases it at the end. The role's byte comes
    // off first; what remains in the same buffer is the deflated part, which is then unpacked in
    // place.
    p.SyncMessage.SetProcessor([this](IMemoryBufferHolder* buffer) {
      Shared::Buffer::IMemoryBuffer& b = *buffer->ShowBufferUnsafe();
      uint8_t role = 0;
      Shared::Buffer::BufferElement first = b.PopFirst();
      EXPECT_TRUE(first.AsByte(role));
      Shared::Buffer::IMemoryBuffer& rest = b;
      // One inflater is enough on this side, as the rig has a single peer sending. It is kept
      // between frames because each frame continues the stream of the one before.
      if (mReceiver == nullptr) mReceiver = ZLibDecompressor::Acquire(6);
      EXPECT_TRUE(mReceiver->Unpack(rest, rest));
      SyncReceived.emplace_back(role, ValuesOf(rest));
      buffer->Release();
    });
  }

  ProtocolTesting::ManualServerEnd<BattleYalProtocol> mRelay;
  ProtocolTesting::FakeEndpoint mPeerEnd;
  // Owned by the peer's transport logic, so it is valid as long as Peer is.
  ProtocolTesting::FakeClientTransport* mFake = nullptr;
  Shared::PeriodicLogicManualDriver mDriver{DeltaTime::Zero()};
  std::unordered_map<uint8_t, ZLibCompressor*> mSenders;
  ZLibDecompressor* mReceiver = nullptr;
};


// Matches a whole line, not a part of it, so expected texts have to be complete, quotes and
// brackets included.
bool HasLine(const Testing::LogCapture& log, const std::string& text) {
  const auto lines = log.Texts();
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}
// Counts lines, not occurrences: a line that holds the part twice adds one.
int32_t CountContaining(const Testing::LogCapture& log, const std::string& part) {
  int32_t n = 0;
  for (const std::string& line : log.Texts()) n += line.find(part) != std::string::npos ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------- the phases

TEST(P2PBattlePeerProtocol, SetStateFollowsItsTable) {
  struct Case {
    std::vector<State> path;  // reached first, from Constructed
    State requested;
    bool result;
    State after;
    const char* failure;  // the Fail reason, or null
  };
  // Two rows are easy to misread. Prepared requested in battle succeeds but leaves the state at
  // InBattle, which is what a host that finishes loading after the start needs. AfterBattle
  // requested twice returns false without a failure, so an end that comes again does no harm. The
  // other refusals fail the peer and take it to AfterBattle.
  const Case cases[] = {
      {{}, State::Preparing, true, State::Preparing, nullptr},
      {{State::Preparing}, State::Prepared, true, State::Prepared, nullptr},
      {{State::Preparing, State::InBattle}, State::Prepared, true, State::InBattle, nullptr},
      {{State::Preparing}, State::InBattle, true, State::InBattle, nullptr},
      {{State::Preparing, State::Prepared}, State::InBattle, true, State::InBattle, nullptr},
      {{}, State::AfterBattle, true, State::AfterBattle, nullptr},
      {{State::Preparing, State::InBattle}, State::AfterBattle, true, State::AfterBattle, nullptr},
      {{State::AfterBattle}, State::AfterBattle, false, State::AfterBattle, nullptr},
      {{}, State::InBattle, false, State::AfterBattle, "Received message for state 'InBattle' at state 'Constructed'"},
      {{}, State::Prepared, false, State::AfterBattle, "Received message for state 'Prepared' at state 'Constructed'"},
      {{}, State::Constructed, false, State::AfterBattle,
       "Received message for state 'Constructed' at state 'Constructed'"},
      {{State::Preparing}, State::Preparing, false, State::AfterBattle,
       "Received message for state 'Preparing' at state 'Preparing'"},
      {{State::Preparing, State::Prepared}, State::Prepared, false, State::AfterBattle,
       "Received message for state 'Prepared' at state 'Prepared'"},
      {{State::Preparing, State::InBattle}, State::Preparing, false, State::AfterBattle,
       "Received message for state 'Preparing' at state 'InBattle'"},
      {{State::AfterBattle}, State::InBattle, false, State::AfterBattle,
       "Received message for state 'InBattle' at state 'AfterBattle'"},
  };
  for (const Case& c : cases) {
    Rig rig;
    // The path has to succeed step by step, or the request below would be tried from a state the
    // row does not mean.
    for (State s : c.path) ASSERT_TRUE(rig.Peer->SetState(s));
    SCOPED_TRACE(std::string(P2PBattlePeerProtocol::StateName(c.requested)) + " at " +
                 std::string(P2PBattlePeerProtocol::StateName(rig.Peer->CurrentState())));
    // Capturing starts after the path has been walked, so the lines checked below come from the
    // requested change alone.
    Testing::LogCapture log;
    EXPECT_EQ(rig.Peer->SetState(c.requested), c.result);
    EXPECT_EQ(rig.Peer->CurrentState(), c.after);
    // The attempt is logged for accepted and refused changes alike. Its "from" name is the last
    // state on the path, or Constructed for an empty one: the row {Preparing, InBattle} to
    // Prepared logs "from 'InBattle' to 'Prepared'".
    const std::string tried = "P2P.Protocol. Trying to change state from '" +
                              std::string(P2PBattlePeerProtocol::StateName(c.path.empty() ? State::Constructed
                                                                                          : c.path.back())) +
                              "' to '" + std::string(P2PBattlePeerProtocol::StateName(c.requested)) + "'";
    EXPECT_TRUE(HasLine(log, tried));
    if (c.failure != nullptr) {
      EXPECT_TRUE(HasLine(log, std::string("P2PBattlePeer failed with reason '") + c.failure + "'"));
      // The failure is decided at once, but its reason travels to the relay in the peer's
      // Disconnect, so it takes steps before the relay can show it.
      rig.Steps(2);
      EXPECT_EQ(rig.RelayStopType(), c.failure);
    } else {
      EXPECT_EQ(CountContaining(log, "P2PBattlePeer failed"), 0);
    }
  }
  Rig rig;
  // A value that names no state is a mistake of the caller, not of the remote end: it throws
  // instead of failing the peer.
  EXPECT_THROW(rig.Peer->SetState(static_cast<State>(5)), Shared::ArgumentOutOfRangeException);
  EXPECT_THROW(rig.Peer->SetState(static_cast<State>(-1)), Shared::ArgumentOutOfRangeException);
}

TEST(P2PBattlePeerProtocol, CarriesABattleFromPreparationToAGracefulEnd) {
  // Declared before the rig, so it hears the peer from its construction and outlives it.
  Testing::LogCapture log;
  Rig rig;
  ASSERT_TRUE(rig.Peer->IsConnected());
  // The id shows as '?' because it comes with the description, which the relay has not sent yet.
  EXPECT_EQ(rig.Peer->ToString(), "P2PBattlePeerProtocol[id='?'; state='Constructed'; remote='VoidEndPoint']");

  rig.Prepare();
  EXPECT_EQ(rig.Peer->CurrentState(), State::Preparing);
  EXPECT_EQ(rig.Peer->Calls, (std::vector<std::string>{"BeginPreparingToBattle"}));
  EXPECT_EQ(rig.Resources.MapPaths, (std::vector<std::string>{"Maps/m1.xml"}));
  EXPECT_EQ(rig.Peer->ToString(), "P2PBattlePeerProtocol[id='123456789'; state='Preparing'; remote='VoidEndPoint']");
  EXPECT_TRUE(HasLine(log, "Start battle: id='123456789' [Basic_1x1, BeginnerCoop]"));
  EXPECT_TRUE(HasLine(log, "Mission: [Test Mission, m1]"));
  // Then the topology's and the players' texts, on lines of their own.
  EXPECT_TRUE(HasLine(log, Description()->Topology()->ToString()));
  EXPECT_EQ(CountContaining(log, "HeroesSet:"), 1);
  ASSERT_NE(rig.Peer->MissionInfo(), nullptr);
  auto data = rig.Peer->CreateBattleData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->MissionUid, "m1");
  EXPECT_EQ(data->BattleMode, Shared::Battle::Common::BattleMode::SyncPVP);
  EXPECT_EQ(data->MapData, rig.Peer->MapData());

  // Nothing is ticked before the battle exists.
  rig.Steps(2);
  // Builds the battle through ConstructBattle and announces ReadyToStart, which the following step
  // brings to the relay.
  rig.Peer->FinishPreparingForBattle();
  rig.Step();
  EXPECT_EQ(rig.Peer->CurrentState(), State::Prepared);
  EXPECT_EQ(rig.ReadyToStartCount, 1);
  ASSERT_NE(rig.Peer->BattleObject, nullptr);
  FakeBattle& battle = *rig.Peer->BattleObject;
  // A battle that is built but not started is not ticked. The extra step here would leave an entry
  // in Ticks if it were.
  rig.Step();
  EXPECT_TRUE(battle.Ticks.empty());

  rig.Start();
  EXPECT_EQ(rig.Peer->CurrentState(), State::InBattle);
  EXPECT_EQ(rig.Peer->Calls, (std::vector<std::string>{"BeginPreparingToBattle", "ConstructBattle", "BeginBattle"}));
  // One tick already: the start message is handled before the battle's turn within the same step.
  EXPECT_EQ(battle.Ticks, (std::vector<int32_t>{50}));

  // Own frames go out behind the own role's byte, on one deflate stream.
  battle.ToSend = {{1, 2, 3}, {4}};
  rig.Step();
  battle.ToSend = {{5, 6}};
  // The third frame is sent a tick later than the first two, yet the relay's one inflater has to
  // read it, which holds only if the peer kept its deflate stream across ticks.
  rig.Step();
  ASSERT_EQ(rig.SyncReceived.size(), 3u);
  EXPECT_EQ(rig.SyncReceived[0], (std::pair<uint8_t, Values>{0x20, {1, 2, 3}}));
  EXPECT_EQ(rig.SyncReceived[1], (std::pair<uint8_t, Values>{0x20, {4}}));
  EXPECT_EQ(rig.SyncReceived[2], (std::pair<uint8_t, Values>{0x20, {5, 6}}));

  // Two senders interleaved, each on an inflater of its own.
  EXPECT_EQ(rig.Peer->InflaterCount(), 0u);
  // The peer's own outgoing frames made no inflater. Four frames from two roles then make two:
  // 0x10 and 0x30 each get one at their first frame and reuse it at the second, while the battle
  // receives all four in the order sent.
  rig.SendFrame(0x10, {10, 11});
  rig.SendFrame(0x30, {30});
  rig.SendFrame(0x10, {12});
  rig.SendFrame(0x30, {31, 32});
  rig.Step();
  EXPECT_EQ(rig.Peer->InflaterCount(), 2u);
  EXPECT_EQ(battle.Frames, (std::vector<std::pair<uint8_t, Values>>{
                               {0x10, {10, 11}}, {0x30, {30}}, {0x10, {12}}, {0x30, {31, 32}}}));

  // Another peer leaves.
  rig.PlayerLeft(OTHER);
  rig.Step();
  EXPECT_EQ(battle.Disconnects, (std::vector<uint8_t>{0x30}));
  EXPECT_TRUE(HasLine(log, "On player[[role(3;0)]] disconnected!"));

  // The battle ends: its result goes out once, at the end of that tick.
  battle.Finished = true;
  // The battle stays finished over three ticks, so a result sent per tick would arrive three
  // times. GetResult is asked once as well.
  rig.Steps(3);
  EXPECT_EQ(rig.Completed, (std::vector<int64_t>{BATTLE_ID}));
  EXPECT_EQ(battle.ResultCalls, 1);
  EXPECT_TRUE(rig.Peer->IsResultSent());

  // The relay's result ends the battle; a second one is ignored.
  Shared::Meta::BattleResult final;
  // The name final is legal for a variable: the word has its special meaning only in class and
  // virtual function declarations.
  final.SetBattleId(BATTLE_ID);
  rig.Relay().FinishBattle.Send(final);
  // Both messages arrive within one step. The second finds the peer in AfterBattle already: it is
  // logged, so "Finish Battle" appears twice, but EndBattle runs once.
  rig.Relay().FinishBattle.Send(final);
  // The clock still stands at 0, so the delay before the stop is counted from there.
  rig.StepAt(0);
  EXPECT_EQ(rig.Peer->CurrentState(), State::AfterBattle);
  EXPECT_EQ(rig.Peer->Calls.back(), "EndBattle");
  EXPECT_EQ(std::count(rig.Peer->Calls.begin(), rig.Peer->Calls.end(), "EndBattle"), 1);
  ASSERT_NE(rig.Peer->EndResult, nullptr);
  EXPECT_EQ(rig.Peer->EndResult->BattleId(), BATTLE_ID);
  EXPECT_EQ(CountContaining(log, "P2PBattlePeer failed"), 0);
  const std::vector<std::string> texts = log.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Finish Battle"), 2);

  // The stop comes 5 s later, not before; the relay hears an empty reason.
  rig.StepAt(4999);
  EXPECT_TRUE(rig.Running());
  rig.StepAt(5000);
  // Carries out what the stop at 5000 left to deliver, so the relay's view is final when it is
  // checked.
  rig.Step();
  EXPECT_FALSE(rig.Running());
  EXPECT_EQ(rig.Peer->CurrentState(), State::AfterBattle);
  EXPECT_EQ(rig.RelayStopType(), "");
  EXPECT_EQ(rig.Peer->InflaterCount(), 0u);
}

TEST(P2PBattlePeerProtocol, AnEarlyStartTicksNoBattleAndKeepsWhatCameForIt) {
  Rig rig;
  rig.Prepare();
  rig.Start();  // before the host finished loading
  EXPECT_EQ(rig.Peer->CurrentState(), State::InBattle);
  EXPECT_EQ(rig.Peer->Calls, (std::vector<std::string>{"BeginPreparingToBattle", "BeginBattle"}));
  // The departure is placed between two frames of another sender, so both kinds of events have to
  // be held until there is a battle to receive them.
  rig.SendFrame(0x10, {1});
  rig.PlayerLeft(OTHER);
  rig.SendFrame(0x10, {2});
  rig.Steps(3);
  EXPECT_EQ(rig.Peer->Battle(), nullptr);
  EXPECT_EQ(rig.ReadyToStartCount, 0);

  // The state is InBattle already, so the change to Prepared is accepted without moving it back.
  // The battle is built, the relay hears ReadyToStart, and the next step hands over what was held
  // and gives the first tick.
  rig.Peer->FinishPreparingForBattle();
  rig.Step();
  EXPECT_EQ(rig.Peer->CurrentState(), State::InBattle);
  EXPECT_EQ(rig.ReadyToStartCount, 1);
  ASSERT_NE(rig.Peer->BattleObject, nullptr);
  FakeBattle& battle = *rig.Peer->BattleObject;
  EXPECT_EQ(battle.Frames, (std::vector<std::pair<uint8_t, Values>>{{0x10, {1}}, {0x10, {2}}}));
  EXPECT_EQ(battle.Disconnects, (std::vector<uint8_t>{0x30}));
  EXPECT_EQ(battle.Ticks.size(), 1u);

  // Built once, announced once.
  rig.Peer->FinishPreparingForBattle();
  // A second call after the battle exists changes nothing: no new battle, no second ReadyToStart
  // and no failure.
  rig.Step();
  EXPECT_EQ(rig.ReadyToStartCount, 1);
  EXPECT_EQ(std::count(rig.Peer->Calls.begin(), rig.Peer->Calls.end(), "ConstructBattle"), 1);
  EXPECT_EQ(rig.Peer->CurrentState(), State::InBattle);
}

TEST(P2PBattlePeerProtocol, EarlyEventsAreKeptUpToTheirBoundAndOnePastItFailsThePeer) {
  constexpr size_t BOUND = P2PBattlePeerProtocol::MaxEarlyEvents;
  const std::string reason = "Too many sync messages before the battle was built";
  // Each count is the total number of events: count - 1 frames and one departure. At the bound the
  // departure is the last event that fits; one higher, it is the one that does not.
  for (const size_t count : {BOUND, BOUND + 1}) {
    SCOPED_TRACE(count);
    Testing::LogCapture log;
    Rig rig;
    rig.Prepare();
    rig.Start();  // no battle yet: everything that comes waits for it
    // Frames, then a departure last: both kinds count against the bound.
    for (size_t i = 0; i + 1 < count; ++i) {
      rig.SendFrame(0x10, {static_cast<int32_t>(i)});
      // Steps after every 64 frames, so the messages move into the peer's store of early events in
      // small groups. What this test fills is that store, not the transport's queue between two
      // ticks.
      if (i % 64 == 63) rig.Step();
    }
    rig.PlayerLeft(OTHER);
    rig.Steps(2);
    if (count == BOUND) {
      EXPECT_EQ(CountContaining(log, "P2PBattlePeer failed"), 0);
      EXPECT_TRUE(rig.Running());
      rig.Peer->FinishPreparingForBattle();
      rig.Step();
      ASSERT_NE(rig.Peer->BattleObject, nullptr);
      const FakeBattle& battle = *rig.Peer->BattleObject;
      ASSERT_EQ(battle.Frames.size(), BOUND - 1);
      EXPECT_EQ(battle.Frames.front().second, Values{0});
      // The frames carry 0, 1, 2 and so on. With BOUND events there are BOUND - 1 frames, so the
      // last one carries BOUND - 2; first, last and size together show that nothing was dropped.
      EXPECT_EQ(battle.Frames.back().second, Values{static_cast<int32_t>(BOUND - 2)});
      EXPECT_EQ(battle.Disconnects, (std::vector<uint8_t>{0x30}));
      EXPECT_EQ(rig.Peer->CurrentState(), State::InBattle);
    } else {
      EXPECT_EQ(rig.Peer->CurrentState(), State::AfterBattle);
      EXPECT_TRUE(HasLine(log, "P2PBattlePeer failed with reason '" + reason + "'"));
      EXPECT_EQ(rig.RelayStopType(), reason);
    }
  }
}

// ---------------------------------------------------------------- failures

TEST(P2PBattlePeerProtocol, ProtocolErrorsFailThePeerWithTheirReason) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> act;
    const char* reason;
  };
  const Case cases[] = {
      {"start before preparation", [](Rig& r) { r.Start(); },
       "Received message for state 'InBattle' at state 'Constructed'"},
      {"a frame of the battle before the start",
       [](Rig& r) {
         r.Prepare();
         r.Peer->FinishPreparingForBattle();
         // Called on the host directly, the way a battle sends, but outside a battle. Transfer
         // demands InBattle, and the reason names the state it found instead.
         r.Peer->Transfer(Frame({1}));
       },
       "Protocol in wrong (Prepared) state"},
      {"a stream while preparing",
       [](Rig& r) {
         r.Prepare();
         // Frames are held for a battle not yet built only once the peer is InBattle. During
         // preparation, as here, a stream is an error.
         r.SendFrame(0x10, {1});
         r.Step();
       },
       "Protocol in wrong (Preparing) state"},
      {"the relay says this peer left",
       [](Rig& r) {
         r.IntoBattle();
         // In battle a player's peer may not be told of its own departure. Before the battle the
         // same message is merely logged, and God's peer passes it to its battle.
         r.PlayerLeft(kOwn);
         r.Step();
       },
       "Client to Relay protocol fail: received PlayerDisconnected message for self role!"},
      {"a stream without its byte array",
       [](Rig& r) {
         r.IntoBattle();
         // The role is readable, but an int32 follows where the deflated byte array should be.
         // That is reported as a failure with a reason and a delayed stop, unlike bytes that are
         // present but cannot be inflated, which end in an exception.
         r.SendStream(0x10, [](Shared::Buffer::IMemoryBuffer& b) { b.PushInt32(5, false); });
         r.Step();
       },
       "Protocol decompression error"},
      {"a mission the catalogue does not have",
       [](Rig& r) {
         PrepareToBattle prepare(Description("m9"));
         r.Relay().PrepareToBattle.Send(prepare);
         r.Step();
       },
       "Mission 'm9' of the battle is not in the missions data"},
      {"a map that does not load",
       [](Rig& r) {
         // Has to be cleared before Prepare, since the map is loaded while the prepare message is
         // handled.
         r.Resources.HasMap = false;
         r.Prepare();
       },
       "Map data 'Maps/m1.xml' of mission 'm1' did not load"},
      {"a host that builds no battle",
       [](Rig& r) {
         r.Prepare();
         r.Peer->BuildsBattle = false;
         r.Peer->FinishPreparingForBattle();
       },
       "The host built no battle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Testing::LogCapture log;
    Rig rig;
    c.act(rig);
    // Brings the peer's Disconnect to the relay with the clock at 0, so the delay checked below is
    // counted from there. Cases whose action sent something without stepping get it delivered here
    // at the latest.
    rig.StepAt(0);
    EXPECT_EQ(rig.Peer->CurrentState(), State::AfterBattle);
    EXPECT_TRUE(HasLine(log, std::string("P2PBattlePeer failed with reason '") + c.reason + "'"));
    // The relay hears the reason; the stop comes 1 s later.
    EXPECT_EQ(rig.RelayStopType(), c.reason);
    // A failed peer leaves after one second, not the five of a graceful end. It keeps running
    // until then, so the Disconnect has time to go out.
    rig.StepAt(999);
    EXPECT_TRUE(rig.Running());
    rig.StepAt(1000);
    rig.Step();
    EXPECT_FALSE(rig.Running());
  }
}

// God's peer back in the battle after the players heard it leave: the
// relay prepares it again, tells it the start and the departures the
// others heard, its own among them. Its battle goes on and hears them (and
// gives up God's part); no fault. A player's peer told its own fails
// (above), and so does one prepared again in battle.
TEST(P2PBattlePeerProtocol, GodsPeerTakenBackAndToldOfItsOwnDepartureHandsItToTheBattleAndPlaysOn) {
  Testing::LogCapture log;
  Rig rig;
  // Set before IntoBattle, because the role goes into the description that Prepare sends.
  rig.Own = kGod;
  rig.IntoBattle();
  FakeBattle* battle = rig.Peer->BattleObject;
  // For a player's peer this would be a refused change from InBattle to Preparing. God's peer
  // accepts it in battle and keeps both its state and its battle; the pointer compared below shows
  // that no second battle was built.
  rig.Prepare();
  rig.Start();
  EXPECT_TRUE(HasLine(log, "P2P.Protocol. The relay took this God's peer back into battle 123456789"));
  EXPECT_EQ(rig.Peer->BattleObject, battle) << "the same battle";
  rig.PlayerLeft(OTHER);
  rig.PlayerLeft(kGod);
  rig.Step();
  // God's own byte, 0x10, is among the departures: the peer hands it to the battle instead of
  // treating it as an error.
  EXPECT_EQ(rig.Peer->BattleObject->Disconnects, (std::vector<uint8_t>{0x30, 0x10}));
  EXPECT_EQ(rig.Peer->CurrentState(), State::InBattle);
  EXPECT_EQ(CountContaining(log, "P2PBattlePeer failed with reason"), 0) << "no protocol fault";
  rig.Steps(3);
  EXPECT_TRUE(rig.Running());
}

// A link back from a long cut brings everything it missed at once: far
// more messages than a synchronized handler's usual 500 arrive between two
// of the peer's ticks. The peer takes them all, in order, and plays on.
TEST(P2PBattlePeerProtocol, ALongCutsBurstBetweenTwoTicksIsTakenWholeInOrder) {
  Testing::LogCapture log;
  Rig rig;
  rig.IntoBattle();
  FakeBattle& battle = *rig.Peer->BattleObject;
  constexpr int32_t BURST = 2000;
  // Ties the test to the handler's limit: should the usual capacity ever reach 2000, this stops
  // compiling instead of letting a burst that fits pass for one that does not.
  static_assert(BURST > Transport::Handlers::SynchronizedAckRawClientHandler::QueueCapacity);
  const auto roleOf = [](int32_t i) { return uint8_t(i % 2 == 0 ? 0x10 : 0x30); };
  // No step inside the loop, so all 2000 messages pile up and arrive before a single tick. Even
  // numbers come from 0x10 and odd ones from 0x30, so order is checked across two streams and not
  // just within one.
  for (int32_t i = 0; i < BURST; ++i) rig.SendFrame(roleOf(i), {i});
  rig.Step();
  ASSERT_EQ(battle.Frames.size(), size_t(BURST));
  for (int32_t i = 0; i < BURST; ++i) {
    EXPECT_EQ(battle.Frames[size_t(i)], (std::pair<uint8_t, Values>{roleOf(i), {i}})) << i;
  }
  EXPECT_EQ(rig.Peer->CurrentState(), State::InBattle);
  EXPECT_EQ(CountContaining(log, "overflowed"), 0);
  EXPECT_TRUE(rig.Running());
}

TEST(P2PBattlePeerProtocol, AStreamOfNoOtherPeerFailsWithoutAnInflater) {
  struct Case {
    uint8_t role;
    const char* shown;
  };
  // The byte splits into team and player: 0x21 is team 2, player 1, and 0xFF is team 15, player
  // 15. Each of these reads as a role without error but is no other peer of the battle.
  const Case cases[] = {
      {0x20, "[role(2;0)]"},  // this peer's own
      {0x00, "[role(0;0)]"},  // the environment has no peer
      {0x21, "[role(2;1)]"},  // no such player in the team
      {0x40, "[role(4;0)]"},  // no such team
      {0xFF, "[role(15;15)]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Testing::LogCapture log;
    Rig rig;
    rig.IntoBattle();
    rig.SendFrame(c.role, {1});
    rig.Step();
    // The role is checked before an inflater is made, so a stray byte cannot make the peer keep
    // state for a sender that does not exist. The frame does not reach the battle either.
    EXPECT_EQ(rig.Peer->InflaterCount(), 0u);
    EXPECT_TRUE(rig.Peer->BattleObject->Frames.empty());
    const std::string reason =
        std::string("Sync stream of role ") + c.shown + ", which is not another peer of the battle";
    EXPECT_TRUE(HasLine(log, "P2PBattlePeer failed with reason '" + reason + "'"));
    EXPECT_EQ(rig.Peer->CurrentState(), State::AfterBattle);
  }
}

TEST(P2PBattlePeerProtocol, UnreadableStreamsStopTheProtocolWithTheHandlersError) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> send;
    const char* error;  // part of the exception's text
  };
  const Case cases[] = {
      {"no role byte",
       [](Rig& r) {
         // The first element is an int32 where the role's byte belongs, so reading the role fails
         // on the element's type.
         IMemoryBufferHolder* b = Frame({7});
         (void)r.Relay().SyncMessageIncoming.Send(b);
       },
       "Error reading PlayerRole data"},
      {"an empty payload",
       [](Rig& r) { (void)r.Relay().SyncMessageIncoming.Send(Frame({})); },
       "Error reading PlayerRole data"},
      {"bytes that are no deflate stream",
       [](Rig& r) {
         // Here the byte array is present, so the protocol gets as far as inflating it, and the
         // error comes from there.
         r.SendStream(0x10, [](Shared::Buffer::IMemoryBuffer& b) {
           PushBytes(b, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02});
         });
       },
       "Decompress error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.IntoBattle();
    c.send(rig);
    rig.Steps(2);
    // The clock has not moved, yet the peer is down: an exception in the handler stops the
    // protocol at once, without the one second a failure with a reason waits.
    EXPECT_FALSE(rig.Running());
    // The cast gives null for any other kind of stop, so the next line also proves that it was an
    // exception that ended the protocol.
    auto* fail = dynamic_cast<const Transport::StopReasons::ExceptionFail*>(rig.Peer->StoppedWith.get());
    ASSERT_NE(fail, nullptr);
    EXPECT_NE(fail->Exception().find(c.error), std::string::npos) << fail->Exception();
    EXPECT_TRUE(rig.Peer->BattleObject->Frames.empty());
    EXPECT_EQ(rig.Peer->CurrentState(), State::AfterBattle);
  }
}

TEST(P2PBattlePeerProtocol, AFramePastTheInflationBoundStopsTheProtocol) {
  // A well-formed stream whose second frame inflates past the bound.
  struct Bound {
    // The bound is a static setting shared by the whole process. Saving it here and restoring it
    // in the destructor keeps later tests unaffected, even when an ASSERT leaves this test early.
    size_t previous = Transport::Transports::Zip::ZipInfo::MaxInflatedSize();
    ~Bound() { Transport::Transports::Zip::ZipInfo::SetMaxInflatedSize(previous); }
  } bound;
  Transport::Transports::Zip::ZipInfo::SetMaxInflatedSize(256);
  Rig rig;
  rig.IntoBattle();
  rig.SendFrame(0x10, {1, 2, 3});
  rig.Step();
  ASSERT_EQ(rig.Peer->BattleObject->Frames.size(), 1u);
  // Equal values deflate to very little, so the message itself is small. Inflated, at four bytes a
  // value, the 200 values take 800 bytes against a bound of 256, and the inflater has to stop on
  // that size.
  rig.SendFrame(0x10, Values(200, 7));
  rig.Steps(2);
  EXPECT_FALSE(rig.Running());
  auto* fail = dynamic_cast<const Transport::StopReasons::ExceptionFail*>(rig.Peer->StoppedWith.get());
  ASSERT_NE(fail, nullptr);
  // Still the one frame from before: nothing of the oversized frame was handed to the battle, not
  // even the part below the bound.
  EXPECT_EQ(rig.Peer->BattleObject->Frames.size(), 1u);
  EXPECT_EQ(rig.Peer->InflaterCount(), 0u);
}

TEST(P2PBattlePeerProtocol, TheRelayFailingTheBattleStopsGracefully) {
  Rig rig;
  rig.IntoBattle();
  BattleFailedMessage failed(FailBattleReason::GodDisconnected);
  rig.Relay().FailBattle.Send(failed);
  Shared::Meta::BattleResult late;
  // Sent right behind the failure, so both arrive in one step. The failure takes the peer to
  // AfterBattle first and the late result no longer calls EndBattle.
  rig.Relay().FinishBattle.Send(late);
  rig.StepAt(0);
  EXPECT_EQ(rig.Peer->CurrentState(), State::AfterBattle);
  EXPECT_EQ(rig.Peer->Calls.back(), "FailBattle GodDisconnected");
  EXPECT_EQ(std::count(rig.Peer->Calls.begin(), rig.Peer->Calls.end(), "EndBattle"), 0);
  // A battle failed by the relay ends with the five seconds of a graceful stop, not the one second
  // of a fault found by the peer itself.
  rig.StepAt(4999);
  EXPECT_TRUE(rig.Running());
  rig.StepAt(5000);
  rig.Step();
  EXPECT_FALSE(rig.Running());
}

TEST(P2PBattlePeerProtocol, ALagAboveThirtySecondsStopsThePeerOnce) {
  Testing::LogCapture log;
  Rig rig;
  rig.IntoBattle();
  FakeBattle& battle = *rig.Peer->BattleObject;
  // Exactly 30000 ms is still allowed: three steps at this value log nothing, and 30050 is the
  // first value here that counts as too slow.
  battle.Lag = DeltaTime(30000);
  rig.Steps(3);
  EXPECT_EQ(CountContaining(log, "Connection too slow"), 0);
  battle.Lag = DeltaTime(30050);
  rig.StepAt(0);
  rig.StepAt(100);
  // The lag is still too high at the second and third check, but the stop has been requested
  // already: neither the log line nor the delay starts anew, so the stop is due at 5000 and not at
  // 5200.
  rig.StepAt(200);
  EXPECT_EQ(CountContaining(log, "Connection too slow"), 1);
  // Still in battle (the battle goes on ticking) until the stop, 5 s later.
  EXPECT_EQ(rig.Peer->CurrentState(), State::InBattle);
  EXPECT_EQ(rig.RelayStopType(), "Connection too slow");
  const size_t ticks = battle.Ticks.size();
  rig.StepAt(4999);
  // One more tick came from the step at 4999, so the battle really ran up to the stop.
  EXPECT_EQ(battle.Ticks.size(), ticks + 1);
  rig.StepAt(5000);
  rig.Step();
  EXPECT_FALSE(rig.Running());
  EXPECT_EQ(rig.Peer->CurrentState(), State::AfterBattle);
}

TEST(P2PBattlePeerProtocol, AnExternalStopLeavesAfterOneSecond) {
  Testing::LogCapture log;
  Rig rig;
  rig.IntoBattle();
  rig.Peer->ExternalStop();
  // Handled with the clock at 0, which is where the second before the stop begins. The relay
  // receives a Disconnect with an empty reason, as this is not a failure.
  rig.StepAt(0);
  EXPECT_EQ(rig.Peer->CurrentState(), State::AfterBattle);
  EXPECT_TRUE(HasLine(log, "P2PBattlePeer stopped by external logic"));
  EXPECT_EQ(rig.RelayStopType(), "");
  rig.StepAt(999);
  EXPECT_TRUE(rig.Running());
  rig.StepAt(1000);
  rig.Step();
  EXPECT_FALSE(rig.Running());
  // The host lets the battle go once.
  FakeBattle* battle = rig.Peer->BattleObject;
  // Stopping the protocol does not let go of the battle; other tests still read it after the stop.
  // The host does that by this call, after which Battle() is null and BattleObject must not be
  // followed.
  rig.Peer->DestroyBattle();
  EXPECT_EQ(rig.Peer->Battle(), nullptr);
  (void)battle;
}

TEST(P2PBattlePeerProtocol, DisconnectsOutsideTheBattleAreOnlyLogged) {
  Testing::LogCapture log;
  Rig rig;
  rig.Prepare();
  // The peer's own role and God's, both while preparing. The same message for the own role fails a
  // player's peer once it is in battle.
  rig.PlayerLeft(kOwn);
  rig.PlayerLeft(kGod);
  rig.Step();
  EXPECT_EQ(rig.Peer->CurrentState(), State::Preparing);
  EXPECT_TRUE(HasLine(log, "On player[[role(2;0)]] disconnected!"));
  EXPECT_TRUE(HasLine(log, "On player[[role(1;0)]] disconnected!"));
  EXPECT_EQ(CountContaining(log, "P2PBattlePeer failed"), 0);
}

// ---------------------------------------------------------------- the session key

TEST(P2PBattlePeerProtocol, TheSessionKeyTravelsOnlyInTheHandshake) {
  Testing::LogCapture log;
  std::vector<std::string> texts;
  {
    Rig rig;
    const auto ack = rig.Peer->GetAckData();
    ASSERT_TRUE(ack);
    // The key is exactly what the peer offers in the handshake, which proves that the searches
    // below look for the text really in use.
    EXPECT_EQ(std::string(ack->begin(), ack->end()), SECRET);
    rig.IntoBattle();
    texts.push_back(rig.Peer->ToString());
    rig.SendFrame(0x40, {1});  // a failure with a reason
    rig.Steps(2);
    texts.push_back(rig.RelayStopType());
    // Past the one second after which a failed peer stops, so the stop reason exists and its text
    // can be collected too.
    rig.StepAt(2000);
    rig.Step();
    ASSERT_FALSE(rig.Running());
    ASSERT_NE(rig.Peer->StoppedWith, nullptr);
    texts.push_back(rig.Peer->StoppedWith->ToString());
    texts.push_back(rig.Peer->ToString());
  }
  // Read after the rig has gone out of scope, so lines written during its teardown are searched as
  // well.
  for (const std::string& line : log.Texts()) texts.push_back(line);
  // Guards against an empty search: with no texts collected, the loop below would pass without
  // checking anything.
  EXPECT_GT(texts.size(), 10u);
  for (const std::string& text : texts) EXPECT_EQ(text.find(SECRET), std::string::npos) << text;
}


// ---------------------------------------------------------------- over sockets, through the relay double

// A peer of the relay double: its own transport chain for the relay's
// address, its manual driver, its clock; ticked by the test's thread.
class SocketPeer {
 public:
  // Peer is built from Clock and Resources, which works because they are declared before it:
  // members are initialised in the order of declaration, not of this list.
  SocketPeer(const std::string& address, const std::string& key)
      : Peer(std::make_unique<TestHost>(TransportLogic(address), Clock, Resources, key)) {
    // Stored instead of asserted, since an ASSERT cannot be used in a constructor; the test checks
    // Started right after.
    Started = mDriver.Start(&Peer->RunLogic(), nullptr);
  }
  ~SocketPeer() {
    // Runs before the members are destroyed, so the driver lets go of the logic while Peer still
    // exists.
    if (mDriver.IsStarted()) mDriver.StopAndTick();
  }
  void Tick() {
    // TickUntil goes on ticking both peers after one of them has stopped, so a stopped one has to
    // be passed over.
    if (mDriver.IsStarted()) mDriver.Tick();
  }
  bool Running() const { return mDriver.IsStarted(); }

  Shared::ThreadSafeDateTime Clock{At(0)};
  TestResources Resources;
  std::unique_ptr<TestHost> Peer;
  bool Started = false;

 private:
  Shared::PeriodicLogicManualDriver mDriver{DeltaTime::Zero()};
};

// Ticks both peers (and lets each host react) until `done` or 10 s.
template <class F>
bool TickUntil(SocketPeer& a, SocketPeer& b, F&& done) {
  // Measured in real time, since real sockets need it. The peers' own clocks are separate and
  // stand still unless a test sets them, so waiting here does not bring their delayed stops
  // closer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    for (SocketPeer* p : {&a, &b}) {
      p->Tick();
      // The host finishes loading as soon as it began.
      if (p->Peer->CurrentState() == State::Preparing && !p->Peer->Calls.empty() &&
          p->Peer->Calls.back() == "BeginPreparingToBattle") {
        // Done once per peer: the condition looks for BeginPreparingToBattle as the last call, and
        // building the battle adds ConstructBattle after it.
        p->Peer->FinishPreparingForBattle();
      }
    }
    if (done()) return true;
    std::this_thread::yield();
  }
  // One last look after the deadline, so a condition met during the final round still counts.
  // False means the time ran out.
  return done();
}

// Both participants get the same mission, topology and battle id and differ in the role alone, as
// the two descriptions are of one battle.
std::unique_ptr<Shared::Protocol::BattleDescription> DescriptionOf(PlayerRole role) {
  auto topology =
      std::make_unique<BattleTopology>(true, true, std::vector<std::vector<ClientId>>{{ClientId(7)}, {ClientId(8)}});
  return std::make_unique<Shared::Protocol::BattleDescription>(
      std::move(topology), role, ClientId(7), "m1", Shared::Battle::Common::BattleScriptType::Basic_1x1,
      Shared::Battle::Common::MatchMakerBasketType::BeginnerCoop,
      std::make_unique<Shared::Battle::Common::PlayerDataSet>(), BATTLE_ID, Shared::Protocol::ResourcesList::Empty(),
      true);
}

TEST(P2PBattlePeerProtocolOverSockets, TwoPeersPlayABattleThroughTheRelay) {
  // The whole battle is played once over each transport. The relay double takes the chain with its
  // port left open and gives the finished address through ClientAddress, so the peers are made
  // after Start.
  for (const char* chain : {"tcp|127.0.0.1:{port}", "rudp3|127.0.0.1:{port}/30"}) {
    SCOPED_TRACE(chain);
    Testing::LogCapture log;
    std::vector<ProtocolTesting::RelayParticipant> participants;
    participants.push_back({"key-god-1", DescriptionOf(kGod)});
    participants.push_back({"key-own-2", DescriptionOf(kOwn)});
    ProtocolTesting::RelayDouble relay(chain, std::move(participants));
    ASSERT_TRUE(relay.Start());
    SocketPeer god(relay.ClientAddress(), "key-god-1");
    SocketPeer own(relay.ClientAddress(), "key-own-2");
    ASSERT_TRUE(god.Started);
    ASSERT_TRUE(own.Started);

    // Admitted by their keys, prepared, built, started.
    ASSERT_TRUE(TickUntil(god, own, [&] {
      return god.Peer->CurrentState() == State::InBattle && own.Peer->CurrentState() == State::InBattle;
    }));
    FakeBattle& godBattle = *god.Peer->BattleObject;
    FakeBattle& ownBattle = *own.Peer->BattleObject;

    // Each stream reaches the other peer whole and in order.
    godBattle.ToSend = {{1, 2}, {3}};
    ownBattle.ToSend = {{7}};
    // Waits for both directions together, as the sockets promise nothing about which side's frames
    // arrive first. The sizes are compared for equality, so a surplus frame would not satisfy it.
    ASSERT_TRUE(TickUntil(god, own, [&] { return ownBattle.Frames.size() == 2 && godBattle.Frames.size() == 1; }));
    // A second round on streams already in use: it can be read only if both ends kept their
    // compression state since the first two frames.
    godBattle.ToSend = {{4, 5, 6}};
    ASSERT_TRUE(TickUntil(god, own, [&] { return ownBattle.Frames.size() == 3; }));
    EXPECT_EQ(ownBattle.Frames,
              (std::vector<std::pair<uint8_t, Values>>{{0x10, {1, 2}}, {0x10, {3}}, {0x10, {4, 5, 6}}}));
    EXPECT_EQ(godBattle.Frames, (std::vector<std::pair<uint8_t, Values>>{{0x20, {7}}}));

    // Both battles end; each result goes out once; the relay finishes.
    godBattle.Finished = true;
    ownBattle.Finished = true;
    ASSERT_TRUE(TickUntil(god, own, [&] {
      return god.Peer->CurrentState() == State::AfterBattle && own.Peer->CurrentState() == State::AfterBattle;
    }));
    EXPECT_EQ(relay.ResultsFrom(kGod), 1);
    EXPECT_EQ(relay.ResultsFrom(kOwn), 1);
    // AfterBattle is also where a failed peer ends up. EndBattle as the last call tells a battle
    // finished by the relay from one that broke off.
    EXPECT_EQ(god.Peer->Calls.back(), "EndBattle");
    EXPECT_EQ(own.Peer->Calls.back(), "EndBattle");

    // Both stop by 5 s of their clocks at the latest (the relay may close
    // the connection once it has their Disconnect).
    for (SocketPeer* p : {&god, &own}) p->Clock.SetTime(At(5000));
    EXPECT_TRUE(TickUntil(god, own, [&] { return !god.Running() && !own.Running(); }));
    for (const std::string& line : log.Texts()) {
      EXPECT_EQ(line.find("key-god-1"), std::string::npos) << line;
      EXPECT_EQ(line.find("key-own-2"), std::string::npos) << line;
    }
  }
}


TEST(P2PBattlePeerProtocolOverSockets, APeerThatLeavesIsDisconnectedOnTheOther) {
  std::vector<ProtocolTesting::RelayParticipant> participants;
  participants.push_back({"key-god-1", DescriptionOf(kGod)});
  participants.push_back({"key-own-2", DescriptionOf(kOwn)});
  ProtocolTesting::RelayDouble relay("tcp|127.0.0.1:{port}", std::move(participants));
  ASSERT_TRUE(relay.Start());
  SocketPeer god(relay.ClientAddress(), "key-god-1");
  SocketPeer own(relay.ClientAddress(), "key-own-2");
  ASSERT_TRUE(TickUntil(god, own, [&] {
    return god.Peer->CurrentState() == State::InBattle && own.Peer->CurrentState() == State::InBattle;
  }));
  // This peer leaves at once (no graceful delay): the God peer's battle
  // hears of it, and its peer stays in battle.
  own.Peer->ExternalStop();
  // Only this peer's clock moves, by the one second an external stop takes. God's clock stays at
  // 0, so nothing on its side can come due.
  own.Clock.SetTime(At(1000));
  ASSERT_TRUE(TickUntil(god, own, [&] { return !god.Peer->BattleObject->Disconnects.empty(); }));
  // Exactly one departure, with the role byte of the peer that left: 0x20 is (2, 0).
  EXPECT_EQ(god.Peer->BattleObject->Disconnects, (std::vector<uint8_t>{0x20}));
  EXPECT_TRUE(TickUntil(god, own, [&] { return !own.Running(); }));
  // Checked after the other peer has stopped completely, so the end of its connection has not
  // pulled God's peer out of the battle either.
  EXPECT_EQ(god.Peer->CurrentState(), State::InBattle);
}

}  // namespace
