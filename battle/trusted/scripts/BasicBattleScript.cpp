/*
 * Sets up a battle from its map data and player list, then drives the map's scenario triggers.
 * Init makes the spawn points first, then the battle-wide triggers, then those of the map;
 * CreateQuests works on the triggers Init has made. For each spawn point a peer adds either a live
 * spawner or a decoy, as IsApplicableForCurrentWorld decides, and all peers walk the same data in
 * the same order. During the battle Tick and PostTick pass the world to the triggers, while the
 * calls by trigger id and CastAbility let scenario code act back on the battle.
 */
#include "battle/trusted/scripts/BasicBattleScript.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/trusted/entities/FatAlgorithms.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/scripts/BattleStatistics.h"
#include "battle/trusted/scripts/BattleWideTriggers.h"
#include "battle/trusted/scripts/HeroSpawnGroupState.h"
#include "battle/trusted/scripts/PVEObjectFactory.h"
#include "battle/trusted/scripts/SpawnPointWrappers.h"
#include "battle/trusted/scripts/SupervisorSpawner.h"
#include "battle/trusted/scripts/UnitSpawner.h"
#include "battle/trusted/scripts/WorldControlForSpawnPoint.h"
#include "battle/trusted/world/BattleEventList.h"
#include "core/storage/StorageFolder.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

// The subscription list holds plain pointers to triggers that mPveTriggers owns, and the handlers
// capture this script. Unsubscribing therefore has to come while the triggers still exist.
BasicBattleScript::~BasicBattleScript() {
  for (auto& [trigger, subscription] : mCompletionSubscriptions) trigger->OnComplete.Remove(subscription);
  // The triggers' quest counters point into the quests: they go first.
  mPveTriggers.clear();
}

void BasicBattleScript::Init(IServerWorld& world, const Common::IMapData* mapData,
                             const Common::PlayerDataSet* playersData) {
  mServerWorld = &world;
  // When the cast fails mWorld stays null, no spawner or trigger is made, and Tick and PostTick do
  // nothing. A null mapData is allowed: the supervisor's spawner and the battle-wide triggers are
  // still made.
  mWorld = dynamic_cast<ITrustedWorldController*>(&world);
  if (mWorld == nullptr) {
    Log::e("The battle script's world is no world controller");
    return;
  }
  CreateSpawnPoints(mapData, playersData);
  InitTriggers(*mWorld);
  mPveTriggers.clear();
  CreateTriggers(*mWorld, mapData != nullptr ? mapData->TriggersData().get() : nullptr);
}

// A world without a synchronizer has no peers and runs everything live. Otherwise only the peer
// holding the first role of the God team does, whichever team is asked about, and the others build
// decoys.
bool BasicBattleScript::IsApplicableForCurrentWorld(const Common::BattleTeam&) const {
  if (mServerWorld->Synchronizer() == nullptr) return true;
  return mServerWorld->WorldRole() == mTopology.God().FirstRole();
}

void BasicBattleScript::CreateSpawnPoints(const Common::IMapData* mapData,
                                          const Common::PlayerDataSet* selectedHeroes) {
  CreateAndPopulateHeroesSpawnpoints(mapData, selectedHeroes);
  CreateNonHeroSpawnPoints(mapData);
  const Common::Descriptions* descriptions = mServerWorld->Descriptions();
  const Common::UnitDescription* supervisor = descriptions != nullptr ? descriptions->GetSupervisor() : nullptr;
  if (supervisor == nullptr) return;
  // Made before the choice between spawner and decoy, so that controls are created in the same
  // sequence on each peer. The hero and non-hero points below do the same.
  std::unique_ptr<IWorldControlForSpawnPointExt> control = MakeSpawnPointWorldControl(*mServerWorld, "GodSP");
  if (IsApplicableForCurrentWorld(mTopology.God())) {
    SupervisorSpawner* spawner = SupervisorSpawner::Construct(std::move(control), supervisor);
    // Subscribed before the spawner enters the world, so that the spawn cannot be missed. Only
    // this branch listens, so a peer with the decoy never learns the supervisor's id.
    spawner->UnitSpawned().Add([this](SupervisorSpawner* s, IUnitImpl* unit) { OnSupervisorSpawned(s, unit); });
    mServerWorld->AddSpawner(spawner);
  } else {
    DecoySpawnPoint* decoy = DecoySpawnPoint::Construct(Common::SpawnPointType::Common,
                                                        ID<Common::SpawnPointData>::Invalid,
                                                        mTopology.God().FirstRole(),
                                                        SupervisorSpawner::SupervisorSpawnerName, control->Id(),
                                                        Geom2d::Vector());
    // Handed over only now because the construction above still reads control->Id().
    decoy->KeepWorldControl(std::move(control));
    mServerWorld->AddSpawner(decoy);
  }
}

