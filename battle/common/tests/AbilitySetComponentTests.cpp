// The ability set component on its own: received events and full states
// that are wrong or short, the one-byte counts of its full state, the
// refusal of wrong slot types, and the processing of several slots.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/common/tests/EntitySupport.h"
#include "core/Exceptions.h"
#include "testing/LogCapture.h"

namespace EntityTest {
namespace {

using S = AbilitySlotChangeState;

struct SetRig : ::testing::Test {
  SetRig() : world(WorldType::Untrusted) { set = AbilitySetComponent::Construct(nullptr, nullptr, world); }
  ~SetRig() override { set->Release(); }

  void Apply(EventUnion* evt) { set->ApplyChangeEvent(evt); }
  static ComponentEvents::AbilitySlotConstructEvent Construct(int16_t id, AbilitySlotType type, int8_t slotId,
                                                              uint8_t items) {
    ComponentEvents::AbilitySlotConstructEvent evt;
    evt.Id = id;
    evt.SlotType = type;
    evt.SlotTypeId = AbilitySlotId(slotId);
    evt.SlotItemsCount = items;
    return evt;
  }
  static EventUnion* Item(int32_t abilityId) {
    ComponentEvents::AbilitySlotItemConstructEvent evt;
    evt.AbilityId = abilityId;
    return EventUnion::ConstructAbilitySlotItemConstruct(evt);
  }
  bool Logged(const std::string& part) const {
    for (const auto& line : log.Lines()) {
      if (line.Text.find(part) != std::string::npos) return true;
    }
    return false;
  }

  Testing::LogCapture log;
  Testing::Battle::TestWorld world;
  AbilitySetComponent* set = nullptr;
};

TEST_F(SetRig, StrayAndWrongEventsChangeNothingAndLeakNothing) {
  Apply(Item(3));  // no slot announced
  ComponentEvents::AbilitySlotStateEvent state;
  state.SlotType = AbilitySlotType::Active;
  state.SlotTypeId = AbilitySlotId(4);
  Apply(EventUnion::ConstructAbilitySlotState(state));  // no such slot
  ComponentEvents::AbilitySlotRemoveEvent remove;
  remove.Id = 9;
  Apply(EventUnion::ConstructAbilitySlotRemove(remove));  // no such slot
  EXPECT_EQ(set->SlotsCount(), 0);

  // A slot of a wrong type is refused once its items are in.
  Apply(EventUnion::ConstructAbilitySlotConstruct(Construct(1, AbilitySlotType(7), 0, 1)));
  Apply(Item(3));
  EXPECT_EQ(set->SlotsCount(), 0);
  EXPECT_TRUE(Logged("Wrong ability slot type 7 from [id=-1, descId=-1]"));
  state.SlotType = AbilitySlotType(6);
  Apply(EventUnion::ConstructAbilitySlotState(state));

  // An unfinished slot is dropped by the next announcement; items beyond
  // the count are ignored.
  Apply(EventUnion::ConstructAbilitySlotConstruct(Construct(2, AbilitySlotType::Active, 1, 2)));
  Apply(Item(5));
  Apply(EventUnion::ConstructAbilitySlotConstruct(Construct(3, AbilitySlotType::Active, 1, 1)));
  Apply(Item(6));
  Apply(Item(7));
  ASSERT_EQ(set->SlotsCount(), 1);
  EXPECT_EQ(set->GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(1), false)->AbilityId(), 6);
  // The same serial id again changes nothing; a new one re-initialises.
  Apply(EventUnion::ConstructAbilitySlotConstruct(Construct(3, AbilitySlotType::Active, 1, 1)));
  Apply(Item(8));
  EXPECT_EQ(set->GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(1), false)->AbilityId(), 6);
  Apply(EventUnion::ConstructAbilitySlotConstruct(Construct(4, AbilitySlotType::Active, 1, 1)));
  Apply(Item(8));
  EXPECT_EQ(set->GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(1), false)->AbilityId(), 8);
  // A slot without items never becomes one.
  Apply(EventUnion::ConstructAbilitySlotConstruct(Construct(5, AbilitySlotType::Active, 2, 0)));
  Apply(Item(9));
  EXPECT_EQ(set->SlotsCount(), 1);
  remove.Id = 4;
  Apply(EventUnion::ConstructAbilitySlotRemove(remove));
  EXPECT_EQ(set->SlotsCount(), 0);
}

std::vector<uint8_t> FullStateOf(AbilitySetComponent& set) {
  return Bytes([&](Serializer::IBinarySerializer& w) { set.ReadWriteFull(w); });
}

