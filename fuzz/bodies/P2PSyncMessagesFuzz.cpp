#include "fuzz/bodies/P2PSyncMessagesFuzz.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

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
#include "testing/net/protocol/EngineFakes.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"

namespace Shared::Battle::Peer::Fuzz {

namespace SyncFuzzDetail {

using namespace BattleRelayServer::Protocol;
using Buffer::IMemoryBufferHolder;
using Common::PlayerRole;
using ::Transport::Transports::Zip::ZLibCompressor;

// Bits of a record's flags byte, which may be combined: 3 is a packed message without a role byte.
// NO_ARRAY is tested first in Send, so PACKED has no effect beside it.
constexpr uint8_t PACKED = 1, NO_ROLE = 2, NO_ARRAY = 4;

// Knows the single mission "m1", the uid that FuzzDescription puts into the battle description, so
// the two must be changed together. The difficulty and chapter lookups return null.
class FuzzMission final : public Common::IMissionsData {
 public:
  FuzzMission() {
    mMission.Uid = "m1";
    mMission.PathToMapData = "Maps/m1.xml";
  }
  const Common::MissionsDifficultyInfo* GetDifficulty(Common::DifficultyLevel) const override { return nullptr; }
  const Common::ChapterInfo* GetChapter(const std::string&) const override { return nullptr; }
  const Common::ChapterInfo* GetChapterByMission(const std::string&) const override { return nullptr; }
  const Common::MissionInfo* GetMission(const std::string& uid) const override {
    // The pointer leads into this object and is valid only as long as it lives.
    return uid == mMission.Uid ? &mMission : nullptr;
  }
  const std::unordered_map<std::string, const Common::MissionInfo*>& GetAllMissions() const override { return mAll; }
  const std::vector<std::unique_ptr<Common::MissionsDifficultyInfo>>* DifficultiesList() const override {
    return nullptr;
  }

 private:
  Common::MissionInfo mMission;
  std::unordered_map<std::string, const Common::MissionInfo*> mAll;
};

// Maps and unit descriptions are empty objects whatever path is asked for, while items and AI
// templates are null.
class FuzzResources final : public IP2PBattleResourcesProvider {
 public:
  std::unique_ptr<Common::IMissionsData> LoadMissionData() override { return std::make_unique<FuzzMission>(); }
  std::unique_ptr<Common::IMapData> LoadMapData(const std::string&) override {
    return std::make_unique<Common::MapData>();
  }
  std::unique_ptr<Common::Descriptions> LoadUnitsDescriptions(const std::string&) override {
    return std::make_unique<Common::Descriptions>();
  }
  std::unique_ptr<CommonData::Yal::ItemsDescriptions> LoadItemsDescriptions() override { return nullptr; }
  std::unique_ptr<Common::AiTemplateDescContainer> LoadAiTemplatesData() override { return nullptr; }
};

// IsFinished stays false, so this battle does not end by itself while the input is being sent.
class FuzzBattle final : public IP2PBattle {
 public:
  void Transfer(PlayerRole, IMemoryBufferHolder* buffer) override {
    // Reads what arrived, as a battle would.
    IMemoryBufferHolder* mine = buffer->Acquire();
    // A popped element is the popper's: arrays and nested buffers go back.
    while (mine->ShowBufferUnsafe()->Count() > 0) mine->ShowBufferUnsafe()->PopFirst().Clear();
    mine->Release();
    // Counted after the whole buffer has been read, so a message that throws on the way is not
    // included.
    ++Frames;
  }
  void Disconnect(PlayerRole) override {}
  DeltaTime GetInterpolationLag() override { return DeltaTime::Zero(); }
  std::shared_ptr<Meta::BattleResult> GetResult() override { return std::make_shared<Meta::BattleResult>(); }
  void Tick(DeltaTime) override {}
  bool IsFinished() const override { return false; }
  void Destroy() override {}

  size_t Frames = 0;
};

class FuzzHost final : public P2PBattlePeerProtocol {
 public:
  FuzzHost(TransportLogic logic, const IDateTimeProvider& clock, FuzzResources& resources)
      : P2PBattlePeerProtocol(std::move(logic), clock, "fuzz-key", resources, Log::StaticLogger(),
                              *Buffer::ConcurrentUsageMemoryBufferPool::Instance()) {}
  // Not owned: ConstructBattle sets it and then hands the battle itself to the caller. It is null
  // until a battle has been constructed.
  FuzzBattle* BattleObject = nullptr;

