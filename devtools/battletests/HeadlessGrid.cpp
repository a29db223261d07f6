/*
 * Plays grids of battles, one per combination and seed, and turns the results into a shard and its
 * printable text. RunGridCommand finds and parses the input, loads a HeadlessContent and hands
 * both to RunAsyncTestGrid or RunBalanceGrid. These check their input first, then give
 * BattleGridRunner a lambda that builds the heroes and steps one battle through PlayOne; Finish
 * gathers the results. The workers share the content through pointers, so it must outlive the run,
 * while each worker has its own map. RunMergeCommand plays nothing: it decodes shard files, merges
 * them and prints through the same PrintGrid.
 */
#include "devtools/battletests/HeadlessGrid.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <span>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/content/ContentCheck.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "core/MD5Helper.h"
#include "devtools/battletests/AsyncTestCsv.h"
#include "meta/items/HeroDescriptions.h"
#include "battle/common/protocol/BattleResults.h"

namespace Devtools::BattleTests {

namespace Common = Shared::Battle::Common;
namespace Trusted = Shared::Battle::Trusted;
namespace Yal = Shared::CommonData::Yal;

namespace {

// The tested player and the enemy player of developer test battles.
const Common::ClientId TEST_PLAYER_ID(-11);
// Looked up in the topology that AsyncTopology builds for TEST_PLAYER_ID. A mission without this
// player gives InvalidRole, which RunAsyncTestGrid refuses when the preset has enemy heroes.
const Common::ClientId TEST_ENEMY_ID(-21);

// A missing description and a description without a name both give an empty text, so a balance
// label can be empty.
std::string NameOrEmpty(const Shared::CommonData::ItemBaseDescription* description) {
  return description != nullptr && description->Name() ? *description->Name() : std::string();
}

// A battle hero record of the item database's hero `heroItemId` with the
// weapon, the rune slots its grade opens and full health.
std::unique_ptr<Common::PlayerHero> GridHero(const HeadlessContent& content, int16_t heroItemId, int16_t grade,
                                             int16_t level, int16_t skinItemId, int16_t weaponItemId) {
  // Null for an unknown hero. The play lambdas use the result without a test, so the same id must
  // have passed HeroFault before any battle starts.
  const Yal::HeroItemDescription* hero = nullptr;
  if (!content.Items().Heroes.TryGetValue(heroItemId, hero) || hero == nullptr) return nullptr;
  // An unknown skin is no fault: the hero is then made with skin id -1.
  const Yal::HeroSkinItemDescription* skin = nullptr;
  const int16_t skinId =
      content.Items().HeroesSkins.TryGetValue(skinItemId, skin) && skin != nullptr ? skin->UnitSkinId : int16_t(-1);
  auto items = std::make_unique<Common::PlayerItems>();
  items->Hero = std::make_unique<Common::PlayerItem>(heroItemId);
  items->WeaponFirst = std::make_unique<Common::PlayerItem>(weaponItemId);
  items->Special = std::make_unique<Common::PlayerItem>(Common::PlayerItem::DEFAULT_SPECIAL_ITEM);
  return std::make_unique<Common::PlayerHero>(hero->HeroDescId, skinId, level, hero->GetRunesData(grade),
                                              std::nullopt, nullptr, std::move(items), 1.0f);
}

// Why the item database or the descriptions cannot make that hero; empty
// when they can.
std::string HeroFault(const HeadlessContent& content, const std::string& what, int16_t heroItemId) {
  // Two steps, because the item id and the unit description id are different numbers: the item
  // leads to HeroDescId, and that must exist among the unit descriptions. The first fault found is
  // the one returned.
  const Yal::HeroItemDescription* hero = nullptr;
  if (!content.Items().Heroes.TryGetValue(heroItemId, hero) || hero == nullptr) {
    return what + ": the item database has no hero " + std::to_string(heroItemId);
  }
  if (content.Descriptions().GetUnitDescription(hero->HeroDescId) == nullptr) {
    return what + ": hero " + std::to_string(heroItemId) + " names unit description " +
           std::to_string(hero->HeroDescId) + ", which the content lacks";
  }
  return {};
}

// Empty when the item exists, like HeroFault, so that callers can chain the checks and keep the
// first fault.
std::string EquipmentFault(const HeadlessContent& content, const std::string& what, int16_t itemId) {
  if (content.Items().Equipments.ContainsKey(itemId)) return {};
  return what + ": the item database has no equipment " + std::to_string(itemId);
}

// The health share of the role's first unit of that description at the
// end of the battle (0 when it is dead or gone).
float EndHealth(Trusted::TrustedLogic* world, Common::PlayerRole role, int16_t descriptionId) {
  // Also 0 when the host has no world, which reads the same as a dead hero.
  if (world == nullptr) return 0.0f;
  for (Trusted::IUnitImpl* unit : world->UnitRepository().All()) {
    // Role and description must both match, since the two sides may play the same hero. The first
    // match decides: if it is dead the answer is 0, even if a later unit would match too.
    if (unit == nullptr || unit->Role() != role || unit->DescriptionId() != descriptionId) continue;
    // The test on MaxHealth also keeps the division below from dividing by zero.
    if (!unit->IsAlive() || unit->MaxHealth() <= 0) return 0.0f;
    // Converted before dividing, so the fraction stays: 300 of 1200 gives 0.25.
    return float(unit->Health()) / float(unit->MaxHealth());
  }
  return 0.0f;
}

// What PlayOne hands back to the play lambdas. Hp2 stays 0 when the battle has no enemy hero.
struct PlayedBattle {
  Trusted::PveBattleOutcome Outcome;
  float Hp1 = 0.0f;
  float Hp2 = 0.0f;
};

// One battle of the host, stepped here so that the heroes' health can be
// read before the world goes.
bool PlayOne(const HeadlessContent& content, const Common::MissionInfo& mission, const Common::IMapData& map,
             Common::PlayerDataSet& players, const Trusted::PveHostOptions& options, int16_t heroDesc, int16_t enemyDesc, PlayedBattle& played,
             std::string& failure) {
  // The start refers to the mission, map, descriptions and players by address. They belong to the
  // caller and have to live until the host is done, which holds here because the host is local to
  // this call.
  Trusted::PveBattleStart start;
  start.Mission = &mission;
  start.Map = &map;
  start.Descriptions = &content.Descriptions();
  start.AiTemplates = content.AiTemplates();
  start.Players = &players;
  Trusted::AsyncPveBattleHost host(start, options);
  if (!host.Begin(failure)) return false;
  // All the work is in Tick, which steps the battle and returns false once there is nothing more
  // to step.
  while (host.Tick()) {
  }
  played.Hp1 = EndHealth(host.World(), host.Player(), heroDesc);
  // An enemyDesc of 0 means that no enemy hero was set up, as in the balance room; Hp2 then keeps
  // its 0.
  if (enemyDesc > 0 && host.World() != nullptr) {
    // The host is asked for its own player's role, but the enemy's role comes from the topology.
    // The arguments are those RunAsyncTestGrid used to place the enemy, and must stay equal to
    // them, or the health would be looked up under another role.
    const std::unique_ptr<Common::BattleTopology> topology =
        Common::BattleTopologyExt::AsyncTopology(TEST_PLAYER_ID, mission.Type, 1, false);
    played.Hp2 = EndHealth(host.World(), topology->FindPlayer(TEST_ENEMY_ID), enemyDesc);
  }
  // Ends the battle, so it has to follow both health readings.
  played.Outcome = host.End();
  // Without a result the battle counts as failed. The host's own reason is preferred; the fixed
  // phrase keeps the failure from being empty.
  if (played.Outcome.Result == nullptr) {
    failure = played.Outcome.Failure.empty() ? "the battle gave no result" : played.Outcome.Failure;
    return false;
  }
  return true;
}

// Looks at the first result filed under the test player. No result, a null one or any type but Win
// counts as not won.
bool PlayerWon(const Shared::Meta::BattleResult& result) {
  const std::vector<const Shared::Meta::BattlePlayerResult*> mine = result.PlayerResultsByID(TEST_PLAYER_ID.SerializeTo());
  return !mine.empty() && mine.front() != nullptr && mine.front()->ResultType() == Common::PlayerResultType::Win;
}

// Everything that varies within a grid is the seed; clock, time limit and powers are the same for
// each of its battles. The hero power serves as both TargetPower and SummPower.
Trusted::PveHostOptions HostOptions(const HeadlessGridOptions& grid, const GridBattle& battle, int32_t heroPower,
                                    int32_t missionPower) {
  Trusted::PveHostOptions options;
  options.Seed = battle.Seed;
  options.PlayerId = TEST_PLAYER_ID;
  options.Clock = grid.Clock;
  options.TimeLimitMs = grid.TimeLimitMs;
  options.TargetPower = heroPower;
  options.SummPower = heroPower;
  options.MissionPower = missionPower;
  options.TryIndex = INT32_MAX;
  return options;
}

// The battles of the options' shard, numbered in the whole grid.
std::vector<GridBattle> GridOf(int64_t combinations, const HeadlessGridOptions& options) {
  // The index counts through the whole grid, held or not, so that all shards agree on the numbers.
  // With 2 combinations, seeds 1 to 3 and shard 1 of 2, the indices run 0 to 5 and this shard
  // holds 1, 3 and 5: combination 0 with seed 2, then combination 1 with seeds 1 and 3.
  std::vector<GridBattle> battles;
  int64_t index = 0;
  for (int64_t c = 0; c < combinations; ++c) {
    // The seed is 64 bits wide so that the loop also ends when SeedLast is INT32_MAX; a 32-bit
    // counter would overflow there.
    for (int64_t seed = options.SeedFirst; seed <= options.SeedLast; ++seed, ++index) {
      if (GridShard::Holds(index, options.ShardIndex, options.ShardCount)) {
        // The callers refuse grids above MAX_BATTLES before they come here, which bounds the
        // numbers narrowed to 32 bits.
        battles.push_back(GridBattle{int32_t(index), int32_t(c), int32_t(seed)});
      }
    }
  }
  return battles;
}

// The shard of the played battles and its text in the report.
void Finish(HeadlessGridReport& report, GridDefinition definition, const std::string& fingerprint,
            const HeadlessGridOptions& options, const std::vector<GridBattle>& battles,
            const std::vector<GridBattleResult>& results) {
  // Completes the definition with what comes from the options. The caller has set the kind, name,
  // rows' head and labels; InputDigest is still empty, as only RunGridCommand has the input's
  // text.
  definition.SeedFirst = options.SeedFirst;
  definition.SeedLast = options.SeedLast;
  definition.TimeLimitMs = options.TimeLimitMs;
  definition.ClockTicks = options.Clock.Ticks();
  report.Shard = GridShardOf(std::move(definition), fingerprint, options.ShardIndex, options.ShardCount, battles,
                             results);
  // The text is composed from the shard, not from the raw results, so a direct run and a merged
  // one go through the same composition. Its parts are moved out, while the shard stays whole for
  // encoding.
  GridText text = ComposeGridText(report.Shard);
  report.Rows = std::move(text.Rows);
  report.Summary = std::move(text.Summary);
  report.Failures = std::move(text.Failures);
  report.Statistics = std::move(text.Statistics);
}

// A map of its own for each worker.
std::vector<std::unique_ptr<Common::IMapData>> WorkerMaps(HeadlessContent& content, const std::string& uid,
                                                          const HeadlessGridOptions& options, size_t battles) {
  std::vector<std::unique_ptr<Common::IMapData>> maps;
  // The play lambdas index this list by worker number, so the job count and battle count given
  // here must be the ones BattleGridRunner::Run gets. A map that does not load stays in the list
  // as null, which keeps the numbering and fails that worker's battles one by one.
  for (int32_t w = 0; w < BattleGridRunner::Workers(options.Jobs, battles); ++w) maps.push_back(content.LoadMap(uid));
  return maps;
}

// Checks the shard as well as the seeds, and leaves the reason in report.Error with Started still
// unset. Equal seeds are fine and mean one battle per combination.
bool SeedsValid(const HeadlessGridOptions& options, HeadlessGridReport& report) {
  if (options.SeedFirst > options.SeedLast) {
    report.Error = "the seeds run from " + std::to_string(options.SeedFirst) + " down to " +
                   std::to_string(options.SeedLast);
    return false;
  }
  // Shards count from 0, so 2/3 is the last of three and 3/3 is refused. A count of at least 1
  // also keeps GridShard::Holds from taking a remainder by zero.
  if (options.ShardCount < 1 || options.ShardCount > GridShard::MAX_SHARDS || options.ShardIndex < 0 ||
      options.ShardIndex >= options.ShardCount) {
    report.Error = "there is no shard " + std::to_string(options.ShardIndex) + "/" + std::to_string(options.ShardCount);
    return false;
  }
  return true;
}

}  // namespace

// --- Content ----------------------------------------------------------------

std::unique_ptr<HeadlessContent> HeadlessContent::Load(const std::filesystem::path& root, std::string& error) {
  Trusted::UnitType::EnsureRegistered();
  Common::TargetSelectorConstructor::RegisterAdditionalTargetSelectors();
  std::unique_ptr<HeadlessContent> content(new HeadlessContent(root));
  // From here on, an early return destroys the half-loaded content and so runs its destructor,
  // which has to cope with members that are still null.
  const Trusted::Content::ContentCheckResult check = Trusted::Content::ContentCheck::Run(content->mProvider);
  if (!check.Ok()) {
    error = "the content in '" + root.string() + "' fails its check";
    // Each fault goes on an indented line of its own below the headline, so the error can span
    // several lines.
    for (const std::string& line : check.Errors) error += "\n  " + line;
    return nullptr;
  }
  content->mMissions = content->mProvider.LoadMissionData();
  content->mDescriptions = content->mProvider.LoadUnitsDescriptions(Trusted::Content::ContentPaths::HERO_DESCRIPTIONS);
  content->mTemplates = content->mProvider.LoadAiTemplatesData();
  if (content->mMissions == nullptr || content->mDescriptions == nullptr || content->mTemplates == nullptr) {
    error = "the content in '" + root.string() + "' lacks its missions, unit descriptions or AI templates";
    return nullptr;
  }
  // Loads a map for each mission up front. One that does not load is no error here: the mission
  // just has no entry, Map gives null for it, and a grid that asks for that mission is refused.
  if (const auto* blocks = content->mMissions->DifficultiesList()) {
    for (const auto& block : *blocks) {
      if (block == nullptr) continue;
      for (const auto& chapter : block->ChaptersInfoList) {
        if (chapter == nullptr) continue;
        for (const auto& mission : chapter->MissionsInfo) {
          // A mission uid can be listed in more than one chapter or block; the first one found
          // decides and its map is loaded once.
          if (mission == nullptr || content->mMaps.ContainsKey(mission->Uid)) continue;
          std::unique_ptr<Common::IMapData> map = content->mProvider.LoadMapData(mission->PathToMapData);
          if (map != nullptr) content->mMaps.Add(mission->Uid, std::move(map));
        }
      }
    }
  }
  content->mItems = std::make_unique<Yal::ItemsDescriptions>();
  // The database finds its file under the content folder.
  if (!content->mItems->Load(root.string())) {
    error = "the item database of '" + root.string() + "' does not load: " + content->mItems->LoadError();
    return nullptr;
  }
  return content;
}

// The resets are static calls, not tied to this object, so they reach any other HeadlessContent
// alive at that moment as well. Keep one at a time.
HeadlessContent::~HeadlessContent() {
  // The factories stop reading this content's blobs.
  Trusted::StaticDataFactory::SetDataProvider(nullptr);
  Trusted::StaticDataFactory::Instance();
  Common::ResourceFactory::SetBlobData(Common::ResourceFactory::Bytes());
  Common::ResourceFactory::Instance();
}

// Null for an unknown uid. The mission belongs to the content and is valid as long as it lives.
const Common::MissionInfo* HeadlessContent::Mission(const std::string& uid) const {
  return mMissions != nullptr ? mMissions->GetMission(uid) : nullptr;
}

// The map loaded by Load, shared and constant. The grids use it to see that a mission is playable;
// the battles run on separate maps from LoadMap.
const Common::IMapData* HeadlessContent::Map(const std::string& uid) const {
  const std::unique_ptr<Common::IMapData>* map = mMaps.TryGet(uid);
  return map != nullptr ? map->get() : nullptr;
}

// Reads the map anew on each call and gives it to the caller. Null when the mission is unknown or
// its map does not load.
std::unique_ptr<Common::IMapData> HeadlessContent::LoadMap(const std::string& uid) {
  const Common::MissionInfo* mission = Mission(uid);
  return mission != nullptr ? mProvider.LoadMapData(mission->PathToMapData) : nullptr;
}

// Combines the provider's fingerprint for this mission's map with the MD5 of the item database's
// file, and hashes the two together, so a change to either gives another fingerprint. Shards with
// different fingerprints do not merge.
std::string HeadlessContent::Fingerprint(const std::string& missionUid) const {
  const Common::MissionInfo* mission = Mission(missionUid);
  if (mission == nullptr) return {};
  const std::optional<std::string> battle = mProvider.BattleFingerprint(mission->PathToMapData);
  Trusted::Content::LoadFault fault;
  const std::optional<std::vector<uint8_t>> items =
      mProvider.ReadFile("Assets/LogicResources/Runtime/Data/" + mItems->FileName() + ".bytes", fault);
  // An empty text stands for no fingerprint: one of the two parts could not be read.
  if (!battle || !items) return {};
  return Shared::MD5Helper::GetMd5Hash(*battle + Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(*items)));
}

