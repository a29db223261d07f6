#pragma once

// A trusted world for tests until the battle script, spawning and the
// entity domain exist: a topology of the environment, God, a team of two
// players and a team of one; a script that makes a few spawn points at
// set-up and runs what a test gives it each tick; units built by the test
// unit builder; the in-process pipe (or a shared transport) and a fixed
// clock. Ticks run in the local battle server's order or the mixed order's
// trusted steps.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/trusted/world/FactoryMap.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "core/time/DateTimeProviders.h"
#include "testing/battle/PipeTransport.h"
#include "testing/battle/TestWorld.h"
#include "testing/trusted/TrustedTestUnit.h"

namespace Testing::Trusted {

using Shared::Battle::Common::BattleTopology;
using Shared::Battle::Common::ClientId;
using Shared::Battle::Common::UnitClassType;

class TestSpawnPoint final : public ISpawnPoint {
 public:
  TestSpawnPoint(Type type, int32_t id, std::string name) : mType(type), mId(id), mName(std::move(name)) {}
  Type SpawnPointType() const override { return mType; }
  Shared::ID<Shared::Battle::Common::SpawnPointData> IdData() const override {
    return Shared::ID<Shared::Battle::Common::SpawnPointData>(mId);
  }
  PlayerRole Role() const override { return PlayerRole::InvalidRole; }
  int32_t Id() const override { return mId; }
  const std::string& Name() const override { return mName; }
  Geom2d::Vector Position() const override { return {}; }
  void ReadyToDie() override { Dead = true; }
  bool IsDead() const override { return Dead; }
  bool Enable() const override { return mEnable; }
  void SetEnable(bool enable) override { mEnable = enable; }
  void Tick() override {
    ++Ticks;
    if (DieAfterTicks >= 0 && Ticks >= DieAfterTicks) Dead = true;
  }
  void FinishBattle() override { ++Finished; }
  bool UpdateReviveTime(IUnitImpl* unit, Shared::Time time) override {
    RevivedUnit = unit;
    ReviveTime = time;
    return true;
  }
  bool UpdateStartSpawnDelayTime(Shared::Time, bool) override { return false; }
  void PushCorpse(EntityId unitId) override { Corpses.push_back(unitId); }
  void Release() override {
    if (Released != nullptr) ++*Released;
    delete this;
  }

  bool Dead = false;
  int32_t DieAfterTicks = -1;
  int32_t Ticks = 0;
  int32_t Finished = 0;
  IUnitImpl* RevivedUnit = nullptr;
  std::vector<EntityId> Corpses;
  Shared::Time ReviveTime;
  int32_t* Released = nullptr;

 private:
  Type mType;
  int32_t mId;
  std::string mName;
  bool mEnable = true;
};

class TestBattleScript final : public BattleScript {
 public:
  TestBattleScript(const BattleTopology& topology, std::vector<ISpawnPoint::Type> spawners)
      : mTopology(topology), mSpawnerTypes(std::move(spawners)) {}
  void Init(IServerWorld& world, const Shared::Battle::Common::IMapData*,
            const Shared::Battle::Common::PlayerDataSet*) override {
    for (const ISpawnPoint::Type type : mSpawnerTypes) {
      const int32_t id = world.UnitSpawnerSource().GenNewId();
      auto* spawner = new TestSpawnPoint(type, id, "sp" + std::to_string(id));
      Spawners.push_back(spawner);
      world.AddSpawner(spawner);
    }
  }
  void Tick() override {
    ++Ticks;
    if (OnTick) OnTick();
  }
  void PostTick() override {
    ++PostTicks;
    if (OnPostTick) OnPostTick();
  }
  const BattleTopology& Topology() const override { return mTopology; }

  std::vector<TestSpawnPoint*> Spawners;
  std::function<void()> OnTick;
  std::function<void()> OnPostTick;
  int32_t Ticks = 0;
  int32_t PostTicks = 0;