 protected:
  void BeginPreparingToBattle() override {}
  void BeginBattle() override {}
  void EndBattle(std::unique_ptr<Meta::BattleResult>) override {}
  void FailBattle(const BattleFailedMessage&) override {}
  std::unique_ptr<IP2PBattle> ConstructBattle() override {
    auto battle = std::make_unique<FuzzBattle>();
    BattleObject = battle.get();
    return battle;
  }
  DeltaTime CurrentTickLength() override { return DeltaTime(50); }
};

std::unique_ptr<Shared::Protocol::BattleDescription> FuzzDescription() {
  // Two teams of one client each, 7 and 8. The peer is client 7 with PlayerRole(2, 0), which the
  // last seed addresses as 0x20.
  auto topology = std::make_unique<Common::BattleTopology>(
      true, true, std::vector<std::vector<Common::ClientId>>{{Common::ClientId(7)}, {Common::ClientId(8)}});
  return std::make_unique<Shared::Protocol::BattleDescription>(
      std::move(topology), PlayerRole(2, 0), Common::ClientId(7), "m1", Common::BattleScriptType::Basic_1x1,
      Common::MatchMakerBasketType::Common, std::make_unique<Common::PlayerDataSet>(), 1,
      Shared::Protocol::ResourcesList::Empty(), true);
}

// The peer in battle, its relay end and the buffers carried between them.
class SyncRig {
 public:
  // Takes the peer into battle stage by stage. Each Step delivers the last message and lets the
  // peer act on it before the next stage begins; without them PrepareToBattle and StartBattle
  // would reach the peer in a single tick.
  SyncRig()
      : mRelay(&BattleYalProtocolVersion::TypeHashes(), [](BattleYalProtocol& p) {
          p.Ping.SetProcessor([](std::unique_ptr<NewProtocol::IRequest<ArvMeta::EmptyRequest, ArvMeta::EmptyResponse>>
                                     r) { r->Response(&ArvMeta::EmptyResponse::Instance()); });
        }) {
    auto transport = std::make_unique<ProtocolTesting::FakeClientTransport>();
    // Kept before the transport is moved into the peer's logic, as Step needs it to hand over the
    // relay's buffers.
    mFake = transport.get();
    mPeer = std::make_unique<FuzzHost>(
        TransportLogic(std::make_unique<PeriodicMultiLogicManualDriver>(), std::move(transport)), mClock, mResources);
    mDriver.Start(&mPeer->RunLogic(), nullptr);
    mRelay.Begin();
    const std::string& hash = mPeer->ProtocolHash();
    mFake->Connect(&mPeerEnd, std::vector<uint8_t>(hash.begin(), hash.end()));
    Step();
    BattleRelayServer::Protocol::PrepareToBattle prepare(FuzzDescription());
    mRelay.Declarations()->PrepareToBattle.Send(prepare);
    Step();
    mPeer->FinishPreparingForBattle();
    Step();
    mRelay.Declarations()->StartBattle.Send(ArvMeta::EmptyRequest::Instance());
    Step();
  }
  ~SyncRig() {
    // The driver may have stopped already on bad input, so it is stopped only if it still runs.
    // This comes first, so that the peer's last output is already queued when the ends are emptied
    // below.
    if (mDriver.IsStarted()) mDriver.StopAndTick();
    mRelay.Finish();
    // Buffers still queued at either end were taken by nobody, so they are released here.
    for (IMemoryBufferHolder* b : mRelay.Endpoint.Take()) b->Release();
    for (IMemoryBufferHolder* b : mPeerEnd.Take()) b->Release();
    for (auto& [role, compressor] : mSenders) ZLibCompressor::Release(compressor);
  }
  SyncRig(const SyncRig&) = delete;
  SyncRig& operator=(const SyncRig&) = delete;

  void Step() {
    // Relay to peer, tick, then peer to relay. A message is thus handled within the Step that
    // delivers it, but whatever the relay sends in return waits for the next Step.
    for (IMemoryBufferHolder* b : mRelay.Endpoint.Take()) mFake->Receive(b);
    mDriver.Tick();
    for (IMemoryBufferHolder* b : mPeerEnd.Take()) mRelay.OnReceived(b);
  }

  void Send(uint8_t flags, uint8_t role, const uint8_t* bytes, size_t count) {
    auto* buffer = Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    if ((flags & NO_ARRAY) == 0) {
      if ((flags & PACKED) != 0) {
        // Only whole groups of four bytes become integers: 10 bytes give two and the last two
        // bytes are dropped. With fewer than four, nothing is pushed before packing. The memcpy
        // allows for input that is not aligned.
        for (size_t i = 0; i + 4 <= count; i += 4) {
          int32_t v = 0;
          std::memcpy(&v, bytes + i, 4);
          buffer->PushInt32(v, false);
        }
        // The reference points into the map, where a new role starts as null, so the assignment
        // below also stores the compressor. Each role keeps its own for the life of the rig, and
        // so its messages continue one stream even when roles alternate.
        ZLibCompressor*& compressor = mSenders[role];
        if (compressor == nullptr) compressor = ZLibCompressor::Acquire(6);
        compressor->Pack(*buffer);
      } else {
        auto* array = CollectableByteArraySegmentWrapper::Construct(int32_t(count));
        // The segment may begin inside a larger array, hence the offset. An empty record skips the
        // copy and sends an array of length zero.
        if (count > 0) std::memcpy(array->Array()->data() + array->Offset(), bytes, count);
        buffer->PushAbstractArray(array, false);
      }
    }
    if ((flags & NO_ROLE) != 0) {
      // Sends the same value as a four-byte integer, so the peer finds an element of another type
      // where it expects the role byte.
      buffer->PushInt32(role, true);
    } else {
      buffer->PushByte(role, true);
    }
    (void)mRelay.Declarations()->SyncMessageIncoming.Send(buffer);
  }

