/*
 * Turns the XML text of a test preset into settings and maps a flat battle number onto the grid
 * those settings describe. ReadAsyncTestPreset reads the root's attributes, then hands each hero
 * list to ReadHeroes, which goes down through ReadHero to the equipment and rune readers. Each
 * level throws PresetFault at the first thing it can't accept, so no partly filled settings are
 * returned. GetIndices, Count and BattleCount then work from the finished lists without changing
 * them, and the order of heroes and weapons in the file decides which battle number plays what.
 */
#include "devtools/battletests/AsyncTestSettings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>

#include "core/storage/Xml.h"
#include "devtools/battletests/PresetXml.h"

namespace Devtools::BattleTests {

namespace {

using Detail::Attributes;
using Detail::NoChildren;
using Detail::PresetFault;

struct MissionTypeEntry {
  MissionType Type;
  const char* Name;
};

// Serves both directions: MissionTypeName searches it by value and MissionTypeFromName by name. A
// mission type without a row here is written as its number, so a new type needs a row before its
// name can appear in a preset.
constexpr MissionTypeEntry MISSION_TYPES[] = {
    {MissionType::BasePVE, "BasePVE"},         {MissionType::BasePVE_2, "BasePVE_2"},
    {MissionType::BasePVE_3, "BasePVE_3"},     {MissionType::AlternativePVE, "AlternativePVE"},
    {MissionType::AlternativePVE_2, "AlternativePVE_2"}, {MissionType::AlternativePVE_3, "AlternativePVE_3"},
    {MissionType::DailyPVE, "DailyPVE"},       {MissionType::TowerPVE, "TowerPVE"},
    {MissionType::AsyncPVP, "AsyncPVP"},       {MissionType::SyncPVE, "SyncPVE"},
    {MissionType::SkillModePVE, "SkillModePVE"}, {MissionType::AgregatorPVE, "AgregatorPVE"},
};

AsyncTestEquipmentSettings ReadEquipment(pugi::xml_node node) {
  AsyncTestEquipmentSettings equipment;
  Attributes attributes(node);
  attributes.Required("itemId", equipment.itemId);
  attributes.Whole("level", equipment.level);
  attributes.List("rpgParametersIndices", equipment.rpgParametersIndices);
  // Done() ends the attribute reads, so a new attribute has to be read above it.
  attributes.Done();
  NoChildren(node);
  return equipment;
}

AsyncTestRuneSettings::Data ReadRune(pugi::xml_node node) {
  AsyncTestRuneSettings::Data rune;
  Attributes attributes(node);
  attributes.Required("runeId", rune.runeId);
  attributes.Whole("level", rune.level);
  attributes.Whole("grade", rune.grade);
  attributes.List("levelRpgParamInfoIndexes", rune.levelRpgParamInfoIndexes);
  attributes.Done();
  NoChildren(node);
  return rune;
}

// Reads a piece of clothing into its slot. The filled optional is itself the record that the tag
// was already met, so a repeated tag is a fault and does not silently replace the first piece.
void SetOnce(std::optional<AsyncTestEquipmentSettings>& slot, pugi::xml_node node) {
  if (slot) throw PresetFault(node, std::string("a second <") + node.name() + ">");
  slot = ReadEquipment(node);
}

AsyncTestHeroSettings ReadHero(pugi::xml_node node) {
  AsyncTestHeroSettings hero;
  Attributes attributes(node);
  const char* name = attributes.Text("name");
  // A missing name and an empty one are refused alike.
  if (name == nullptr || *name == '\0') throw PresetFault(node, "<hero> needs a 'name'");
  hero.name = name;
  attributes.Required("heroItemId", hero.heroItemId);
  attributes.Whole("grade", hero.grade);
  attributes.Whole("level", hero.level);
  attributes.Whole("skinItemId", hero.skinItemId);
  attributes.Done();
  for (const pugi::xml_node& child : node.children()) {
    // Stray text is a fault, while other non-element nodes, such as comments, are passed over by
    // the check below.
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      throw PresetFault(node, "<hero> holds no text");
    }
    if (child.type() != pugi::node_element) continue;
    const std::string_view tag = child.name();
    if (tag == "weapon") {
      // File order becomes the weapon index that GetIndices reports, and an enemy plays the first
      // one, so reordering the tags changes the grid.
      hero.weaponsList.weaponsItemIds.push_back(ReadEquipment(child));
    } else if (tag == "rune") {
      // The list is created by the first rune, so a hero without any keeps nullopt and not an
      // empty list.
      if (!hero.runeList) hero.runeList.emplace();
      hero.runeList->data.push_back(ReadRune(child));
    } else if (tag == "hat") {
      SetOnce(hero.hatItemId, child);
    } else if (tag == "shirt") {
      SetOnce(hero.shirtItemId, child);
    } else if (tag == "bag") {
      SetOnce(hero.bagItemId, child);
    } else if (tag == "gloves") {
      SetOnce(hero.glovesItemId, child);
    } else if (tag == "shoes") {
      SetOnce(hero.shoesItemId, child);
    } else {
      throw PresetFault(child, "<hero> holds no <" + std::string(tag) + ">");
    }
  }
  // This holds for enemies as well as players, since both lists are read through here.
  if (hero.weaponsList.weaponsItemIds.empty()) {
    throw PresetFault(node, "hero '" + hero.name + "' has no <weapon>: it would play no battle");
  }
  return hero;
}

// Appends the heroes of one list in file order. An empty element is accepted here: for enemies it
// means a grid without them, and for players the root reader refuses it afterwards.
void ReadHeroes(pugi::xml_node node, std::vector<AsyncTestHeroSettings>& heroes) {
  Attributes(node).Done();
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      throw PresetFault(node, std::string("<") + node.name() + "> holds no text");
    }
    if (child.type() != pugi::node_element) continue;
    if (std::string_view(child.name()) != "hero") {
      throw PresetFault(child, std::string("<") + node.name() + "> holds no <" + child.name() + ">");
    }
    heroes.push_back(ReadHero(child));
  }
}

}  // namespace

