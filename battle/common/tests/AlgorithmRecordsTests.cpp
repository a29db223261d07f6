// The frame records of "algorithms.bytes": algorithm heads, contexts,
// actions and triggers. Stored forms are written by hand; each record
// written back gives the bytes it was read from, and a record cut anywhere
// fails its read.

#include <gtest/gtest.h>

#include <functional>

#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/tests/AbilityDataSupport.h"
#include "battle/common/tests/RecordCases.h"

namespace {

using namespace AbilityDataTest;
using Shared::DeltaTime;
using Testing::AbilityData::Rune;

// The name is optional because a missing name and an empty one are different values. The slot
// comes back in a unique_ptr, as CustomSlots holds pointers and can also hold a null.
std::unique_ptr<SlotSData> Slot(std::optional<std::string> name, AlgorithmID action) {
  auto slot = std::make_unique<SlotSData>();
  slot->Name = std::move(name);
  slot->OnAction = action;
  return slot;
}

// Sets the first, third and fifth of the five stored actions and leaves the others unset, so a
// field written one place off shows as zeros in the wrong spot. OnFailAction takes the largest id,
// one byte and two bytes all FF. A list count is stored plus one, so the two slots give 03.
void FillHead(FatAlgorithmSData& head) {
  head.NameId = 0x0102;
  head.FatId = FatAlgorithmId(5);
  head.OnStartAction = AlgorithmID(5, 3);
  head.OnFailAction = AlgorithmID(255, 65535);
  head.OnFinishAction = AlgorithmID(43, 1);
  head.CustomSlots.emplace();
  head.CustomSlots->push_back(Slot(std::string("a"), AlgorithmID(14, 2)));
  head.CustomSlots->push_back(nullptr);
}

// NameId, FatId, five actions, two custom slots (the second absent).
constexpr const char* HEAD =
    "02 01 05 00 00 00 05 03 00 00 00 00 FF FF FF 00 00 00 2B 01 00 "
    "03 01 02 61 00 0E 02 00 00";
// Every field of a trigger's head and event conditions clear.
constexpr const char* EMPTY_HEAD = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
// 21 bytes: nine one-byte conditions and three 32-bit class masks, 9 + 12. Six of the single bytes
// come before the masks and three after.
constexpr const char* NO_CONDITIONS = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// Leaves one of the first six byte conditions and one of the last three unset, which show as the
// 00 in 01 02 00 01 02 03 and in 01 02 00. The masks differ, 0x100, 0x05 and 0x200, so exchanging
// two of them changes the bytes.
void FillEventTrigger(BaseEventTriggerSData& r) {
  BaseEventTriggerSData* trigger = &r;
  trigger->Predicate = AlgorithmID(97, 1);
  trigger->Actions = AlgorithmID(14, 7);
  trigger->AffectorIsCaster = TriggerCheckFlag::True;
  trigger->TargetIsCaster = TriggerCheckFlag::False;
  trigger->AffectorToCasterAntagonism = TriggerCheckAntagonism::Enemy;
  trigger->TargetToCasterAntagonism = TriggerCheckAntagonism::Ally;
  trigger->AffectorToTargetAntagonism = TriggerCheckAntagonism::Neutral;
  trigger->CasterClassType = UnitClassType::Boss;
  trigger->AffectorClassType = UnitClassType::Hero | UnitClassType::Tower;
  trigger->TargetClassType = UnitClassType::Destroyable;
  trigger->Affector_vs_Caster_Ownership = TriggerSummonOwnershipFlag::FirstIsOwner;
  trigger->Target_vs_Caster_Ownership = TriggerSummonOwnershipFlag::SecondIsOwner;
}

// Takes the base by reference, so the ChangeHPTriggerSData case can fill its inherited part here
// and expect LOGIC_CONDITIONS again, followed by its own fields.
void FillLogicTrigger(LogicEventTriggerSData& r) {
  LogicEventTriggerSData* trigger = &r;
  trigger->AbilityIsAttack = TriggerCheckFlag::True;
  trigger->AbilityIsPassive = TriggerCheckFlag::False;
  trigger->AbilityNames = std::vector<uint16_t>{7};
  trigger->SlotTypeIds = std::vector<AbilitySlotId>{AbilitySlotId(-1), AbilitySlotId(3)};
  trigger->SlotType = AbilitySlotType::Passive;
  trigger->StatusTags = 0x10;
}
// In order: attack flag 01, an unset field, passive flag 02, AbilityNames 02 07 00, an unset
// field, SlotTypeIds 03 FF 03, SlotType 03, StatusTags 10 00 00 00. Two slot ids give the count
// 03, and the id -1 takes the single byte FF.
constexpr const char* LOGIC_CONDITIONS = "01 00 02 02 07 00 00 03 FF 03 03 10 00 00 00";

// Also fills the two derived actions, whose cases append their own bytes to RESOURCE_ACTION. The
// resource id (4, 5) is stored as 05 20, with the 4 as 0x20 in the high byte, and the missing skin
// name follows as 00.
void FillResourceAction(ResourceActionSData& action) {
  action.Predicate = AlgorithmID(116, 2);
  action.IsEnabled = Rune<BoolRuneStaticData>({true});
  action.Resources.emplace();
  action.Resources->push_back(std::make_unique<SkinnedResource>(std::nullopt, ResourceID(4, 5)));
  action.LinkName = "L";
}
// Predicate, IsEnabled (one base value, no influences), no Offset, one
// resource for the default skin, LinkName.
constexpr const char* RESOURCE_ACTION = "74 02 00 01 02 01 00 00 02 01 05 20 00 02 4C 00";

// Each entry gives a record type, a function that fills a default record, and the expected bytes.
// The static table is built at the first call and shared by the storage tests, so an entry added
// here gets the stored form, round trip and cut checks without further code.
const std::vector<RecordCase>& Cases() {
  static const std::vector<RecordCase> cases = {
      Case<SlotSData>("Slot", [](SlotSData& r) {
                        // A string is stored as its length plus one, then 16-bit characters: one
                        // letter gives 02 73 00.
                        r.Name = "s";
                        r.OnAction = AlgorithmID(9, 4);
                      },
                      "02 73 00 09 04 00"),
      Case<FatAlgorithmSData>("HeadWithSlots", [](FatAlgorithmSData& r) { FillHead(r); }, HEAD),
      Case<FatAlgorithmSData>("EmptyHead", [](FatAlgorithmSData&) {}, EMPTY_HEAD),
      Case<FatAlgorithmContextSData>("Context",
                                     [](FatAlgorithmContextSData& r) {
                                       // The inner braces build one id, (38, 1), so the count byte
                                       // is 02. The other list stays null and ends the record with
                                       // 00.
                                       r.ContextDDataProvidersParentContext = std::vector<AlgorithmID>{{38, 1}};
                                     },
                                     "02 26 01 00 00"),
      Case<FatAlgorithmContextSData>("ContextEmptyLists",
                                     [](FatAlgorithmContextSData& r) {
                                       // An empty list is stored as 01 and a null one as 00. A
                                       // reader that merged the two would fail the round trip.
                                       r.ContextDDataProvidersParentContext.emplace();
                                       r.ContextDDataProvidersCurrentContext.emplace();
                                     },
                                     "01 01"),
      Case<ActionSData>("ActionPredicate", [](ActionSData& r) { r.Predicate = AlgorithmID(116, 2); }, "74 02 00"),
      Case<ActionSetSData>("ActionSet",
                           [](ActionSetSData& r) { r.Actions = std::vector<AlgorithmID>{{10, 1}, {11, 0x0203}}; },
                           "03 0A 01 00 0B 03 02"),
      Case<ActionSetSData>("ActionSetNull", [](ActionSetSData&) {}, "00"),
      Case<CreateFatAlgorithmSData>("Create",
                                    [](CreateFatAlgorithmSData& r) {
                                      // 300 is 0x012C, stored as 2C 01, so the second part of the
                                      // id needs both of its bytes. The three zeros in front are
                                      // the unset Predicate.
                                      r.FatAlgorithm = AlgorithmID(141, 300);
                                      r.FatAlgorithmContext = AlgorithmID(43, 1);
                                    },
                                    "00 00 00 8D 2C 01 2B 01 00"),
      Case<CancelFatAlgorithmSData>("Cancel",
                                    [](CancelFatAlgorithmSData& r) {
                                      // Invalid is not zero: it is stored as 00 00 00 80, while a
                                      // FatId that was never set is stored as four zeros.
                                      r.FatId = FatAlgorithmId::Invalid;
                                      r.SelfCancel = true;
                                    },
                                    "00 00 00 00 00 00 80 01"),
      Case<LogMessageSData>("Log",
                            [](LogMessageSData& r) {
                              r.MessageString = "hi";
                              r.Level = LogMessageLevel::Error;
                            },
                            "00 00 00 03 68 00 69 00 02"),
      Case<ResourceActionSData>("ResourceAction", [](ResourceActionSData& r) { FillResourceAction(r); },
                                RESOURCE_ACTION),
      Case<LifetimeControlledResourceActionSData>("LifetimeAction",
                                                  [](LifetimeControlledResourceActionSData& r) {
                                                    FillResourceAction(r);
                                                    r.LifeTime = DeltaTime::FromMiliseconds(1500);
                                                    r.LifeByParent = true;
                                                  },
                                                  std::string(RESOURCE_ACTION) + " DC 05 00 00 01"),
      Case<FxActionSData>("FxAction",
                          [](FxActionSData& r) {
                            FillResourceAction(r);
                            // Seven bytes follow the shared part and just the sixth is set, which
                            // fixes the place of this flag among its unset neighbours.
                            r.CreateByParentCount = true;
                          },
                          std::string(RESOURCE_ACTION) + " 00 00 00 00 00 01 00"),
      Case<TriggerSData>("Trigger",
                         [](TriggerSData& r) {
                           FillHead(r);
                           r.Predicate = AlgorithmID(97, 1);
                           r.Actions = AlgorithmID(14, 7);
                         },
                         std::string(HEAD) + " 61 01 00 0E 07 00"),
      // Nine bytes and three 32-bit zeros, in table order.
      Case<BaseEventTriggerSData>("EventTriggerNoConditions", [](BaseEventTriggerSData&) {},
                                  std::string(EMPTY_HEAD) + " 00 00 00 00 00 00 " + NO_CONDITIONS),
      Case<BaseEventTriggerSData>("EventTrigger", [](BaseEventTriggerSData& r) { FillEventTrigger(r); },
                                  std::string(EMPTY_HEAD) + " 61 01 00 0E 07 00 01 02 00 01 02 03 " +
                                      "00 01 00 00 05 00 00 00 00 02 00 00 01 02 00"),
      // SlotTypeIds before SlotType.
      Case<LogicEventTriggerSData>("LogicTrigger", [](LogicEventTriggerSData& r) { FillLogicTrigger(r); },
                                   std::string(EMPTY_HEAD) + " 00 00 00 00 00 00 " + NO_CONDITIONS + " " +
                                       LOGIC_CONDITIONS),
      Case<ChangeHPTriggerSData>("ChangeHPTrigger",
                                 [](ChangeHPTriggerSData& r) {
                                   FillLogicTrigger(r);
                                   // Flags combine within one byte: the two modes give 05 and the
                                   // two types 0C. Below, False is stored as 02, which keeps it
                                   // apart from the 00 of a condition never set.
                                   r.ChangeMode = ChangeHPMode::Physical | ChangeHPMode::Pure;
                                   r.ChangeType = ChangeHPType::Dot | ChangeHPType::Hot;
                                   r.IsDamage = TriggerCheckFlag::True;
                                   r.IsCritical = TriggerCheckFlag::False;
                                   r.CatchZero = true;
                                 },
                                 std::string(EMPTY_HEAD) + " 00 00 00 00 00 00 " + NO_CONDITIONS + " " +
                                     LOGIC_CONDITIONS + " 05 0C 01 02 00 01"),
  };
  return cases;
}

TEST(AlgorithmRecordStorage, StoredForms) { CheckStoredForms(Cases()); }
TEST(AlgorithmRecordStorage, WrittenBackGivesTheSameBytes) { CheckRoundTrips(Cases()); }
TEST(AlgorithmRecordStorage, ARecordCutAnywhereFailsItsRead) { CheckCuts(Cases()); }

// The bytes come from RecordBytes here, so this test compares members after a write and a read;
// the byte order itself is fixed by the hand-written forms in Cases.
TEST(AlgorithmRecordStorage, ReadFieldsLandWhereTheyBelong) {
  BaseEventTriggerSData trigger;
  FillEventTrigger(trigger);
  auto back = ReadBack<BaseEventTriggerSData>(RecordBytes(trigger));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->CasterClassType, UnitClassType::Boss);
  EXPECT_EQ(back->AffectorClassType, UnitClassType::Hero | UnitClassType::Tower);
  EXPECT_EQ(back->Target_vs_Caster_Ownership, TriggerSummonOwnershipFlag::SecondIsOwner);
  EXPECT_EQ(back->Actions, AlgorithmID(14, 7));

