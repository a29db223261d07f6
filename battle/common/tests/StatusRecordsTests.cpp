// The logic records of impacts, impact holders and behaviour strategies:
// stored forms written by hand, round trips, and records cut short.

#include <gtest/gtest.h>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/tests/AbilityDataSupport.h"
#include "battle/common/tests/RecordCases.h"

namespace {

using namespace AbilityDataTest;
using Shared::DeltaTime;
using Testing::AbilityData::Rune;

DeltaTime Ms(int32_t ms) { return DeltaTime::FromMiliseconds(ms); }

// The record owns its restrictions, hence the unique_ptr. The flags are passed as raw bits and the
// life time in milliseconds: 2000 is stored as D0 07 00 00.
std::unique_ptr<InitRestrictions> Restrictions(uint32_t flags, int32_t ms) {
  auto restrictions = std::make_unique<InitRestrictions>();
  restrictions->Init(flags, Ms(ms));
  return restrictions;
}

// Each case starts from a default record, sets some fields and lists the bytes in stored order,
// not in the order of the assignments. Numbers are little-endian. An optional object opens with
// 01, or is a single 00 when absent. Strings and arrays open with their length plus one, so 00
// means null and 01 means empty. Changing a field's width or place breaks the case that covers it.
std::vector<RecordCase> ImpactCases() {
  return {
      Case<ImpactSData>("parameterless impact", [](auto&) {}, ""),
      Case<ChangeHPSData>("change hp",
                              [](ChangeHPSData& r) {
                                // 0.5f is 00 00 00 3F, the first four bytes.
                                r.ModifyValueByStatusStack = 0.5f;
                                r.RestrictNotyfy = true;
                                r.FormulaId = CompiledFunctionId(5);
                                // The enum is combined through uint8_t because a scoped enum has
                                // no | of its own. Both kinds together give the single byte 0C.
                                r.ChangeType = ChangeHPType(uint8_t(ChangeHPType::Dot) | uint8_t(ChangeHPType::Hot));
                                r.ChangeMode = ChangeHPMode::Magical;
                                r.AllowCriticalHit = true;
                              },
                              "00 00 00 3F 01 05 00 00 00 0C 02 01"),
      Case<ImmunitySData>("immunity with impact types",
                              [](ImmunitySData& r) {
                                r.Dispell = true;
                                // Two items give the prefix 03, then four bytes each: 08 for Stun
                                // and 1E for ImpactImmunity. The next case leaves the list unset
                                // and stores a lone 00.
                                r.ImpactTypes = std::vector<int32_t>{int32_t(ImpactType::Stun), int32_t(ImpactType::ImpactImmunity)};
                              },
                              "01 03 08 00 00 00 1E 00 00 00"),
      Case<ImmunitySData>("immunity without a list", [](auto&) {}, "00 00"),
      Case<ShieldSData>("shield without a formula", [](auto&) {}, "00 00 00 80"),
      Case<PolymorphSData>("polymorph with restrictions",
                               [](PolymorphSData& r) {
                                 // 0x102 takes two bytes, 02 01, while the animation ids after it
                                 // take one each.
                                 r.UnitDescriptionID = 0x102;
                                 r.StartAnimationID = 3;
                                 r.DeathAnimationID = 4;
                                 r.LockUseAbilities = true;
                                 // Stored as 01 for present, then the flags 11 00 00 00 and the
                                 // life time, four bytes each. Without restrictions the whole part
                                 // shrinks to one 00.
                                 r.Restrictions = Restrictions(0x11, 2000);
                               },
                               "02 01 03 04 01 01 11 00 00 00 D0 07 00 00"),
      Case<PolymorphSData>("polymorph without restrictions", [](auto&) {}, "00 00 00 00 00 00"),
      // StrategyTemplateId comes after Restrictions, not beside Strategy.
      Case<SummonSData>("summon",
                            [](SummonSData& r) {
                              r.UnitDescriptionID = 7;
                              // A two-byte field: -1 is FF FF.
                              r.SkinID = -1;
                              r.ImportRpgFromOwner = true;
                              r.Strategy = StrategyType::TemplateStrategy;
                              r.ViewDirection = SpawnViewDirection::ToCaster;
                              // A rune value is 01 for present, 02 for one value, the value itself
                              // (1500 is DC 05 00 00) and 00 for no influences: seven bytes in
                              // total.
                              r.TimeToLife = Rune<DeltaTimeRuneStaticData>({Ms(1500)});
                              r.TimeoutDeathAnim = 2;
                              r.TrajectoryProviderId = 4;
                              r.StrategyTemplateId = 0x0A0B0C0D;
                              // One character gives the prefix 02 and then 74. The two 00 bytes
                              // after it are strings or lists that were not set.
                              r.Tag = "t";
                              r.Side = SpawnSide::PvE_Environment;
                              r.DestroyDeadImmidiately = true;
                            },
                            "07 00 FF FF 01 09 03 "
                            "01 02 DC 05 00 00 00 "  // TimeToLife
                            "02 04 00 00 00 "
                            "00 "                    // no Restrictions
                            "0D 0C 0B 0A "           // StrategyTemplateId
                            "02 74 00 00 07 01"),
      Case<PositionForceFieldSData>("singularity",
                                        [](PositionForceFieldSData& r) {
                                          r.TrajectoryProviderId = 1;
                                          // 2.0f is 00 00 00 40 between the value prefix 02 and
                                          // the 00 for no influences. The last 00 of the record is
                                          // a part left unset.
                                          r.Velocity = Rune<FloatRuneStaticData>({2.0f});
                                        },
                                        "01 00 00 00 01 02 00 00 00 40 00 00"),
      Case<DirectionForceFieldSData>("wind",
                                         [](DirectionForceFieldSData& r) { r.Direction = Rune<IntRuneStaticData>({-1}); },
                                         "01 02 FF FF FF FF 00 00"),
      Case<TerminateSData>("terminate",
                               [](TerminateSData& r) {
                                 r.DeathAnimationId = 5;
                                 r.Signal = "";
                               },
                               "05 01"),
      Case<PlayAnimationSData>("play animation", [](PlayAnimationSData& r) { r.Animation = 9; }, "09"),
      Case<RotateSData>("rotate", [](RotateSData& r) { r.TrajectoryProviderId = -1; }, "FF FF FF FF"),
      Case<AddItemSData>("add item never filled", [](auto&) {}, "FF FF 00 00"),
      Case<AddItemSData>("add item",
                             [](AddItemSData& r) {
                               // Stored low byte first, as 03 02. The case before shows that an
                               // item id never filled is FF FF, not zero.
                               r.ItemId = 0x203;
                               r.SelectSlot = true;
                             },
                             "03 02 00 01"),
      Case<PanicStrategySData>("panic",
                                   [](PanicStrategySData& r) {
                                     // Five fields of four bytes each, with no presence bytes or
                                     // prefixes: 4.0f is 00 00 80 40 and 0.5f is 00 00 00 3F.
                                     r.ControllerProviderId = 2;
                                     r.SpeedFunctionId = CompiledFunctionId(1);
                                     r.OriginProviderId = 3;
                                     r.MovingZoneRadius = 4.0f;
                                     r.StepDistance = 0.5f;
                                   },
                                   "02 00 00 00 01 00 00 00 03 00 00 00 00 00 80 40 00 00 00 3F"),
      Case<ControllerSlaveStrategySData>("charm",
                                             [](ControllerSlaveStrategySData& r) {
                                               // Eight bytes of defaults come first, so 1.0f starts
                                               // at the ninth byte.
                                               r.Distance = 1.0f;
                                               r.IgnoreUnitSize = true;
                                             },
                                             "00 00 00 00 00 00 00 80 00 00 80 3F 01"),
      Case<InstantaneousImpactHolderSData>("instantaneous holder",
                                               [](InstantaneousImpactHolderSData& r) {
                                                 // An AlgorithmID is compact here, one byte for the
                                                 // algorithm and two for the record: 118 and 1 give
                                                 // 76 01 00. The impact on the next line gives 48 03
                                                 // 02, which shows the byte order of the second part.
                                                 r.Predicate = AlgorithmID(118, 1);
                                                 r.Impact = AlgorithmID(72, 0x203);
                                                 r.Offset = Ms(250);
                                                 r.OneTime = true;
                                                 r.RestartOnChangeStack = true;
                                                 // 500 is F4 01 00 00, in the same rune form as a
                                                 // summon's TimeToLife.
                                                 r.Period = Rune<DeltaTimeRuneStaticData>({Ms(500)});
                                               },
                                               "76 01 00 48 03 02 FA 00 00 00 01 01 01 02 F4 01 00 00 00"),
      Case<ContinuousImplactHolderSData>("continuous holder",
                                             [](ContinuousImplactHolderSData& r) {
                                               // The predicate is left unset and still takes its
                                               // three bytes, all zero, so the impact starts at the
                                               // fourth byte. A missing AlgorithmID has no presence
                                               // byte.
                                               r.Impact = AlgorithmID(68, 1);
                                               r.ImpactPeriod = Rune<DeltaTimeRuneStaticData>({Ms(100)});
                                             },
                                             "00 00 00 44 01 00 00 00 00 00 00 00 00 01 02 64 00 00 00 00"),
  };
}

// The head every status carries, all at its defaults: name id, kind id,
// five absent actions, no custom slots.
constexpr const char* DEFAULT_HEAD = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ";

// The cases for the status side follow the same byte rules. The full status spells out its 22-byte
// head, and the move status takes the default one from the constant.
std::vector<RecordCase> StatusCases() {
  return {
      Case<DispellSData>("dispel",
                             [](DispellSData& r) {
                               // The filter is optional: 01, then one name id as 02 05 00, the
                               // state byte 02 and the tags in four bytes.
                               r.StatusParams = std::make_unique<StatusCheckParamsData>();
                               r.StatusParams->NameIds = std::vector<uint16_t>{5};
                               r.StatusParams->State = StatusState::Negative;
                               r.StatusParams->Tags = 0x20;
                               // -1 is stored as FF FF FF FF, ahead of the stack options.
                               r.FromCasterId = -1;
                               r.DecreaseStacks = true;
                               r.DecreaseStacksFunctionId = CompiledFunctionId(2);
                               r.Signal = "c";
                             },
                             "01 02 05 00 02 20 00 00 00 "  // the status filter
                             "FF FF FF FF 01 02 00 00 00 02 63 00"),
      Case<StatusImmunitySData>("status immunity without a filter",
                                    [](StatusImmunitySData& r) {
                                      // The absent filter is the single leading 00, so the flag
                                      // comes second and the limit takes the last four bytes.
                                      r.Dispell = true;
                                      r.BlockLimit = 3;
                                    },
                                    "00 01 03 00 00 00"),
      // The two fields of its base first.
      Case<SetResourceValueSData>("set resource value",
                                      [](SetResourceValueSData& r) {
                                        r.FunctionId = CompiledFunctionId(4);
                                        r.IsPercent = true;
                                        r.ResourceType = UnitResourcesType::Gold;
                                        r.SendNotify = true;
                                      },
                                      "04 00 00 00 01 02 01"),
      // Impact holders as two Int32 each, not as compact references.
      Case<BaseStatusSData>("status",
                                [](BaseStatusSData& r) {
                                  r.NameId = 0x304;
                                  r.FatId = FatAlgorithmId(9);
                                  // The first of the five actions in the head, in compact form: 0A
                                  // 01 00. The other four stay zero.
                                  r.OnStartAction = AlgorithmID(10, 1);
                                  r.AffectorDData = -1;
                                  r.TargetDData = 1;
                                  r.SharedStatusId = 0x55;
                                  r.Ttl = Rune<DeltaTimeRuneStaticData>({Ms(2000)});
                                  r.TtlSourceId = -1;
                                  // The prefix 03 stands for two holders, and each takes eight
                                  // bytes: 77 and 1 are 4D 00 00 00 01 00 00 00. The
                                  // ResourceActions id on the next line goes back to the
                                  // three-byte form, 18 05 00.
                                  r.ImpactsHolders = std::vector<AlgorithmID>{AlgorithmID(77, 1), AlgorithmID(76, 0x102)};
                                  r.ResourceActions = AlgorithmID(24, 5);
                                  // A byte rune has the same frame with a one-byte value: 01, 02,
                                  // 03, 00.
                                  r.MaxStackCount = Rune<ByteRuneStaticData>({3});
                                  // Bits 16 and 13 make 0x12000, stored as 00 20 01 00, the last
                                  // four bytes.
                                  r.Flags = (1u << 16) | (1u << 13);
                                },
                                "04 03 09 00 00 00 0A 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "  // the head
                                "FF FF FF FF 01 00 00 00 55 00 00 00 "
                                "01 02 D0 07 00 00 00 "  // Ttl
                                "FF FF FF FF "
                                "03 4D 00 00 00 01 00 00 00 4C 00 00 00 02 01 00 00 "  // ImpactsHolders
                                "18 05 00 "
                                "01 02 03 00 "  // MaxStackCount
                                "00 00 00 00 20 01 00"),
      Case<MoveStatusSData>("move status",
                                [](MoveStatusSData& r) {
                                  // Knockback is stored as 04 00 00 00, the first field after the
                                  // base. The untouched base takes the 22-byte head and 29 more
                                  // bytes, among them two fields whose default is -1. The 15 bytes
                                  // that follow are this record's own.
                                  r.SetMoveType(UnitMoveType::Knockback);
                                  r.TrajectoryProviderId = 2;
                                  r.Animaton = 7;
                                  r.DontRotate = true;
                                  r.Offset = Ms(100);
                                  r.FirstImpact = true;
                                },
                                std::string(DEFAULT_HEAD) +
                                    "FF FF FF FF 00 00 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00 00 00 00 00 00 00 00 00 "
                                    "04 00 00 00 02 00 00 00 07 01 64 00 00 00 01"),
  };
}

TEST(StatusRecordStorage, StoredFormsRoundTripsAndShortReads) {
  std::vector<RecordCase> cases = ImpactCases();
  // The temporary list lives until the loop ends, so its cases can be moved out one by one.
  for (RecordCase& c : StatusCases()) cases.push_back(std::move(c));
  CheckStoredForms(cases);
  CheckRoundTrips(cases);
  // Uses the same cases cut short, so a case added to either list is covered by all three checks.
  CheckCuts(cases);
}

TEST(StatusRecordStorage, ReadValuesKeepTheirMeaning) {
  SummonSData summon;
  summon.Strategy = StrategyType::DebugReturnToOrigin;
  // A raw flag must read back as its meaning: 0x80 answers to Unaffectable(), and the life time
  // returns as 10 ms.
  summon.Restrictions = Restrictions(0x80, 10);
  summon.SpawnWayPoints = "a;b";
  auto back = ReadBack<SummonSData>(RecordBytes(summon));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Strategy, StrategyType::DebugReturnToOrigin);
  ASSERT_TRUE(back->Restrictions);
  EXPECT_TRUE(back->Restrictions->Unaffectable());
  EXPECT_EQ(back->Restrictions->LifeTime(), Ms(10));
  // A string never set comes back absent, not as an empty string.
  EXPECT_FALSE(back->Tag.has_value());
  EXPECT_EQ(back->SpawnWayPoints, "a;b");
  EXPECT_FALSE(back->TimeToLife);

