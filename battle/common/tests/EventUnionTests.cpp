// The change event union on the wire: one tag byte and the payload, golden
// bytes of the compact forms, every tag both ways, and the inputs that must
// fail.

#include <gtest/gtest.h>

#include <functional>

#include "battle/common/tests/EntitySupport.h"
#include "core/Exceptions.h"
#include "generated/unions/EventUnion2.h"

using namespace EntityTest;

namespace {

using namespace Shared::Battle::Common::ComponentEvents;
using Type = EventUnion::EventUnionType;

// The event goes into a holder that lives just for this call, so callers pass a freshly
// constructed event and drop the pointer afterwards. A test that still needs its event keeps its
// own holder and calls PlainWritten directly.
std::vector<uint8_t> Written(EventUnion* evt) {
  EventUnionHolder holder(evt);
  return PlainWritten([&](Serializer::IBinarySerializer& w) { holder->WriteTo(w); });
}

// Reads with the trivial factory, since the second Reader argument is false. The end-of-buffer
// check catches a payload that reads fewer bytes than were written, which a comparison of values
// alone could miss. The result may be null for an unknown tag, and callers put it in a holder.
EventUnion* ReadBack(const std::vector<uint8_t>& bytes) {
  Reader reader(bytes, false);
  EventUnion* evt = EventUnion::ReadFrom(*reader);
  EXPECT_TRUE(reader->IsEndOfBuffer());
  return evt;
}

TEST(EventUnion, GoldenBytes) {
  UnitParamSetChangeEvents inTheSky;
  // Flag 14 lies above the flags that fit beside the casting type. Bytes after the tag 1C: 00 for
  // flags 0 to 7, 20 to say that an extra byte follows, 02 for flag 14 (bit 14 - 13 = 1), then
  // 1500 as DC050000.
  inTheSky.Flags = 1u << 14;
  inTheSky.InTheSkyTillTime = Time(1500);
  UnitParamSetChangeEvents none;
  UnitParamSetChangeEvents channeling;
  // The casting type shares the second flag byte, in its top two bits: Channeling gives 80. No
  // flag is set, yet CastingTillTime is written, so a casting type other than the default is
  // enough to bring its time along.
  channeling.CastingType = AbilityCastType::Channeling;
  channeling.CastingTillTime = Time(7);
  UnitSelectedActiveSlotEvent slot;
  // Both slot ids share one byte, the stored one in the high half: 5 and 3 become 53. The weapon
  // id 200 follows as C8.
  slot.SlotTypeId = AbilitySlotId(3);
  slot.StoredSlotTypeId = AbilitySlotId(5);
  slot.SelectedWeaponId = 200;
  UnitAggroIdList empty;
  // An empty list still writes its count, so the event is the tag 20 and a 00 byte.
  empty.Units.SetLength(0);

  const std::vector<std::pair<EventUnion*, std::string>> cases = {
      {EventUnion::ConstructUnitHealth(UnitHealthEvent{100, 200, 0}), "1664000000C800000000000000"},
      {EventUnion::ConstructUnitParamSet(inTheSky), "1C002002DC050000"},
      {EventUnion::ConstructUnitParamSet(none), "1C0000"},
      {EventUnion::ConstructUnitParamSet(channeling), "1C008007000000"},
      {EventUnion::ConstructUnitSelectedActiveSlot(slot), "2453C80000"},
      {EventUnion::ConstructEntityCore(Shared::Union::Bool(true)), "1301"},
      {EventUnion::ConstructAggroNewVisibleUnits(empty), "2000"},
      {EventUnion::ConstructUnitLevel(Shared::Union::Int(-2)), "1EFEFFFFFF"},
      {EventUnion::ConstructAbilitySlotRemove(AbilitySlotRemoveEvent{7}), "0F0700"},
  };
  // Written consumes the event, so each pointer in the table can be written just once.
  for (const auto& [evt, hex] : cases) EXPECT_EQ(Hex(Written(evt)), hex);
}

// Checks both sides of the packing limits: values that fit come back equal, and larger ones are
// cut without an error.
TEST(EventUnion, SelectedSlotKeepsOnlyItsBits) {
  UnitSelectedActiveSlotEvent slot;
  slot.SlotTypeId = AbilitySlotId(3);
  slot.StoredSlotTypeId = AbilitySlotId(5);
  slot.SelectedWeaponId = 200;
  EventUnionHolder back(ReadBack(Written(EventUnion::ConstructUnitSelectedActiveSlot(slot))));
  EXPECT_EQ(back->UnitSelectedActiveSlot(), slot);
  // 17 needs five bits and the slot id has four, so 17 & 15 = 1 comes back. The weapon id keeps
  // its low byte: 300 - 256 = 44.
  slot.SlotTypeId = AbilitySlotId(17);
  slot.SelectedWeaponId = 300;
  EventUnionHolder cut(ReadBack(Written(EventUnion::ConstructUnitSelectedActiveSlot(slot))));
  EXPECT_EQ(cut->UnitSelectedActiveSlot().SlotTypeId, AbilitySlotId(1));
  EXPECT_EQ(cut->UnitSelectedActiveSlot().SelectedWeaponId, 44);
}

// The extra byte holds flags 13 to 20, so the loop takes both ends of that range and the two flags
// after 13. Bit 0 is set as well to show that the low flags and SelfMoveReadiness, the time that
// goes with bit 0, survive next to the extra byte.
TEST(EventUnion, ParamSetUpperFlagsTravelInTheExtraByte) {
  for (const uint32_t flag : {13u, 14u, 15u, 20u}) {
    UnitParamSetChangeEvents e;
    e.Flags = (1u << flag) | 1u;
    e.SelfMoveReadiness = Time(5);
    e.InTheSkyTillTime = Time(9);
    EventUnionHolder back(ReadBack(Written(EventUnion::ConstructUnitParamSet(e))));
    EXPECT_EQ(back->UnitParamSet().Flags, e.Flags) << flag;
    EXPECT_EQ(back->UnitParamSet().SelfMoveReadiness, Time(5));
    // InTheSkyTillTime is set to 9 in each round but travels with flag 14 alone. For the other
    // flags the reader must leave it at zero.
    EXPECT_EQ(back->UnitParamSet().InTheSkyTillTime, flag == 14 ? Time(9) : Time::Zero());
  }
  UnitParamSetChangeEvents beyond;
  // Flag 21 would be bit 8 of the extra byte, one past its end. It is dropped silently and the
  // event reads back with no flags.
  beyond.Flags = 1u << 21;
  EventUnionHolder back(ReadBack(Written(EventUnion::ConstructUnitParamSet(beyond))));
  EXPECT_EQ(back->UnitParamSet().Flags, 0u);
}

// One event of every tag, with a payload that differs from the defaults.
std::vector<EventUnion*> OneOfEach() {
  // The resource id packs into one word: 7 << 11 | 8 = 0x3808, seen in the golden bytes as 0838.
  BaseVisualObjectEvent base{VisualObjectId(4), EntityId(5), EntityId(6), ResourceID(7, 8)};
  UnitAggroIdList ids;
  ids.Units.SetLength(0);
  // Six ids is the largest group the reader accepts, so this covers the upper limit that the test
  // with seven ids exceeds.
  for (int32_t i = 0; i < 6; ++i) ids.Units.Add(EntityId(40 + i));
  Shared::Union::Bytes71 block;
  // The values rise to 71 * 3 = 213 (D5) without wrapping, so each position has its own value and
  // a lost or swapped byte shows. The marker is the length plus one, 72 + 1 = 73 (49), and zeros
  // fill marker and data up to 80 bytes.
  for (int32_t i = 0; i < 72; ++i) block.Add(uint8_t(i * 3));
  AbilitySlotConstructEvent slot;
  slot.Id = 9;
  slot.SlotType = AbilitySlotType::Active;
  slot.SlotTypeId = AbilitySlotId(2);
  // A negative id checks the sign through a single byte: -3 travels as FD and must come back as
  // -3.
  slot.UpgradeSynonymId = AbilitySlotId(-3);
  slot.SlotItemsCount = 2;
  // 300 does not fit one byte; it is written as 2C01.
  slot.CastCountLimit = 300;
  slot.CastsInRound = 3;
  slot.GlobalCooldown = DeltaTime(1500);
  slot.RechargePoints = 4;
  slot.SetFlag(AbilitySlotConstructEvent::REMOVE_ON_DEATH_FLAG, true);
  AbilitySlotStateEvent state;
  state.SlotType = AbilitySlotType::SummonersPower;
  state.SlotTypeId = AbilitySlotId(1);
  state.ActiveItemId = AbilitySlotId(1);
  state.CastReadiness = Time(1234);
  state.CastCount = 12;
  state.SetSlotLevel(3);
  // The progress is reduced to one byte on the wire, 0.5 becoming 7D (125). Another fraction may
  // come back rounded, which would break the equality check in the round trip.
  state.SetRechargeProgress(0.5f);
  UnitAnimationStateChangeEvent core;
  core.SetAnimState(AnimState::StrongAnim, 4, 1.5f, Time(10));
  core.SetMoveFlags(3);
  UnitAnimationStateTmpIdleAnimationEvent tmp;
  // Short names use the same block form as the byte blocks: marker 4 + 1 = 05, the four letters,
  // then three zeros to fill the 8-byte word.
  tmp.TmpIdleAnimationName = ShortName(std::string("Yawn"));
  tmp.SetIsTmpIdleAnimationSet(true);
  UnitAnimationStateCustomAnimationEvent custom;
  custom.CustomAnimationName = ShortName(std::string("Dance"));
  custom.SetIsCustomAnimationLoop(true);
  UnitParamSetChangeEvents params;
  // Sixteen set flags fill all three flag bytes: FF for flags 0 to 7, 7F for flags 8 to 12 plus
  // the extra-byte bit and casting type 1 in the top bits, and 07 for flags 13 to 15. The sky time
  // then comes ahead of the other four times.
  params.Flags = 0xFFFFu;
  params.CastingType = AbilityCastType::SimpleCasting;
  params.CastingTillTime = Time(1);
  params.SelfMoveReadiness = Time(2);
  params.NoCastTillTime = Time(3);
  params.NoAttackTillTime = Time(4);
  params.InTheSkyTillTime = Time(5);
  // The order is the tag order, with tag i + 1 at index i. Both the round trip and the golden
  // table index by it, so a new event belongs at the place of its tag.
  return {
      EventUnion::ConstructUnitPosition({Vector(1, 2), Rotation(0.5f), 0.25f, true, MoveCollisionType::Teleport}),
      EventUnion::ConstructUnmovableUnitPosition({Vector(3, 4), Rotation(-1.0f)}),
      EventUnion::ConstructDispatchPosition({true, Vector(5, 6), Rotation(2.0f)}),
      EventUnion::ConstructVisualObjectStatus({base, Time(9), 2, 5}),
      EventUnion::ConstructVisualObjectStatusUpdate({VisualObjectId(4), Time(10), 3}),
      EventUnion::ConstructVisualObjectFx({base, Rotation(1.0f)}),
      EventUnion::ConstructVisualObjectMaterial({base}),
      EventUnion::ConstructVisualObjectCamera({base}),
      EventUnion::ConstructVisualObjectButtonsLock({base}),
      EventUnion::ConstructVisualObjectToRemove({VisualObjectId(4)}),
      EventUnion::ConstructUnitResource({UnitResourcesType::Gold, 77}),
      EventUnion::ConstructAbilitySlotConstruct(slot),
      EventUnion::ConstructAbilitySlotItemConstruct({321, DeltaTime(50)}),
      EventUnion::ConstructAbilitySlotState(state),
      EventUnion::ConstructAbilitySlotRemove({9}),
      EventUnion::ConstructAbilitySlotSynonim({AbilitySlotType::Active, AbilitySlotId(1), AbilitySlotId(2), Time(70)}),
      EventUnion::ConstructUnitType(Shared::Union::Short(65)),
      EventUnion::ConstructDispatchProgress(Shared::Union::Float(0.5f)),
      EventUnion::ConstructEntityCore(Shared::Union::Bool(true)),
      EventUnion::ConstructUnitSpeed(Shared::Union::Float(4.5f)),
      EventUnion::ConstructUnitAttackSpeed(Shared::Union::Float(1.5f)),
      EventUnion::ConstructUnitHealth({10, 20, 30}),
      EventUnion::ConstructDispatchOriginFrom({UniversalTarget::CreateEntityOffset(EntityId(3), Vector(1, 1))}),
      EventUnion::ConstructDispatchOriginTo({UniversalTarget::CreatePosition(Vector(2, 2))}),
      EventUnion::ConstructUnitControl(Shared::Union::Byte(1)),
      EventUnion::ConstructUnitModel({7.5f, 12, 3}),
      EventUnion::ConstructUnitShape({ShapeStateType::Crouch}),
      EventUnion::ConstructUnitParamSet(params),
      EventUnion::ConstructUnitGeneration(Shared::Union::Short(2)),
      EventUnion::ConstructUnitLevel(Shared::Union::Int(1 << 20)),
      EventUnion::ConstructAggroUpdate({EntityId(8), 6.5f, true, false}),
      EventUnion::ConstructAggroNewVisibleUnits(ids),
      EventUnion::ConstructAggroNewPossibleTargets(ids),
      EventUnion::ConstructBattleItemsTmp(block),
      EventUnion::ConstructUnitInternalStateTmp(block),
      EventUnion::ConstructUnitSelectedActiveSlot({AbilitySlotId(3), AbilitySlotId(4), 250}),
      EventUnion::ConstructUnitAnimationStateCore(core),
      EventUnion::ConstructUnitAnimationStateTmpIdleAnimation(tmp),
      EventUnion::ConstructUnitAnimationStateCustomAnimation(custom),
  };
}

TEST(EventUnion, EveryTagReadsBackEqual) {
  const std::vector<EventUnion*> events = OneOfEach();
  // Ties the list to the highest tag, so a tag added to the union without an event in OneOfEach
  // stops the test here.
  ASSERT_EQ(events.size(), size_t(EventUnion::MAX_TAG));
  for (size_t i = 0; i < events.size(); ++i) {
    EventUnionHolder original(events[i]);
    EXPECT_EQ(uint8_t(original->Type()), uint8_t(i + 1));
    // The event already sits in a holder and is needed again for the comparisons below, so it is
    // not passed to Written, which would put it in a second one.
    const std::vector<uint8_t> bytes = PlainWritten([&](Serializer::IBinarySerializer& w) { original->WriteTo(w); });
    EventUnionHolder back(ReadBack(bytes));
    ASSERT_NE(back.Get(), nullptr) << i;
    EXPECT_EQ(back->Type(), original->Type());
    // Writing the copy again must give the same bytes. For the two dispatch origins, which skip
    // the comparison below, this is the check on the payload.
    EXPECT_EQ(Hex(PlainWritten([&](Serializer::IBinarySerializer& w) { back->WriteTo(w); })), Hex(bytes));
    // A universal target does not carry the fields its kind does not hold.
    const bool target = original->Type() == Type::DispatchOriginFrom || original->Type() == Type::DispatchOriginTo;
    if (!target) {
      EXPECT_TRUE(back->SameAs(*original.Get())) << EventUnion::TagName(original->Type());
    }
  }
}

// The bytes of every tag, worked out by hand from the payload layouts: tag
// byte, then the fields little-endian, resource ids as one 16-bit word (type
// in the top five bits), blocks as their marker byte and whole 8-byte words,
// the slot payloads with only the values their flags announce.
TEST(EventUnion, EveryTagHasItsGoldenBytes) {
  // Entries line up with OneOfEach by index. In the entry for tag 0D, the id 321 (0141) has the
  // top bit of its word set, giving 8141, written low byte first as 4181, and the time 50 follows.
  const std::vector<std::string> golden = {
      "010000803F000000400000003F0000803E0102",
      "020000404000008040000080BF",
      "03010000A0400000C04000000040",
      "040400000005000000060000000838090000000205",
      "05040000000A00000003",
      "0604000000050000000600000008380000803F",
      "070400000005000000060000000838",
      "080400000005000000060000000838",
      "090400000005000000060000000838",
      "0A04000000",
      "0B024D000000",
      "0C09000102FD022C0103C100DC0500000400",
      "0D418132000000",
      "0E020101C40003D20400007D0C00",
      "0F0900",
      "1001010246000000",
      "114100",
      "120000003F",
      "1301",
      "1400009040",
      "150000C03F",
      "160A000000140000001E000000",
      "1707030000000000803F0000803F",
      "18010000004000000040",
      "1901",
      "1A0000F0400C000300",
      "1B02",
      "1CFF7F070500000001000000020000000300000004000000",
      "1D0200",
      "1E00001000",
      "1F080000000000D0400100",
      "200628000000290000002A0000002B0000002C0000002D000000",
      "210628000000290000002A0000002B0000002C0000002D000000",
      "2249000306090C0F1215181B1E2124272A2D303336393C3F4245484B4E5154575A5D606366696C6F7275787B7E818487" "8A8D909396999C9FA2A5A8ABAEB1B4B7BABDC0C3C6C9CCCFD2D500000000000000",
      "2349000306090C0F1215181B1E2124272A2D303336393C3F4245484B4E5154575A5D606366696C6F7275787B7E818487" "8A8D909396999C9FA2A5A8ABAEB1B4B7BABDC0C3C6C9CCCFD2D500000000000000",
      "2443FA0000",
      "250000C03F0A00000004000304",
      "260100055961776E000000",
      "2700010644616E63650000",
  };
  const std::vector<EventUnion*> events = OneOfEach();
  // Must hold before the loop, which uses one index for both lists.
  ASSERT_EQ(events.size(), golden.size());
  for (size_t i = 0; i < events.size(); ++i) {
    EventUnionHolder evt(events[i]);
    EXPECT_EQ(Hex(PlainWritten([&](Serializer::IBinarySerializer& w) { evt->WriteTo(w); })), golden[i])
        << EventUnion::TagName(evt->Type());
  }
}

// UnitAttackSpeed carries a float just as UnitSpeed does, so its throw shows that the accessors
// check the tag and not merely the payload type.
TEST(EventUnion, ThePayloadOfAnotherTagIsAProgrammingError) {
  EventUnionHolder evt(EventUnion::ConstructUnitSpeed(Shared::Union::Float(1)));
  EXPECT_EQ(evt->UnitSpeed().Value(), 1.0f);
  EXPECT_THROW((void)evt->UnitAttackSpeed(), Shared::InvalidOperationException);
  EXPECT_THROW((void)evt->UnitHealth(), Shared::InvalidOperationException);
}

TEST(EventUnion, UnknownTagsYieldNoEvent) {
  // 0 and 40 are the neighbours of the valid range 1 to 39, and 255 is the largest byte. ReadFrom
  // answers these with null instead of throwing, so its callers have to check the result.
  for (const uint8_t tag : {uint8_t(0), uint8_t(40), uint8_t(255)}) {
    Reader reader(std::vector<uint8_t>{tag, 1, 2, 3}, false);
    EXPECT_EQ(EventUnion::ReadFrom(*reader), nullptr) << int(tag);
  }
}

TEST(EventUnion, AnAggroGroupAboveSixIdsFails) {
  std::vector<uint8_t> bytes = {32, 7};
  // All seven ids are present in full, four bytes each, so the failure comes from the count 7 and
  // not from a buffer that ends too early.
  for (int32_t i = 0; i < 7; ++i) bytes.insert(bytes.end(), {uint8_t(i), 0, 0, 0});
  Reader reader(bytes, false);
  EXPECT_THROW(EventUnion::ReadFrom(*reader), Shared::InvalidDataException);
}

TEST(EventUnion, PooledCasesAreReused) {
  EventUnion* first = EventUnion::ConstructUnitSpeed(Shared::Union::Float(1));
  first->Release();
  EventUnion* second = EventUnion::ConstructUnitSpeed(Shared::Union::Float(2));
  // Compares addresses only: the released object must be handed out again for the next event of
  // the same case, now with the new payload. Constructing another UnitSpeed event in between could
  // take it first.
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->UnitSpeed().Value(), 2.0f);
  second->Release();
}