std::string MissionTypeName(MissionType type) {
  for (const MissionTypeEntry& entry : MISSION_TYPES) {
    if (entry.Type == type) return entry.Name;
  }
  return std::to_string(int32_t(type));
}

// The whole text must match, including case. The preset reader turns nullopt into a fault.
std::optional<MissionType> MissionTypeFromName(std::string_view text) {
  for (const MissionTypeEntry& entry : MISSION_TYPES) {
    if (text == entry.Name) return entry.Type;
  }
  return std::nullopt;
}

const std::string& AsyncTestSettings::MissionToPlay() const {
  // Static because the function returns a reference, which must outlive the call. The other branch
  // refers to the settings' own member and lives only as long as they do.
  static const std::string defaultUid = DefaultMissionUid;
  return missionUid.empty() ? defaultUid : missionUid;
}

// Peels the index apart by division, outermost part first. With 3 repetitions, two enemies and two
// heroes holding 2 and 1 weapons, an enemy takes 6 + 3 = 9 battles. Index 16 gives enemy 16 / 9 =
// 1 and rest 7; the first hero's span of 6 is taken off, which leaves 1, so it is hero 1, weapon 1
// / 3 = 0.
bool AsyncTestSettings::GetIndices(int32_t index, int32_t& heroIndex, int32_t& weaponIndex,
                                   int32_t& enemyIndex) const {
  heroIndex = weaponIndex = enemyIndex = -1;
  if (index < 0 || repetitionsCount <= 0) return false;
  int64_t perEnemy = 0;
  for (const AsyncTestHeroSettings& hero : playerHeroes) {
    perEnemy += int64_t(hero.weaponsList.weaponsItemIds.size()) * repetitionsCount;
  }
  // No weapons at all would otherwise divide by zero below.
  if (perEnemy == 0) return false;
  // A grid without enemies is walked once, as if it had one; the reported enemy index still stays
  // -1.
  const int64_t enemies = enemyHeroes.empty() ? 1 : int64_t(enemyHeroes.size());
  const int64_t enemy = index / perEnemy;
  if (enemy >= enemies) return false;
  int64_t rest = index % perEnemy;
  for (size_t h = 0; h < playerHeroes.size(); ++h) {
    const int64_t span = int64_t(playerHeroes[h].weaponsList.weaponsItemIds.size()) * repetitionsCount;
    if (rest < span) {
      heroIndex = int32_t(h);
      weaponIndex = int32_t(rest / repetitionsCount);
      enemyIndex = enemyHeroes.empty() ? -1 : int32_t(enemy);
      return true;
    }
    rest -= span;
  }
  return false;
}