// Plain pointers in the order of the loaded data; the templates stay owned by the content.
std::vector<const Common::AiTemplateDescData*> HeadlessContent::AiTemplates() const {
  std::vector<const Common::AiTemplateDescData*> templates;
  for (const auto& t : mTemplates->data) templates.push_back(t.get());
  return templates;
}

// --- Asynchronous test ------------------------------------------------------

HeadlessGridReport RunAsyncTestGrid(const AsyncTestSettings& settings, HeadlessContent& content,
                                    const HeadlessGridOptions& options) {
  // Whatever refuses the whole grid is checked before Started is set. After that a problem
  // concerns one battle and is kept in its result, so the others still play.
  HeadlessGridReport report;
  if (!SeedsValid(options, report)) return report;
  const std::string& missionUid = settings.MissionToPlay();
  const Common::MissionInfo* mission = content.Mission(missionUid);
  // A mission whose map did not load is refused with the same message as one that does not exist.
  if (mission == nullptr || content.Map(missionUid) == nullptr) {
    report.Error = "preset '" + settings.name + "': the content has no mission '" + missionUid + "'";
    return report;
  }
  // Player and enemy heroes are checked alike, with all their weapons, because the play lambda
  // uses what GridHero returns without testing it.
  for (const auto* heroes : {&settings.playerHeroes, &settings.enemyHeroes}) {
    for (const AsyncTestHeroSettings& hero : *heroes) {
      const std::string what = "preset '" + settings.name + "', hero '" + hero.name + "'";
      std::string fault = HeroFault(content, what, hero.heroItemId);
      for (const AsyncTestEquipmentSettings& weapon : hero.weaponsList.weaponsItemIds) {
        // Skipped once there is a fault, so the first one is what gets reported.
        if (fault.empty()) fault = EquipmentFault(content, what, weapon.itemId);
      }
      if (!fault.empty()) {
        report.Error = fault;
        return report;
      }
    }
  }
  const std::unique_ptr<Common::BattleTopology> topology =
      Common::BattleTopologyExt::AsyncTopology(TEST_PLAYER_ID, mission->Type, 1, false);
  const Common::PlayerRole playerRole = topology->FindPlayer(TEST_PLAYER_ID);
  const Common::PlayerRole enemyRole = topology->FindPlayer(TEST_ENEMY_ID);
  // Without enemy heroes in the preset, a mission that lacks an enemy player is fine. With them,
  // there would be no role to add them under.
  if (!settings.enemyHeroes.empty() && enemyRole == Common::PlayerRole::InvalidRole) {
    report.Error = "preset '" + settings.name + "': mission '" + missionUid +
                   "' has no enemy player for its enemy heroes";
    return report;
  }
  const int64_t count = settings.BattleCount();
  // Widened before subtracting, so that even the full 32-bit seed range does not overflow. Seeds 1
  // to 50 give 50.
  const int64_t seeds = int64_t(options.SeedLast) - options.SeedFirst + 1;
  // The limit is on the whole grid, not on this shard's part, so all shards of a grid are accepted
  // or refused alike.
  if (count * seeds > AsyncTestSettings::MAX_BATTLES) {
    report.Error = "preset '" + settings.name + "': " + std::to_string(count * seeds) + " battles, more than " +
                   std::to_string(AsyncTestSettings::MAX_BATTLES);
    return report;
  }
  report.Started = true;
  const std::vector<GridBattle> battles = GridOf(count, options);
  const std::vector<std::unique_ptr<Common::IMapData>> maps = WorkerMaps(content, missionUid, options, battles.size());

  std::vector<std::string> labels;
  // One label per combination in combination order, including those of which this shard holds no
  // battle; shards merge only with equal definitions.
  for (int32_t c = 0; c < count; ++c) {
    int32_t h = -1, w = -1, e = -1;
    settings.GetIndices(c, h, w, e);
    const AsyncTestHeroSettings& hero = settings.playerHeroes[size_t(h)];
    std::string label = "hero " + hero.name + ", weapon " +
                        std::to_string(hero.weaponsList.weaponsItemIds[size_t(w)].itemId);
    // The index stays negative when the preset has no enemies, and the label then leaves the enemy
    // out.
    if (e >= 0) label += ", enemy " + settings.enemyHeroes[size_t(e)].name;
    // Counted from 1 for the reader: with 3 repetitions, combination 7 gives 7 % 3 + 1, so
    // repetition 2.
    label += ", repetition " + std::to_string(c % settings.repetitionsCount + 1);
    labels.push_back(label);
  }

  // May run on several workers at a time, so it builds its heroes and player data anew for each
  // battle and only reads what it captures by reference. The worker number picks the map that no
  // other worker uses.
  auto play = [&](const GridBattle& battle, int32_t worker) {
    GridBattleResult result;
    int32_t h = -1, w = -1, e = -1;
    settings.GetIndices(battle.Combination, h, w, e);
    const AsyncTestHeroSettings& heroSettings = settings.playerHeroes[size_t(h)];
    const AsyncTestEquipmentSettings& weapon = heroSettings.weaponsList.weaponsItemIds[size_t(w)];
    std::unique_ptr<Common::PlayerHero> hero =
        GridHero(content, heroSettings.heroItemId, heroSettings.grade, heroSettings.level, heroSettings.skinItemId,
                 weapon.itemId);
    // Read before the hero is moved into the list below, after which the pointer is empty.
    // EndHealth finds the hero's unit by this id.
    const int16_t heroDesc = hero->HeroId();
    std::vector<std::unique_ptr<Common::PlayerHero>> mine;
    mine.push_back(std::move(hero));
    Common::PlayerDataSet players;
    players.Add(playerRole, Common::PlayerData::CreatePlayerData(std::move(mine), std::string()));
    const AsyncTestHeroSettings* enemySettings = e >= 0 ? &settings.enemyHeroes[size_t(e)] : nullptr;
    // Stays 0 without an enemy, which tells PlayOne to skip the enemy's health.
    int16_t enemyDesc = 0;
    if (enemySettings != nullptr) {
      // The enemy always takes its first weapon.
      std::unique_ptr<Common::PlayerHero> enemy =
          GridHero(content, enemySettings->heroItemId, enemySettings->grade, enemySettings->level,
                   enemySettings->skinItemId, enemySettings->weaponsList.weaponsItemIds.front().itemId);
      enemyDesc = enemy->HeroId();
      std::vector<std::unique_ptr<Common::PlayerHero>> theirs;
      theirs.push_back(std::move(enemy));
      players.Add(enemyRole, Common::PlayerData::CreatePlayerData(std::move(theirs), std::string()));
    }
    PlayedBattle played;
    const Trusted::PveHostOptions host =
        HostOptions(options, battle, settings.heroPower, settings.missionPower);
    const Common::IMapData* map = maps[size_t(worker)].get();
    // The map was loaded per worker, so a failed load costs just the battles that land on this
    // worker.
    if (map == nullptr) {
      result.Failure = "the map of mission '" + missionUid + "' does not load";
      return result;
    }
    // PlayOne has written the reason into the result, and Played is still false, which marks the
    // battle as failed.
    if (!PlayOne(content, *mission, *map, players, host, heroDesc, enemyDesc, played, result.Failure)) return result;
    const Shared::Meta::BattleResult& outcome = *played.Outcome.Result;
    result.Played = true;
    result.Win = PlayerWon(outcome);
    result.DurationMs = int64_t(outcome.Duration());
    AsyncTestRow row;
    // The grid's fixed clock instead of the time of day, so that repeated runs and separate shards
    // write the same bytes.
    row.time = options.Clock;
    row.preset = settings.name;
    row.heroId1 = heroSettings.heroItemId;
    row.heroName1 = heroSettings.name;
    row.heroId2 = enemySettings != nullptr ? enemySettings->heroItemId : 0;
    row.heroName2 = enemySettings != nullptr ? enemySettings->name : std::string();
    row.weapon1 = weapon.itemId;
    row.weapon2 = enemySettings != nullptr ? enemySettings->weaponsList.weaponsItemIds.front().itemId : 0;
    row.playerWin = result.Win;
    row.hp1 = played.Hp1;
    row.hp2 = played.Hp2;
    // From milliseconds to seconds: 45500 becomes 45.5. The statistics use the whole milliseconds
    // in DurationMs.
    row.duration = float(outcome.Duration()) / 1000.0f;
    row.mission = settings.missionUid;
    row.missionType = settings.missionType;
    row.missionPower = settings.missionPower;
    row.heroPower = settings.heroPower;
    result.Row = AsyncTestCsv::Row(row);
    return result;
  };
  // GridShardOf pairs results with battles by position, so both lists have to stay in the same
  // order.
  const std::vector<GridBattleResult> results = BattleGridRunner::Run(battles, options.Jobs, play, options.Executor);
  GridDefinition definition;
  definition.What = GridDefinition::Kind::AsyncTest;
  definition.Name = settings.name;
  definition.RowsHead = AsyncTestCsv::Header();
  definition.Labels = std::move(labels);
  Finish(report, std::move(definition), content.Fingerprint(missionUid), options, battles, results);
  return report;
}