  FatAlgorithmSData head;
  FillHead(head);
  auto headBack = ReadBack<FatAlgorithmSData>(RecordBytes(head));
  ASSERT_TRUE(headBack && headBack->CustomSlots);
  ASSERT_EQ(headBack->CustomSlots->size(), 2u);
  EXPECT_EQ((*headBack->CustomSlots)[0]->Name, "a");
  EXPECT_EQ((*headBack->CustomSlots)[1], nullptr);
  EXPECT_EQ(headBack->OnFailAction, AlgorithmID(255, 65535));
  // FillHead never sets this action, and its three zero bytes must read back as an id that is not
  // valid.
  EXPECT_FALSE(headBack->OnDoneAction.IsValid());

  LogicEventTriggerSData logic;
  FillLogicTrigger(logic);
  auto logicBack = ReadBack<LogicEventTriggerSData>(RecordBytes(logic));
  ASSERT_TRUE(logicBack && logicBack->SlotTypeIds);
  // The stored byte FF has to come back with its sign, as -1 and not as 255.
  EXPECT_EQ((*logicBack->SlotTypeIds)[0], AbilitySlotId(-1));
  EXPECT_EQ(logicBack->SlotType, AbilitySlotType::Passive);
  EXPECT_FALSE(logicBack->StatusNames.has_value());
}

