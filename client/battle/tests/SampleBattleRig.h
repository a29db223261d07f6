#pragma once

// The sample mission of the compiled content as the client battle's tests
// play it: the battle start's topology with its balance coefficients, the
// player's heroes under the player's role, the battle data, the statistics
// tracker and the PvE script over a void channel; either inside an
// in-process battle (the client world shares the trusted world) or as a
// trusted world on a memory transport that a separate client world reads.

#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/movement/PhysicsQueryMovement.h"
#include "battle/trusted/ai/AiResources.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "battle/trusted/scripts/BattleStatistics.h"
#include "battle/trusted/scripts/PVEExtTransport.h"
#include "battle/trusted/world/ConstructBattleScriptHelper.h"
#include "battle/trusted/world/FactoryMap.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "client/battle/session/AsyncBattle.h"
#include "client/battle/session/InProcessTransports.h"
#include "client/battle/world/ClientMessages.h"
#include "client/battle/world/SyncClient.h"
#include "core/storage/StorageFolder.h"
#include "core/time/DateTimeProviders.h"
#include "battle/common/model/BattleModelIds.h"
#include "net/models/NetModels.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"
#include "testing/battle/Level.h"
#include "testing/battle/TestWorld.h"
#include "testing/trusted/SampleContent.h"
#include "serializer/factory/WireCopy.h"

namespace ClientBattleTests {

namespace Common = Shared::Battle::Common;
namespace Trusted = Shared::Battle::Trusted;

// The battle models with the client wrappers in place of the messages.
inline void EnsureClientModels() {
  static const bool done = [] {
    Testing::Battle::EnsureBattleModels();
    // The tick blocks' row joins the battle tables, then the client forms
    // replace the messages.
    Shared::Protocol::RegisterNetBattleModels();
    Shared::Battle::Common::RegistrateProtoModelsHelper::RegistrateProtoModels();
    Shared::Battle::Common::RegistrateProtoModelsHelperExt::RegistrateProtoModels();
    Client::Battle::Untrusted::ExtendProtoModelsHelper::ExtendProtoModels();
    Client::Battle::Untrusted::ExtendProtoModelsHelperBP::ExtendProtoModelsBP();
    return true;
  }();
  (void)done;
}

// What the rig changes in the sample content for a test.
struct SampleBattleOptions {
  // The heroes' descriptions carry inertia parameters (the test hero's of
  // testing/battle/Level.h), so that a steered hero moves; the compiled
  // sample heroes have none.
  bool HeroInertia = false;
  // When above zero, the first creep wave brings this many creeps at once
  // (its first preset repeated over the ford), for a crowded battle.
  int32_t FirstWaveCreeps = 0;
};

class SampleBattleRig {
 public:
  static constexpr int32_t TICK_MS = 50;

  explicit SampleBattleRig(SampleBattleOptions options = {})
      : Content(CLIENT_CONTENT_DIR), Clock(Shared::DateTime(2026, 1, 1, 0, 0, 0, 0, Shared::DateTimeKind::Utc)) {
    EnsureClientModels();
    if (!Content.Loaded()) return;
    Start = Content.Start();
    if (options.HeroInertia) {
      mDescriptions = WithHeroInertia(*Start.Descriptions);
      if (mDescriptions == nullptr) return;
      Start.Descriptions = mDescriptions.get();
    }
    if (options.FirstWaveCreeps > 0) {
      mMap = Crowded(*Start.Map, options.FirstWaveCreeps);
      if (mMap == nullptr) return;
      Start.Map = mMap.get();
    }
    Topology = Common::BattleTopologyExt::AsyncTopology(Common::ClientId(1), Start.Mission->Type, 1, false);
    Trusted::AsyncPveBattleHost::ApplyMobCoefficients(*Topology, *Start.Mission, 2500, 7500, 7500, 1);
    Role = Topology->FindPlayer(Common::ClientId(1));
    Players = std::make_unique<Common::PlayerDataSet>();
    if (Start.Players->PlayerHeroes().Count() > 0) {
      const auto& [stored, data] = *Start.Players->PlayerHeroes().begin();
      (void)stored;
      if (data != nullptr) Players->Add(Role, Serializer::WireCopy(*data));
    }
    Data = std::make_unique<Common::BattleData>(Common::BattleScriptType::BattleScene_PVE_1,
                                                Common::MatchMakerBasketType::Common, Common::BattleMode::AsyncPVE,
                                                *Start.Mission, Start.Map, Start.Descriptions, Start.AiTemplates, nullptr);
    Tracker = std::make_unique<Trusted::BattleStatisticsTracker>(*Topology, &Clock);
  }

