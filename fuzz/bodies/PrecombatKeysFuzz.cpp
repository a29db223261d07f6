/*
 * Turns the input into stored preferences, then runs the pre-battle readers over them and checks
 * their results. RunPrecombatKeys installs its own preferences and the sample data as the
 * process-wide current ones, because the PrecombatCheats readers take neither as a parameter, and
 * puts the previous ones back at the end. Keys lists the names that Store can write to, built from
 * the same equipment tags that the reading loops use. The sample data and the key list are made
 * once and shared by later runs, while the preferences start empty each time.
 */
#include "fuzz/bodies/PrecombatKeysFuzz.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/PlayerData.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/app/core/CoreLoopData.h"
#include "devtools/battletests/PrecombatCheats.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/items/EquipmentDescriptions.h"
#include "platform/prefs/Preferences.h"
#include "testing/TreePaths.h"

namespace Devtools::BattleTests::Fuzz {

namespace {

// The sample content's data root, loaded once.
Client::CoreLoop::CoreLoopData& SampleData() {
  // The root is made with new and never deleted, so the returned reference stays valid until the
  // process ends. If the items do not load, the root goes without them and EquipmentTags falls
  // back to the weapon tag alone.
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

// More slots than any mission has, so that slots past the mission are
// stored and read too.
constexpr int32_t SLOTS = 8;
// The middle part of an equipment key, between the slot's key and the tag. Keys and the reading
// loop both walk this array, so a sort added here is stored as well as read.
constexpr const char* SORTS[] = {PrecombatCheats::EQUIPMENT_ID, PrecombatCheats::EQUIPMENT_GRADE,
                                 PrecombatCheats::EQUIPMENT_LEVEL};

enum class Kind { Int, Float, Text };
struct StoredKey {
  std::string Name;
  Kind Type;
};

// The equipment type tags the pages offer: those of the sample items, the
// weapon's at least.
std::vector<std::string> EquipmentTags(const Client::CoreLoop::CoreLoopData& root) {
  // The weapon tag goes in first, so the list is never empty, even without item descriptions. The
  // loop skips it later to avoid a second copy.
  std::vector<std::string> tags = {PrecombatCheats::WEAPON_TAG};
  if (root.ItemsDescriptions() == nullptr) return tags;
  for (const auto& [id, type] : root.ItemsDescriptions()->EquipmentTypes) {
    if (type == nullptr || !type->Tag || *type->Tag == PrecombatCheats::WEAPON_TAG) continue;
    tags.push_back(*type->Tag);
  }
  return tags;
}

// Every key the pre-battle set-up and its pages read, with the type they
// read it as.
const std::vector<StoredKey>& Keys() {
  static const std::vector<StoredKey> keys = [] {
    // The order matters: Store picks a key by its position, so adding, removing or moving one
    // changes what existing inputs store. Selector 0 means the mission id, 1 the target power and
    // 2 the first slot's HeroID.
    std::vector<StoredKey> all = {{"PrecombatCheats.MissionID", Kind::Text},
                                  {"PrecombatCheats.TargetPower", Kind::Int}};
    const std::vector<std::string> tags = EquipmentTags(SampleData());
    for (int32_t index = 0; index < SLOTS; ++index) {
      for (const char* name : {"HeroID", "HeroGrade", "HeroLevel", "HeroSkin", "StatsOverride"}) {
        all.push_back({PrecombatCheats::Key(name, index), Kind::Int});
      }
      all.push_back({PrecombatCheats::Key("HeroHpPenalty", index), Kind::Float});
      for (int32_t slot = 0; slot < PrecombatCheats::RPG_STATS_COUNT; ++slot) {
        // Names have to match the readers' spelling exactly, since a key spelled otherwise would
        // be stored but never read. The entry's position follows the slot's key, as in Key("Stat",
        // 2) + "_0".
        all.push_back({PrecombatCheats::Key("Stat", index) + "_" + std::to_string(slot), Kind::Int});
        all.push_back({PrecombatCheats::Key("StatValue", index) + "_" + std::to_string(slot), Kind::Float});
      }
      for (int32_t slot = 0; slot < PrecombatCheats::RUNE_PERKS_COUNT; ++slot) {
        all.push_back({PrecombatCheats::Key("RunePerks", index) + "_" + std::to_string(slot), Kind::Int});
        all.push_back({PrecombatCheats::Key("RunePerkGrade", index) + "_" + std::to_string(slot), Kind::Int});
      }
      for (const std::string& tag : tags) {
        for (const char* sort : SORTS) {
          all.push_back({PrecombatCheats::Key("Equipment", index) + "_" + sort + "_" + tag, Kind::Int});
        }
      }
    }
    return all;
  }();
  return keys;
}

// One stored value. The low 14 bits of `selector` pick the key, the top
// two how it is stored: 0 as the type the key is read as, 1 as the other
// kind of number, 2 as text, 3 removed. A text key stored as itself holds
// the sample mission's id for an even value, else the value's bytes.
void Store(Platform::Prefs::IPreferences& prefs, uint16_t selector, int32_t value) {
  const std::vector<StoredKey>& keys = Keys();
  // The remainder keeps any selector within the list. Selector 0x4001 gives index 1, the target
  // power, with storage form 1, so an integer key receives a float; 0xC000 removes the mission id.
  const StoredKey& key = keys[size_t(selector & 0x3fff) % keys.size()];
  float asFloat = 0.0f;
  // The bits are copied, not converted, so infinities and NaN can be stored too: 0x7f800000
  // becomes positive infinity.
  std::memcpy(&asFloat, &value, sizeof asFloat);
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  // Built with an explicit length, so zero bytes stay in the text: the value 1 gives four
  // characters, three of them NUL on any usual byte order.
  const std::string raw(bytes, sizeof bytes);
  switch (selector >> 14) {
    case 0:
      if (key.Type == Kind::Int) prefs.SetInt(key.Name, value);
      if (key.Type == Kind::Float) prefs.SetFloat(key.Name, asFloat);
      if (key.Type == Kind::Text) prefs.SetString(key.Name, (value & 1) == 0 ? "mission.mossbank_ford" : raw);
      break;
    case 1:
      // Text keys take the else branch with the integer ones, so they are stored as a float here.
      if (key.Type == Kind::Float) {
        prefs.SetInt(key.Name, value);
      } else {
        prefs.SetFloat(key.Name, asFloat);
      }
      break;
    case 2:
      prefs.SetString(key.Name, raw);
      break;
    // Two bits remain after the shift, so this is form 3. It matters when an earlier record of the
    // same input stored the key; otherwise there is nothing to remove.
    default:
      prefs.DeleteKey(key.Name);
      break;
  }
}

// The battle record of a slot: its health share a fraction, every rpg
// parameter a number.
bool UsableHero(const Shared::Battle::Common::PlayerHero& hero) {
  // Written as a negated range so that NaN fails as well: each comparison with NaN is false, and a
  // test for below 0 or above 1 would let it through.
  if (!(hero.HealthCoeff() >= 0.0f && hero.HealthCoeff() <= 1.0f)) return false;
  if (hero.PlayerItems == nullptr) return false;
  for (const auto& parameter : hero.PlayerItems->RpgParams) {
    if (parameter == nullptr || !std::isfinite(parameter->Value)) return false;
  }
  return true;
}

}  // namespace

// A failed check clears ok but does not return, so control still reaches the lines that restore
// the previous preferences and root. Once ok is false, the calls behind its && are skipped.
bool RunPrecombatKeys(const uint8_t* data, size_t size) {
  Client::CoreLoop::CoreLoopData& root = SampleData();
  Platform::Prefs::MemoryPreferences prefs;
  Platform::Prefs::IPreferences* previousPrefs = Platform::Prefs::SetPreferences(&prefs);
  Client::CoreLoop::CoreLoopData* previousRoot = Client::CoreLoop::CoreLoopData::SetCurrent(&root);
  // A rest shorter than six bytes is ignored: 13 bytes make two records. Records apply in order,
  // so a later one replaces or removes what an earlier one stored under the same key.
  for (size_t at = 0; at + 6 <= size; at += 6) {
    uint16_t selector = 0;
    int32_t value = 0;
    // Copied with memcpy because the records lie at arbitrary offsets, where reading through a
    // cast pointer could be misaligned. The fields are in the machine's own byte order.
    std::memcpy(&selector, data + at, sizeof selector);
    std::memcpy(&value, data + at + 2, sizeof value);
    Store(prefs, selector, value);
  }
  bool ok = true;
  const std::string mission = PrecombatCheats::MissionID();
  (void)PrecombatCheats::MissionName();
  // With start position 0, rfind can match only at the beginning, which makes this a prefix test.
  ok = ok && PrecombatCheats::GetFightName().rfind("Fight ", 0) == 0;
  ok = ok && PrecombatCheats::TargetPower() != 0;
  const size_t slots = PrecombatCheats::HeroSlotLabels().size();
  const std::vector<std::string> tags = EquipmentTags(root);
  for (int32_t index = 0; index < SLOTS; ++index) {
    // What the pages show of a slot, each optional value none or in range.
    (void)PrecombatCheats::GetHeroID(index);
    (void)PrecombatCheats::GetHeroGrade(index);
    (void)PrecombatCheats::GetHeroLevel(index);
    (void)PrecombatCheats::GetHeroHpPenalty(index);
    (void)PrecombatCheats::GetStatsOverride(index);
    (void)PrecombatCheats::GetHeroName(index);
    const std::optional<int16_t> skin = PrecombatCheats::GetHeroSkinID(index);
    // No value is a valid answer here; only a value that is present has to be in range. The checks
    // on parameters, perks and grades below follow the same rule.
    ok = ok && (!skin || *skin >= 1);
    for (int32_t slot = 0; slot < PrecombatCheats::RPG_STATS_COUNT; ++slot) {
      const std::optional<int16_t> parameter = PrecombatCheats::GetStatParam(index, slot);
      ok = ok && (!parameter || *parameter >= 0);
      (void)PrecombatCheats::GetStatParamValue(index, slot);
    }
    for (int32_t slot = 0; slot < PrecombatCheats::RUNE_PERKS_COUNT; ++slot) {
      const std::optional<int16_t> perk = PrecombatCheats::GetRunePerksID(index, slot);
      const std::optional<int16_t> grade = PrecombatCheats::GetRunePerksGrade(index, slot);
      ok = ok && (!perk || *perk >= 1) && (!grade || *grade >= 1);
    }
    for (const std::string& tag : tags) {
      for (const char* sort : SORTS) (void)PrecombatCheats::GetEquipment(index, sort, tag);
      (void)PrecombatCheats::GetEquipmentName(index, tag);
    }
    (void)PrecombatCheats::GetHeroPower(index);
    // A slot may yield no hero, which is accepted here, whereas a null hero in a prepared battle's
    // lists fails the run.
    if (const auto hero = PrecombatCheats::GetPlayerHero(mission, index)) ok = ok && UsableHero(*hero);
  }
  if (std::optional<PrecombatCheats::CheatBattle> battle = PrecombatCheats::PrepareMission(mission)) {
    // The limit is the mission's own slot count taken from the labels, not SLOTS, which
    // deliberately reaches further.
    ok = ok && battle->Allies.size() + battle->Enemies.size() <= slots;
    ok = ok && battle->AllyMaxPower >= 0;
    for (const auto& hero : battle->Allies) ok = ok && hero != nullptr && UsableHero(*hero);
    for (const auto& hero : battle->Enemies) ok = ok && hero != nullptr && UsableHero(*hero);
  }
  // This has to happen before returning: prefs is a local object, and leaving it installed would
  // leave a dangling pointer behind for the next reader.
  Client::CoreLoop::CoreLoopData::SetCurrent(previousRoot);
  Platform::Prefs::SetPreferences(previousPrefs);
  return ok;
}

}  // namespace Devtools::BattleTests::Fuzz
