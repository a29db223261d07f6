#pragma once

// The balance room's list: one hero played through one mission once per
// slot, its first weapon changed from slot to slot (WEAPONS) or the hero
// itself (HEROES); one result line per battle. The headless form reads the
// list from a small XML file of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Devtools::BattleTests {

struct BalanceRoomSettings {
  enum class TestType : int32_t { WEAPONS = 0, HEROES = 1 };
  // What a stored target power of 0 reads as.
  static constexpr int32_t DEFAULT_TARGET_POWER = 7750;

  TestType TargetTestType = TestType::WEAPONS;
  std::string MissionID;
  // The mission power fed to the mobs' coefficients.
  int32_t TargetPower = DEFAULT_TARGET_POWER;
  // The hero's power (target and summed power of the coefficients).
  int32_t HeroPower = 0;
  // The hero of the list: its item, level, grade and first weapon.
  int16_t HeroItemId = 0;
  int16_t HeroLevel = 1;
  int16_t HeroGrade = 0;
  int16_t WeaponItemId = 0;
  // The slots: weapon item ids in a weapons test, hero item ids in a
  // heroes test.
  std::vector<int16_t> Items;

  static const char* TypeName(TestType type) { return type == TestType::HEROES ? "HEROES" : "WEAPONS"; }
  // "{0};{1};Time;{2};Mission;{3}" and a line feed: the type, the slot's
  // description name, the play time in whole seconds (-1 unknown), the
  // mission uid.
  static std::string ResultLine(TestType type, const std::string& name, int64_t playTimeSeconds,
                                const std::string& mission);
};

// Reads the list from its XML text: nullopt with `error` ("line N:
// reason") when the text is not a whole list.
std::optional<BalanceRoomSettings> ReadBalanceRoomFile(std::string_view text, std::string& error);

}  // namespace Devtools::BattleTests