namespace {

// How far along the first hero point's path the turned-about point enters:
// within one screen of the first point's start (the battle camera shows
// some 14 units ahead of its hero, the last few under its controls), so
// that each side sees the other from the start and a hero walking on meets
// the other within seconds.
constexpr float TURNED_ENTRY_DISTANCE = 10.0f;

// `from` turned about for `team`: it enters TURNED_ENTRY_DISTANCE along
// `from`'s path (the path's end when it is shorter), faces back and walks
// the path back to its start, its presets' offsets turned alike. Without a
// path it is turned about the map's origin.
std::unique_ptr<Common::SpawnPointData> MirroredHeroPoint(Common::SpawnPointData& from, Common::Team team,
                                                          int32_t id) {
  // Copied by writing the point out and reading it back, so that the turning below changes nothing
  // in the map's own data.
  Shared::Storage::StorageFolder copy(from.Name());
  from.Serialize(copy);
  auto point = std::make_unique<Common::SpawnPointData>();
  point->Deserialize(copy);
  if (point->WayPoints.empty()) {
    point->Position = -point->Position;
  } else {
    // The way points passed before the entry, nearest first, after it.
    std::vector<Geom2d::Vector> back;
    // The walk starts at the first way point, not at the point's Position. With way points at x =
    // 0, 4 and 20, the first leg uses 4 of the 10 units and the second is cut after the other 6,
    // so the entry is x = 10 and `back` holds 0 and 4. With only 0 and 4 the walk ends at 4.
    Geom2d::Vector at = point->WayPoints.front()->Position;
    float left = TURNED_ENTRY_DISTANCE;
    for (size_t i = 1; i < point->WayPoints.size() && left > 0.0f; ++i) {
      const Geom2d::Vector next = point->WayPoints[i]->Position;
      const float length = (next - at).Magnitude();
      back.push_back(at);
      if (length >= left) {
        // The division is sound: `left` is above zero inside the loop and `length` is at least as
        // large.
        at = at + (next - at) * (left / length);
        left = 0.0f;
      } else {
        at = next;
        left -= length;
      }
    }
    point->Position = at;
    point->WayPoints.clear();
    point->WayPoints.push_back(std::make_unique<Common::WayPointData>(at));
    // Read from the end, so the example above gives the path 10, 4, 0. A point equal to the last
    // one added is skipped, since repeated way points in the map would otherwise make a step of no
    // length.
    for (size_t i = back.size(); i-- > 0;) {
      if (!(back[i] == point->WayPoints.back()->Position)) {
        point->WayPoints.push_back(std::make_unique<Common::WayPointData>(back[i]));
      }
    }
  }
  for (auto& preset : point->Presets) preset->PositionOffset = -preset->PositionOffset;
  point->Team = team;
  point->IDProp = id;
  // A point named "Hero" turned about for team 2 becomes "Hero_team2".
  point->NameProp = from.Name() + "_team" + std::to_string(int32_t(team));
  return point;
}

}  // namespace

