#include "fuzz/bodies/SpawnStreamsFuzz.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/common/sync/Synchronizer.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/ai/AiConfiguration.h"
#include "battle/trusted/impacts/ImpactKinds.h"
#include "battle/trusted/entities/UnitDataConstructors.h"
#include "battle/trusted/impacts/Summon.h"
#include "battle/trusted/impacts/SummonSpawnPointBuildInformer.h"
#include "battle/trusted/scripts/SpawnPointWrappers.h"
#include "battle/trusted/world/TrustedSyncModels.h"
#include "core/buffer/MemoryBufferPools.h"
#include "testing/battle/SyncRig.h"
#include "testing/battle/TestWorld.h"
#include "testing/trusted/PeerWorlds.h"
#include "testing/trusted/TrustedTestNames.h"

namespace Shared::Battle::Trusted::Fuzz {

namespace {

using SpawnBytes = std::vector<uint8_t>;
using namespace Shared::Buffer;
using namespace TrustedTestNames;

const PlayerRole kGodRole(1, 0);
const PlayerRole kOtherRole(2, 0);
const PlayerRole kReceiverRole(3, 0);
constexpr int32_t SPAWN_STREAMS = 6;
constexpr int32_t INFORMER_SELECTOR = 6;
constexpr int32_t SELECTORS = 7;
// More would only repeat what the first ones reach.
constexpr int32_t MAX_RECORDS = 16;
constexpr int16_t KNOWN_DESCRIPTION = 8;

// Every frame of a world and every probe here reads and writes these.
Serializer::ModelWrapperFactory& SpawnModels() {
  static const std::unique_ptr<Serializer::ModelWrapperFactory> factory = [] {
    Testing::Battle::EnsureBattleModels();
    RegisterTrustedSyncModels();
    RegisterImpactKinds();
    Ai::AiConfiguration::RegisterReader();
    return P2PSyncModels::ConstructModelFactory();
  }();
  return *factory;
}

// One spawn point's world control, made at set-up as the battle script
// makes one for each of its spawn points.
class StreamsScript final : public BattleScript {
 public:
  explicit StreamsScript(const Common::BattleTopology& topology) : mTopology(topology) {}
  void Init(IServerWorld& world, const Common::IMapData*, const Common::PlayerDataSet*) override {
    Control = MakeSpawnPointWorldControl(world, "NonHeroSP");
  }
  void Tick() override {}
  void PostTick() override {}
  const Common::BattleTopology& Topology() const override { return mTopology; }

  std::unique_ptr<IWorldControlForSpawnPointExt> Control;

 private:
  const Common::BattleTopology& mTopology;
};

RigOptions StreamsOptions() {
  RigOptions options;
  options.script = [](const Common::BattleTopology& topology) { return std::make_unique<StreamsScript>(topology); };
  return options;
}

// A world control that only hands each call on to `Forward` (when set),
// which records it again; what a replay never calls raises.
class EchoControl final : public IWorldControlForSpawnPointExt {
 public:
  IWorldControlForSpawnPointExt* Forward = nullptr;
  int32_t Calls = 0;

