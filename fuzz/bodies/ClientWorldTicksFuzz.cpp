/*
 * Feeds a run of serialized tick blocks to a fresh client world and checks that every pooled
 * message finds its way back. The descriptions, topology and map are made once and shared by all
 * inputs, while the transport, listener and client live for one input. Each block is read, pushed
 * into the transport and followed by a logic and a visual tick. Pool counts are compared only
 * after all per-input objects are gone. The seed builder runs a trusted world over the same
 * environment, so its units use descriptions that the client knows.
 */
#include "fuzz/bodies/ClientWorldTicksFuzz.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <utility>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/events/EventUnion.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/common/units/UnitData.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/battle/session/InProcessTransports.h"
#include "client/battle/world/ClientMessages.h"
#include "client/battle/world/SyncClient.h"
#include "core/bytes/ByteArray.h"
#include "core/pools/ObjectPool.h"
#include "battle/common/model/BattleModelIds.h"
#include "net/models/NetModels.h"
#include "net/models/TickData.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"
#include "testing/battle/TestWorld.h"

namespace Client::Battle::Untrusted::Fuzz {

namespace {

namespace Common = Shared::Battle::Common;
using Common::EntityId;

// Bounds the work of one input; blocks beyond this count stay unread, and the input is then not
// reported as read to its end.
constexpr int32_t MAX_TICKS = 64;

// What every input's world is built from, made once.
struct TicksEnvironment {
  // The registration order matters: the extending calls come last because they replace message
  // forms that the earlier calls put in the tables.
  TicksEnvironment() {
    Testing::Battle::EnsureBattleModels();
    // The tick blocks' row joins the battle tables, then the client forms
    // replace the messages.
    Shared::Protocol::RegisterNetBattleModels();
    Shared::Battle::Common::RegistrateProtoModelsHelper::RegistrateProtoModels();
    Shared::Battle::Common::RegistrateProtoModelsHelperExt::RegistrateProtoModels();
    ExtendProtoModelsHelper::ExtendProtoModels();
    ExtendProtoModelsHelperBP::ExtendProtoModelsBP();
#ifdef CLIENT_CONTENT_DIR
    if (std::filesystem::is_directory(CLIENT_CONTENT_DIR)) {
      Shared::Battle::Trusted::Content::FolderResourcesProvider provider{std::filesystem::path(CLIENT_CONTENT_DIR)};
      Descriptions = provider.LoadUnitsDescriptions(Shared::Battle::Trusted::Content::ContentPaths::HERO_DESCRIPTIONS);
    }
#endif
    // Also covers a build without a content folder, where the pointer is still null here. Two
    // descriptions are wanted because the seeds create two units.
    if (Descriptions == nullptr || Descriptions->UnitDescriptions().Count() < 2) {
      std::vector<std::unique_ptr<Common::UnitDescriptionData>> units;
      units.push_back(Testing::Battle::Description(1, Common::UnitClassType::Hero));
      units.push_back(Testing::Battle::Description(2, Common::UnitClassType::Minion));
      Descriptions = Testing::Battle::MakeDescriptions(std::move(units));
    }
    for (const auto& [id, description] : Descriptions->UnitDescriptions()) {
      // Keeps the ids of the first two descriptions that are not null, so the list can end up
      // shorter than the table.
      if (DescriptionIds.size() < 2 && description != nullptr) DescriptionIds.push_back(id);
    }
    Topology = std::make_unique<Common::BattleTopology>(
        false, false, std::vector<std::vector<Common::ClientId>>{{Common::ClientId(1)}, {Common::ClientId(2)}});
    // The client plays as client 1; client 2 sits alone in the other team.
    Role = Topology->FindPlayer(Common::ClientId(1));
  }