// --- Balance room -----------------------------------------------------------

HeadlessGridReport RunBalanceGrid(const BalanceRoomSettings& settings, HeadlessContent& content,
                                  const HeadlessGridOptions& options) {
  using TestType = BalanceRoomSettings::TestType;
  HeadlessGridReport report;
  if (!SeedsValid(options, report)) return report;
  const Common::MissionInfo* mission = content.Mission(settings.MissionID);
  if (mission == nullptr || content.Map(settings.MissionID) == nullptr) {
    report.Error = "balance room: the content has no mission '" + settings.MissionID + "'";
    return report;
  }
  // The fixed hero and weapon are both checked, although a test type replaces one of them with the
  // item of the slot.
  std::string fault = HeroFault(content, "balance room, the hero", settings.HeroItemId);
  if (fault.empty()) fault = EquipmentFault(content, "balance room, the hero's weapon", settings.WeaponItemId);
  std::vector<std::string> labels;
  // Stops at the first faulty slot. The labels may then be incomplete, which does not matter
  // because the grid is refused below.
  for (size_t slot = 0; slot < settings.Items.size() && fault.empty(); ++slot) {
    const int16_t id = settings.Items[slot];
    const std::string what = "balance room, slot " + std::to_string(slot);
    const Shared::CommonData::ItemBaseDescription* description = nullptr;
    // The test type says what the slots hold, and so which table the id must be in: heroes or
    // weapons.
    if (settings.TargetTestType == TestType::HEROES) {
      fault = HeroFault(content, what, id);
      const Yal::HeroItemDescription* hero = nullptr;
      if (content.Items().Heroes.TryGetValue(id, hero)) description = hero;
    } else {
      const Yal::WeaponItemDescription* weapon = nullptr;
      if (!content.Items().Weapons.TryGetValue(id, weapon) || weapon == nullptr) {
        fault = what + ": the item database has no weapon " + std::to_string(id);
      }
      description = weapon;
    }
    // Exactly one label per slot, even an empty one, because the battle's combination number
    // indexes both Items and labels.
    labels.push_back(NameOrEmpty(description));
  }
  if (!fault.empty()) {
    report.Error = fault;
    return report;
  }
  const int64_t seeds = int64_t(options.SeedLast) - options.SeedFirst + 1;
  // As in the asynchronous test, this counts the whole grid and not the shard: 10 slots with seeds
  // 1 to 50 make 500 battles.
  if (int64_t(settings.Items.size()) * seeds > AsyncTestSettings::MAX_BATTLES) {
    report.Error = "balance room: " + std::to_string(int64_t(settings.Items.size()) * seeds) +
                   " battles, more than " + std::to_string(AsyncTestSettings::MAX_BATTLES);
    return report;
  }
  const std::unique_ptr<Common::BattleTopology> topology =
      Common::BattleTopologyExt::AsyncTopology(TEST_PLAYER_ID, mission->Type, 1, false);
  // Just the tested player is placed; the balance room adds no enemy hero of its own.
  const Common::PlayerRole playerRole = topology->FindPlayer(TEST_PLAYER_ID);
  report.Started = true;
  const std::vector<GridBattle> battles = GridOf(int64_t(settings.Items.size()), options);
  const std::vector<std::unique_ptr<Common::IMapData>> maps =
      WorkerMaps(content, settings.MissionID, options, battles.size());
  auto play = [&](const GridBattle& battle, int32_t worker) {
    GridBattleResult result;
    const int16_t slotItem = settings.Items[size_t(battle.Combination)];
    const bool heroes = settings.TargetTestType == TestType::HEROES;
    // The slot's item takes the place of whatever is being compared: in a hero test it is the
    // hero, with the fixed weapon, and otherwise it is the weapon, for the fixed hero.
    std::unique_ptr<Common::PlayerHero> hero =
        GridHero(content, heroes ? slotItem : settings.HeroItemId, settings.HeroGrade, settings.HeroLevel, 0,
                 heroes ? settings.WeaponItemId : slotItem);
    const int16_t heroDesc = hero->HeroId();
    std::vector<std::unique_ptr<Common::PlayerHero>> mine;
    mine.push_back(std::move(hero));
    Common::PlayerDataSet players;
    players.Add(playerRole, Common::PlayerData::CreatePlayerData(std::move(mine), std::string()));
    PlayedBattle played;
    // The room's TargetPower is passed as the mission's power; the host option of the same name
    // gets the hero power instead.
    const Trusted::PveHostOptions host =
        HostOptions(options, battle, settings.HeroPower, settings.TargetPower);
    const Common::IMapData* map = maps[size_t(worker)].get();
    if (map == nullptr) {
      result.Failure = "the map of mission '" + settings.MissionID + "' does not load";
      return result;
    }
    // The 0 stands for no enemy hero, so Hp2 is not read; the balance lines do not use either
    // health.
    if (!PlayOne(content, *mission, *map, players, host, heroDesc, 0, played, result.Failure)) return result;
    result.Played = true;
    result.Win = PlayerWon(*played.Outcome.Result);
    result.DurationMs = int64_t(played.Outcome.Result->Duration());
    // The play time in whole seconds of battle time.
    result.Row = BalanceRoomSettings::ResultLine(settings.TargetTestType, labels[size_t(battle.Combination)],
                                                 played.Outcome.GameTimeMs / 1000, settings.MissionID);
    return result;
  };
  const std::vector<GridBattleResult> results = BattleGridRunner::Run(battles, options.Jobs, play, options.Executor);
  GridDefinition definition;
  definition.What = GridDefinition::Kind::Balance;
  // The buffer starts with an empty line.
  definition.RowsHead = "\n";
  // The play lambda reads the labels by reference, so they may be moved away only after Run has
  // returned.
  definition.Labels = std::move(labels);
  Finish(report, std::move(definition), content.Fingerprint(settings.MissionID), options, battles, results);
  return report;
}