int32_t AsyncTestSettings::Count() const {
  int64_t weapons = 0;
  for (const AsyncTestHeroSettings& hero : playerHeroes) weapons += int64_t(hero.weaponsList.weaponsItemIds.size());
  if (enemyHeroes.empty() || weapons == 0 || repetitionsCount <= 0) return 0;
  const int64_t count = weapons * int64_t(enemyHeroes.size());
  // Compares by division so the product is formed only when it fits; a larger grid reports
  // INT32_MAX.
  if (count > INT32_MAX / repetitionsCount) return INT32_MAX;
  return int32_t(count * repetitionsCount);
}

int64_t AsyncTestSettings::BattleCount() const {
  if (repetitionsCount <= 0) return 0;
  int64_t weapons = 0;
  for (const AsyncTestHeroSettings& hero : playerHeroes) weapons += int64_t(hero.weaponsList.weaponsItemIds.size());
  const int64_t enemies = enemyHeroes.empty() ? 1 : int64_t(enemyHeroes.size());
  // Saturates: a grid past INT64_MAX is refused as too large anyway.
  if (weapons != 0 && enemies > INT64_MAX / weapons) return INT64_MAX;
  const int64_t combinations = weapons * enemies;
  // Zero combinations are tested first because they would be the divisor.
  if (combinations != 0 && repetitionsCount > INT64_MAX / combinations) return INT64_MAX;
  return combinations * repetitionsCount;
}

std::optional<AsyncTestSettings> ReadAsyncTestPreset(std::string_view text, const std::string& name,
                                                     std::string& error) {
  return Detail::ReadRoot(text, "AsyncTestSettings", error, [&](pugi::xml_node root) {
    AsyncTestSettings settings;
    settings.name = name;
    Attributes attributes(root);
    attributes.Whole("repetitionsCount", settings.repetitionsCount);
    // Without the attribute the default of 1 stands, so only a written value below 1 ends here.
    if (settings.repetitionsCount < 1) throw PresetFault(root, "'repetitionsCount' must be at least 1");
    // A missing attribute leaves the default uid in place; an empty one is stored as it is and
    // MissionToPlay resolves it.
    if (const char* uid = attributes.Text("missionUid")) settings.missionUid = uid;
    attributes.Whole("heroPower", settings.heroPower);
    attributes.Whole("missionPower", settings.missionPower);
    if (const char* type = attributes.Text("missionType")) {
      const std::optional<MissionType> parsed = MissionTypeFromName(type);
      if (!parsed) throw PresetFault(root, std::string("no mission type '") + type + "'");
      settings.missionType = *parsed;
    }
    attributes.Done();
    bool players = false;
    bool enemies = false;
    for (const pugi::xml_node& child : root.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        throw PresetFault(root, "<AsyncTestSettings> holds no text");
      }
      if (child.type() != pugi::node_element) continue;
      const std::string_view tag = child.name();
      // Picks the flag of the list being read; null doubles as the mark of an unknown tag.
      bool* seen = tag == "playerHeroes" ? &players : tag == "enemyHeroes" ? &enemies : nullptr;
      if (seen == nullptr) throw PresetFault(child, "<AsyncTestSettings> holds no <" + std::string(tag) + ">");
      if (*seen) throw PresetFault(child, "a second <" + std::string(tag) + ">");
      *seen = true;
      ReadHeroes(child, tag == "playerHeroes" ? settings.playerHeroes : settings.enemyHeroes);
    }
    if (settings.playerHeroes.empty()) throw PresetFault(root, "the preset has no player hero");
    // Checked with BattleCount and not Count, which is 0 without enemies: one weapon, no enemies
    // and 1200000 repetitions are 1200000 battles and refused. The limit also keeps the battle
    // numbers of an accepted grid within the int32_t that GetIndices takes.
    if (settings.BattleCount() > AsyncTestSettings::MAX_BATTLES) {
      throw PresetFault(root, "the grid has " + std::to_string(settings.BattleCount()) + " battles, more than " +
                                  std::to_string(AsyncTestSettings::MAX_BATTLES));
    }
    return settings;
  });
}

}  // namespace Devtools::BattleTests
