#include "fuzz/bodies/TrustedPeerFramesFuzz.h"

#include <cmath>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "battle/common/commands/Commands.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/model/BattleModelIds.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/entities/CastAction.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/impacts/ImpactKinds.h"
#include "battle/trusted/impacts/ModifierImpacts.h"
#include "battle/trusted/world/PeerWorldSync.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "battle/trusted/world/UnitImpl.h"
#include "core/buffer/MemoryBufferPools.h"
#include "testing/battle/SyncRig.h"
#include "testing/trusted/PeerWorlds.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace Shared::Battle::Trusted::Fuzz {

namespace {

using PeerBytes = std::vector<uint8_t>;
using Shared::Buffer::IMemoryBufferHolder;
using namespace Testing::Trusted;

const PlayerRole kEnvironment(0, 0);
const PlayerRole kGod(1, 0);
const PlayerRole PLAYER(2, 0);
const PlayerRole kMate(2, 1);
const PlayerRole kReceiver(3, 0);
// What a header byte picks, by its value modulo the count.
const PlayerRole SENDERS[] = {kGod, PLAYER, kMate};
constexpr uint8_t GOD_HEADER = 0;
constexpr uint8_t PLAYER_HEADER = 1;
constexpr int32_t SENDER_COUNT = 3;
// More would only repeat what the first ones reach; the world would also
// end on its own after 300 ticks without a connected player.
constexpr int32_t MAX_CHUNKS = 48;
// Ticks after the last chunk, for what it released late.
constexpr int32_t PEER_DRAIN_TICKS = 2;
constexpr int16_t HERO = 7;
constexpr int16_t MINION = 8;
constexpr int16_t TOWER = 10;
const DeltaTime TICK(TrustedWorldRig::TICK_MS);

// Every world here, sender or receiver: real units over the rig's
// descriptions and a tower.
RigOptions Options() {
  // Loaded once: every world of every input reads the same set.
  static const std::shared_ptr<const Common::Descriptions> descriptions =
      TrustedWorldRig::LoadDescriptions([](std::vector<std::unique_ptr<Common::UnitDescriptionData>>& units) {
        units.push_back(Testing::Battle::Description(TOWER, Common::UnitClassType::Tower));
        units.back()->Health = std::make_unique<Common::IntGrowParameter>(300, 0, 0);
      });
  RigOptions options;
  options.realUnits = true;
  options.descriptions = descriptions;
  return options;
}

// The same units under the same ids on every peer: a hero of each
// player's peer, a tower and a minion of the environment.
void SpawnUnits(TrustedWorldRig& rig) {
  ISpawnPoint* spawner = rig.Script != nullptr && !rig.Script->Spawners.empty() ? rig.Script->Spawners[0] : nullptr;
  rig.SpawnUnit(EntityId(5), PLAYER, HERO, Geom2d::Vector(1, 1), spawner);
  rig.SpawnUnit(EntityId(6), kReceiver, HERO, Geom2d::Vector(3, 1), spawner);
  rig.SpawnUnit(EntityId(7), kEnvironment, TOWER, Geom2d::Vector(6, 1));
  rig.SpawnUnit(EntityId(8), kEnvironment, MINION, Geom2d::Vector(2, 4));
}

void RegisterModels() {
  Common::RegisterCommonSyncModels();
  RegisterCauseModels();
  TrajectoryWire::RegisterSyncModels();
  RegisterStatusInfoModels();
  RegisterImpactKinds();
}

// A spawn point that only tells who ended the battle: the role whose frame
// was being applied when the world finished, none outside an apply.
class FinishWitness final : public ISpawnPoint {
 public:
  using Report = std::function<void(std::optional<PlayerRole>)>;
  FinishWitness(int32_t id, Report report) : mId(id), mName("witness"), mReport(std::move(report)) {}
  Type SpawnPointType() const override { return Type::Monster; }
  ID<Common::SpawnPointData> IdData() const override { return ID<Common::SpawnPointData>(mId); }
  PlayerRole Role() const override { return PlayerRole::InvalidRole; }
  int32_t Id() const override { return mId; }
  const std::string& Name() const override { return mName; }
  Geom2d::Vector Position() const override { return {}; }
  void ReadyToDie() override {}
  bool IsDead() const override { return false; }
  bool Enable() const override { return true; }
  void SetEnable(bool) override {}
  void Tick() override {}
  void FinishBattle() override { mReport(std::nullopt); }
  bool UpdateReviveTime(IUnitImpl*, Time) override { return false; }
  bool UpdateStartSpawnDelayTime(Time, bool) override { return false; }
  void PushCorpse(EntityId) override {}
  void Release() override { delete this; }