// Works in three passes: gather the map's hero points and add turned ones for teams without any,
// make a spawner or decoy for each, then hand the heroes out to the live spawners' groups.
void BasicBattleScript::CreateAndPopulateHeroesSpawnpoints(const Common::IMapData* mapData,
                                                           const Common::PlayerDataSet* selectedHeroes) {
  std::vector<std::pair<const Common::SpawnPointData*, HeroSpawnGroupState*>> freeSlots;
  std::vector<Common::SpawnPointData*> heroPoints;
  int32_t lastId = 0;
  if (mapData != nullptr) {
    for (const auto& data : mapData->SpawnPoints()) {
      if (data == nullptr) continue;
      // Taken over all spawn points, not just the hero ones, so that a turned point's id clashes
      // with none of them. With 17 as the highest, the first turned point gets 18.
      lastId = std::max(lastId, data->IDProp);
      if (data->SpawnPointType == Common::SpawnPointType::Hero) heroPoints.push_back(data.get());
    }
  }
  // A player team the map has no hero point for gets the first one turned
  // about, after the map's own: without it that team's heroes would never
  // enter (nor count in the statistics). Every peer makes the same, in the
  // players' order.
  if (selectedHeroes != nullptr && !heroPoints.empty()) {
    for (const auto& [role, hero] : selectedHeroes->GetHeroes()) {
      // A turned point joins heroPoints at once, so the next hero of the same team finds it here
      // and no team gets a second one.
      const Common::Team team = Common::TeamExt::GetTeamId(mTopology, role);
      const auto has = [&](const Common::SpawnPointData* p) { return p->Team == team; };
      if (hero == nullptr || std::any_of(heroPoints.begin(), heroPoints.end(), has)) continue;
      if (Common::TeamExt::FindTeam(mTopology, team).Type() != Common::BattleTeam::TeamType::Players) continue;
      // No id is left after the map's last.
      if (lastId == std::numeric_limits<int32_t>::max()) break;
      // mMirroredHeroPoints owns the point, while heroPoints and freeSlots only refer to it.
      // Growth of the vector moves the owning pointers, not the points, so those references stay
      // good.
      mMirroredHeroPoints.push_back(MirroredHeroPoint(*heroPoints.front(), team, ++lastId));
      heroPoints.push_back(mMirroredHeroPoints.back().get());
    }
  }
  for (Common::SpawnPointData* data : heroPoints) {
    std::unique_ptr<IWorldControlForSpawnPointExt> control = MakeSpawnPointWorldControl(*mServerWorld, "HeroSP");
    const Common::BattleTeam& team = Common::TeamExt::FindTeam(mTopology, data->Team);
    if (IsApplicableForCurrentWorld(team)) {
      HeroSpawnGroupState* state = nullptr;
      // `state` is filled in by this call. It is the group of the new spawner, and the heroes are
      // appended to it below, after the spawner has entered the world.
      mServerWorld->AddSpawner(UnitSpawner::ConstructHeroSpawner(*data, std::move(control), state));
      freeSlots.emplace_back(data, state);
    } else {
      mServerWorld->AddSpawner(DecoySpawnPoint::Construct(*data, std::move(control), mTopology));
    }
  }
  if (selectedHeroes == nullptr) return;
  std::vector<std::pair<PlayerRole, const Common::PlayerHero*>> heroes = selectedHeroes->GetHeroes();
  size_t i = 0;
  // A placed hero is erased and `i` stays, as the next one has moved into its position; a hero
  // that cannot be placed is stepped over. If a team has one group that is full at two and three
  // heroes, the first two are erased, the group leaves freeSlots, and the third finds no slot and
  // remains.
  while (i < heroes.size()) {
    const Common::Team team = Common::TeamExt::GetTeamId(mTopology, heroes[i].first);
    size_t slot = 0;
    while (slot < freeSlots.size() && freeSlots[slot].first->Team != team) ++slot;
    if (slot == freeSlots.size() || heroes[i].second == nullptr) {
      ++i;
      continue;
    }
    HeroSpawnGroupState* state = freeSlots[slot].second;
    // The hero records are the battle host's; the group writes their
    // end-of-battle values, the battle's output.
    const bool appended = state->AppendHero(heroes[i].first, const_cast<Common::PlayerHero&>(*heroes[i].second));
    if (state->IsFull()) freeSlots.erase(freeSlots.begin() + std::ptrdiff_t(slot));
    if (appended) {
      heroes.erase(heroes.begin() + std::ptrdiff_t(i));
    } else {
      ++i;
    }
  }
  // What remains includes entries without a hero record. On a peer that made only decoys freeSlots
  // is empty from the start, so the number is that of all heroes.
  if (!heroes.empty()) Log::w("Not enough spawn slots for {0} heroes", int32_t(heroes.size()));
}