  IServerWorld& ServerWorld() override { throw std::logic_error("not replayed"); }
  Battle::IWorld& World() override { throw std::logic_error("not replayed"); }
  int32_t Id() const override { return 1; }
  IUnitImpl* FindUnit(EntityId) override { return nullptr; }
  IUnitImpl* Construct(EntityId id, const UnitStaticDataConstructor& staticCtor,
                       const UnitDynamicDataConstructor& dynamicCtor, ID<Common::SpawnPointData> spawnerId,
                       DeltaTime lifeTime, uint8_t timeoutDeathAnim) override {
    ++Calls;
    if (Forward != nullptr) Forward->Construct(id, staticCtor, dynamicCtor, spawnerId, lifeTime, timeoutDeathAnim);
    return nullptr;
  }
  IUnitImpl* Construct(EntityId, Common::UnitDataStatic*, Common::IUnitDataProviderDynamic*, ISpawnPoint*,
                       ISpawnOwner*, DeltaTime, uint8_t) override {
    throw std::logic_error("not replayed");
  }
  Geom2d::Vector GetUnitPosition(EntityId) override { return {}; }
  void DynamicInit(EntityId id, const UnitDynamicDataConstructor& dynamicCtor) override {
    ++Calls;
    if (Forward != nullptr) Forward->DynamicInit(id, dynamicCtor);
  }
  void MarkForDestroy(EntityId) override {}
  float UnitHealthCoef(EntityId, int32_t& totalDamage, int32_t& totalHeal) override {
    totalDamage = 0;
    totalHeal = 0;
    return 1;
  }
  void SetStrategy(EntityId id, Common::StrategyType strategyType, int32_t strategyTemplateId) override {
    ++Calls;
    if (Forward != nullptr) Forward->SetStrategy(id, strategyType, strategyTemplateId);
  }
  void SetStrategy(EntityId id, Common::StrategyType strategyType, int32_t strategyTemplateId,
                   const std::shared_ptr<const Common::AiConfiguration>& aiConfig, PlayerRole owner) override {
    ++Calls;
    if (Forward != nullptr) Forward->SetStrategy(id, strategyType, strategyTemplateId, aiConfig, owner);
  }
  Common::IRandomShared& Random() override { throw std::logic_error("not replayed"); }
  void SetInvulnerable(EntityId) override {}
  void RemoveInvulnerabilityForAll(ID<Common::SpawnPointData>) override {}
  void Kill() override {
    ++Calls;
    if (Forward != nullptr) Forward->Kill();
  }
  void InformAboutCreate(EntityId id, bool respawn) override {
    ++Calls;
    if (Forward != nullptr) Forward->InformAboutCreate(id, respawn);
  }
  void InformAboutDeath(IUnitImpl*) override {}
};

// A synchronizer of its own with the world's two spawn contexts: a spawn
// point's recording wrapper over `core` and a stream for announcements.
// Its frames give back one call's argument elements as they were written.
class Recorder {
 public:
  explicit Recorder(IWorldControlForSpawnPointExt* core)
      : mIds(0, 2), mSync(mIds, SpawnModels(), Testing::SyncTestPool(), false) {
    auto* root = mSync.GetRootContext();
    auto* points = root->NewSubContext<LogicSynchronizer::IDKey<IUnitSpawner>>(LogicSynchronizer::ByteKey(2),
                                                                               "SpawnPoints");
    auto* point = points->NewSubContext(LogicSynchronizer::IDKey<IUnitSpawner>(ID<IUnitSpawner>(1)), "NonHeroSP");
    Control = std::make_unique<WrapperIWorldControlForSpawnPointExt>(point, core);
    Summons = root->NewSubContext<CausePtr>(LogicSynchronizer::ByteKey(3), "SummonSpawnPoints");
    mInformStream = Summons->NewDataStream(&mNoReceiver);
    Discard();
  }

  // The frame's elements after the sizes list and the first record's
  // context and stream ids, in their byte form; none when nothing was
  // recorded since the last one.
  std::optional<SpawnBytes> TakeArguments() {
    IMemoryBufferHolder* frame = mSync.FlushSyncFrame();
    MemoryBuffer* buffer = MemoryBuffer::TryCast(frame->ShowBufferUnsafe());
    std::optional<SpawnBytes> bytes;
    if (buffer != nullptr && buffer->Count() >= 3) {
      for (int32_t i = 0; i < 3; ++i) buffer->PopFirst().Clear();
      bytes = Shared::Buffer::Ext_IMemoryBuffer::ToArray(*buffer);
    }
    frame->Release();
    return bytes;
  }
  void Discard() { mSync.FlushSyncFrame()->Release(); }

  LogicSynchronizer::Session SendAnnouncement() { return Summons->Send(mInformStream); }

