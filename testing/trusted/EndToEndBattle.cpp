/*
 * Runs a whole battle tick by tick and checks that what the players' clients rebuild from messages
 * equals the world's own state. The constructor builds the rig and hooks its script, so spawning,
 * hits and creep steps happen inside the rig's tick; Tick sends the players' command blocks before
 * that and delivers and compares after it. The schedule hangs on mTick and the random steps on the
 * world's shared generator, so the order of draws and of spawns is part of the result. Differences
 * gather as text in Mismatches, while the counters show how often the events behind them took
 * place.
 */
#include "testing/trusted/EndToEndBattle.h"

#include <algorithm>
#include <utility>

#include "battle/common/commands/Commands.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/common/replay/ReplayLog.h"
#include "battle/trusted/impacts/ModifierImpacts.h"
#include "testing/battle/Level.h"

namespace Testing::Trusted {

using Shared::DeltaTime;
using Shared::Time;
using Shared::TimeSpan;
using Shared::Battle::UntrustedLogicTickData;
using namespace Shared::Battle::Common::Commands;
namespace Common = Shared::Battle::Common;

// The first role goes with mHeroes[0] and the second with mHeroes[1]; SendBlock and the hooks rely
// on that pairing.
const PlayerRole EndToEndBattle::kFirst(2, 0);
const PlayerRole EndToEndBattle::kSecond(3, 0);

namespace {

constexpr int32_t LOGIC_TICK_MS = TrustedWorldRig::TICK_MS;

UntrustedLogicTickData::CommandRef Pooled(CommandData* command) {
  return UntrustedLogicTickData::CommandRef::FromPool(command);
}

}  // namespace

EndToEndBattle::EndToEndBattle(Options options) : mOptions(options) {
  // Inertial movement implies real units. Both copies are set because the rest of the constructor
  // reads the parameter and the later methods read mOptions.
  if (options.inertial) mOptions.realUnits = options.realUnits = true;
  RigOptions rig;
  rig.seed = options.seed;
  rig.realUnits = options.realUnits;
  if (options.inertial) {
    rig.describe = [](std::vector<std::unique_ptr<Common::UnitDescriptionData>>& units) {
      // The inertial parameters go to the description at index 0, chosen by its place and not by
      // its id.
      units[0]->CustomBase = std::make_unique<Common::InitRPGCustomParams>();
      units[0]->CustomBase->SetInetionParams(Testing::Battle::HeroParams());
    };
    rig.level = [] {
      Testing::Battle::Level level;
      // Read as centre and full size, the floor's top lies at FLOOR_Y and the walls' inner faces
      // at -WALL_X and WALL_X; the floor reaches 2 further on each side, under the walls.
      level.Box(1, Geom2d::Vector(0.0f, FLOOR_Y - 1.0f), Geom2d::Vector(2.0f * WALL_X + 4.0f, 2.0f));
      level.Box(2, Geom2d::Vector(-WALL_X - 1.0f, 10.0f), Geom2d::Vector(2.0f, 24.0f));
      level.Box(3, Geom2d::Vector(WALL_X + 1.0f, 10.0f), Geom2d::Vector(2.0f, 24.0f));
      return std::unique_ptr<Common::IMovement>(level.Build());
    };
  }
  // A recording wins when both record and replay are set. The layer belongs to whoever receives
  // the returned pointer; mWriter and mReader only borrow it.
  if (options.record != nullptr) {
    rig.layer = [this](Common::ITrustedSideTransport& pipe) {
      auto layer = std::make_unique<Shared::Battle::Trusted::ReplayWriterTransport>(*mOptions.record, pipe);
      mWriter = layer.get();
      return layer;
    };
  } else if (options.replay != nullptr) {
    rig.layer = [this](Common::ITrustedSideTransport& pipe) {
      auto layer = std::make_unique<Shared::Battle::Trusted::ReplayReadTransportWrapper>(*mOptions.replay, kFirst, pipe);
      mReader = layer.get();
      return layer;
    };
  }
  // The rig calls the layer callback while it is being built; the two Init calls below depend on
  // that, since they look at the pointers the callback leaves.
  mRig = std::make_unique<TrustedWorldRig>(std::move(rig));
  if (options.realUnits) {
    // Levels 2 and 3 at 50 and 120 experience.
    auto& progress = mRig->Map.mMissionConstants.mHeroProgress;
    progress.mMaximumExperience = 1000;
    progress.mMaxLevel = 3;
    progress.LevelTransitions = {Common::HeroProgress::LevelTransition{1, 0, 0.0f, 1.0f},
                                 Common::HeroProgress::LevelTransition{2, 50, 0.1f, 2.0f},
                                 Common::HeroProgress::LevelTransition{3, 120, 0.2f, 3.0f}};
  }
  // Init needs the world, which does not exist yet when the layer is made, so it comes as a
  // separate step after the rig.
  if (mWriter != nullptr) mWriter->Init(*mRig->World);
  if (mReader != nullptr) mReader->Init(*mRig->World);
  mRig->Pipe.HoldConnects = true;
  mRig->Script->OnTick = [this] {
    // Spawn fills mHeroes, so this runs once, in the first script step. The players' blocks for
    // that tick were due before it.
    if (mHeroes.empty()) Spawn();
    IServerWorld& world = *mRig->World;
    // A creep goes in the script's step, so that its last changes go out
    // with its removal in this tick's destroy step.
    if (mTick == CREEP_GONE_TICK && !mCreeps.empty()) {
      // The id stays in mCreeps after the creep is gone, so each user of the list has to accept a
      // null lookup.
      if (IUnitImpl* creep = world.FindUnitImpl(mCreeps[0])) creep->MarkForDestroy();
    }
    // Real units leave here: their dead come back through the corpse list in ActOnRealUnits, not
    // through the revival below.
    if (mOptions.realUnits) {
      ActOnRealUnits();
      return;
    }
    // The hero the second player's leave killed comes back with the player.
    if (mTick == RETURN_TICK && mHeroes.size() > 1) {
      if (auto* hero = dynamic_cast<TrustedTestUnit*>(world.FindUnitImpl(mHeroes[1]))) {
        hero->Data()->HealthComponent()->Revive(100, 0);
        hero->Data()->HealthComponent()->SetChanged();
      }
    }
  };
  // After the chunk was finalized, as the units' own steps move them (real
  // units walk by commands in the script's step).
  mRig->Script->OnPostTick = [this] {
    if (!mOptions.realUnits) WalkCreeps();
  };
  // Spawn walks this list in order, which is what makes mHeroes[0] the first player's hero. Both
  // players start unconnected and get a client when Tick connects them.
  mPlayers.push_back(Player{kFirst, false, nullptr});
  mPlayers.push_back(Player{kSecond, false, nullptr});
}

EndToEndBattle::~EndToEndBattle() = default;

// Every value but the seed is fixed, so two heads of one seed are written from the same input.
// Clients 1 and 2 stand in one group, client 3 in the other, and the player data set is empty.
void EndToEndBattle::WriteHead(Common::ILogWriter& writer, int32_t seed) {
  Testing::Battle::EnsureBattleModels();
  Common::BattleTopology topology(true, true, {{Common::ClientId(1), Common::ClientId(2)}, {Common::ClientId(3)}});
  Common::PlayerDataSet players;
  Common::ReplayWriterHelper::WriteHead(writer, 1700000000, seed, -1, "test", Common::BattleMode::AsyncPVE,
                                        Common::BattleScriptType::Basic_1x1, Common::MatchMakerBasketType::Common,
                                        topology, players);
}

// Ids are drawn from the world's source for the heroes first and then for the creeps; another
// order would give the same units other ids.
void EndToEndBattle::Spawn() {
  IServerWorld& world = *mRig->World;
  if (mOptions.realUnits) {
    // Without a spawn point the units get a null spawner, and ActOnRealUnits then finds no corpses
    // to collect.
    ISpawnPoint* spawner = mRig->Script->Spawners.empty() ? nullptr : mRig->Script->Spawners[0];
    for (const Player& player : mPlayers) {
      const EntityId id(world.EntityIdSource().GenNewId());
      // An inertial hero starts a little above the floor and lands.
      const float y = mOptions.inertial ? FLOOR_Y + 1.0f : 0.0f;
      IUnitImpl* hero =
          mRig->SpawnUnit(id, player.Role, 7, Geom2d::Vector(player.Role == kFirst ? -10.0f : 10.0f, y), spawner);
      // The hero is entered as its role's controlled hero and handed to the untrusted side,
      // because its moves arrive in the player's blocks. Creeps get neither step.
      world.ClientDB().GetPlayerRoleControlledHeroSet(player.Role)->Registrate(hero);
      if (auto* data = dynamic_cast<Common::UnitData*>(hero->Data())) {
        data->ControlComponent()->SetControlledBy(Common::WorldType::Untrusted);
      }
      mHeroes.push_back(id);
    }
    const PlayerRole environment = world.Topology()->Environment().FirstRole();
    for (int32_t i = 0; i < CREEPS; ++i) {
      const EntityId id(world.EntityIdSource().GenNewId());
      // Every other creep waits before it becomes active.
      // Over a floor the creeps start low, so that some walk into it.
      const float y = mOptions.inertial ? FLOOR_Y + 0.75f : 5.0f;
      // Creeps stand one unit apart, with index CREEPS / 2 at x = 0. The division and subtraction
      // are done on integers before the cast, so each x is a whole number.
      mRig->SpawnUnit(id, environment, i % 2 == 0 ? 8 : 9, Geom2d::Vector(float(i - CREEPS / 2), y), spawner);
      mCreeps.push_back(id);
    }
    return;
  }
  // The plain battle has the same layout, with test units that take a class in place of a
  // description id and no spawn point.
  for (const Player& player : mPlayers) {
    const EntityId id(world.EntityIdSource().GenNewId());
    TrustedTestUnit* hero = mRig->Spawn(id, player.Role, UnitClassType::Hero,
                                        Geom2d::Vector(player.Role == kFirst ? -10.0f : 10.0f, 0.0f));
    world.ClientDB().GetPlayerRoleControlledHeroSet(player.Role)->Registrate(hero);
    hero->Data()->ControlComponent()->SetControlledBy(Common::WorldType::Untrusted);
    mHeroes.push_back(id);
  }
  const PlayerRole environment = world.Topology()->Environment().FirstRole();
  for (int32_t i = 0; i < CREEPS; ++i) {
    const EntityId id(world.EntityIdSource().GenNewId());
    mRig->Spawn(id, environment, UnitClassType::Minion, Geom2d::Vector(float(i - CREEPS / 2), 5.0f));
    mCreeps.push_back(id);
  }
}

// Moves the test creeps directly, without commands. A dead or leaving creep is skipped before its
// draws, so which creeps are alive also decides which numbers the others get.
void EndToEndBattle::WalkCreeps() {
  IServerWorld& world = *mRig->World;
  Common::IRandomShared& random = *world.Random();
  for (size_t i = 0; i < mCreeps.size(); ++i) {
    auto* creep = dynamic_cast<TrustedTestUnit*>(world.FindUnitImpl(mCreeps[i]));
    if (creep == nullptr || !creep->IsAlive() || creep->IsReadyToDestroy()) continue;
    // The two draws are separate statements to fix their order: as arguments of one call they
    // could be evaluated either way round, and x and y would swap their numbers.
    const float dx = float(random.Next(-2, 3)) * 0.25f;
    const float dy = float(random.Next(-2, 3)) * 0.125f;
    creep->Move(DeltaTime(LOGIC_TICK_MS), Geom2d::Vector(dx, dy), Geom2d::Rotation(dx), false, false);
  }
}

// Plays the script's part for real units in a fixed order: corpses and revivals, creep walking,
// the first hero's hits, shields, the second hero's armor, then experience. Walking draws from the
// shared generator, so a new draw placed before it shifts each later step.
void EndToEndBattle::ActOnRealUnits() {
  IServerWorld& world = *mRig->World;
  // Corpses the spawn point took since the last step.
  if (!mRig->Script->Spawners.empty()) {
    const std::vector<EntityId>& corpses = mRig->Script->Spawners[0]->Corpses;
    // mCorpsesSeen is a cursor into the spawn point's list, so each corpse is taken once and
    // stamped with the tick it was noticed. This needs a list that grows at its end and is not
    // cleared.
    for (; mCorpsesSeen < corpses.size(); ++mCorpsesSeen) {
      mCorpses.emplace_back(corpses[mCorpsesSeen], mTick);
      ++Deaths;
    }
  }
  // The index moves on only when an entry stays; after an erase the next entry has slid into place
  // i.
  for (size_t i = 0; i < mCorpses.size();) {
    IUnitImpl* unit = world.FindUnitImpl(mCorpses[i].first);
    // A corpse that left the world is forgotten without a revival.
    if (unit == nullptr) {
      mCorpses.erase(mCorpses.begin() + std::ptrdiff_t(i));
      continue;
    }
    if (mTick - mCorpses[i].second < REVIVE_TICKS) {
      ++i;
      continue;
    }
    // The unit comes back where it lies. Its entry is dropped even if it is still not alive
    // afterwards, so each corpse gets one try; a later death arrives as a new entry.
    mRig->Respawn(*unit, unit->Position());
    if (unit->IsAlive()) ++Revivals;
    mCorpses.erase(mCorpses.begin() + std::ptrdiff_t(i));
  }
  IUnitImpl* hero = mHeroes.empty() ? nullptr : world.FindUnitImpl(mHeroes[0]);
  // Creeps walk by the shared random generator, through the command queue.
  Common::IRandomShared& random = *world.Random();
  for (const EntityId id : mCreeps) {
    IUnitImpl* creep = world.FindUnitImpl(id);
    if (creep == nullptr || !creep->IsAlive() || creep->IsReadyToDestroy()) continue;
    const float dx = float(random.Next(-2, 3)) * 0.25f;
    const float dy = float(random.Next(-2, 3)) * 0.125f;
    world.CommandSet().Push(MoveToCommandData::Construct(id, DeltaTime(LOGIC_TICK_MS), Geom2d::Vector(dx, dy),
                                                         Geom2d::Rotation(dx), false, false, false));
  }
  // Every third tick the first hero hits the next creep; now and then a
  // creep gets a shield.
  if (hero != nullptr && hero->IsActive() && !mCreeps.empty() && mTick % 3 == 1) {
    IUnitImpl* creep = world.FindUnitImpl(mCreeps[size_t(mTick / 3) % mCreeps.size()]);
    if (creep != nullptr && creep->IsActive()) {
      bool lethal = false;
      bool absorbed = false;
      float delta = 0.0f;
      const int32_t before = creep->Health();
      // Hits come three ticks apart, so the parity of mTick flips each time and the kinds
      // alternate: tick 1 is Magical, tick 4 Physical.
      creep->TrustedUnitDefense()->ApplyDamage(nullptr, hero, true, false, Common::ChangeHPType::Direct,
                                               mTick % 2 == 0 ? Common::ChangeHPMode::Physical
                                                              : Common::ChangeHPMode::Magical,
                                               35.0f, lethal, absorbed, delta);
      // A hit counts when health fell or the creep is no longer alive. One that a shield took
      // whole shows up in Absorbed alone.
      if (creep->Health() < before || !creep->IsAlive()) ++Hits;
      if (absorbed) ++Absorbed;
    }
  }
  // Ticks 8, 48 and 88 shield creeps 0, 1 and 2, by the same turn as the hits.
  if (!mCreeps.empty() && mTick % 40 == 8) {
    IUnitImpl* creep = world.FindUnitImpl(mCreeps[size_t(mTick / 40) % mCreeps.size()]);
    if (creep != nullptr && creep->IsActive()) {
      creep->LogicSet()->TryApplyImpact(ShieldImpact::Construct(creep->Id(), creep, 20.0f, nullptr));
    }
  }
  // The second hero's armor rises by a fifth for a while.
  IUnitImpl* second = mHeroes.size() > 1 ? world.FindUnitImpl(mHeroes[1]) : nullptr;
  if (second != nullptr && mTick == 30) {
    mArmorImpact = second->LogicSet()->TryApplyImpact(RpgParameterModifierImpact::Construct(
        second->Id(), second, Common::RpgParameter::Armor, 20.0f, true, nullptr));
  }
  // The id kept at tick 30 names the impact to take off; without a valid one there is nothing to
  // remove.
  if (second != nullptr && mTick == 90 && mArmorImpact.IsValid()) second->LogicSet()->RemoveImpact(mArmorImpact);
  // The first hero's experience: levels 2 and 3 along the battle.
  if (hero != nullptr && mTick % 50 == 20) {
    hero->SetResource(hero->Id(), Common::UnitResourcesType::Experience, 40, true, false);
  }
  // Keeps the highest level seen, not the current one.
  if (hero != nullptr && hero->Progress() != nullptr) HeroLevel = std::max(HeroLevel, hero->Progress()->Level());
}

// Samples the world once after each rig tick of an inertial battle, so its counters count ticks
// and not separate events.
void EndToEndBattle::WatchMovement() {
  IServerWorld& world = *mRig->World;
  for (size_t i = 0; i < mHeroes.size(); ++i) {
    IUnitImpl* hero = world.FindUnitImpl(mHeroes[i]);
    auto* data = hero != nullptr ? dynamic_cast<Common::UnitData*>(hero->Data()) : nullptr;
    if (data == nullptr) continue;
    // The thousandth of slack keeps float rounding of a hero resting on the floor from counting as
    // a fall through it.
    if (data->Position().y < FLOOR_Y - 0.001f) ++BelowFloor;
    HighestHero = std::max(HighestHero, data->Position().y);
    // Floor and height are watched for both heroes, the ground, crouch, shape and flag counters
    // for the first alone.
    if (i != 0) continue;
    const auto& state = data->InertialState()->GetUnitInertialState().InertialMovementState.CurrentFrameState;
    if (state.IsOnGround()) {
      ++OnGround;
    } else {
      ++InAir;
    }
    if (state.IsCrouching) ++Crouched;
    const uint8_t shape = uint8_t(data->ShapeComponent()->ShapeState());
    // Compared with the last sampled tick; while the hero cannot be found the old value stays, so
    // a change across the gap counts once.
    if (shape != mLastShape) ++ShapeChanges;
    mLastShape = shape;
    const uint8_t flags = data->AnimationStateComponent()->MoveFlags();
    if (flags != mLastFlags) ++FlagChanges;
    mLastFlags = flags;
  }
  for (const EntityId id : mCreeps) {
    IUnitImpl* creep = world.FindUnitImpl(id);
    // A creep that keeps touching counts again on each tick.
    if (creep != nullptr && creep->IsRaycastHit()) ++WallHits;
  }
}

// Builds one tick's block from the tick number, the player and the options alone, with no random
// draws. It does not ask whether the hero is alive, so a dead hero's player goes on sending.
void EndToEndBattle::SendBlock(Player& player) {
  const size_t index = player.Role == kFirst ? 0 : 1;
  // On tick 0 Spawn has not run yet, so nothing is sent.
  if (mHeroes.size() <= index) return;
  const EntityId hero = mHeroes[index];
  const int32_t t = mTick;
  const int32_t p = int32_t(index) + 1;
  const Time now(LOGIC_TICK_MS * t);
  const TimeSpan span(now, DeltaTime(LOGIC_TICK_MS));
  std::vector<UntrustedLogicTickData::CommandRef> commands;
  // For tick 4 and the first player this gives (5 % 5 - 2) * 0.25 = -0.5 and (13 % 7 - 3) * 0.125
  // = 0.375. The steps add up to zero over 5 ticks in x and 7 in y, so the requested moves sway
  // about a point and do not drift.
  const Geom2d::Vector delta(float((t + p) % 5 - 2) * 0.25f, float((t * 3 + p) % 7 - 3) * 0.125f);
  // Inertial heroes also jump (a double jump now and then) and crouch.
  const bool jump = mOptions.inertial && (t % 23 == 4 || t % 46 == 7);
  // Crouching lasts seven ticks, 30 to 36 and then 67 to 73; tick 73 asks for a jump as well.
  const bool crouch = mOptions.inertial && t % 37 >= 30;
  commands.push_back(Pooled(MoveToCommandData::Construct(hero, DeltaTime(LOGIC_TICK_MS), delta,
                                                         Geom2d::Rotation(float(t % 8) * 0.5f), jump, crouch, false)));
  // Three creeps must exist because the list is indexed directly. The ids go out as spawned, even
  // when one of those creeps has since left the world.
  if (t % 10 == 3 && mCreeps.size() >= 3) {
    commands.push_back(Pooled(UpdateAggroDataCommandData::Construct(
        hero, now, 2.5f, {mCreeps[0], mCreeps[1], mCreeps[2]}, {mCreeps[1]}, mCreeps[1])));
  }
  if (t % 25 == 5) {
    commands.push_back(
        Pooled(PlayerMessageCommandData::Construct(hero, span, Common::PingNotification::Attack, {float(p), 2.0f})));
  }
  if (t % 40 == 7) {
    commands.push_back(
        Pooled(PlayerMessageCommandData::Construct(hero, span, Common::ChatMessageGroup::Emoji, int16_t(t % 5))));
  }
  if (t % 60 == 11) {
    // Tick 11 reports Inactive and tick 71 Active, then the pair repeats every 120 ticks.
    commands.push_back(Pooled(SendAfkStateCommandData::Construct(hero, now, t % 120 == 11 ? AfkState::Inactive
                                                                                            : AfkState::Active)));
  }
  if (t % 50 == 13) commands.push_back(Pooled(SetActiveHeroCommandData::Construct(hero, now, 0, player.Role)));
  UntrustedLogicTickData block;
  block.Init(Shared::ID<Common::LogicTick>(t), DeltaTime(LOGIC_TICK_MS), std::move(commands));
  // The time is counted from a fixed base and not read from the clock, so a repeated run stamps
  // its blocks alike.
  block.SetCreationTime(Shared::DateTime::FromBinary(637000000000000000LL + int64_t(t) * 500000));
  mRig->Pipe.ClientSend(player.Role, block, now);
}

// Each connection starts from an empty client, so a returning player has to receive every unit
// anew. The descriptions and topology are borrowed from the rig, which must outlive the client.
void EndToEndBattle::NewClient(Player& player) {
  player.Client = std::make_unique<Testing::Battle::ClientSide>();
  player.Client->World.mDescriptions = mRig->Descriptions.get();
  player.Client->World.mTopology = &mRig->Topology;
  player.Client->World.mRole = player.Role;
  // A client derives a hero's level from its experience by the same table.
  if (mOptions.realUnits) player.Client->World.mMissionConstants = mRig->World->MissionConstants();
  player.Client->RecordUpdated = false;
}

// Runs one tick: connections, blocks, the rig, then each connected client. mTick rises last, so
// the blocks, the script hooks and the mismatch texts of one tick share its number.
void EndToEndBattle::Tick() {
  for (Player& player : mPlayers) {
    const bool second = player.Role == kSecond;
    if (mTick == 0 || (second && mTick == RETURN_TICK)) {
      mRig->Pipe.Connect(player.Role);
      player.Connected = true;
      NewClient(player);
    }
    if (second && mTick == LEAVE_TICK) {
      mRig->Pipe.Disconnect(player.Role);
      player.Connected = false;
      // Dropping the client loses all it knew, so after the return Compare judges what the new
      // messages alone brought.
      player.Client.reset();
    }
    if (player.Connected) SendBlock(player);
  }
  mRig->Tick();
  if (mOptions.inertial) WatchMovement();
  // This reference points at the newest delivery, so nothing may add another before the loop ends.
  const auto& delivered = mRig->Pipe.Delivered.back();
  for (Player& player : mPlayers) {
    if (!player.Connected) continue;
    Deliver(player, delivered);
    // The comparison comes before FinishTick, so it sees the units just as the messages left them.
    Compare(player);
    player.Client->FinishTick();
  }
  ++mTick;
}

void EndToEndBattle::Deliver(Player& player, const Testing::Battle::PipeTransport::DeliveredTick& tick) {
  const std::string own = player.Role.ToString();
  const std::string team = "team " + std::to_string(player.Role.TeamId());
  for (size_t i = 0; i < tick.Messages.size(); ++i) {
    // A message is for this player when addressed to all, to the role's own text or to its team;
    // the rest are skipped before being read.
    const std::string& to = tick.Receivers[i];
    if (to != "all" && to != own && to != team) continue;
    auto message = Testing::Battle::TryReadModel<Common::LogicMessage>(tick.Messages[i]);
    if (message == nullptr) {
      Mismatches.push_back("tick " + std::to_string(mTick) + ": a message that does not read");
      continue;
    }
    // Creations and updates are the two kinds applied; another message that reads well passes
    // without being counted.
    if (auto* create = dynamic_cast<Common::UnitCreateMessage*>(message.get())) {
      if (player.Client->Create(*create)) {
        ++Created;
      } else {
        ++Refused;
        Mismatches.push_back("tick " + std::to_string(mTick) + " role " + own + ": a creation refused");
      }
    } else if (auto* update = dynamic_cast<Common::EntitiesUpdateMessage*>(message.get())) {
      if (player.Client->Apply(*update)) {
        ++Applied;
      } else {
        ++Refused;
        Mismatches.push_back("tick " + std::to_string(mTick) + " role " + own + ": an update refused");
      }
    }
  }
}

// Checks both ways: each client unit against the world, then each world unit for its presence at
// the client.
void EndToEndBattle::Compare(Player& player) {
  const std::string where = "tick " + std::to_string(mTick) + " role " + player.Role.ToString() + " unit ";
  Testing::Battle::ClientSide& client = *player.Client;
  for (Testing::Battle::TestUnit* unit : client.Units.All()) {
    IUnitImpl* trusted = mRig->World->FindUnitImpl(unit->Id());
    if (trusted == nullptr) {
      // A unit missing from the world is fine while the client already holds it as ready for
      // destruction.
      if (!unit->Data()->CoreComponent().IsReadyForDestroy()) {
        Mismatches.push_back(where + std::to_string(unit->Id().mId) + ": gone from the world, kept by the client");
      }
      continue;
    }
    auto* data = dynamic_cast<Common::UnitData*>(trusted->Data());
    if (data == nullptr) continue;
    // Counts the pairs really compared, so a test can tell agreement from having had nothing to
    // compare.
    ++Compared;
    if (Testing::Battle::FullState(*data) != Testing::Battle::FullState(*unit->Data())) {
      std::string detail;
      static const char* digits = "0123456789ABCDEF";
      const auto a = Testing::Battle::FullState(*data);
      const auto b = Testing::Battle::FullState(*unit->Data());
      // When one state is the beginning of the other, this ends at the shorter one's length. Both
      // states are then written out whole, the world's first.
      size_t first = 0;
      while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
      detail += " from byte " + std::to_string(first) + ":";
      for (const auto* bytes : {&a, &b}) {
        detail += " ";
        for (const uint8_t x : *bytes) {
          detail += digits[x >> 4];
          detail += digits[x & 15];
        }
      }
      Mismatches.push_back(where + std::to_string(unit->Id().mId) + ": states differ" + detail);
    }
  }
  for (IUnitImpl* trusted : mRig->World->UnitRepository().All()) {
    if (client.Units.Find(trusted->Id()) == nullptr) {
      Mismatches.push_back(where + std::to_string(trusted->Id().mId) + ": never reached the client");
    }
  }
}

// Gives one line per message, the receiver, a colon and the bytes in hex, in delivery order and
// for all receivers, so two runs can be compared as text. A tick that has not run makes at throw.
std::vector<std::string> EndToEndBattle::TickMessages(size_t tick) const {
  std::vector<std::string> out;
  const auto& delivered = mRig->Pipe.Delivered.at(tick);
  static const char* digits = "0123456789ABCDEF";
  for (size_t i = 0; i < delivered.Messages.size(); ++i) {
    std::string line = delivered.Receivers[i] + ":";
    for (const uint8_t b : delivered.Messages[i]) {
      line += digits[b >> 4];
      line += digits[b & 15];
    }
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace Testing::Trusted