// The lookup takes the entry whose skin name equals the wanted one. Without a match, or when the
// match has no id, it falls back to the first entry: "blue" in a list of default and "red" gives
// base. A missing name equals only a missing name, not an empty one.
TEST(AlgorithmRecords, SkinnedResourceChoice) {
  const ResourceID base(4, 1), red(4, 2);
  struct Row {
    const char* name;
    std::vector<std::pair<std::optional<std::string>, ResourceID>> resources;
    std::optional<std::string> skin;
    ResourceID expected;
  };
  const std::vector<Row> rows = {
      {"matching skin", {{std::nullopt, base}, {std::string("red"), red}}, std::string("red"), red},
      {"unknown skin takes the first", {{std::nullopt, base}, {std::string("red"), red}}, std::string("blue"), base},
      {"missing name matches only missing", {{std::string(""), red}, {std::nullopt, base}}, std::nullopt, base},
      {"empty name is not missing", {{std::nullopt, base}, {std::string(""), red}}, std::string(""), red},
      {"first match wins", {{std::string("red"), red}, {std::string("red"), base}}, std::string("red"), red},
      {"match without an id takes the first", {{std::nullopt, base}, {std::string("red"), ResourceID()}},
       std::string("red"), base},
      {"case matters", {{std::nullopt, base}, {std::string("red"), red}}, std::string("Red"), base},
      {"no entries", {}, std::string("red"), ResourceID::Invalid},
  };
  for (const Row& row : rows) {
    ResourceActionSData action;
    // The list is created even for the row without entries, so that row tests an empty list and
    // the record after the loop an absent one. Both give Invalid.
    action.Resources.emplace();
    for (auto& [skin, id] : row.resources) action.Resources->push_back(std::make_unique<SkinnedResource>(skin, id));
    EXPECT_EQ(action.GetSkinnedResourceId(row.skin), row.expected) << row.name;
  }
  ResourceActionSData none;
  EXPECT_EQ(none.GetSkinnedResourceId(std::string("red")), ResourceID::Invalid);
  // An absent first entry (a null in the file) leaves nothing to fall back on.
  ResourceActionSData holes;
  // The search for red has to step over the null at index 0. The fallback for blue looks at index
  // 0 alone and does not go on to the next entry, so it gives Invalid and not red.
  holes.Resources.emplace();
  holes.Resources->push_back(nullptr);
  holes.Resources->push_back(std::make_unique<SkinnedResource>(std::string("red"), red));
  EXPECT_EQ(holes.GetSkinnedResourceId(std::string("red")), red);
  EXPECT_EQ(holes.GetSkinnedResourceId(std::string("blue")), ResourceID::Invalid);
}