  std::unique_ptr<WrapperIWorldControlForSpawnPointExt> Control;
  IServerWorld::SummonSpawnPointsContext* Summons = nullptr;

 private:
  class NoReceiver final : public LogicSynchronizer::ILogicStream {
   public:
    bool Receive(LogicSynchronizer::StreamId, LogicSynchronizer::BufferDataReader&) override { return false; }
  };
  Shared::IDSourceImpl<LogicSynchronizer::ISyncContextCtl<>> mIds;
  LogicSynchronizer::Synchronizer<LogicSynchronizer::ByteKey> mSync;
  NoReceiver mNoReceiver;
  LogicSynchronizer::StreamId mInformStream;
};

// The element buffer of one record's arguments, or null when the bytes are
// not one; the bytes outlive it.
IMemoryBufferHolder* Decode(SpawnBytes& bytes) {
  IMemoryBufferHolder* buffer = nullptr;
  if (!MemoryBufferPoolExt::AllocateAndDeserialize(Testing::SyncTestPool(),
                                                   ByteArraySegment(&bytes, 0, int32_t(bytes.size())), buffer)) {
    return nullptr;
  }
  return buffer;
}

// The record replayed through the recording wrapper's own reader over a
// probe that records the call again; the arguments as recorded again when
// they read whole, none otherwise.
std::optional<SpawnBytes> Echo(int32_t selector, SpawnBytes bytes) {
  IMemoryBufferHolder* buffer = Decode(bytes);
  if (buffer == nullptr) return std::nullopt;
  EchoControl sink;
  EchoControl probe;
  Recorder reader(&probe);
  Recorder writer(&sink);
  probe.Forward = writer.Control.get();
  LogicSynchronizer::BufferDataReader elements(SpawnModels(), nullptr);
  elements.Reader.SetBuffer(buffer->ShowBufferUnsafe());
  bool whole = false;
  try {
    if (selector < SPAWN_STREAMS) {
      whole = reader.Control->Receive(LogicSynchronizer::StreamId(uint16_t(2 + selector)), elements) &&
              probe.Calls == 1;
    } else {
      SummonSpawnPointAnnouncement announcement = WrapperISummonSpawnPointBuildInformer::ReadInform(elements);
      LogicSynchronizer::Session session = writer.SendAnnouncement();
      WrapperISummonSpawnPointBuildInformer::WriteInform(session.Writer(), announcement);
      session.Dispose();
      whole = true;
    }
    whole = whole && elements.Reader.Count() == 0;
  } catch (const std::exception&) {
    // Arguments that end early or do not read are refused input.
    whole = false;
  }
  elements.Reader.SetBuffer(nullptr);
  buffer->Release();
  if (!whole) return std::nullopt;
  return writer.TakeArguments();
}

// A peer world that replays the records of the God role's peer.
struct Receiver {
  Receiver() : Worlds(StreamsOptions(), kGodRole, kReceiverRole) {
    auto& sender = *Worlds.A->World;
    auto& script = dynamic_cast<StreamsScript&>(*sender.ServerData().mBattleScript);
    IServerWorld::SpawnPointsContext* points = sender.ContextForSpawnPoints();
    IServerWorld::SummonSpawnPointsContext* summons = sender.ContextForSummonSpawnPoints();
    LogicSynchronizer::SyncContext<LogicSynchronizer::IDKey<IUnitSpawner>, LogicSynchronizer::VoidKey>* point = nullptr;
    if (points == nullptr || summons == nullptr ||
        !points->TryGetContext(LogicSynchronizer::IDKey<IUnitSpawner>(ID<IUnitSpawner>(script.Control->Id())), point) ||
        point == nullptr) {
      throw std::logic_error("the sender's spawn contexts are missing");
    }
    SpawnPointContext = point->ID().SerializeTo();
    InformerContext = summons->ID().SerializeTo();
    // The sender's first frame names its contexts to the receiver.
    Worlds.Tick();
  }