 private:
  const BattleTopology& mTopology;
  std::vector<ISpawnPoint::Type> mSpawnerTypes;
};

// The transport of an in-process battle: the client world reads the shared
// data, so nothing of the entities travels.
class SharedTransport final : public Shared::Battle::Common::ITrustedSideTransport {
 public:
  void* QueryImplementator(std::type_index) override { return nullptr; }
  void PrepareForTick(Shared::Battle::IWorld&) override {}
  bool IsSharedTransport() const override { return true; }
  Shared::List<Shared::Battle::Common::ClientInfo>* ExtractClientsCommands(Shared::TimeSpan) override {
    auto* list = Shared::Lists<Shared::Battle::Common::ClientInfo>::Allocate();
    for (auto& block : Pending) list->push_back(std::move(block));
    Pending.clear();
    return list;
  }
  std::span<const PlayerRole> EnumerateClients() const override { return mClients; }
  void SendTickData(Shared::ID<Shared::Battle::Common::LogicTick>, Shared::TimeSpan, Shared::Time) override { ++Ticks; }
  void SendEvent(PlayerRole role, Shared::Battle::Common::LogicMessage* msg) override { Take(msg, role); }
  void BroadcastEvent(const Shared::Battle::Common::BattleTeam&, Shared::Battle::Common::LogicMessage* msg) override {
    Take(msg);
  }
  void BroadcastEvent(Shared::Battle::Common::LogicMessage* msg) override { Take(msg); }
  ConnectEvent::Subscription SubscribeOnConnect(ConnectEvent::Handler h) override { return mOnConnect.Add(std::move(h)); }
  bool UnsubscribeOnConnect(ConnectEvent::Subscription s) override { return mOnConnect.Remove(s); }
  ConnectEvent::Subscription SubscribeOnDisconnect(ConnectEvent::Handler h) override {
    return mOnDisconnect.Add(std::move(h));
  }
  bool UnsubscribeOnDisconnect(ConnectEvent::Subscription s) override { return mOnDisconnect.Remove(s); }
  void Close() override {}
  void Connect(PlayerRole role) {
    mClients.push_back(role);
    mOnConnect.Invoke(role);
  }

  std::vector<Shared::Battle::Common::ClientInfo> Pending;
  std::vector<std::string> Sent;
  int32_t Ticks = 0;
  // Sees each message before it is released: its receiver, the invalid
  // role for a broadcast.
  std::function<void(PlayerRole, const Shared::Battle::Common::LogicMessage&)> Observe;

 private:
  void Take(Shared::Battle::Common::LogicMessage* msg, PlayerRole receiver = PlayerRole::InvalidRole) {
    Sent.push_back(typeid(*msg).name());
    if (Observe) Observe(receiver, *msg);
    msg->Release();
  }
  std::vector<PlayerRole> mClients;
  ConnectEvent mOnConnect;
  ConnectEvent mOnDisconnect;
};

struct RigOptions {
  using Layer = std::function<std::unique_ptr<Shared::Battle::Common::ITrustedSideTransport>(
      Shared::Battle::Common::ITrustedSideTransport& pipe)>;
  bool sharedTransport = false;
  std::vector<ISpawnPoint::Type> spawners = {ISpawnPoint::Type::Monster};
  PlayerRole host = PlayerRole(0, 0);
  // The seed of the battle's shared random generator.
  int32_t seed = 42;
  // A layer the world sees instead of the pipe (a replay transport), made
  // over it before the world; the rig owns it.
  Layer layer;
  // Makes the world a peer world of this peer synchronizer (which outlives
  // the rig).
  IP2PSynchronizer* p2p = nullptr;
  // The debug-shape presenter's proxy, when the world is to have one.
  Shared::Battle::ILogicInfoPresenterProxy* lipProxy = nullptr;
  // Units are the entity domain's real units instead of test units.
  bool realUnits = false;
  // The host's statistics tracker (outlives the rig); none by default.
  IBattleStatisticsTracker* tracker = nullptr;
  // The player teams' clients (the environment and God come first).
  std::vector<std::vector<ClientId>> teams = {{ClientId(1), ClientId(2)}, {ClientId(3)}};
  Shared::Battle::Common::BattleMode battleMode = Shared::Battle::Common::BattleMode::AsyncPVE;
  // The AI templates the battle data carries (they outlive the rig).
  std::vector<const Shared::Battle::Common::AiTemplateDescData*> aiTemplates;
  using Describe = std::function<void(std::vector<std::unique_ptr<Shared::Battle::Common::UnitDescriptionData>>&)>;
  // Changes the test descriptions (7, 8, 9) before they load.
  Describe describe;
  // A loaded set the rig uses instead of loading its own (describe is then
  // not used); rigs made input after input share one.
  std::shared_ptr<const Shared::Battle::Common::Descriptions> descriptions;
  // The level the world's movement answers from, made once for the rig
  // (which owns it); the counting movement without walls when unset.
  std::function<std::unique_ptr<Shared::Battle::Common::IMovement>()> level;
  // Fills the map the battle data carries before the world reads it.
  std::function<void(Shared::Battle::Common::MapData&)> map;
  // The battle script instead of the test script (the rig's Script then stays null).
  std::function<std::unique_ptr<BattleScript>(const BattleTopology&)> script;
};

class TrustedWorldRig {
 public:
  static constexpr int32_t TICK_MS = 50;