// --- Command line -----------------------------------------------------------

namespace {

// The commands' exit codes. The higher ones mean that no complete output came about: 2 when the
// shard file could not be written, 3 when the input, content or shards were refused.
constexpr int GRID_ALL_PLAYED = 0;
constexpr int GRID_SOME_FAILED = 1;
constexpr int GRID_UNWRITTEN = 2;
constexpr int GRID_REFUSED = 3;

// The grid's text on `out`, its failed battles on `err`; the exit code.
int PrintGrid(const GridText& lines, std::FILE* out, std::FILE* err) {
  std::fputs(lines.Out().c_str(), out);
  // Flushed before the failures are printed, so that the rows come first when both streams go to
  // the same place.
  std::fflush(out);
  for (const std::string& failure : lines.Failures) std::fprintf(err, "client: %s\n", failure.c_str());
  return lines.Failures.empty() ? GRID_ALL_PLAYED : GRID_SOME_FAILED;
}

// Whole or not at all: the bytes go to "<path>.part", which then takes the
// path's place, so that a task killed half-way leaves no file that looks
// like a shard.
bool WriteShardFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& failure) {
  std::filesystem::path part = path;
  // Next to the target, in the same folder, so that the final rename does not have to cross file
  // systems.
  part += ".part";
  std::FILE* file = std::fopen(part.string().c_str(), "wb");
  if (file == nullptr) {
    failure = std::strerror(errno);
    return false;
  }
  // A short write is a failure too. Its errno is saved at once, because fclose may overwrite it.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int saved = errno;
  // Closing writes out what is still buffered, so a full disk may show up only here. The file is
  // closed even when the write failed.
  const bool closed = std::fclose(file) == 0;
  std::error_code error;
  if (!written || !closed) {
    // If the write went through, the close failed and errno is its own; otherwise the saved one
    // tells the cause.
    failure = std::strerror(written ? errno : saved);
    std::filesystem::remove(part, error);
    return false;
  }
  // Replaces a file that already has this name, so running a shard again overwrites its old
  // result.
  std::filesystem::rename(part, path, error);
  if (error) {
    // Taken before the remove below, which reuses the same error variable.
    failure = error.message();
    std::filesystem::remove(part, error);
    return false;
  }
  return true;
}