  std::unique_ptr<Common::Descriptions> Descriptions;
  std::vector<int16_t> DescriptionIds;
  std::unique_ptr<Common::BattleTopology> Topology;
  Common::PlayerRole Role;
  Common::MapData Map;
};

// Built on first use and kept until the program ends, so the raw pointers handed to each client
// stay valid for its whole life.
TicksEnvironment& Environment() {
  static TicksEnvironment environment;
  return environment;
}

// The wrappers and messages of this thread that are out of their pools.
int64_t PooledInUse() {
  // Adds up the use counts of the listed pools. The sum has no meaning by itself; it is compared
  // before and after an input, so a message type that is missing from the list is not watched.
  int64_t count = 0;
#define CLIENT_TICKS_POOL(type) count += Shared::ObjectPool<type>::Current().UsingCount();
  CLIENT_TICKS_POOL(UntrustedSyncTimeMessage)
  CLIENT_TICKS_POOL(UntrustedStatisticsMessage)
  CLIENT_TICKS_POOL(UntrustedTimeScaleMessage)
  CLIENT_TICKS_POOL(UntrustedUnitCreateMessage)
  CLIENT_TICKS_POOL(UntrustedDispatchCreateMessage)
  CLIENT_TICKS_POOL(UntrustedSpawnTimesMessage)
  CLIENT_TICKS_POOL(UntrustedEntitiesUpdateMessage)
  CLIENT_TICKS_POOL(UntrustedRefreshAIPolicyMessage)
  CLIENT_TICKS_POOL(UntrustedChangeControllableUnitSetMessage)
  CLIENT_TICKS_POOL(UntrustedSetAreaPassabilityMessage)
  CLIENT_TICKS_POOL(UntrustedDisconnectMessage)
  CLIENT_TICKS_POOL(UntrustedTrustedUnitInfoMessage)
  CLIENT_TICKS_POOL(UntrustedInitialPassabilityMessage)
  CLIENT_TICKS_POOL(UntrustedHPChange)
  CLIENT_TICKS_POOL(UntrustedTryCastResult)
  CLIENT_TICKS_POOL(UntrustedKillUnit)
  CLIENT_TICKS_POOL(UntrustedEndBattle)
  CLIENT_TICKS_POOL(UntrustedDebugUniversalBlueprint)
  CLIENT_TICKS_POOL(UntrustedCheatResponseBluePrint)
  CLIENT_TICKS_POOL(Common::SyncTimeMessage)
  CLIENT_TICKS_POOL(Common::TimeScaleMessage)
  CLIENT_TICKS_POOL(Common::UnitCreateMessage)
  CLIENT_TICKS_POOL(Common::DispatchCreateMessage)
  CLIENT_TICKS_POOL(Common::EntitiesUpdateMessage)
  CLIENT_TICKS_POOL(Common::DisconnectMessage)
  CLIENT_TICKS_POOL(Common::HPChange)
  CLIENT_TICKS_POOL(Common::StatisticsMessage)
  CLIENT_TICKS_POOL(Common::SpawnTimesMessage)
#undef CLIENT_TICKS_POOL
  return count;
}

// Counts unit arrivals and departures, so that after the client is destroyed both numbers can be
// required to agree.
class CountingListener final : public Client::Battle::VoidBattleEventListener {
 public:
  void AddUnit(IUntrustedUnit&) override { ++Added; }
  void RemoveUnit(EntityId) override { ++Removed; }
  int32_t Added = 0;
  int32_t Removed = 0;
};

// Kept apart from its caller so that the client, the transport and its queued ticks are destroyed
// on return, or while an exception unwinds, before the pools are counted again.
TicksFed FeedAll(const uint8_t* data, size_t size) {
  TicksFed fed;
  TicksEnvironment& environment = Environment();
  UntrustedSideTransport transport(nullptr);
  CountingListener listener;
  // A fixed seed makes the same bytes give the same draws, which a replayed crash needs.
  Common::SubtractiveRandom random(5);
  SyncClientConstructionDataYal construction;
  // The listener is set before the client is constructed, so units are counted from the first one
  // on.
  construction.Setup(&listener);
  construction.Setup(Common::BattleScriptType::BattleScene_PVE_1, environment.Topology.get(), environment.Role,
                     &environment.Map, environment.Descriptions.get(), nullptr, &transport, Shared::DeltaTime(0), 0.0f,
                     nullptr, nullptr, &random, nullptr, nullptr, nullptr);
  std::unique_ptr<SyncClient> client = construction.Construct();
  const std::vector<uint8_t> bytes(data, data + size);
  Serializer::ModelFactory factory;
  Serializer::DataReader reader(factory, nullptr);
  reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
  for (int32_t i = 0; i < MAX_TICKS && !reader.IsEndOfBuffer(); ++i) {
    std::unique_ptr<Shared::Protocol::TrustedLogicTickData> tick;
    try {
      // A refused block, an empty one or an exception ends the reading for good, since the start
      // of the next block is then unknown. Blocks already applied still count.
      if (!reader.Add(tick) || tick == nullptr) break;
    } catch (const std::exception&) {
      break;
    }
    // The transport takes over the tick here, so the local pointer is empty afterwards.
    transport.PushIncommingData(std::move(tick));
    ++fed.Ticks;
    try {
      // Both steps share one try: when the logic tick fails, the visual tick of this block is
      // skipped, and a block adds at most one error. The seeds' ticks lie 50 apart, so a view step
      // of 250 spans several of them.
      client->Tick(Shared::DeltaTime(50));
      client->VisualTick(Shared::DeltaTime(250));
    } catch (const std::exception&) {
      // The error ends this tick only; the next block goes to the same client, which must cope
      // with a half-applied tick.
      ++fed.Errors;
    }
  }
  fed.ReadToEnd = reader.IsEndOfBuffer();
  // Must be read before Destroy, which takes the remaining units away.
  fed.UnitsLeft = client->World().UnitRepository().Count();
  client->Destroy();
  fed.UnitsAdded = listener.Added;
  // Checked after Destroy, so units still alive at the end of the input must have been reported as
  // removed too. With 2 units added and 1 removed by the ticks, Destroy has to report the other.
  if (listener.Removed != listener.Added) std::abort();
  return fed;
}

}  // namespace

TicksFed FeedTrustedTicks(const uint8_t* data, size_t size) {
  // Called before the first count, so that anything the one-time setup keeps from the pools
  // belongs to the baseline and is not taken for a leak.
  Environment();
  const int64_t before = PooledInUse();
  TicksFed fed;
  try {
    fed = FeedAll(data, size);
  } catch (const std::exception&) {
  }
  // Runs after an exception as well; the returned record then holds its zero defaults.
  if (PooledInUse() != before) std::abort();
  return fed;
}

// Builds the seeds by running a trusted world through its steps and serializing what it would
// send. The order of the steps matters, since each message captures the state of the units at that
// moment.
std::vector<std::vector<uint8_t>> ClientWorldTickSeeds() {
  TicksEnvironment& environment = Environment();
  Testing::Battle::WorldSide trusted(Common::WorldType::Trusted);
  trusted.World.mDescriptions = environment.Descriptions.get();
  trusted.World.mTopology = environment.Topology.get();
  // Spawns a unit in the trusted world and returns its creation message, with the static part from
  // the unit and the full component state attached as data. The unit stays in the world, which the
  // removal step relies on.
  const auto create = [&](int32_t id, int16_t description) {
    auto* record = Common::UnitDataStatic::Construct(environment.Role, Common::UnitClassValue(Common::UnitClassType::Hero),
                                                     description, 0);
    Testing::Battle::TestUnit* unit = trusted.Spawn(EntityId(id), *record);
    record->Release();
    auto* message = static_cast<Common::UnitCreateMessage*>(unit->Data()->SerializeStaticData());
    const std::vector<uint8_t> state = Testing::Battle::FullState(*unit->Data());
    message->SetData(Shared::ByteArray::Allocate(state, 0, int32_t(state.size())));
    return message;
  };
  // Wraps the messages in one tick block and returns its bytes, or none when writing fails. The
  // raw pointers pass into the tick, so a message belongs to one call; the resulting bytes can be
  // joined into as many seeds as needed.
  const auto tickBytes = [](int32_t tickId, int32_t serverTime, std::vector<Common::LogicMessage*> messages) {
    Shared::Protocol::TrustedLogicTickData::Messages array;
    for (Common::LogicMessage* message : messages) {
      array.push_back(Serializer::ModelRef<Serializer::IDataStruct>::FromPool(message));
    }
    auto tick = std::make_unique<Shared::Protocol::TrustedLogicTickData>(
        Shared::ID<Common::LogicTick>(tickId), Shared::Time(serverTime), Shared::Time(serverTime), std::move(array));
    Serializer::ModelFactory factory;
    Serializer::DataWriter writer(factory);
    if (!writer.Add(tick)) return std::vector<uint8_t>();
    return writer.ToArray();
  };
  const auto join = [](std::vector<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // Throws when the environment found no usable description. With just one, both units share it.
  const int16_t first = environment.DescriptionIds.at(0);
  const int16_t second = environment.DescriptionIds.size() > 1 ? environment.DescriptionIds[1] : first;
  std::vector<std::vector<uint8_t>> seeds;
  // Greeting, two units, their health changes in runs, a sync, a removal.
  auto* update = Common::EntitiesUpdateMessage::Construct();
  // Two changes in a row for unit 4, one for unit 8, then unit 4 again, so the update holds both a
  // run and a return to an earlier unit. The first health number is 34 for unit 4 and 38 for unit
  // 8.
  for (const int32_t id : {4, 4, 8, 4}) {
    update->AddChangeEvent(EntityId(id), Common::ComponentId(6), Common::EventUnion::ConstructUnitHealth({30 + id, 90, 0}));
  }
  const std::vector<uint8_t> greeting =
      tickBytes(0, 50,
                {Common::TimeScaleMessage::Construct(1.0f),
                 Common::SyncTimeMessage::Construct(Shared::ID<Common::LogicTick>::Invalid, Shared::Time(0),
                                                    Shared::DateTime(), Shared::DateTime()),
                 create(4, first), create(8, second)});
  // The sync names tick 0 at time 50, which is the greeting's own id and time; the greeting has no
  // earlier tick to name and carries the invalid id.
  const std::vector<uint8_t> changes =
      tickBytes(1, 100,
                {update, Common::SyncTimeMessage::Construct(Shared::ID<Common::LogicTick>(0), Shared::Time(50),
                                                            Shared::DateTime(), Shared::DateTime())});
  // Unit 8 exists only because the greeting above created it. It is marked before its components
  // are written, so that the block carries the destroyed state.
  trusted.Units.Find(EntityId(8))->Data()->CoreComponent().MarkAsDestroyed();
  Serializer::DataWriter block(Serializer::TrivialFactory::Instance());
  // The block begins with the raw entity id, followed by the full components of that unit.
  int32_t raw = 8;
  block.Add(raw);
  trusted.Units.Find(EntityId(8))->Data()->ChangeableComponents().SerializeFull(block);
  auto* removal = Common::EntitiesUpdateMessage::Construct();
  const std::vector<uint8_t> blockBytes = block.ToArray();
  removal->SetData(Shared::ByteArray::Allocate(blockBytes, 0, int32_t(blockBytes.size())));
  const std::vector<uint8_t> removed = tickBytes(2, 150, {removal, Common::TimeScaleMessage::Construct(0.5f)});
  const std::vector<uint8_t> ended = tickBytes(
      3, 200, {Common::DisconnectMessage::Construct(std::vector<Common::TeamResult>{}, Common::BattleFinishState::Normal)});
  // Each of these seeds extends the one before by a tick, so the corpus holds runs of 1, 2, 3 and
  // 4 ticks.
  seeds.push_back(greeting);
  seeds.push_back(join({greeting, changes}));
  seeds.push_back(join({greeting, changes, removed}));
  seeds.push_back(join({greeting, changes, removed, ended}));
  // An update of a unit the client does not have: the tick ends with an error.
  auto* stranger = Common::EntitiesUpdateMessage::Construct();
  // The greeting creates only 4 and 8, so 77 matches nothing. The time scale message behind it in
  // the same tick must still get back to its pool after the error.
  stranger->AddChangeEvent(EntityId(77), Common::ComponentId(6), Common::EventUnion::ConstructUnitHealth({1, 2, 0}));
  seeds.push_back(join({greeting, tickBytes(1, 100, {stranger, Common::TimeScaleMessage::Construct(2.0f)})}));
  return seeds;
}

}  // namespace Client::Battle::Untrusted::Fuzz
