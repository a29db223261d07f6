#pragma once

// A peer of a relay battle without its trusted world: a test world, the
// peer's synchronizer with the root's four children made in the trusted
// world's order, and units built through the replicating wrappers factory
// (read-only on the peers that do not own the unit's role).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/replication/SyncWrappersFactory.h"
#include "battle/common/sync/Synchronizer.h"
#include "testing/battle/SyncRig.h"
#include "testing/battle/TestWorld.h"

namespace Testing::Battle {

// The tag of spawn point ids.
class ITestUnitSpawner {};

class SyncPeerWorld {
 public:
  using PlayerRole = Shared::Battle::Common::PlayerRole;
  using UnitData = Shared::Battle::Common::UnitData;
  template <class A, class B>
  using SyncContext = Shared::LogicSynchronizer::SyncContext<A, B>;

  // `roleIndex` of `players`: context ids roleIndex + players, + 2 players...
  SyncPeerWorld(PlayerRole role, int32_t roleIndex, int32_t players, Serializer::IDataStructFactory& factory,
                const Shared::Battle::Common::Descriptions* descriptions,
                const Shared::Battle::Common::BattleTopology* topology)
      : World(WorldType::Trusted),
        Ids(roleIndex, players),
        Sync(Ids, factory, SyncTestPool(), false),
        mRole(role) {
    World.mRole = role;
    World.mDescriptions = descriptions;
    World.mTopology = topology;
    auto* root = Sync.GetRootContext();
    SpawnPoints = root->NewSubContext<Shared::LogicSynchronizer::IDKey<ITestUnitSpawner>>(
        Shared::LogicSynchronizer::ByteKey(2), "SpawnPoints");
    SummonSpawnPoints =
        root->NewSubContext<Shared::LogicSynchronizer::CausePtr>(Shared::LogicSynchronizer::ByteKey(3), "SummonSpawnPoints");
    Units = root->NewSubContext<Shared::LogicSynchronizer::IDEntityKey>(Shared::LogicSynchronizer::ByteKey(0), "Units");
    Dispatches =
        root->NewSubContext<Shared::LogicSynchronizer::IDEntityKey>(Shared::LogicSynchronizer::ByteKey(1), "Dispatches");
  }
  SyncPeerWorld(const SyncPeerWorld&) = delete;
  SyncPeerWorld& operator=(const SyncPeerWorld&) = delete;
  ~SyncPeerWorld() {
    for (UnitData* unit : mUnits) {
      unit->CoreComponent().MarkAsDestroyed();
      unit->Release();
    }
    mUnits.clear();
  }

  bool IsObjectOwner(PlayerRole role) const { return role == mRole; }

  // A unit with its context under "Units"; the world keeps one reference.
  UnitData* MakeUnit(EntityId id, PlayerRole role, Shared::Battle::Common::UnitClassValue classType,
                     int16_t description) {
    auto* context =
        Units->NewSubContext<Shared::LogicSynchronizer::ByteKey>(Shared::LogicSynchronizer::IDEntityKey(id, role), "Unit");
    Shared::Battle::SyncWrappersFactory factory(context, [this, role] { return !IsObjectOwner(role); });
    auto* data = Shared::Battle::Common::UnitDataStatic::Construct(role, classType, description, 0);
    auto* unit = new UnitData(id, *data, World, factory);
    data->Release();
    mUnits.push_back(unit);
    return unit;
  }
  // Ends a unit: its context is removed (announced) with it.
  void DropUnit(UnitData* unit) {
    for (auto it = mUnits.begin(); it != mUnits.end(); ++it) {
      if (*it == unit) {
        mUnits.erase(it);
        unit->CoreComponent().MarkAsDestroyed();
        unit->Release();
        return;
      }
    }
  }
  const std::vector<UnitData*>& AllUnits() const { return mUnits; }
  void SetOwner(PlayerRole role) { mRole = role; }

  TestWorld World;
  Shared::IDSourceImpl<Shared::LogicSynchronizer::ISyncContextCtl<>> Ids;
  Shared::LogicSynchronizer::Synchronizer<Shared::LogicSynchronizer::ByteKey> Sync;
  SyncContext<Shared::LogicSynchronizer::ByteKey, Shared::LogicSynchronizer::IDKey<ITestUnitSpawner>>* SpawnPoints =
      nullptr;
  SyncContext<Shared::LogicSynchronizer::ByteKey, Shared::LogicSynchronizer::CausePtr>* SummonSpawnPoints = nullptr;
  SyncContext<Shared::LogicSynchronizer::ByteKey, Shared::LogicSynchronizer::IDEntityKey>* Units = nullptr;
  SyncContext<Shared::LogicSynchronizer::ByteKey, Shared::LogicSynchronizer::IDEntityKey>* Dispatches = nullptr;

 private:
  PlayerRole mRole;
  std::vector<UnitData*> mUnits;
};

// Two peers of one process (role indices 0 and 1 of two players) over one
// topology and one set of descriptions, each with its own model factory.
struct SyncPeerPair {
  using PlayerRole = Shared::Battle::Common::PlayerRole;
  using UnitData = Shared::Battle::Common::UnitData;
  using Factory = std::unique_ptr<Serializer::ModelWrapperFactory>;

  SyncPeerPair(PlayerRole first, PlayerRole second, Factory factoryA, Factory factoryB,
               std::unique_ptr<Shared::Battle::Common::Descriptions> descriptions)
      : Descs(std::move(descriptions)),
        FactoryA(std::move(factoryA)),
        FactoryB(std::move(factoryB)),
        A(std::make_unique<SyncPeerWorld>(first, 0, 2, *FactoryA, Descs.get(), &Topology)),
        B(std::make_unique<SyncPeerWorld>(second, 1, 2, *FactoryB, Descs.get(), &Topology)) {
    Deliver();
  }
  SyncPeerPair(const SyncPeerPair&) = delete;
  SyncPeerPair& operator=(const SyncPeerPair&) = delete;
  ~SyncPeerPair() {
    A.reset();
    B.reset();
  }

  // A's frame applied on B, and B's on A.
  void Deliver() {
    B->Sync.ApplySyncFrame(A->Sync.FlushSyncFrame());
    A->Sync.ApplySyncFrame(B->Sync.FlushSyncFrame());
  }
  // A's frame as text, then applied on B; and the other way.
  std::string FlushA() { return Flush(*A, *B); }
  std::string FlushB() { return Flush(*B, *A); }
  // The same unit on both peers, owned by `role`.
  std::pair<UnitData*, UnitData*> UnitOnBoth(EntityId id, PlayerRole role,
                                             Shared::Battle::Common::UnitClassValue classType, int16_t description) {
    UnitData* a = A->MakeUnit(id, role, classType, description);
    UnitData* b = B->MakeUnit(id, role, classType, description);
    Deliver();
    return {a, b};
  }

  std::unique_ptr<Shared::Battle::Common::Descriptions> Descs;
  Shared::Battle::Common::BattleTopology Topology;
  Factory FactoryA;
  Factory FactoryB;
  std::unique_ptr<SyncPeerWorld> A;
  std::unique_ptr<SyncPeerWorld> B;

 private:
  static std::string Flush(SyncPeerWorld& from, SyncPeerWorld& to) {
    auto* frame = from.Sync.FlushSyncFrame();
    std::string text = ElementsText(frame->ShowBufferUnsafe());
    to.Sync.ApplySyncFrame(frame);
    return text;
  }
};

}  // namespace Testing::Battle