bool ReadText(const std::filesystem::path& path, std::string& text, std::string* why = nullptr) {
  std::error_code error;
  // Tested first because on some platforms a folder can be opened like a file and fails only when
  // read, with a less helpful reason.
  if (std::filesystem::is_directory(path, error)) {
    if (why != nullptr) *why = "it is a folder, not a file";
    return false;
  }
  // Cleared so that an old value is not reported as this call's reason. Where the library sets
  // none, a general code stands in.
  errno = 0;
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  if (file == nullptr) {
    if (why != nullptr) *why = std::strerror(errno != 0 ? errno : ENOENT);
    return false;
  }
  text.clear();
  char buffer[8192];
  // Copied by length, so zero bytes survive; RunMergeCommand reads binary shards this way. A read
  // of 0 ends the loop at the end of the file and on an error alike, and ferror then tells them
  // apart.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  const bool ok = std::ferror(file) == 0;
  if (!ok && why != nullptr) *why = std::strerror(errno != 0 ? errno : EIO);
  std::fclose(file);
  return ok;
}

// The names of the asynchronous test presets in `folder` (the files that
// hold an <AsyncTestSettings>), sorted.
std::string PresetNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // A folder that is missing or stops reading ends the loop without an exception; the names found
  // so far are used, or "none".
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() != ".xml") continue;
    std::string text;
    // A file that does not read is left out silently, since this list is only a hint within
    // another error message.
    if (ReadText(it->path(), text) && text.find("<AsyncTestSettings") != std::string::npos) {
      names.push_back(it->path().stem().string());
    }
  }
  // The order in which a folder lists its files is not defined; sorting makes the message the same
  // each time.
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined.empty() ? std::string("none") : joined;
}