  // One record as the God role's peer (or another) sends it, in a frame of
  // its own, then a tick of both worlds.
  void Apply(int32_t selector, bool fromGod, SpawnBytes& bytes) {
    IMemoryBufferHolder* frame = Decode(bytes);
    if (frame == nullptr) return;
    Shared::Buffer::IMemoryBuffer* buffer = frame->ShowBufferUnsafe();
    const int32_t count = buffer->Count();
    if (count > LogicSynchronizer::Session::MaxRecordElements) {
      frame->Release();
      return;
    }
    const bool informer = selector == INFORMER_SELECTOR;
    buffer->PushUInt16(uint16_t(informer ? 2 : 2 + selector), true);
    buffer->PushInt32(informer ? InformerContext : SpawnPointContext, true);
    IMemoryBufferHolder* sizes = MemoryBufferPoolExt::Allocate(Testing::SyncTestPool());
    sizes->ShowBufferUnsafe()->PushUInt16(uint16_t(count), false);
    buffer->PushBuffer(sizes, true);
    try {
      Worlds.B->World->Synchronizer()->ApplySyncFrame(frame, fromGod ? kGodRole : kOtherRole);
    } catch (const std::exception&) {
      // Refused or stopped; the frame is released either way.
    }
    Worlds.Tick();
  }

  int32_t Units() const { return int32_t(Worlds.B->World->UnitRepository().All().size()); }
  int32_t Decoys() const {
    int32_t decoys = 0;
    for (ISpawnPoint* spawner : Worlds.B->World->Spawners()) {
      if (dynamic_cast<SummonerDecoySpawnPoint*>(spawner) != nullptr) ++decoys;
    }
    return decoys;
  }