void BasicBattleScript::CreateNonHeroSpawnPoints(const Common::IMapData* mapData) {
  if (mapData == nullptr) return;
  for (const auto& data : mapData->SpawnPoints()) {
    if (data == nullptr || data->SpawnPointType == Common::SpawnPointType::Hero) continue;
    std::unique_ptr<IWorldControlForSpawnPointExt> control = MakeSpawnPointWorldControl(*mServerWorld, "NonHeroSP");
    const Common::BattleTeam& team = Common::TeamExt::FindTeam(mTopology, data->Team);
    if (IsApplicableForCurrentWorld(team)) {
      mServerWorld->AddSpawner(UnitSpawner::ConstructSpawner(*data, std::move(control)));
    } else {
      mServerWorld->AddSpawner(DecoySpawnPoint::Construct(*data, std::move(control), mTopology));
    }
  }
}

void BasicBattleScript::InitTriggers(ITrustedWorldController& world) {
  IServerWorld& server = world.ServerWorld();
  // Starts the battle's event list before the statistics triggers are added. Init calls this ahead
  // of CreateTriggers, so both are in place when the first map trigger is activated.
  server.BattleEvents().StartBattle();
  server.AddTrigger(new StatisticsKillingTrigger(world));
  server.AddTrigger(new StatisticsDamageTrigger(world));
}

void CoopBattleScript::InitTriggers(ITrustedWorldController& world) {
  // The base call has to stay: it starts the battle and adds the statistics triggers, which Init
  // does nowhere else.
  BasicBattleScript::InitTriggers(world);
  world.ServerWorld().AddTrigger(new KillDisconnectedPlayerAndSummonsTrigger(world));
  world.ServerWorld().AddTrigger(new BattleAutoFinishTrigger(world));
}

void BasicBattleScript::CreateTriggers(ITrustedWorldController& world, Shared::Storage::StorageFolder* triggersData) {
  if (triggersData == nullptr) return;
  PVEObjectFactory& factory = world.Factory().GetPVEObjectFactory();
  for (const auto& item : triggersData->Items()) {
    auto* folder = dynamic_cast<Shared::Storage::StorageFolder*>(item.get());
    if (folder == nullptr) continue;
    std::unique_ptr<ScenarioTrigger> trigger = factory.CreateTrigger(world, *folder);
    if (trigger == nullptr) continue;
    ScenarioTrigger* raw = trigger.get();
    // Subscribed and listed before Activate, so that a trigger completing during its own
    // activation is still heard and OnTriggerComplete finds its subscription to remove.
    const uint64_t subscription = raw->OnComplete.Add([this](ScenarioTrigger& done) { OnTriggerComplete(done); });
    mCompletionSubscriptions.emplace_back(raw, subscription);
    raw->Activate(*this);
    // The trigger joins the list only after its activation, so until then FindTrigger does not see
    // it, nor those later in the data.
    mPveTriggers.push_back(std::move(trigger));
  }
}

// Needs the map's triggers to exist, because the factory gets mPveTriggers to tie the quests to;
// call it after Init. A further call adds to the quests already there.
void BasicBattleScript::CreateQuests(ITrustedWorldController& world, Shared::Storage::StorageFolder* from,
                                     IPVEScenarioManager* manager) {
  if (from == nullptr) return;
  PVEObjectFactory& factory = world.Factory().GetPVEObjectFactory();
  if (!mPveQuests) mPveQuests.emplace();
  for (const auto& item : from->Items()) {
    auto* folder = dynamic_cast<Shared::Storage::StorageFolder*>(item.get());
    if (folder == nullptr) continue;
    std::unique_ptr<PVEQuest> quest = factory.CreateQuest(*folder, mPveTriggers, world, manager);
    quest->StartInit();
    mPveQuests->push_back(std::move(quest));
  }
}

// The first completion also ends the subscription, so this runs once for a trigger. The trigger
// itself stays in mPveTriggers, where it is still ticked and can be found by id.
void BasicBattleScript::OnTriggerComplete(ScenarioTrigger& trigger) {
  trigger.Deactivate();
  for (size_t i = 0; i < mCompletionSubscriptions.size(); ++i) {
    if (mCompletionSubscriptions[i].first != &trigger) continue;
    trigger.OnComplete.Remove(mCompletionSubscriptions[i].second);
    mCompletionSubscriptions.erase(mCompletionSubscriptions.begin() + std::ptrdiff_t(i));
    break;
  }
}

void BasicBattleScript::Tick() {
  if (mWorld == nullptr) return;
  // Walked by index with the size read anew each time, so that the loop stays valid if the list
  // grows while a trigger ticks; an iterator would not. Deactivated triggers are not filtered out
  // here.
  for (size_t i = 0; i < mPveTriggers.size(); ++i) mPveTriggers[i]->Tick(*mWorld);
}