// Takes an optional minus and then digits only: no plus sign, no spaces. The seed is left
// untouched when the text is refused.
bool ParseSeed(const std::string& text, int32_t& seed) {
  if (text.empty()) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
    // Stops long numbers before they can overflow 64 bits. The bound is one above INT32_MAX
    // because 2147483648 is still needed for the negative end; without a minus it is refused by
    // the range test below.
    if (value > int64_t(INT32_MAX) + 1) return false;
  }
  if (text[0] == '-') value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  seed = int32_t(value);
  return true;
}

}  // namespace

bool ParseSeedRange(const std::string& text, int32_t& first, int32_t& last) {
  // The dash between the two numbers, not a leading minus.
  const size_t dash = text.find('-', 1);
  // One number is a range of one seed. As the search starts at the second character, "-5" has no
  // dash and gives -5 to -5; an empty text ends up here too and is refused by ParseSeed.
  if (dash == std::string::npos) {
    if (!ParseSeed(text, first)) return false;
    last = first;
    return true;
  }
  // Splits at the first dash after the start: "1-50" gives 1 and 50, "-5--2" gives -5 and -2. A
  // falling range such as "9-3" is refused, but may already have set first and last, so use them
  // only after true.
  return ParseSeed(text.substr(0, dash), first) && ParseSeed(text.substr(dash + 1), last) && first <= last;
}

