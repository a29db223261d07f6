/*
 * Reads a balance room list from XML and formats the result line of a battle. The reader takes the
 * root's attributes first, then walks the children, where one hero is required and items are
 * collected in file order. A PresetFault thrown anywhere ends the read, so settings come back only
 * after the last check.
 */
#include "devtools/battletests/BalanceRoom.h"

#include "core/storage/Xml.h"
#include "devtools/battletests/PresetXml.h"

namespace Devtools::BattleTests {

// A weapons battle of 42 seconds gives "WEAPONS;name;Time;42;Mission;uid" and a line feed. Nothing
// is escaped, so a semicolon in the name would shift the fields.
std::string BalanceRoomSettings::ResultLine(TestType type, const std::string& name, int64_t playTimeSeconds,
                                            const std::string& mission) {
  return std::string(TypeName(type)) + ";" + name + ";Time;" + std::to_string(playTimeSeconds) + ";Mission;" +
         mission + "\n";
}

std::optional<BalanceRoomSettings> ReadBalanceRoomFile(std::string_view text, std::string& error) {
  using Detail::PresetFault;
  return Detail::ReadRoot(text, "BalanceRoom", error, [&](pugi::xml_node root) {
    BalanceRoomSettings settings;
    Detail::Attributes attributes(root);
    const char* type = attributes.Text("type");
    if (type == nullptr) throw PresetFault(root, "<BalanceRoom> needs a 'type' (WEAPONS or HEROES)");
    // The match is exact, including case.
    if (std::string_view(type) == "WEAPONS") {
      settings.TargetTestType = BalanceRoomSettings::TestType::WEAPONS;
    } else if (std::string_view(type) == "HEROES") {
      settings.TargetTestType = BalanceRoomSettings::TestType::HEROES;
    } else {
      throw PresetFault(root, std::string("no test type '") + type + "' (WEAPONS or HEROES)");
    }
    const char* mission = attributes.Text("missionUid");
    if (mission == nullptr || *mission == '\0') throw PresetFault(root, "<BalanceRoom> needs a 'missionUid'");
    settings.MissionID = mission;
    attributes.Whole("targetPower", settings.TargetPower);
    // A stored 0 is the default target power.
    if (settings.TargetPower == 0) settings.TargetPower = BalanceRoomSettings::DEFAULT_TARGET_POWER;
    attributes.Whole("heroPower", settings.HeroPower);
    attributes.Done();
    bool hero = false;
    for (const pugi::xml_node& child : root.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        throw PresetFault(root, "<BalanceRoom> holds no text");
      }
      if (child.type() != pugi::node_element) continue;
      const std::string_view tag = child.name();
      // Built before the tag is known so that both branches share the closing Done() and
      // NoChildren() below.
      Detail::Attributes fields(child);
      if (tag == "hero") {
        if (hero) throw PresetFault(child, "a second <hero>");
        hero = true;
        fields.Required("heroItemId", settings.HeroItemId);
        // Level and grade keep the struct's defaults, 1 and 0, when they are left out.
        fields.Whole("level", settings.HeroLevel);
        fields.Whole("grade", settings.HeroGrade);
        fields.Required("weaponItemId", settings.WeaponItemId);
      } else if (tag == "item") {
        int16_t id = 0;
        fields.Required("id", id);
        // Repeated ids are kept, each as a slot of its own, and a list without items is accepted.
        settings.Items.push_back(id);
      } else {
        throw PresetFault(child, "<BalanceRoom> holds no <" + std::string(tag) + ">");
      }
      fields.Done();
      Detail::NoChildren(child);
    }
    // Needed because the item id defaults to 0 and could not tell a missing hero from a read one.
    if (!hero) throw PresetFault(root, "<BalanceRoom> needs the <hero> of its battles");
    return settings;
  });
}

}  // namespace Devtools::BattleTests
