/*
 * Keeps a constant table of model ids and names, and a locked list of the C++ types that stand
 * behind those ids. Register checks a type against the table and records how to build its
 * constructor, but puts nothing into Serializer::ModelFactory. The RegistrateProtoModels helpers
 * later look up table rows in the list and append what they find, so a layer has to register its
 * types before the helper runs. ClearProtoModels empties the factory and leaves the list alone, so
 * the helpers can fill the factory again.
 */
#include "battle/common/model/BattleModelIds.h"

#include <array>
#include <mutex>

#include "log/Log.h"

namespace Shared::Battle::Common {

namespace {

// The rows are not sorted by id: 2713, 2737, 2738 and 4867 follow 7000, and row 5 is last. A row
// more than ROWS_COUNT does not compile, but a row too few does and leaves a last entry with id 0
// and an empty name.
constexpr std::array<BattleModelRow, BattleModelIds::ROWS_COUNT> ROWS = {{
    {1, "MessageWrapper"},
    {2, "BattleDescription"},
    {3, "TrustedLogicTickData"},
    {4, "UntrustedLogicTickData"},
    {6, "SetActiveHeroCommandData"},
    {7, "TryCastAbilityCommandData"},
    {8, "TryCancelAbilityCommandData"},
    {9, "PlayerMessageCommandData"},
    {10, "BattleLoadingProgress"},
    {11, "UpdateAggroDataCommandData"},
    {12, "AbilityContextParams"},
    {13, "TryGetTrustedUnitInfoCommandData"},
    {14, "SendAfkStateCommandData"},
    {15, "TryUpgradeAbilityCommandData"},
    {16, "ReloadAbilitySlotClipCommandData"},
    {17, "TryBuyBattleItemCommandData"},
    {18, "TrySellBattleItemCommandData"},
    {19, "PreorderBattleItemCommandData"},
    {20, "BattleTopology"},
    {22, "StatisticsModel"},
    {23, "SummaryTeamStatisticsModel"},
    {24, "SummaryHeroStatisticsModel"},
    {25, "EntitiesUpdateMessage"},
    {30, "SyncTimeMessage"},
    {31, "StatisticsMessage"},
    {32, "TimeScaleMessage"},
    {33, "UnitCreateMessage"},
    {37, "DispatchCreateMessage"},
    {40, "RefreshAIPolicyMessage"},
    {41, "SetAreaPassabilityMessage"},
    {42, "ChangeControllableUnitSetMessage"},
    {43, "SpawnTimesMessage"},
    {44, "TrustedUnitInfoMessage"},
    {45, "InitialPassabilityMessage"},
    {46, "AbilityParamValue"},
    {50, "CheatResponse"},
    {60, "RespawnCommandData"},
    {70, "AbilitySetData"},
    {71, "AbilitySlotData"},
    {72, "AbilitySlotItemData"},
    {101, "HPChange"},
    {103, "DisconnectMessage"},
    {104, "KillUnit"},
    {107, "CheatCommandData"},
    {108, "MoveCameraToPoint"},
    {109, "ReturnCameraToPlayer"},
    {110, "TryCastResult"},
    {111, "EndBattle"},
    {112, "PlayerPing"},
    {113, "SurrenderState"},
    {114, "PlayerChatMessage"},
    {115, "ChangeResource"},
    {116, "PlayAnimationOnCamera"},
    {200, "ResourcesList"},
    {201, "ResourcesList.UnitResource"},
    {202, "ResourcesList.AbilityResource"},
    {230, "UnitShapesMapData"},
    {1000, "ObjectValueChar"},
    {1001, "ObjectValueFloat"},
    {1002, "ObjectValueDouble"},
    {1003, "ObjectValueShort"},
    {1004, "ObjectValueByte"},
    {1005, "ObjectValueLong"},
    {1006, "ObjectValueBoolean"},
    {1007, "ObjectValueInt"},
    {1008, "ObjectValueString"},
    {1009, "ObjectValueShortArray"},
    {1050, "SpawnTimes"},
    {1052, "CloseConnection"},
    {2000, "InstantiateTemplateMessage"},
    {2001, "DestroyInstance"},
    {2002, "SetTextMessage"},
    {2003, "SetEntityProperty"},
    {2004, "RemoveEntityProperty"},
    {3048, "CheatData"},
    {3104, "BattlePlayerStats"},
    {3105, "BattleTeamStats"},
    {3256, "ItemsUpdate"},
    {3257, "HeroItem"},
    {3258, "HeroShardItem"},
    {3259, "WeaponItem"},
    {3260, "WeaponShardItem"},
    {3261, "CoreBuildingItem"},
    {3262, "CurrencyItem"},
    {3263, "StoryMissionsBuildingItem"},
    {3264, "StoryAct"},
    {3265, "StoryMission"},
    {3267, "HeroBuildingItem"},
    {3268, "WeaponBuildingItem"},
    {3269, "ContainerItem"},
    {3270, "AccountClientItem"},
    {3271, "PlayerDataClient"},
    {4017, "SystemMessage"},
    {6000, "PlayerDataSet"},
    {6001, "PlayerData"},
    {6002, "PlayerHero"},
    {6003, "PlayerItems"},
    {6004, "PlayerItem"},
    {6005, "MetaRpgParam"},
    {6006, "AbilityLevel"},
    {7000, "DebugUniversalBlueprint"},
    {2713, "HandlerResponse"},
    {2737, "BattleOverallLoadingProgress"},
    {2738, "BattleOverallLoadingProgress.BattleProgressPair"},
    {4867, "InitRestrictions"},
    {BattleModelIds::EXT_ROW_ID, "MoveToCommandData"},
}};

// The registered rows, in registration order. Filled at start-up and by
// tests; a lock because nothing guarantees one thread for that.
struct Registrations {
  std::mutex Lock;
  std::vector<BattleModelIds::Registration> Rows;
};

// The local static is built on the first call, so registering also works during the static
// initialisation of another source file.
Registrations& TheRegistrations() {
  static Registrations registrations;
  return registrations;
}

// The class name a row expects of a type: the part after the last '.'.
std::string_view ClassNameOfRow(std::string_view name) {
  // "ResourcesList.UnitResource" has its dot at position 13, so the result is "UnitResource";
  // "KillUnit" has none and comes back whole. The result is a view into the given name, not a
  // copy.
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

void AppendRow(const BattleModelRow& row) {
  // The maker is copied under the lock but called after the block has ended. The mutex is not
  // recursive, so a maker that came back to Register or Registered while it was held would lock it
  // twice. When no registration has the id, make stays empty and the row is skipped without an
  // error line.
  BattleModelIds::MakeConstructor make;
  {
    Registrations& r = TheRegistrations();
    std::lock_guard<std::mutex> guard(r.Lock);
    for (const BattleModelIds::Registration& reg : r.Rows) {
      if (reg.Id == row.Id) {
        make = reg.Make;
        break;
      }
    }
  }
  if (make) Serializer::ModelFactory::Append(row.Id, make());
}

}  // namespace

std::span<const BattleModelRow> BattleModelIds::Table() { return std::span<const BattleModelRow>(ROWS); }

const BattleModelRow* BattleModelIds::Find(uint16_t id) {
  // A linear scan, because the unsorted table rules out a binary search. The returned pointer
  // refers to static data and stays valid.
  for (const BattleModelRow& row : ROWS) {
    if (row.Id == id) return &row;
  }
  return nullptr;
}

bool BattleModelIds::Register(uint16_t id, std::string_view typeName, std::type_index type, bool pooled,
                              MakeConstructor make) {
  const BattleModelRow* row = Find(id);
  if (row == nullptr) {
    Log::e("Battle model id {0} is not in the table", id);
    return false;
  }
  if (ClassNameOfRow(row->Name) != typeName) {
    Log::e("Battle model id {0} is {1}, not {2}", id, row->Name, typeName);
    return false;
  }
  // The table checks above read only constants and need no lock. From here the search and the
  // append share one lock, so two threads registering the same id cannot both add a row.
  Registrations& r = TheRegistrations();
  std::lock_guard<std::mutex> guard(r.Lock);
  for (const Registration& reg : r.Rows) {
    if (reg.Id != id) continue;
    // The first registration wins: a repeat with another pooled flag or maker still returns true,
    // but its values are dropped.
    if (reg.Type == type) return true;
    Log::e("Battle model id {0} is registered for another {1}", id, typeName);
    return false;
  }
  r.Rows.push_back(Registration{id, std::string(typeName), type, pooled, std::move(make)});
  return true;
}

std::vector<BattleModelIds::Registration> BattleModelIds::Registered() {
  Registrations& r = TheRegistrations();
  std::lock_guard<std::mutex> guard(r.Lock);
  // The copy is made before the guard lets go, so the caller can walk it while others register.
  return r.Rows;
}

void BattleModelIds::ClearRegistrations() {
  Registrations& r = TheRegistrations();
  std::lock_guard<std::mutex> guard(r.Lock);
  r.Rows.clear();
}

void RegistrateProtoModelsHelper::RegistrateProtoModels() {
  RegisterCommonBattleModels();
  for (const BattleModelRow& row : ROWS) {
    // Row 5 is left to the Ext helper, so running both helpers does not append it twice.
    if (row.Id != BattleModelIds::EXT_ROW_ID) AppendRow(row);
  }
}

void RegistrateProtoModelsHelperExt::RegistrateProtoModels() {
  RegisterCommonBattleModels();
  if (const BattleModelRow* row = BattleModelIds::Find(BattleModelIds::EXT_ROW_ID)) AppendRow(*row);
}

void ClearProtoModelsHelper::ClearProtoModels() { Serializer::ModelFactory::Clear(); }

}  // namespace Shared::Battle::Common