int RunGridCommand(const GridCommand& command, std::FILE* out, std::FILE* err) {
  std::filesystem::path input = command.Input;
  std::string name;
  std::error_code error;
  bool byName = false;
  // A slash or the .xml ending marks the input as a path. A bare word is still taken as a file if
  // one of that name exists, and as a preset's name otherwise. Balance lists are always files.
  const bool path = command.Input.find('/') != std::string::npos || input.extension() == ".xml";
  if (command.What == GridCommand::Kind::AsyncTest && !path && !std::filesystem::is_regular_file(input, error)) {
    // A preset's name: the file of that name in the preset folder.
    byName = true;
    name = command.Input;
    input = command.PresetFolder / (command.Input + ".xml");
  } else {
    // The file's name without folder and ending: "presets/duel.xml" gives "duel".
    name = input.stem().string();
  }
  std::string text;
  if (byName && !std::filesystem::exists(input, error)) {
    // Neither a file nor a preset's name: the names that would do.
    std::fprintf(err, "client: there is no preset '%s' (no file '%s'); the presets in '%s': %s\n", name.c_str(),
                 input.string().c_str(), command.PresetFolder.string().c_str(),
                 PresetNames(command.PresetFolder).c_str());
    return GRID_REFUSED;
  }
  // Also reached for a preset's name whose file exists but cannot be opened.
  if (std::string why; !ReadText(input, text, &why)) {
    std::fprintf(err, "client: %s '%s' cannot be read: %s\n",
                 command.What == GridCommand::Kind::AsyncTest ? "the preset" : "the balance list",
                 input.string().c_str(), why.c_str());
    return GRID_REFUSED;
  }
  std::string reason;
  std::optional<AsyncTestSettings> preset;
  std::optional<BalanceRoomSettings> balance;
  // Exactly one of the two readers runs, so at most one of the optionals is set, and the choice of
  // grid below can rest on whether the preset is.
  if (command.What == GridCommand::Kind::AsyncTest) {
    preset = ReadAsyncTestPreset(text, name, reason);
  } else {
    balance = ReadBalanceRoomFile(text, reason);
  }
  if (!preset && !balance) {
    std::fprintf(err, "client: %s: %s\n", input.string().c_str(), reason.c_str());
    return GRID_REFUSED;
  }
  // Loaded after the input has been parsed, so that a mistake in a small file is reported without
  // first loading all the content.
  const std::unique_ptr<HeadlessContent> content = HeadlessContent::Load(command.Content, reason);
  if (content == nullptr) {
    std::fprintf(err, "client: %s\n", reason.c_str());
    return GRID_REFUSED;
  }
  HeadlessGridReport report = preset ? RunAsyncTestGrid(*preset, *content, command.Options)
                                     : RunBalanceGrid(*balance, *content, command.Options);
  if (!report.Started) {
    std::fprintf(err, "client: %s\n", report.Error.c_str());
    return GRID_REFUSED;
  }
  // The digest is over the file's exact bytes, so shards played from inputs that differ even in
  // white space do not merge. It has to be set before the shard is encoded below.
  report.Shard.Definition.InputDigest =
      Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  const GridText lines = ComposeGridText(report.Shard);
  // With an output file the rows go into the shard, and the console gets a one-line account of it
  // instead.
  if (!command.Out.empty()) {
    std::string failure;
    if (!WriteShardFile(command.Out, EncodeGridShard(report.Shard), failure)) {
      std::fprintf(err, "client: the shard cannot be written to '%s': %s\n", command.Out.string().c_str(),
                   failure.c_str());
      return GRID_UNWRITTEN;
    }
    const GridShard& shard = report.Shard;
    std::fprintf(out, "shard %d/%d: %zu of the grid's %lld battles, %zu failed, in '%s'\n", shard.Index, shard.Count,
                 shard.Battles.size(), static_cast<long long>(shard.Definition.Battles()), lines.Failures.size(),
                 command.Out.string().c_str());
    std::fflush(out);
    for (const std::string& line : lines.Failures) std::fprintf(err, "client: %s\n", line.c_str());
    // Zero even if battles failed: the shard carries their reasons, and merging it prints them
    // again and then gives the code for failed battles.
    return GRID_ALL_PLAYED;
  }
  return PrintGrid(lines, out, err);
}