// Null and empty lists both count as "no condition" for the Has checks, although their stored
// forms differ.
TEST(AlgorithmRecords, NameConditionsOfLogicTriggers) {
  LogicEventTriggerSData trigger;
  EXPECT_FALSE(trigger.HasStatusNames());
  EXPECT_FALSE(trigger.HasAbilityNames());
  EXPECT_FALSE(trigger.HasStatusName(0));
  trigger.StatusNames.emplace();
  trigger.AbilityNames.emplace();
  EXPECT_FALSE(trigger.HasStatusNames());
  EXPECT_FALSE(trigger.HasAbilityNames());
  trigger.StatusNames = std::vector<uint16_t>{3, 9, 3};
  trigger.AbilityNames = std::vector<uint16_t>{1};
  EXPECT_TRUE(trigger.HasStatusNames());
  EXPECT_TRUE(trigger.HasAbilityNames());
  EXPECT_TRUE(trigger.HasStatusName(9));
  // The 1 stands in AbilityNames, so a true answer here would mean the two lists were mixed up.
  EXPECT_FALSE(trigger.HasStatusName(1));
}

// An empty mask lets a change through whatever its type; a mask with bits needs at least one bit
// in common. Under Dot | Hot, the change Hot | AOE passes by its Hot bit, Direct shares nothing
// and fails, and None fails because it has no bit to share.
TEST(AlgorithmRecords, HealthChangeConditions) {
  struct Row {
    ChangeHPType mask;
    ChangeHPType change;
    bool accepted;
  };
  const Row rows[] = {
      {ChangeHPType::None, ChangeHPType::Direct, true},
      {ChangeHPType::None, ChangeHPType::AOE, true},
      {ChangeHPType::Dot | ChangeHPType::Hot, ChangeHPType::Dot, true},
      {ChangeHPType::Dot | ChangeHPType::Hot, ChangeHPType::Hot | ChangeHPType::AOE, true},
      {ChangeHPType::Dot | ChangeHPType::Hot, ChangeHPType::Direct, false},
      {ChangeHPType::Dot | ChangeHPType::Hot, ChangeHPType::None, false},
  };
  for (const Row& row : rows) {
    ChangeHPTriggerSData trigger;
    trigger.ChangeType = row.mask;
    EXPECT_EQ(trigger.AcceptsType(row.change), row.accepted) << int(row.mask) << " " << int(row.change);
  }
  ChangeHPTriggerSData trigger;
  // ChangeMode is still unset, so the mode check passes by the same rule as an empty type mask.
  EXPECT_TRUE(trigger.AcceptsMode(ChangeHPMode::Magical));
  trigger.ChangeMode = ChangeHPMode::Physical | ChangeHPMode::Pure;
  EXPECT_TRUE(trigger.AcceptsMode(ChangeHPMode::Pure));
  EXPECT_FALSE(trigger.AcceptsMode(ChangeHPMode::Magical));

  EXPECT_TRUE(CheckFlag(TriggerCheckFlag::Ignore, false));
  EXPECT_TRUE(CheckFlag(TriggerCheckFlag::True, true));
  EXPECT_FALSE(CheckFlag(TriggerCheckFlag::True, false));
  EXPECT_TRUE(CheckFlag(TriggerCheckFlag::False, false));
  EXPECT_FALSE(CheckFlag(TriggerCheckFlag::False, true));
  // A value outside the named flags is refused, not treated like Ignore.
  EXPECT_FALSE(CheckFlag(TriggerCheckFlag(7), true));
}

TEST(AlgorithmRecords, ClassMaskSurvivesItsWideStoredForm) {
  // A stored class outside 16 bits keeps its low 16 bits.
  BaseEventTriggerSData trigger;
  std::vector<uint8_t> bytes = RecordBytes(trigger);
  // Offset 34 is the first class mask: 22 bytes of empty head, 6 for Predicate and Actions, then 6
  // one-byte conditions. This holds for a blank record; custom slots in the head would lengthen it
  // and move the mask.
  const size_t casterAt = 22 + 6 + 6;
  // The low byte comes first, so the mask becomes 0x00070100. The 07 lies above bit 15 and is
  // dropped, which leaves 0x0100, the value of Boss.
  bytes[casterAt] = 0x00;
  bytes[casterAt + 1] = 0x01;
  bytes[casterAt + 2] = 0x07;
  auto back = ReadBack<BaseEventTriggerSData>(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->CasterClassType, UnitClassType::Boss);
}

}  // namespace