// A case read into a reused object equals one read into a new object, also
// when the earlier payload's text reached further than the new one does.
TEST(EventUnion, AReadIntoAReusedCaseEqualsANewOne) {
  UnitAnimationStateCustomAnimationEvent longName;
  longName.CustomAnimationName = ShortName(std::string("TwentyThreeLettersLongX"));
  EventUnion::ConstructUnitAnimationStateCustomAnimation(longName)->Release();
  UnitAnimationStateCustomAnimationEvent shortName;
  shortName.CustomAnimationName = ShortName(std::string("Jig"));
  const std::vector<uint8_t> bytes = Written(EventUnion::ConstructUnitAnimationStateCustomAnimation(shortName));
  // Writing the short name may have used the pooled object and replaced its text, so the long name
  // is put back right before the read. Its 23 letters and marker fill three 8-byte words, while
  // "Jig" fills one; text left in the other two would make the comparison fail.
  EventUnion::ConstructUnitAnimationStateCustomAnimation(longName)->Release();
  EventUnionHolder back(ReadBack(bytes));
  ASSERT_NE(back.Get(), nullptr);
  EXPECT_EQ(back->UnitAnimationStateCustomAnimation(), shortName);
}

TEST(EventUnion, TextForms) {
  EventUnionHolder evt(EventUnion::ConstructUnitPosition({Vector(1, 2), Rotation(0.0f), 0.5f, true, MoveCollisionType::Teleport}));
  // A result of 0 from rfind with start 0 means the text begins with this prefix.
  EXPECT_EQ(evt->ToString().rfind("UnitPosition:'drop:True; pos:", 0), 0u) << evt->ToString();
  EXPECT_NE(evt->ToString().find("type:Teleport"), std::string::npos) << evt->ToString();
  // 41 lies beyond the last tag, and a tag without a name is shown as its number.
  EXPECT_EQ(EventUnion::TagName(Type(41)), "41");
}