 private:
  int32_t mId;
  std::string mName;
  Report mReport;
};

// The second team's player's peer world over its own peer synchronizer,
// whose own frames go nowhere.
struct PeerReceiver {
  PeerReceiver() : P2P(kReceiver, Testing::SyncTestPool()) {
    RegisterModels();
    RigOptions options = Options();
    options.host = kReceiver;
    options.p2p = &P2P;
    Rig = std::make_unique<TrustedWorldRig>(options);
    TrustedLogic* world = Rig->World.get();
    world->AddSpawner(new FinishWitness(world->UnitSpawnerSource().GenNewId(), [this, world](std::optional<PlayerRole>) {
      PeerWorldSync* peer = world->Peer();
      FinishedBy.push_back(peer != nullptr ? peer->Sync().ApplyingRole() : std::nullopt);
    }));
    SpawnUnits(*Rig);
  }
  ~PeerReceiver() {
    // The world goes before the synchronizer it sends through.
    Rig.reset();
    P2P.Destroy();
  }
  PeerReceiver(const PeerReceiver&) = delete;
  PeerReceiver& operator=(const PeerReceiver&) = delete;

  // Every unit's health within [0, max] and its position finite.
  bool UnitsHold() const {
    for (IUnitImpl* unit : Rig->World->UnitRepository().All()) {
      const int32_t health = unit->Health();
      const int32_t max = unit->MaxHealth();
      if (max < 0 || health < 0 || health > max) return false;
      const Geom2d::Vector at = unit->Position();
      if (!std::isfinite(at.x) || !std::isfinite(at.y)) return false;
    }
    return true;
  }

  // A finish made while a frame applied came from a peer of the God team.
  bool FinishesHold(int32_t& fromGod) const {
    const Common::BattleTopology* topology = Rig->World->Topology();
    fromGod = 0;
    for (const std::optional<PlayerRole>& role : FinishedBy) {
      if (!role.has_value()) continue;
      if (topology == nullptr || !topology->God().HasRole(*role)) return false;
      ++fromGod;
    }
    return true;
  }

  // Declared before the world whose witness reports to it.
  std::vector<std::optional<PlayerRole>> FinishedBy;
  P2PSynchronizer P2P;
  std::unique_ptr<TrustedWorldRig> Rig;
};

bool Drive(const uint8_t* data, size_t size, TrustedPeerFramesResult& result) {
  // The decoded frames, and what the world keeps of them, point into these
  // bytes: they outlive the receiver.
  std::deque<PeerBytes> inputs;
  PeerReceiver receiver;
  bool ok = true;
  const auto tick = [&] {
    receiver.Rig->Tick();
    if (!receiver.UnitsHold()) ok = false;
  };
  size_t pos = 0;
  for (int32_t chunks = 0; chunks < MAX_CHUNKS && pos + 3 <= size; ++chunks) {
    const uint8_t header = data[pos];
    const size_t length = size_t(data[pos + 1]) | (size_t(data[pos + 2]) << 8);
    pos += 3;
    if (pos + length > size) break;
    inputs.emplace_back(data + pos, data + pos + length);
    pos += length;
    PeerBytes& bytes = inputs.back();
    IMemoryBufferHolder* frame = nullptr;
    if (Shared::Buffer::MemoryBufferPoolExt::AllocateAndDeserialize(
            Testing::SyncTestPool(), ByteArraySegment(&bytes, 0, int32_t(bytes.size())), frame)) {
      receiver.P2P.OnReceived(SENDERS[header % SENDER_COUNT], frame, TICK);
      ++result.Frames;
    }
    tick();
  }
  for (int32_t t = 0; t < PEER_DRAIN_TICKS; ++t) tick();
  if (!receiver.FinishesHold(result.FinishesFromGod)) ok = false;
  result.Finished = receiver.Rig->World->IsFinished();
  for (IUnitImpl* unit : receiver.Rig->World->UnitRepository().All()) {
    const Geom2d::Vector at = unit->Position();
    result.Units.push_back(TrustedPeerUnitState{unit->Id().SerializeTo(), unit->IsAlive(), unit->Health(),
                                                unit->MaxHealth(), unit->Shield(), at.x, at.y});
  }
  return ok;
}

// --- Seeds ------------------------------------------------------------------

// A sender's peer world and the receiver's role beside it, every frame the
// sender sends kept in its byte form.
struct PeerRecorder {
  explicit PeerRecorder(PlayerRole sender, uint8_t header) : Header(header), Worlds(Options(), sender, kReceiver) {
    for (TrustedWorldRig* rig : {Worlds.A.get(), Worlds.B.get()}) SpawnUnits(*rig);
    // After the rig's own handler, which hands the frame to the other
    // world without releasing it.
    Worlds.P2PA.Broadcasted.Add([this](IMemoryBufferHolder* frame) {
      if (auto bytes = Shared::Buffer::Ext_IMemoryBuffer::ToArray(*frame->ShowBufferUnsafe())) {
        Frames.emplace_back(Header, std::move(*bytes));
      }
    });
  }
  UnitImpl* Real(int32_t id) const {
    IUnitImpl* unit = Worlds.A->World->FindUnitImpl(EntityId(id));
    return unit != nullptr ? dynamic_cast<UnitImpl*>(unit->Unit()) : nullptr;
  }
  // A finished world ticks no more: the finish is recorded in the
  // script's post-tick step, as a battle script ends its battle, and goes
  // out with that tick's frame.
  void FinishInNextTick(std::optional<std::vector<Common::TeamResult>> results, Common::BattleFinishState state) {
    TrustedWorldRig& rig = *Worlds.A;
    rig.Script->OnPostTick = [&rig, results = std::move(results), state, pending = true]() mutable {
      if (!pending) return;
      pending = false;
      rig.World->FinishBattleSyncP2p(std::move(results), state);
    };
  }
  void Tick(int32_t ticks = 1) {
    for (int32_t t = 0; t < ticks; ++t) Worlds.Tick();
  }