  explicit TrustedWorldRig(bool sharedTransport = false,
                           std::vector<ISpawnPoint::Type> spawners = {ISpawnPoint::Type::Monster},
                           PlayerRole host = PlayerRole(0, 0));
  explicit TrustedWorldRig(RigOptions options);
  ~TrustedWorldRig();

  // The test descriptions changed by `describe`, loaded.
  static std::shared_ptr<const Shared::Battle::Common::Descriptions> LoadDescriptions(
      const RigOptions::Describe& describe);

  // The descriptions: 7 a hero and 8 a minion (100 health each), 9 a
  // minion of 50 health with a revive wait of REVIVE_MS.
  static constexpr int32_t REVIVE_MS = 120;

  // A unit of the test unit builder, in the world's repository.
  TrustedTestUnit* Spawn(EntityId id, PlayerRole role, UnitClassType classType, Geom2d::Vector at,
                         ISpawnPoint* spawner = nullptr);
  // A unit of the world's builder over the description (the world's own
  // unit when realUnits is set), in the repository; endless unless a life
  // time is given.
  IUnitImpl* SpawnUnit(EntityId id, PlayerRole role, int16_t descriptionId, Geom2d::Vector at,
                       ISpawnPoint* spawner = nullptr, Shared::DeltaTime lifeTime = Shared::DeltaTime::Infinity(),
                       const Shared::Battle::Common::IInitRestrictions* restrictions = nullptr,
                       ISpawnOwner* owner = nullptr);
  // Runs the unit's construction init again, as a spawn point's respawn does.
  void Respawn(IUnitImpl& unit, Geom2d::Vector at);
  // One tick in the local battle server's order, or the trusted steps of
  // the mixed order.
  void Tick(bool mixedOrder = false);

  // What the world was given: the layer when there is one.
  Shared::Battle::Common::ITrustedSideTransport& Transport() {
    if (Layer != nullptr) return *Layer;
    return mShared ? static_cast<Shared::Battle::Common::ITrustedSideTransport&>(SharedPipe) : Pipe;
  }

  // Read-only: without the options' describe, every rig of the process
  // shares one loaded set.
  std::shared_ptr<const Shared::Battle::Common::Descriptions> Descriptions;
  std::unique_ptr<BattleTopology> OwnTopology;
  BattleTopology& Topology;
  Testing::Battle::CountingMovement Movement;
  // The options' level, when they give one; the world moves on it instead.
  std::unique_ptr<Shared::Battle::Common::IMovement> Level;
  Shared::Battle::Common::SubtractiveRandom Random{42};
  std::unique_ptr<FactoryMap> Factory;
  std::unique_ptr<Shared::Battle::Common::SharedData> Shared;
  Shared::Battle::Common::MapData Map;
  std::unique_ptr<Shared::Battle::Common::BattleData> Data;
  Testing::Battle::PipeTransport Pipe;
  SharedTransport SharedPipe;
  std::unique_ptr<Shared::Battle::Common::ITrustedSideTransport> Layer;
  Shared::ThreadSafeDateTime Clock{Shared::DateTime::FromBinary(638000000000000000LL)};
  TestBattleScript* Script = nullptr;
  std::unique_ptr<TrustedLogic> World;

 private:
  class Logic;
  bool mShared;
  std::unique_ptr<Logic> mLogic;
};

}  // namespace Testing::Trusted