void BasicBattleScript::PostTick() {
  if (mWorld == nullptr) return;
  for (size_t i = 0; i < mPveTriggers.size(); ++i) mPveTriggers[i]->PostTick(*mWorld);
}

// Gives the first match, or null for an unknown id, in which case the four calls below do nothing.
ScenarioTrigger* BasicBattleScript::FindTrigger(Shared::ID<ScenarioTrigger> id) const {
  for (const auto& trigger : mPveTriggers) {
    if (trigger->ID() == id) return trigger.get();
  }
  return nullptr;
}

void BasicBattleScript::ActivateTrigger(Shared::ID<ScenarioTrigger> id) {
  if (ScenarioTrigger* trigger = FindTrigger(id)) trigger->Activate(*this);
}

void BasicBattleScript::DeactivateTrigger(Shared::ID<ScenarioTrigger> id) {
  if (ScenarioTrigger* trigger = FindTrigger(id)) trigger->Deactivate();
}

void BasicBattleScript::RestartTrigger(Shared::ID<ScenarioTrigger> id) {
  if (ScenarioTrigger* trigger = FindTrigger(id)) trigger->Restart(*this);
}

void BasicBattleScript::CompleteTriggerAction(Shared::ID<ScenarioTrigger> id, int32_t actionId) {
  if (ScenarioTrigger* trigger = FindTrigger(id)) trigger->CompleteAction(actionId);
}

// Looked up by id at each call instead of keeping a pointer to the unit. Null until the supervisor
// has spawned, and throughout on a peer that has its decoy.
IUnitImpl* BasicBattleScript::Supervisor() const {
  return mServerWorld != nullptr && mSupervisorId.IsValid() ? mServerWorld->FindUnitImpl(mSupervisorId) : nullptr;
}

// False means the cast may be tried again: there is no supervisor yet, or it is busy. True means
// there is nothing left to try, whether or not a command was issued.
bool BasicBattleScript::CastAbility(Common::AbilitySlotId slotId, const Common::UniversalTarget& universalTarget) {
  IUnitImpl* supervisor = Supervisor();
  if (supervisor == nullptr) return false;
  const TimeSpan idle = supervisor->CurrentIdlePeriod();
  if (idle.IsEmpty()) {
    // A busy supervisor is a normal state the cast action retries through:
    // the empty period's length is 0, asked without tripping its assert.
    Log::e("cant cast Ability " + std::to_string(int32_t(slotId.mId)) + " runTime 0");
    return false;
  }
  Battle::IAbilitySet* abilities = supervisor->AbilitySet();
  Common::IAbilitySlotInfo* slotInfo =
      abilities != nullptr ? abilities->GetSlotInfo(Common::AbilitySlotType::Active, slotId) : nullptr;
  // An empty slot counts as done, as otherwise the caller would go on retrying a cast that has no
  // ability behind it.
  if (slotInfo == nullptr) return true;
  // Drawn only once the cast is certain to be issued, so that refused tries use up no cast ids.
  // The cast is queued as a command and does not happen within this call.
  const ID<Common::ICastAttempt> castId(mServerWorld->CastIdSource()->GenNewId());
  mServerWorld->CommandSet().Push(Common::Commands::TryCastAbilityCommandData::Construct(
      supervisor->Id(), slotInfo->SlotType(), slotInfo->SlotTypeId(), universalTarget, slotInfo->AbilityId(), castId,
      true));
  return true;
}

void BasicBattleScript::ForceWin() {
  // The list exists only after CreateQuests was given quest data; a battle without it has nothing
  // to force.
  if (!mPveQuests) return;
  for (const auto& quest : *mPveQuests) quest->ForceDone();
}

void BasicBattleScript::OnSupervisorSpawned(SupervisorSpawner* spawner, IUnitImpl* unit) {
  // Once: the supervisor is never made again.
  (void)spawner;
  // A failed spawn leaves the id invalid, so Supervisor keeps returning null and CastAbility
  // false.
  if (unit != nullptr) mSupervisorId = unit->Id();
  Log::i(std::string(" Supervisor Spawned ") + (unit != nullptr ? "True" : "False"));
}

}  // namespace Shared::Battle::Trusted
