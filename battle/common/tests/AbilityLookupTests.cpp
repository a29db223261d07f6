// The run-time view of an ability and its look-up through the thread's
// resource factory: values at the slot level and under runes, the flag read
// at level 0, the ability of a slot with its cooldown, unknown abilities.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/slots/AbilityData.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "testing/LogCapture.h"
#include "testing/battle/AbilityDataRig.h"

namespace {

using namespace Shared::Battle::Common;
using Shared::DeltaTime;
using namespace Testing::AbilityData;

// FIREBALL has both a name and a record, NO_RECORD only a name. The pair separates the two ways a
// look-up can come back null: a known name without a record, and an id or name that is not there
// at all.
constexpr int32_t FIREBALL = 100;
constexpr int32_t NO_RECORD = 101;

// "Fireball": cooldown 1.5 / 1.2 / 0.9 s by level, 0.3 s less under rune 2;
// range 4 / 5 / 6 by level; the self-move flag false at level 0 and true
// above; its three tags. "Ghost" has no resource record.
class AbilityLookup : public ::testing::Test {
 protected:
  AbilityLookup() {
    TargetSelectorConstructor::RegisterAdditionalTargetSelectors();
    AbilityResData ability;
    // The rune's value is added to the value of the level, so rune 2 turns 1200 ms at level 1 into
    // 900 ms and 1500 ms at level 0 into 1200 ms.
    ability.Cooldown = Rune<DeltaTimeRuneResourceData>(
        {DeltaTime(1500), DeltaTime(1200), DeltaTime(900)}, {{2, DeltaTime(-300)}}, RuneParameterFunction::Sum, true);
    // Two values are enough here although the other lists hold three, because the flag is read at
    // level 0 whatever the slot level is.
    ability.CISMR = Rune<BoolRuneResourceData>({false, true});
    ability.TargetSelector = std::make_unique<TargetSelectorResData>();
    ability.TargetSelector->GeomData = std::make_unique<TargetSelectorGeomResData>();
    ability.TargetSelector->GeomData->AttackRange = Rune<FloatRuneResourceData>({4, 5, 6});
    ability.NameLocalizeTag = "fire.name";
    ability.DescLocalizeTag = "fire.desc";
    ability.BattleDescLocalizeTag = "fire.battle";
    ResourcesFile file;
    // The record is stored first and its resource id is what ties the ability's name to it. The
    // second entry passes ResourceID::Invalid instead, which makes a name that leads nowhere.
    file.AddAbility(FIREBALL, 1, std::string("Fireball"), file.Add(1, ability));
    file.AddAbility(NO_RECORD, 2, std::string("Ghost"), ResourceID::Invalid);
    ResourceFactory::SetBlobData(file.Bytes());
  }
  ~AbilityLookup() override {
    ResourceFactory::SetBlobData(ResourceFactory::Bytes());
    ResourceFactory::Instance();
  }

  // Builds a slot whose items follow the order of `abilities`. That order matters, because the
  // look-up takes the ability of the first item. The arguments that are not parameters here are
  // the same for all slots of the cooldown test.
  static std::unique_ptr<AbilitySlotData> Slot(AbilitySlotType type, int32_t id, int32_t globalCooldownMs,
                                               std::vector<int32_t> abilities) {
    std::vector<std::unique_ptr<AbilitySlotItemData>> items;
    for (const int32_t ability : abilities) {
      items.push_back(std::make_unique<AbilitySlotItemData>(ability, "", DeltaTime(), ""));
    }
    return std::make_unique<AbilitySlotData>(type, id, DeltaTime(globalCooldownMs), std::move(items), "", "", 0, 0,
                                             DeltaTime(), DeltaTime(), false, false, 0, 0, false, false, -1);
  }

