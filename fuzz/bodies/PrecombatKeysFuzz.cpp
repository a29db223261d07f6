#include "fuzz/bodies/PrecombatKeysFuzz.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/app/core/CoreLoopData.h"
#include "devtools/battletests/PrecombatCheats.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/MetaRecordRegistration.h"
#include "platform/prefs/Preferences.h"
#include "testing/TreePaths.h"

namespace Devtools::BattleTests::Fuzz {

namespace {

// The sample content's data root, loaded once.
Client::CoreLoop::CoreLoopData& SampleData() {
  static Client::CoreLoop::CoreLoopData* data = [] {
    Shared::CommonData::Yal::RegisterMetaRecords();
    auto* root = new Client::CoreLoop::CoreLoopData();
    auto items = std::make_unique<Shared::CommonData::Yal::ItemsDescriptions>();
    if (items->Load(std::string(Testing::TreePaths::ContentDir()))) root->SetItemsDescriptions(std::move(items));
    Shared::Battle::Trusted::Content::FolderResourcesProvider provider{
        std::filesystem::path(Testing::TreePaths::ContentDir())};
    root->SetMissionsData(provider.TryLoadMissionData().Value);
    return root;
  }();
  return *data;
}

constexpr const char* INT_KEYS[] = {"HeroID", "HeroGrade", "HeroLevel", "HeroSkin", "StatsOverride"};
constexpr const char* SLOT_KEYS[] = {"Stat", "RunePerks", "RunePerkGrade"};
constexpr const char* EQUIPMENT_TYPES[] = {"equipment_type_weapon", "equipment_type_hat", "equipment_type_shoes"};
constexpr const char* SORTS[] = {"ID", "Grade", "Level"};

// One stored value: `selector` picks the key, `value` its 32 bits.
void Store(Platform::Prefs::IPreferences& prefs, uint8_t selector, int32_t value) {
  float asFloat = 0.0f;
  std::memcpy(&asFloat, &value, sizeof asFloat);
  const int32_t index = selector & 3;
  const int32_t kind = selector >> 2;
  const std::string slot = std::to_string((selector >> 4) % 10);
  switch (kind % 10) {
    case 0:
    case 1:
      prefs.SetInt(PrecombatCheats::Key(INT_KEYS[size_t(selector >> 2) % 5], index), value);
      break;
    case 2:
      prefs.SetFloat(PrecombatCheats::Key("HeroHpPenalty", index), asFloat);
      break;
    case 3:
      prefs.SetInt(PrecombatCheats::Key(SLOT_KEYS[size_t(selector >> 4) % 3], index) + "_" +
                       std::to_string((selector >> 4) % 2),
                   value);
      break;
    case 4:
      prefs.SetInt(PrecombatCheats::Key("Stat", index) + "_" + slot, value);
      break;
    case 5:
      prefs.SetFloat(PrecombatCheats::Key("StatValue", index) + "_" + slot, asFloat);
      break;
    case 6:
      prefs.SetInt(PrecombatCheats::Key("Equipment", index) + "_" + SORTS[size_t(selector >> 4) % 3] + "_" +
                       EQUIPMENT_TYPES[size_t(selector >> 6) % 3],
                   value);
      break;
    case 7:
      prefs.SetInt("PrecombatCheats.TargetPower", value);
      break;
    case 8:
      prefs.SetString("PrecombatCheats.MissionID", (value & 1) != 0 ? "mission.mossbank_ford" : "mission.none");
      break;
    default:
      prefs.SetInt(PrecombatCheats::Key("HeroID", index), 1 + (value & 3));
      break;
  }
}

}  // namespace

bool RunPrecombatKeys(const uint8_t* data, size_t size) {
  Client::CoreLoop::CoreLoopData& root = SampleData();
  Platform::Prefs::MemoryPreferences prefs;
  Platform::Prefs::IPreferences* previousPrefs = Platform::Prefs::SetPreferences(&prefs);
  Client::CoreLoop::CoreLoopData* previousRoot = Client::CoreLoop::CoreLoopData::SetCurrent(&root);
  for (size_t at = 0; at + 5 <= size; at += 5) {
    int32_t value = 0;
    std::memcpy(&value, data + at + 1, sizeof value);
    Store(prefs, data[at], value);
  }
  bool ok = true;
  const std::string mission = PrecombatCheats::MissionID();
  ok = ok && PrecombatCheats::GetFightName().rfind("Fight ", 0) == 0;
  ok = ok && PrecombatCheats::TargetPower() != 0;
  const size_t slots = PrecombatCheats::HeroSlotLabels().size();
  for (int32_t index = 0; index < 4; ++index) {
    (void)PrecombatCheats::GetPlayerHero(mission, index);
    (void)PrecombatCheats::GetHeroPower(index);
    (void)PrecombatCheats::GetHeroName(index);
    (void)PrecombatCheats::GetEquipmentName(index, PrecombatCheats::WEAPON_TAG);
  }
  if (std::optional<PrecombatCheats::CheatBattle> battle = PrecombatCheats::PrepareMission(mission)) {
    ok = ok && battle->Allies.size() + battle->Enemies.size() <= slots;
    ok = ok && battle->AllyMaxPower >= 0;
  }
  Client::CoreLoop::CoreLoopData::SetCurrent(previousRoot);
  Platform::Prefs::SetPreferences(previousPrefs);
  return ok;
}

}  // namespace Devtools::BattleTests::Fuzz
