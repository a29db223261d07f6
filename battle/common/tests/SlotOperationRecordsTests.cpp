// The logic records of slot operations and named algorithm slots: stored
// forms written by hand, round trips, and records cut short.

#include <gtest/gtest.h>

#include "battle/common/abilitydata/SlotOperationRecords.h"
#include "battle/common/tests/AbilityDataSupport.h"
#include "battle/common/tests/RecordCases.h"

namespace {

using namespace AbilityDataTest;
using Shared::DeltaTime;
using Testing::AbilityData::Rune;

// Both helpers only shorten the tables below. Slot takes a signed byte, which is why id -2 appears
// as FE in a stored form.
DeltaTime Ms(int32_t ms) { return DeltaTime::FromMiliseconds(ms); }
AbilitySlotId Slot(int8_t id) { return AbilitySlotId(id); }

// The running ability's own slot, no type, no ids: 01, Int32 0, absent array.
void OwnSlot(AbilitySlotBaseSData& r) { r.CurrentAbilitySlot = true; }
// Ends in a space so that a record's own bytes can be appended to it. Uses wrap it in std::string
// first, because two C strings cannot be joined with +.
constexpr const char* OWN_SLOT = "01 00 00 00 00 00 ";

// Each entry gives a record type, a label, a function that fills a default record, and the
// expected bytes in hex. Fields the function leaves alone still take up bytes, so a default value
// shows in the expected text too.
std::vector<RecordCase> SlotCases() {
  return {
      Case<SlotSData>("named slot",
                          [](SlotSData& r) {
                            // The name is length plus one and then two bytes per character: 02 73
                            // 00. The algorithm id takes three bytes, 0C for 12 and 03 00 for 3.
                            r.Name = "s";
                            r.OnAction = AlgorithmID(12, 3);
                          },
                          "02 73 00 0C 03 00"),
      // The one-byte slot type is stored as an Int32.
      Case<AbilitySlotBaseSData>("passive slots by id",
                                     [](AbilitySlotBaseSData& r) {
                                       // The leading 00 says this is not the running ability's own
                                       // slot, and Passive follows as 03 00 00 00. The ids take
                                       // one byte each behind their length plus one: 03 01 FE.
                                       r.SlotType = AbilitySlotType::Passive;
                                       r.SlotTypeIds = std::vector<AbilitySlotId>{Slot(1), Slot(-2)};
                                     },
                                     "00 03 00 00 00 03 01 FE"),
      Case<AbilitySlotBaseSData>("own slot", OwnSlot, "01 00 00 00 00 00"),
      Case<AbilityCooldownModifierSData>("cooldown modifier",
                                             [](AbilityCooldownModifierSData& r) {
                                               // After the selection (00, type 1, one id 0) comes
                                               // the function id as an Int32, then one byte for
                                               // each flag. The two flags set here are the two 01
                                               // bytes at the tail.
                                               r.SlotType = AbilitySlotType::Active;
                                               r.SlotTypeIds = std::vector<AbilitySlotId>{Slot(0)};
                                               r.FunctionId = CompiledFunctionId(3);
                                               r.IsPercent = true;
                                               r.ToZeroCombo = true;
                                             },
                                             "00 01 00 00 00 02 00 03 00 00 00 01 00 01 00"),
      Case<AbilitySignalAndCompleteSData>("signal and complete",
                                              [](AbilitySignalAndCompleteSData& r) {
                                                // Fills the inherited selection part, which is
                                                // stored ahead of the record's own fields. What
                                                // follows is "go" as 03 67 00 6F 00 and the complete
                                                // state as an Int32, 2 for Cancel.
                                                OwnSlot(r);
                                                r.Signal = "go";
                                                r.CompleteState = AbilityCompleteState::Cancel;
                                              },
                                              std::string(OWN_SLOT) + "03 67 00 6F 00 02 00 00 00"),
      Case<AbilitySlotAvailableCastCountSData>("available cast count",
                                                   [](AbilitySlotAvailableCastCountSData& r) {
                                                     // The function id 7 is an Int32, low byte first.
                                                     // IsChange is the 01 after it, and the last 00
                                                     // belongs to a field left at its default.
                                                     OwnSlot(r);
                                                     r.FunctionId = CompiledFunctionId(7);
                                                     r.IsChange = true;
                                                   },
                                                   std::string(OWN_SLOT) + "07 00 00 00 01 00"),
      Case<AbilitySlotChangeChargeProgressSData>("charge progress without formula", OwnSlot,
                                                     std::string(OWN_SLOT) + "00 00 00 80"),
      Case<AbilitySlotConsumeCastCountSData>("consume cast count",
                                                 [](AbilitySlotConsumeCastCountSData& r) {
                                                   // A function id that was not set is stored as 00 00
                                                   // 00 80, the lowest Int32, as the charge progress
                                                   // case shows. An id such as 1, or even 0, therefore
                                                   // stays distinct from no id.
                                                   OwnSlot(r);
                                                   r.FunctionId = CompiledFunctionId(1);
                                                 },
                                                 std::string(OWN_SLOT) + "01 00 00 00"),
      Case<ResetAbilityToCooldownSData>("reset to cooldown",
                                            [](ResetAbilityToCooldownSData& r) {
                                              OwnSlot(r);
                                              // The id is signed, so -1 is stored as four FF bytes
                                              // and is not the same as an id that was not set.
                                              r.FunctionId = CompiledFunctionId(-1);
                                            },
                                            std::string(OWN_SLOT) + "FF FF FF FF"),
      Case<AbilitySlotInsertSData>("insert",
                                       [](AbilitySlotInsertSData& r) {
                                         // The longest record, with a distinct value for most
                                         // numbers so that two swapped fields would show in the
                                         // bytes. Fields left alone, such as the flags that appear
                                         // as 00, keep their place among the others.
                                         r.SlotType = AbilitySlotType::Special;
                                         r.SlotTypeIds = std::vector<AbilitySlotId>{Slot(3)};
                                         r.AbilityName = "ab";
                                         r.RemoveOnDeath = true;
                                         // Both bytes differ, so the stored 02 01 shows a 16-bit
                                         // field with the low byte first. CastsInRound and the two
                                         // recharge numbers take a single byte each.
                                         r.CastCountLimit = 0x102;
                                         r.CastsInRound = 2;
                                         // Durations are stored as Int32 milliseconds: 1000 is E8
                                         // 03 00 00, and the offset of 10 is 0A 00 00 00.
                                         r.ClipReloadCooldown = Ms(1000);
                                         r.StartBackgroundReloadOffset = Ms(10);
                                         r.IsAutoClipReload = true;
                                         r.RemoveOnCastLimit = true;
                                         r.RechargePoints = 4;
                                         r.RechargePointsPerSec = 5;
                                         r.ZeroChargesAtStart = true;
                                       },
                                       "00 05 00 00 00 02 03 "  // the selection
                                       "03 61 00 62 00 01 02 01 02 E8 03 00 00 0A 00 00 00 01 00 01 04 05 01 00"),
      // The selection comes before ToSlotTypeId.
      Case<AbilitySlotReplaceSData>("replace",
                                        [](AbilitySlotReplaceSData& r) {
                                          r.SlotType = AbilitySlotType::Active;
                                          r.SlotTypeIds = std::vector<AbilitySlotId>{Slot(1)};
                                          r.ToSlotTypeId = Slot(4);
                                          // An optional nested record is preceded by a presence
                                          // byte, 01 here. Its own form follows: 02 for one base
                                          // value, 3000 ms as B8 0B 00 00, and 00 for absent rune
                                          // ids. Without a replace time there is a single 00, as
                                          // in the selected slot case.
                                          r.ReplaceTime = Rune<DeltaTimeRuneStaticData>({Ms(3000)});
                                        },
                                        "00 01 00 00 00 02 01 04 01 02 B8 0B 00 00 00"),
      // No selection fields at all.
      Case<AbilitySelectedSlotReplaceSData>("selected slot replace",
                                                [](AbilitySelectedSlotReplaceSData& r) { r.SlotTypeId = Slot(-1); },
                                                "FF 00"),
      Case<InvokeSlotSData>("invoke slot",
                                [](InvokeSlotSData& r) {
                                  // The predicate comes first in the bytes, 76 02 00 for 118 and
                                  // 2, and the slot name follows as 02 78 00.
                                  r.Predicate = AlgorithmID(118, 2);
                                  r.SlotName = "x";
                                },
                                "76 02 00 02 78 00"),
      // Its actions, then a missing text array and a missing struct array.
      Case<SlotActionSetSData>("slot action set without signals or slots",
                                   [](SlotActionSetSData& r) { r.Actions = std::vector<AlgorithmID>{AlgorithmID(12, 1)}; },
                                   "02 0C 01 00 00 00"),
      Case<SlotActionSetSData>("slot action set",
                                   [](SlotActionSetSData& r) {
                                     // An empty action list is stored as 01, unlike the 00 of the
                                     // missing arrays in the case above. The signals then mix a
                                     // text, 02 61 00, with an absent one, 00, behind the length
                                     // 03.
                                     r.Actions = std::vector<AlgorithmID>{};
                                     r.OwnListeningSignals = std::vector<std::optional<std::string>>{std::string("a"), std::nullopt};
                                     // The list is absent by default and has to be created before
                                     // anything can be added.
                                     r.Slots.emplace();
                                     // List elements are held by pointer, so each is preceded by a
                                     // presence byte: 02 for one element, 01 for present, then the
                                     // id as 04 03 02 01 and the name as 02 6E 00.
                                     r.Slots->push_back(std::make_unique<SlotActionSetSData::SlotInfo>(FatAlgorithmId(0x01020304),
                                                                                                         std::string("n")));
                                   },
                                   "01 03 02 61 00 00 02 01 04 03 02 01 02 6E 00"),
      Case<SlotActionSetSData::SlotInfo>("slot info",
                                             [](SlotActionSetSData::SlotInfo& r) {
                                               // Stored by itself, the same struct has no presence
                                               // byte in front; the form begins directly with the
                                               // four bytes of the id.
                                               r = SlotActionSetSData::SlotInfo(FatAlgorithmId(7), std::string("ab"));
                                             },
                                             "07 00 00 00 03 61 00 62 00"),
  };
}

// One table feeds all three checks, so a record added to it is covered for its stored form, its
// round trip and its cut forms by a single entry.
TEST(SlotOperationRecordStorage, StoredFormsRoundTripsAndShortReads) {
  const std::vector<RecordCase> cases = SlotCases();
  CheckStoredForms(cases);
  CheckRoundTrips(cases);
  CheckCuts(cases);
}

TEST(SlotOperationRecordStorage, ReadValuesKeepTheirMeaning) {
  // Int32 3 reads back as the one-byte Passive; the ids in order.
  auto base = ReadBack<AbilitySlotBaseSData>({0x00, 0x03, 0x00, 0x00, 0x00, 0x03, 0x01, 0xFE});
  // Must stop the test on failure, since the lines below dereference the pointer. The same goes
  // for the check on the id list.
  ASSERT_TRUE(base);
  EXPECT_EQ(base->SlotType, AbilitySlotType::Passive);
  ASSERT_TRUE(base->SlotTypeIds);
  EXPECT_EQ(*base->SlotTypeIds, (std::vector<AbilitySlotId>{Slot(1), Slot(-2)}));

  // The last byte is the length of the id list, and 00 reads back as an absent list, not as an
  // empty one.
  auto own = ReadBack<AbilitySlotBaseSData>({0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->CurrentAbilitySlot);
  EXPECT_FALSE(own->SlotTypeIds.has_value());

  // Two different durations, one of them negative, would show a swapped pair or a lost sign. The
  // name was not set and has to come back absent, not as an empty text.
  AbilitySlotInsertSData insert;
  insert.ClipReloadCooldown = Ms(1234);
  insert.StartBackgroundReloadOffset = Ms(-5);
  auto insertBack = ReadBack<AbilitySlotInsertSData>(RecordBytes(insert));
  ASSERT_TRUE(insertBack);
  EXPECT_EQ(insertBack->ClipReloadCooldown, Ms(1234));
  EXPECT_EQ(insertBack->StartBackgroundReloadOffset, Ms(-5));
  EXPECT_FALSE(insertBack->AbilityName.has_value());

  // The mirror image of the absent name: length 01 reads back as a present but empty text. The
  // three zero bytes after it form an algorithm id that counts as not valid.
  auto slot = ReadBack<SlotSData>({0x01, 0x00, 0x00, 0x00});
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->Name, "");
  EXPECT_FALSE(slot->OnAction.IsValid());
}

}  // namespace