  uint8_t Header;
  // Declared before the worlds whose synchronizer reports to it.
  std::vector<std::pair<uint8_t, PeerBytes>> Frames;
  PeerWorlds Worlds;
};

void AppendChunk(PeerBytes& input, uint8_t header, const PeerBytes& bytes) {
  input.push_back(header);
  input.push_back(uint8_t(bytes.size()));
  input.push_back(uint8_t(bytes.size() >> 8));
  input.insert(input.end(), bytes.begin(), bytes.end());
}

PeerBytes Chunks(const std::vector<std::pair<uint8_t, PeerBytes>>& frames) {
  PeerBytes input;
  for (const auto& [header, bytes] : frames) AppendChunk(input, header, bytes);
  return input;
}

// The first player's hero steps right twice, then right and up twice,
// turning as it does.
PeerBytes MovingHero() {
  PeerRecorder r(PLAYER, PLAYER_HEADER);
  r.Tick();
  UnitImpl* hero = r.Real(5);
  const Geom2d::Vector steps[] = {{1.5f, 1.0f}, {2.0f, 1.0f}, {2.5f, 1.25f}, {3.0f, 1.5f}};
  for (size_t i = 0; i < 4; ++i) {
    const Geom2d::Rotation facing = i < 2 ? Geom2d::Rotation::Identity : Geom2d::Rotation(0.5f);
    if (hero != nullptr) {
      hero->Data()->PositionComponent()->SetPosition(steps[i], facing, 0.0f, Common::MoveCollisionType::WithCollisions);
    }
    r.Tick();
  }
  return Chunks(r.Frames);
}

// On the player's peer, which owns hero 5: a shield, then hits of each
// mode from the other hero (the first partly shielded) and an armor
// modifier put on and taken off.
PeerBytes ShieldAndHits() {
  PeerRecorder r(PLAYER, PLAYER_HEADER);
  r.Tick();
  UnitImpl* hero = r.Real(5);
  UnitImpl* attacker = r.Real(6);
  if (hero == nullptr || attacker == nullptr) return {};
  hero->LogicSet()->TryApplyImpact(ShieldImpact::Construct(hero->Id(), hero, 20.0f, nullptr));
  r.Tick();
  const std::pair<Common::ChangeHPMode, float> hits[] = {
      {Common::ChangeHPMode::Physical, 12.0f}, {Common::ChangeHPMode::Magical, 25.0f}, {Common::ChangeHPMode::Pure, 7.0f}};
  for (const auto& [mode, damage] : hits) {
    bool lethal = false;
    bool absorbed = false;
    float delta = 0.0f;
    hero->TrustedUnitDefense()->ApplyDamage(nullptr, attacker, true, false, Common::ChangeHPType::Direct, mode, damage,
                                            lethal, absorbed, delta);
    r.Tick();
  }
  const auto armor = hero->LogicSet()->TryApplyImpact(
      RpgParameterModifierImpact::Construct(hero->Id(), hero, Common::RpgParameter::Armor, 50.0f, true, nullptr));
  r.Tick();
  if (armor.IsValid()) hero->LogicSet()->RemoveImpact(armor);
  r.Tick();
  return Chunks(r.Frames);
}

// The player's peer casts ability 40 of hero 5 at a position, then asks
// for the hero's respawn (a command the command queue writer records).
PeerBytes HeroCast() {
  PeerRecorder r(PLAYER, PLAYER_HEADER);
  r.Tick();
  TrustedLogic& world = *r.Worlds.A->World;
  CastAction cast(ID<Common::ICastAttempt>(2), EntityId(5), 40,
                  Common::UniversalTarget::CreatePosition(Geom2d::Vector(4, 1)), Common::AbilitySlotType::Invalid,
                  Common::AbilitySlotId::Invalid, 1);
  cast.Init(world.FindUnitImpl(EntityId(5)));
  world.CastsActionQueueWrapper().ApplyCast(cast, true, AbilityCastCause::Construct(cast.CastId, world));
  r.Tick();
  world.CommandSet().Push(Common::Commands::RespawnCommandData::Construct(EntityId(5)));
  r.Tick();
  return Chunks(r.Frames);
}

std::vector<Common::TeamResult> FirstTeamWins() {
  return {Common::TeamResult(Common::Team::Blue1, Common::PlayerResultType::Win, {PLAYER, kMate}),
          Common::TeamResult(Common::Team::Red2, Common::PlayerResultType::DefeatHeroDeath, {kReceiver})};
}

// The God peer destroys the environment's minion, then ends the battle
// with the first team's win.
PeerBytes GodFinish() {
  PeerRecorder r(kGod, GOD_HEADER);
  r.Tick();
  if (IUnitImpl* minion = r.Worlds.A->World->FindUnitImpl(EntityId(8))) minion->MarkForDestroy();
  r.Tick();
  r.FinishInNextTick(FirstTeamWins(), Common::BattleFinishState::Normal);
  r.Tick(2);
  return Chunks(r.Frames);
}

// The first player's peer ends the battle the same way, which no other
// peer may take from it.
PeerBytes PlayerFinish() {
  PeerRecorder r(PLAYER, PLAYER_HEADER);
  r.Tick();
  r.FinishInNextTick(std::nullopt, Common::BattleFinishState::Surrender);
  r.Tick(2);
  return Chunks(r.Frames);
}

// Two senders at once: the God peer and the player's, tick by tick, the
// hero walking while the minion is destroyed.
PeerBytes Interleaved() {
  PeerRecorder god(kGod, GOD_HEADER);
  PeerRecorder player(PLAYER, PLAYER_HEADER);
  for (int32_t t = 0; t < 4; ++t) {
    if (t == 2) {
      if (IUnitImpl* minion = god.Worlds.A->World->FindUnitImpl(EntityId(8))) minion->MarkForDestroy();
    }
    if (IUnitImpl* hero = player.Worlds.A->World->FindUnitImpl(EntityId(5))) {
      hero->Move(TICK, Geom2d::Vector(0.0f, 0.5f), Geom2d::Rotation::Identity, false, false);
    }
    god.Tick();
    player.Tick();
  }
  std::vector<std::pair<uint8_t, PeerBytes>> frames;
  for (size_t i = 0; i < god.Frames.size() || i < player.Frames.size(); ++i) {
    if (i < god.Frames.size()) frames.push_back(god.Frames[i]);
    if (i < player.Frames.size()) frames.push_back(player.Frames[i]);
  }
  return Chunks(frames);
}

}  // namespace