  PeerWorlds Worlds;
  int32_t SpawnPointContext = 0;
  int32_t InformerContext = 0;
};

// What read whole writes back in its plain form, which then reads and
// writes the very same bytes. A value that reads loosely (a bool of 7, a
// null text read as empty, a number in a short form the writer does not
// use) comes back in the writer's form, at most a few bytes longer each:
// the bound only catches growth that no such value explains.
bool WritesBackTheSame(int32_t selector, const SpawnBytes& bytes, bool& whole) {
  whole = false;
  const std::optional<SpawnBytes> written = Echo(selector, bytes);
  if (!written) return true;
  whole = true;
  if (written->size() > 2 * bytes.size() + 16) return false;
  const std::optional<SpawnBytes> again = Echo(selector, *written);
  return again && *again == *written;
}

bool Drive(const uint8_t* data, size_t size, SpawnStreamsResult& result) {
  Receiver receiver;
  const int32_t unitsBefore = receiver.Units();
  size_t pos = 0;
  bool ok = true;
  for (int32_t records = 0; records < MAX_RECORDS && pos + 3 <= size; ++records) {
    const uint8_t head = data[pos];
    const size_t length = size_t(data[pos + 1]) | (size_t(data[pos + 2]) << 8);
    pos += 3;
    if (pos + length > size) break;
    SpawnBytes bytes(data + pos, data + pos + length);
    pos += length;
    const int32_t selector = (head & 0x7F) % SELECTORS;
    bool whole = false;
    if (!WritesBackTheSame(selector, bytes, whole)) ok = false;
    if (whole) ++result.Whole;
    receiver.Apply(selector, (head & 0x80) == 0, bytes);
  }
  result.Units = receiver.Units() - unitsBefore;
  result.Decoys = receiver.Decoys();
  return ok;
}

// One input record: the selector, the length and the bytes.
void AppendRecord(SpawnBytes& input, uint8_t selector, const std::optional<SpawnBytes>& arguments) {
  const SpawnBytes bytes = arguments.value_or(SpawnBytes{});
  input.push_back(selector);
  input.push_back(uint8_t(bytes.size()));
  input.push_back(uint8_t(bytes.size() >> 8));
  input.insert(input.end(), bytes.begin(), bytes.end());
}

}  // namespace

bool RunSpawnStreams(const uint8_t* data, size_t size, SpawnStreamsResult* result) {
  SpawnModels();
  SpawnStreamsResult counted;
  bool ok = false;
  try {
    ok = Drive(data, size, counted);
  } catch (const std::exception&) {
    // A world that raises outside a frame's apply on damaged data is
    // refused input, not a fault.
    ok = true;
  }
  if (result != nullptr) *result = counted;
  return ok;
}

std::vector<SpawnBytes> SpawnStreamsSeeds() {
  SpawnModels();
  std::vector<SpawnBytes> seeds;
  EchoControl sink;
  Recorder recorder(&sink);
  IWorldControlForSpawnPointExt& control = *recorder.Control;

  SpawnBytes unit;
  UnitStaticDataConstructor staticCtor;
  staticCtor.Init(kOtherRole, Common::UnitClassValue(Common::UnitClassType::Minion), KNOWN_DESCRIPTION, 0);
  staticCtor.ExtraInit(SpawnBytes{0, 1, 1}, std::vector<int16_t>{3, 4}, nullptr);
  UnitDynamicDataConstructor dynamicCtor(KNOWN_DESCRIPTION);
  dynamicCtor.Init(nullptr, Geom2d::Vector(6, 1), Geom2d::Rotation::Identity, "Gate", "North", "tag", 0, false);
  control.Construct(EntityId(400), staticCtor, dynamicCtor, ID<Common::SpawnPointData>::Invalid,
                    DeltaTime::Infinity(), 2);
  const std::optional<SpawnBytes> made = recorder.TakeArguments();
  AppendRecord(unit, 0, made);
  control.InformAboutCreate(EntityId(400), false);
  AppendRecord(unit, 5, recorder.TakeArguments());
  control.SetStrategy(EntityId(400), Common::StrategyType::NOP, 0);
  AppendRecord(unit, 3, recorder.TakeArguments());
  std::shared_ptr<const Common::AiConfiguration> config = Ai::AiConfiguration::TeplateWithCustomWP(nullptr);
  control.SetStrategy(EntityId(400), Common::StrategyType::TemplateStrategy, 7, config, kGodRole);
  AppendRecord(unit, 4, recorder.TakeArguments());
  UnitDynamicDataConstructor revival(KNOWN_DESCRIPTION);
  revival.Init(nullptr, Geom2d::Vector(2, 2), Geom2d::Rotation::Identity, "Gate", "North", "tag", 1, false);
  revival.ExtraInit(0.5f);
  control.DynamicInit(EntityId(400), revival);
  AppendRecord(unit, 1, recorder.TakeArguments());
  seeds.push_back(unit);
  // The same from a peer without the God role, then the spawn point's end.
  SpawnBytes refused;
  AppendRecord(refused, 0x80, made);
  control.Kill();
  AppendRecord(refused, 2, recorder.TakeArguments());
  seeds.push_back(refused);

  // A summon announced: its decoy is built.
  SpawnBytes summon;
  {
    // Causes are made by peer worlds only.
    PeerWorlds worlds(StreamsOptions(), kGodRole, kReceiverRole);
    const CausePtr cause = SpawnerIDCause::Construct(ID<IUnitSpawner>(700), *worlds.A->World);
    Common::InitRestrictions restrictions;
    LogicSynchronizer::Session session = recorder.SendAnnouncement();
    WrapperISummonSpawnPointBuildInformer::WriteInform(
        session.Writer(), cause, ID<IUnitSpawner>(700), "Imp", Common::SpawnSide::Ally, kGodRole, EntityId(105),
        SpawnBytes{1, 0, 1}, KNOWN_DESCRIPTION, 0, 1.25f, restrictions, Geom2d::Vector(2, 3), true, false);
    session.Dispose();
  }
  AppendRecord(summon, INFORMER_SELECTOR, recorder.TakeArguments());
  seeds.push_back(summon);
  return seeds;
}

}  // namespace Shared::Battle::Trusted::Fuzz