  // The formula id's none survives as none.
  ShieldSData shield;
  // The unset id is stored as 00 00 00 80, the lowest 32-bit integer, and must read back as
  // invalid rather than as a formula with that number.
  auto shieldBack = ReadBack<ShieldSData>(RecordBytes(shield));
  ASSERT_TRUE(shieldBack);
  EXPECT_FALSE(shieldBack->ShieldFormulaId.IsValid());

  ContinuousImplactHolderSData holder;
  auto holderBack = ReadBack<ContinuousImplactHolderSData>(RecordBytes(holder));
  ASSERT_TRUE(holderBack);
  // Three zero bytes read back as an id that is not valid, and the absent rune below as a null
  // pointer.
  EXPECT_FALSE(holderBack->Predicate.IsValid());
  EXPECT_FALSE(holderBack->ImpactActiveTime);
}

TEST(StatusRecordStorage, StatusFlagsAndDefaults) {
  BaseStatusSData status;
  // The three bits make 0x92000. Three of the getters below must be true and two false, so a bit
  // read from the wrong place shows up as a mismatch.
  status.Flags = (1u << 16) | (1u << 13) | (1u << 19);
  auto back = ReadBack<BaseStatusSData>(RecordBytes(status));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->IsStackRefreshLifeTime());
  EXPECT_FALSE(back->IsStackRemoveBy1());
  EXPECT_FALSE(back->IsStackUniqueStatus());
  EXPECT_TRUE(back->IsStackAlwaysChanged());
  EXPECT_TRUE(back->IsIgnoreStatusImmunity());
  // No life time of its own and no source: nothing to read a duration from.
  EXPECT_FALSE(back->Ttl);
  // A null rune can be evaluated and gives zero, here even with no source to resolve it against.
  EXPECT_EQ(ValueOf(back->Ttl, nullptr, 0), DeltaTime::Zero());
  EXPECT_EQ(back->TtlSourceId, -1);
  EXPECT_FALSE(back->ImpactsHolders.has_value());

  MoveStatusSData move;
  move.SetMoveType(UnitMoveType::TeleportBlink);
  auto moveBack = ReadBack<MoveStatusSData>(RecordBytes(move));
  ASSERT_TRUE(moveBack);
  // The move type goes in through a setter and comes out through a getter, so the check covers the
  // conversion both ways.
  EXPECT_EQ(moveBack->MoveType(), UnitMoveType::TeleportBlink);
}

TEST(StatusRecordStorage, DamagedNestedValuesFailTheRecord) {
  // An influence array shorter than its ids fails the rune value, and with
  // it the record that holds it.
  InstantaneousImpactHolderSData holder;
  // One base value of 1 ms and one influence: id 1 with 2 ms. Period ends the record, so the
  // influence values are its last bytes, which the edit below depends on.
  holder.Period = Rune<DeltaTimeRuneStaticData>({Ms(1)}, {{1, Ms(2)}});
  std::vector<uint8_t> bytes = RecordBytes(holder);
  // Stored tail: ... values prefix 02, then the one value's four bytes.
  ASSERT_EQ(Hex(std::vector<uint8_t>(bytes.end() - 5, bytes.end())), "02 02 00 00 00");
  // Takes off the prefix and the single value, five bytes, and leaves the id list as it was: one
  // id, now with no value to match.
  bytes.erase(bytes.end() - 5, bytes.end());
  bytes.push_back(0x01);  // the empty array
  // The bytes still form a complete array, so this failure comes from the two lengths, 1 and 0,
  // not from running out of input. The caller gets null, not a half-filled record.
  EXPECT_EQ(ReadBack<InstantaneousImpactHolderSData>(bytes), nullptr);
}

}  // namespace