// The plain second form: the same payloads side by side, one tag lower
// from AggroUpdate on.
TEST(EventUnion, SecondFormTravelsLikeTheFirst) {
  using Shared::Battle::Common::EventUnion2;
  EventUnion2 health;
  health.SetUnitHealth({10, 20, 30});
  const std::vector<uint8_t> bytes = PlainWritten([&](Serializer::IBinarySerializer& w) { health.Serialize(w); });
  // UnitHealth comes before AggroUpdate, so its tag 16 and its bytes match the first form exactly.
  EXPECT_EQ(Hex(bytes), "160A000000140000001E000000");
  EventUnion2 back;
  Reader reader(bytes, false);
  back.Serialize(*reader);
  EXPECT_EQ(back.UnitHealth(), (UnitHealthEvent{10, 20, 30}));
  EXPECT_THROW((void)back.UnitSpeed(), Shared::InvalidOperationException);
  EventUnion2 aggro;
  aggro.SetAggroUpdate({EntityId(1), 1.0f, false, false});
  // AggroUpdate is tag 31 (1F) in the first form and 30 here.
  EXPECT_EQ(uint8_t(aggro.Type()), 30);
  Reader unknown(std::vector<uint8_t>{39}, false);
  EventUnion2 none;
  // With the later tags moved down by one, 38 is the last and 39 the first unknown. This form
  // reads into an existing object and throws on an unknown tag, where ReadFrom of the first form
  // returns null.
  EXPECT_THROW(none.Serialize(*unknown), Shared::InvalidOperationException);
}

}  // namespace