  bool Loaded() const {
    return Content.Loaded() && Data != nullptr && Players != nullptr && Players->GetPlayerRoleHeroes(Role) != nullptr;
  }

  // The in-process battle over the listener (kept by the rig).
  std::unique_ptr<Mixed::AsyncBattle> BuildShared(Client::Battle::IBattleEventListener& listener, int32_t seed = 1) {
    mClientData = Client::Battle::Untrusted::SyncClientConstructionDataBuilder(&listener).Build();
    return Mixed::AsyncBattle::Build(nullptr, Trusted::ConstructBattleScriptHeper::ConstructPVEBattleScript(*Topology, Channel),
                                     Role, *Data, *mClientData, Players.get(), nullptr, Tracker.get(), nullptr, nullptr,
                                     seed, &Clock);
  }

  // A trusted world on its own state over the transport (connected).
  struct TrustedSide {
    std::unique_ptr<Common::SubtractiveRandom> Random;
    std::unique_ptr<Trusted::FactoryMap> Factory;
    std::unique_ptr<Common::IMovement> Movement;
    std::unique_ptr<Common::SharedData> Shared;
    std::unique_ptr<Trusted::IAIResourcesHandler> Ai;
    std::unique_ptr<Trusted::TrustedLogic> World;
    std::unique_ptr<Common::BattleTrustedOnly> Order;

    class Clock final : public Common::SharedLogic {
     public:
      explicit Clock(Common::IBattleLogic& order) : mOrder(order) {}
      void OnTick(Shared::DeltaTime delta) override { mOrder.Tick(delta); }

     private:
      Common::IBattleLogic& mOrder;
    };
    std::unique_ptr<Clock> Logic;

    ~TrustedSide() {
      if (World != nullptr) World->Destroy();
      World.reset();
      if (Shared != nullptr) Shared->Destroy();
    }
  };

  std::unique_ptr<TrustedSide> BuildTrusted(Mixed::MemoryTransport& transport, int32_t seed = 1) {
    auto side = std::make_unique<TrustedSide>();
    side->Random = std::make_unique<Common::SubtractiveRandom>(seed);
    side->Factory = Trusted::FactoryMap::CreateFactoryMap();
    side->Movement = side->Factory->CreateMovement(*Start.Map);
    side->Shared = std::make_unique<Common::SharedData>(Topology.get(), side->Random.get(), side->Movement.get(),
                                                        *side->Factory);
    side->Shared->mActivateHeroStrategyLocked = true;
    side->Ai = Trusted::Ai::BuildStaticResources();
    side->World = Trusted::ConstructBattleScriptHeper::ConstructTrustedLogic(
        Topology->Environment().FirstRole(), *side->Factory, *Data,
        Trusted::ConstructBattleScriptHeper::ConstructPVEBattleScript(*Topology, Channel), *side->Shared, nullptr,
        transport, false, Players.get(), nullptr, Tracker.get(), side->Ai.get(), Clock);
    if (side->World == nullptr) return nullptr;
    side->Order = std::make_unique<Common::BattleTrustedOnly>(*side->World);
    side->Logic = std::make_unique<TrustedSide::Clock>(*side->Order);
    side->Logic->Construct(side->Shared.get());
    transport.FakeConnect();
    return side;
  }