  size_t Frames() const { return mPeer->BattleObject != nullptr ? mPeer->BattleObject->Frames : 0; }
  bool Running() const { return mDriver.IsStarted(); }

 private:
  // The clock and the resources are passed to the peer by reference, so they stay declared before
  // it and are destroyed after it.
  ThreadSafeDateTime mClock{DateTime(2026, 1, 1)};
  FuzzResources mResources;
  ProtocolTesting::ManualServerEnd<BattleYalProtocol> mRelay;
  ProtocolTesting::FakeEndpoint mPeerEnd;
  // Owned by the peer's transport logic and usable only while mPeer lives.
  ProtocolTesting::FakeClientTransport* mFake = nullptr;
  std::unique_ptr<FuzzHost> mPeer;
  PeriodicLogicManualDriver mDriver{DeltaTime::Zero()};
  std::map<uint8_t, ZLibCompressor*> mSenders;
};

// Writes one record in the form FeedSyncMessages reads. The length takes two bytes, low byte
// first, so 8 bytes are written as 08 00; the caller must keep bytes within 65535.
void AppendMessage(std::vector<uint8_t>& out, uint8_t flags, uint8_t role, const std::vector<uint8_t>& bytes) {
  out.push_back(flags);
  out.push_back(role);
  out.push_back(uint8_t(bytes.size() & 0xFF));
  out.push_back(uint8_t(bytes.size() >> 8));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace SyncFuzzDetail

SyncFeedResult FeedSyncMessages(const uint8_t* data, size_t size) {
  ProtocolTesting::EnsureProtocolModels();
  SyncFeedResult result;
  {
    SyncFuzzDetail::SyncRig rig;
    size_t at = 0;
    int32_t sent = 0;
    // Fewer than four bytes at the end cannot hold a header and are ignored. At most 64 messages
    // are sent, which bounds the work for a large input.
    while (at + 4 <= size && sent < 64) {
      const uint8_t flags = data[at];
      const uint8_t role = data[at + 1];
      const size_t length = size_t(data[at + 2]) | (size_t(data[at + 3]) << 8);
      at += 4;
      // A length beyond the end is cut to what remains: a record that claims 255 bytes with 3 left
      // sends those 3.
      const size_t count = length < size - at ? length : size - at;
      rig.Send(flags, role, data + at, count);
      at += count;
      ++sent;
      // A few messages per tick, as a relay would forward them.
      if (sent % 4 == 0) rig.Step();
    }
    rig.Step();
    // The second Step delivers what the relay sent in answer to the peer's output of the first.
    rig.Step();
    // Both results are read while the rig is alive, since its destructor stops the driver.
    result.Frames = rig.Frames();
    result.Running = rig.Running();
  }
  return result;
}

std::vector<std::vector<uint8_t>> SeedInputs() {
  using SyncFuzzDetail::AppendMessage;
  using SyncFuzzDetail::NO_ARRAY;
  using SyncFuzzDetail::NO_ROLE;
  using SyncFuzzDetail::PACKED;
  std::vector<std::vector<uint8_t>> seeds;
  // Both other peers, interleaved, on well-formed streams.
  std::vector<uint8_t> good;
  AppendMessage(good, PACKED, 0x10, {1, 0, 0, 0, 2, 0, 0, 0});
  AppendMessage(good, PACKED, 0x30, {9, 9, 9, 9});
  AppendMessage(good, PACKED, 0x10, {3, 0, 0, 0});
  // An empty payload packs no integers, but it still goes through the compressor that role 0x30
  // has used before.
  AppendMessage(good, PACKED, 0x30, {});
  seeds.push_back(good);
  // Bytes that are no deflate stream (an invalid block type).
  std::vector<uint8_t> raw;
  AppendMessage(raw, 0, 0x10, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02});
  seeds.push_back(raw);
  // No role byte; no compressed element; this peer's own role.
  std::vector<uint8_t> broken;
  AppendMessage(broken, PACKED | NO_ROLE, 0x10, {1, 0, 0, 0});
  seeds.push_back(broken);
  std::vector<uint8_t> empty;
  AppendMessage(empty, NO_ARRAY, 0x30, {});
  seeds.push_back(empty);
  std::vector<uint8_t> own;
  AppendMessage(own, PACKED, 0x20, {1, 0, 0, 0});
  seeds.push_back(own);
  return seeds;
}

}  // namespace Shared::Battle::Peer::Fuzz