bool RunTrustedPeerFrames(const uint8_t* data, size_t size, TrustedPeerFramesResult* result) {
  TrustedPeerFramesResult counted;
  bool ok = false;
  try {
    ok = Drive(data, size, counted);
  } catch (const std::exception&) {
    // A frame's apply catches its own errors; the world raising out of a
    // tick is a fault.
    ok = false;
  }
  if (result != nullptr) *result = std::move(counted);
  return ok;
}

std::vector<PeerBytes> TrustedPeerFramesSeeds() {
  RegisterModels();
  std::vector<PeerBytes> seeds = {MovingHero(), ShieldAndHits(), HeroCast(), GodFinish(), PlayerFinish(), Interleaved()};
  // Seed 1 cut inside its last chunk.
  PeerBytes cut = seeds[1];
  cut.resize(cut.size() > 7 ? cut.size() - 7 : 0);
  seeds.push_back(cut);
  // Seed 5 with every 13th byte flipped.
  PeerBytes flipped = seeds[5];
  for (size_t i = 3; i < flipped.size(); i += 13) flipped[i] ^= 0x5A;
  seeds.push_back(flipped);
  // The God peer's frames under the first player's header.
  PeerBytes relabelled = seeds[3];
  for (size_t pos = 0; pos + 3 <= relabelled.size();) {
    relabelled[pos] = PLAYER_HEADER;
    pos += 3 + (size_t(relabelled[pos + 1]) | (size_t(relabelled[pos + 2]) << 8));
  }
  seeds.push_back(relabelled);
  return seeds;
}

}  // namespace Shared::Battle::Trusted::Fuzz