int RunMergeCommand(const std::vector<std::string>& files, std::FILE* out, std::FILE* err) {
  std::vector<NamedGridShard> shards;
  for (const std::string& file : files) {
    std::error_code error;
    std::string bytes;
    // One unreadable or damaged file refuses the whole merge, as the grid could not be complete
    // without it.
    if (!std::filesystem::is_regular_file(file, error) || !ReadText(file, bytes)) {
      std::fprintf(err, "client: the shard '%s' does not read\n", file.c_str());
      return GRID_REFUSED;
    }
    NamedGridShard named;
    // Kept with the shard so that MergeGridShards can name the file in its errors.
    named.Name = file;
    std::string reason;
    if (!DecodeGridShard(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                         named.Shard, reason)) {
      std::fprintf(err, "client: the shard '%s' %s\n", file.c_str(), reason.c_str());
      return GRID_REFUSED;
    }
    shards.push_back(std::move(named));
  }
  GridShard merged;
  std::string reason;
  // Files may come in any order; an empty list, a shard given twice and a missing one are refused
  // here.
  if (!MergeGridShards(shards, merged, reason)) {
    std::fprintf(err, "client: %s\n", reason.c_str());
    return GRID_REFUSED;
  }
  // The merged shard holds all the battles by now, so the single shards are dropped before the
  // text is composed, to keep fewer copies of the rows in memory.
  shards.clear();
  // The same printing as a direct run without an output file, so the exit code again tells whether
  // a battle failed in any shard.
  return PrintGrid(ComposeGridText(merged), out, err);
}

}  // namespace Devtools::BattleTests