  Testing::LogCapture log;
};

TEST_F(AbilityLookup, ValuesAtTheSlotLevelUnderTheRunes) {
  struct Case {
    int32_t level;
    bool rune2;
    int32_t cooldownMs;
    float range;
  };
  // Rune 2 has an entry for the cooldown only, so the range follows the level alone. Rows two and
  // three both end at 900 ms, once as the plain level 2 value and once as 1200 - 300; their
  // ranges, 6 and 5, tell them apart.
  const Case cases[] = {
      {0, false, 1500, 4.0f},
      {2, false, 900, 6.0f},
      {1, true, 900, 5.0f},
      {0, true, 1200, 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // A new set of runes for each row, so that a rune enabled for one row does not reach the next.
    FakeRunes runes;
    if (c.rune2) runes.Enable(2);
    std::unique_ptr<AbilityData> data = GetAbilityHelper::GetAbilityData(FIREBALL, &runes, c.level);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Cooldown(), DeltaTime(c.cooldownMs));
    ASSERT_NE(data->TargetSelectorData(), nullptr);
    EXPECT_EQ(data->TargetSelectorData()->GeomData()->AttackRange(), c.range);
    // The row at level 1 is the telling one: read at the slot level the flag would be true there.
    EXPECT_FALSE(data->CanIgnoreSelfMoveRestriction()) << "read at level 0 whatever the slot level";
    EXPECT_EQ(data->SlotLevel(), c.level);
  }
  // Another level later: cooldown and range follow, the flag stays.
  FakeRunes none;
  // Starts from 1500 ms and range 4, so the values checked after the update can only come from
  // level 2.
  std::unique_ptr<AbilityData> data = GetAbilityHelper::GetAbilityData(FIREBALL, &none, 0);
  data->UpdateSlotLevelParameters(&none, 2);
  EXPECT_EQ(data->Cooldown(), DeltaTime(900));
  EXPECT_EQ(data->TargetSelectorData()->GeomData()->AttackRange(), 6.0f);
  EXPECT_FALSE(data->CanIgnoreSelfMoveRestriction());
  // The same level again asks no rune.
  FakeRunes counted;
  // The data already stands at level 2. The runes object is new, so a count above 0 could only
  // come from this call.
  data->UpdateSlotLevelParameters(&counted, 2);
  EXPECT_EQ(counted.Asked(), 0);
}

TEST_F(AbilityLookup, NamesIdsAndUnknownAbilities) {
  int32_t id = 0;
  EXPECT_TRUE(GetAbilityHelper::CheckAbility("Fireball", id));
  EXPECT_EQ(id, FIREBALL);
  // A miss overwrites the id with -1; the FIREBALL left by the call before must not survive it.
  EXPECT_FALSE(GetAbilityHelper::CheckAbility("Nobody", id));
  EXPECT_EQ(id, -1);
  std::string name;
  EXPECT_NE(GetAbilityHelper::GetAbilityResData(FIREBALL, name), nullptr);
  EXPECT_EQ(name, "Fireball");
  // The name is filled in even though the result is null, so a caller can still say which ability
  // lacks its record. For an id that is not known the name is emptied as well.
  EXPECT_EQ(GetAbilityHelper::GetAbilityResData(NO_RECORD, name), nullptr) << "a known name without a record";
  EXPECT_EQ(name, "Ghost");
  EXPECT_EQ(GetAbilityHelper::GetAbilityResData(999, name), nullptr);
  EXPECT_EQ(name, "");
  // The look-up by name returns the data and the id together, and it accepts null runes.
  EXPECT_NE(GetAbilityHelper::GetAbilityData("Fireball", id, nullptr, 0), nullptr);
  EXPECT_EQ(id, FIREBALL);
  EXPECT_EQ(GetAbilityHelper::GetAbilityData("Nobody", id, nullptr, 0), nullptr);
  EXPECT_EQ(id, -1);

  AbilityShortData shortData;
  shortData.AbilityId = FIREBALL;
  // The same object goes through all three calls on purpose: tags filled by the first must be gone
  // after a call that finds no record.
  AbilityInfoData info;
  GetAbilityHelper::GetAbilityInfo(&shortData, info);
  EXPECT_EQ(info.NameTag, "fire.name");
  EXPECT_EQ(info.DescriptionTag, "fire.desc");
  EXPECT_EQ(info.BattleDescriptionTag, "fire.battle");
  shortData.AbilityId = NO_RECORD;
  GetAbilityHelper::GetAbilityInfo(&shortData, info);
  EXPECT_EQ(info.NameTag, "") << "the tags are emptied";
  // Null short data is accepted and leaves the tags empty.
  GetAbilityHelper::GetAbilityInfo(nullptr, info);
  EXPECT_EQ(info.BattleDescriptionTag, "");
}

// Only active slot 3 with a global cooldown reports that cooldown.
TEST_F(AbilityLookup, TheAbilityOfASlotAndItsCooldown) {
  struct Case {
    const char* name;
    AbilitySlotType type;
    int32_t id;
    int32_t globalCooldownMs;
    std::vector<int32_t> abilities;
    double cooldown;  // Seconds; negative: no ability, logged.
  };
  // The first row gives 2000 ms, that is 2.0 s, in place of the ability's own 1.5 s. The next
  // three rows change one condition at a time (no global cooldown, id 2, another slot type) and
  // fall back to 1.5. When the first item has no record, the FIREBALL behind it is not tried.
  const Case cases[] = {
      {"active 3 with a global cooldown", AbilitySlotType::Active, 3, 2000, {FIREBALL}, 2.0},
      {"active 3 without one", AbilitySlotType::Active, 3, 0, {FIREBALL}, 1.5},
      {"active 2 with one", AbilitySlotType::Active, 2, 2000, {FIREBALL}, 1.5},
      {"power 3 with one", AbilitySlotType::SummonersPower, 3, 2000, {FIREBALL}, 1.5},
      {"the first item counts", AbilitySlotType::Active, 3, 0, {FIREBALL, NO_RECORD}, 1.5},
      {"first item without a record", AbilitySlotType::Active, 1, 2000, {NO_RECORD, FIREBALL}, -1},
      {"no items", AbilitySlotType::SummonersPower, 4, 0, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each row, so that the last line read below belongs to this row.
    log.Clear();
    // No row expects 7, so a call that leaves the cooldown unwritten fails the test.
    double cooldown = 7.0;
    std::unique_ptr<AbilitySlotData> slot = Slot(c.type, c.id, c.globalCooldownMs, c.abilities);
    std::unique_ptr<AbilityData> data = GetAbilityHelper::GetAbilityData(*slot, cooldown, nullptr, 0);
    if (c.cooldown < 0) {
      EXPECT_EQ(data, nullptr);
      EXPECT_EQ(cooldown, 0.0);
      // The slot type appears in the message as its number, followed by the slot id.
      const std::string expected = "Ability for slot [" + std::to_string(int32_t(c.type)) + ", " +
                                   std::to_string(c.id) + "] not found!!!";
      ASSERT_FALSE(log.Texts().empty());
      EXPECT_EQ(log.Texts().back(), expected);
    } else {
      ASSERT_NE(data, nullptr);
      EXPECT_DOUBLE_EQ(cooldown, c.cooldown);
    }
  }
}

}  // namespace