  // A separate client world over the transport.
  std::unique_ptr<Client::Battle::Untrusted::SyncClient> BuildClient(Client::Battle::IBattleEventListener& listener,
                                                                     Client::Battle::Untrusted::IUntrustedSideTransport& transport) {
    auto data = std::make_unique<Client::Battle::Untrusted::SyncClientConstructionDataYal>();
    data->Setup(&listener);
    mClientRandom = std::make_unique<Common::SubtractiveRandom>(7);
    data->Setup(Common::BattleScriptType::BattleScene_PVE_1, Topology.get(), Role, Start.Map, Start.Descriptions, nullptr,
                &transport, Shared::DeltaTime(0), 0.0f, nullptr, nullptr, mClientRandom.get(), &Clock, nullptr, nullptr);
    return data->Construct();
  }

  Testing::Trusted::SampleContent Content;
  Shared::ThreadSafeDateTime Clock;
  Trusted::PveBattleStart Start;

 private:
  // Outlive everything built over Start.
  std::unique_ptr<Common::Descriptions> mDescriptions;
  std::unique_ptr<Common::MapData> mMap;

 public:
  std::unique_ptr<Common::BattleTopology> Topology;
  Common::PlayerRole Role = Common::PlayerRole::InvalidRole;
  std::unique_ptr<Common::PlayerDataSet> Players;
  std::unique_ptr<Common::BattleData> Data;
  std::unique_ptr<Trusted::BattleStatisticsTracker> Tracker;
  Trusted::PVEExtTransportVoid Channel;

 private:
  // A copy of the map through its storage form whose first creep spawn
  // point spawns `creeps` copies of its first preset together, in rows over
  // the ford.
  static std::unique_ptr<Common::MapData> Crowded(const Common::IMapData& loaded, int32_t creeps) {
    const auto* map = dynamic_cast<const Common::MapData*>(&loaded);
    if (map == nullptr) return nullptr;
    Shared::Storage::StorageFolder folder(Common::MapData::ROOT_NAME);
    // Writing reads the map only.
    const_cast<Common::MapData*>(map)->Serialize(folder);
    auto copy = std::make_unique<Common::MapData>(folder);
    for (const auto& point : copy->SpawnPoints()) {
      if (point->SpawnPointType != Common::SpawnPointType::Creep || point->Presets.empty()) continue;
      const Common::UnitPreset first = *point->Presets.front();
      point->Presets.clear();
      for (int32_t i = 0; i < creeps; ++i) {
        auto preset = std::make_unique<Common::UnitPreset>(first);
        preset->PositionOffset = Geom2d::Vector(float(i % 20) * 0.4f, 0.0f);
        point->Presets.push_back(std::move(preset));
      }
      point->SpawnDelay = 0.0f;
      return copy;
    }
    return nullptr;
  }

  // A copy of the descriptions under their path, the heroes' with inertia.
  static std::unique_ptr<Common::Descriptions> WithHeroInertia(const Common::Descriptions& loaded) {
    std::vector<std::unique_ptr<Common::UnitDescriptionData>> units;
    Common::CommonResoucesFactory factory;
    for (const auto& [id, description] : loaded.UnitDescriptions()) {
      (void)id;
      // Through the descriptions' own factory, which knows what they hold.
      Serializer::DataWriter writer(factory);
      std::unique_ptr<Common::UnitDescriptionData> lent(const_cast<Common::UnitDescriptionData*>(&description->Data()));
      const bool written = writer.Add(lent);
      (void)lent.release();
      if (!written) return nullptr;
      const std::vector<uint8_t> bytes = writer.ToArray();
      Serializer::DataReader reader(factory, nullptr);
      reader.Reader.Reset(bytes, 0, -1);
      units.emplace_back();
      if (!reader.Add(units.back()) || units.back() == nullptr) return nullptr;
      if (units.back()->UnitClassType != Common::UnitClassType::Hero) continue;
      units.back()->CustomBase = std::make_unique<Common::InitRPGCustomParams>();
      units.back()->CustomBase->SetInetionParams(Testing::Battle::HeroParams());
    }
    return Testing::Battle::MakeDescriptions(std::move(units));
  }

  std::unique_ptr<Client::Battle::Untrusted::SyncClientConstructionData> mClientData;
  std::unique_ptr<Common::SubtractiveRandom> mClientRandom;
};

}  // namespace ClientBattleTests