TEST_F(SetRig, BadFullStatesAreRefusedWithoutLeaks) {
  AbilitySetComponent* source = AbilitySetComponent::Construct(nullptr, nullptr, world);
  source->SetSlotAbility(3, AbilitySlotType::Active, AbilitySlotId(0), false, 4, 2, DeltaTime(100), DeltaTime(), false,
                         false, true, 0, 0, false);
  source->SetSlotAbility(4, AbilitySlotType::SummonersPower, AbilitySlotId(1), false, 0, 0, DeltaTime(), DeltaTime(),
                         false, false, false, 0, 0, false);
  source->ReplaceSlot(AbilitySlotType::Active, AbilitySlotId(0), AbilitySlotId(3), Time(500));
  const std::vector<uint8_t> bytes = FullStateOf(*source);
  source->Release();
  ASSERT_EQ(bytes[0], 2);
  ASSERT_EQ(bytes[1], 3);
  // Every cut raises from the reader and leaves no pooled object behind.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
    Reader reader(part, false);
    EXPECT_ANY_THROW(set->ReadWriteFull(*reader)) << cut;
  }
  Reader reader(bytes, false);
  set->ReadWriteFull(*reader);
  EXPECT_EQ(set->SlotsCount(), 2);
  Time till;
  EXPECT_EQ(set->GetSynonimSlot(AbilitySlotType::Active, AbilitySlotId(3), till), AbilitySlotId(0));
  EXPECT_EQ(FullStateOf(*set), bytes);
  // A state naming the same serial id twice and a slot type of no slots.
  std::vector<uint8_t> twice = {2, 1};
  // The first entry: head, counts and flags, the clip reload, one item.
  const std::vector<uint8_t> entry(bytes.begin() + 2, bytes.begin() + 2 + 9 + 4 + 2);
  twice.insert(twice.end(), entry.begin(), entry.end());
  twice.insert(twice.end(), entry.begin(), entry.end());
  twice.insert(twice.end(), {0x07, 0x00, 0x00, 0x00});  // a state of type 7
  Reader again(twice, false);
  set->ReadWriteFull(*again);
  EXPECT_EQ(set->SlotsCount(), 1) << "the power slot missing from the state is removed";
}

TEST(AbilitySetState, MoreThan255EntriesFailTheWrite) {
  AbilitySetStateData data;
  data.StateData.resize(256);
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  Testing::LogCapture log;
  EXPECT_THROW(data.Serialize(writer), Shared::InvalidDataException);
  EXPECT_TRUE(writer.ToArray().empty()) << "nothing was written";
  data.StateData.resize(255);
  data.Serialize(writer);
  EXPECT_EQ(writer.ToArray().size(), 2u + 255u * 4u);
}

TEST_F(SetRig, WrongTypesAndMissingSlots) {
  EXPECT_EQ(set->GetSlotTypeIds(AbilitySlotType::Invalid), nullptr);
  EXPECT_TRUE(Logged("Wrong ability slot type 0"));
  EXPECT_FALSE(set->SetSlotAbility(3, AbilitySlotType::__COUNT, AbilitySlotId(0), false, 0, 0, DeltaTime(),
                                   DeltaTime(), false, false, false, 0, 0, false));
  EXPECT_FALSE(set->SetSlotAbility(-1, AbilitySlotType::Active, AbilitySlotId(0), false, 0, 0, DeltaTime(),
                                   DeltaTime(), false, false, false, 0, 0, false));
  EXPECT_FALSE(set->SetSlotAbility(3, AbilitySlotType::Active, AbilitySlotId::Invalid, false, 0, 0, DeltaTime(),
                                   DeltaTime(), false, false, false, 0, 0, false));
  EXPECT_TRUE(set->SetSlotAbility(3, AbilitySlotType::Active, AbilitySlotId(1), false, 0, 0, DeltaTime(),
                                  DeltaTime(), false, false, false, 0, 0, false));
  set->StartSlotCast(AbilitySlotType::Active, AbilitySlotId(1), Time(0), DeltaTime(1000));
  // Slot 5 is missing: slot 1 is reduced, the processing reports no change.
  const IAbilitySet::SlotIds ids{AbilitySlotId(1), AbilitySlotId(5)};
  EXPECT_FALSE(set->ProcessSlots(AbilitySlotType::Active, &ids, [](AbilitySlot& slot) {
    return slot.ReduceTimers(Time(0), 50.0f, true, false);
  }));
  EXPECT_EQ(set->GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(1), false)->CastReadiness(), Time(500));
  EXPECT_FALSE(set->ProcessSlots(AbilitySlotType::Active, nullptr, nullptr));
  int32_t total = 7;
  int32_t clip = 7;
  EXPECT_FALSE(set->GetAvailableCastCount(AbilitySlotType::Active, AbilitySlotId(5), total, clip));
  EXPECT_EQ(total, 0);
  EXPECT_EQ(clip, 0);
  // Passive ids count up from -127.
  EXPECT_TRUE(set->SetSlotAbility(8, AbilitySlotType::Passive, AbilitySlotId(0), false, 0, 0, DeltaTime(),
                                  DeltaTime(), false, false, false, 0, 0, false));
  EXPECT_NE(set->GetAbilitySlot(AbilitySlotType::Passive, AbilitySlotId(-127), false), nullptr);
  // A cooldown reduction above 1 gives a factor of 0; a passive slot keeps 1.
  set->SetCooldownReductionParams(0.0f, 1.5f);
  EXPECT_EQ(set->GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(1), false)->CooldownModificator(), 0.0f);
  EXPECT_EQ(set->GetAbilitySlot(AbilitySlotType::Passive, AbilitySlotId(-127), false)->CooldownModificator(), 1.0f);
}

}  // namespace
}  // namespace EntityTest
