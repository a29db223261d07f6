// A status's shared description as peers receive it, and the stack rules
// of its stacking state.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;

// Takes the info by non-const reference because one Serialize serves both directions, filling the
// info when given a reader. The check inside is an EXPECT, since gtest's ASSERT macros need a
// function returning void; after a failure the bytes written so far still reach the caller's
// comparison.
template <class F>
std::vector<uint8_t> Write(StatusInfo& info, F& factory) {
  Serializer::DataWriter writer(factory);
  EXPECT_TRUE(info.Serialize(writer));
  return writer.ToArray();
}

TEST(StatusInfoWireTests, FieldsInOrderWithTheStackingStateNested) {
  RegisterStatusInfoModels();
  auto factory = P2PSyncModels::ConstructModelFactory();
  StatusStackableState* state = StatusStackableState::Construct(3, 2, true, false, true, false);
  StatusInfo* info =
      StatusInfo::Construct(ID<Algorithm>(12), AlgorithmID(141, 7), -1, DeltaTime(1500), 0x0102, 0x00010001u, state);
  // Gives up only the reference that Construct returned. The info keeps the state alive, as the
  // write below and the pointer comparison further down still use it.
  state->Release();
  const std::vector<uint8_t> bytes = Write(*info, *factory);
  const std::vector<uint8_t> expected = {
      0x0C, 0x00, 0x00, 0x00,              // status id 12
      0x8D, 0x00, 0x00, 0x00,              // type id 141
      0x07, 0x00, 0x00, 0x00,              // record id 7
      0xFF, 0xFF, 0xFF, 0xFF,              // no shared status
      0xDC, 0x05, 0x00, 0x00,              // 1500 ms
      0x02, 0x01,                          // name id 0x0102
      0x01, 0x00, 0x01, 0x00,              // Control and Stack_RefreshLifeTime
      0x42, 0x00,                          // the stacking state's model row, 66
      0x03, 0x02, 0x01, 0x00, 0x01, 0x00,  // 3 of 2, refresh, unique
  };
  EXPECT_EQ(bytes, expected);

  // Read back into a pooled info: the same fields and a stacking state of its own.
  StatusInfo* read = StatusInfo::Construct(ID<Algorithm>::Invalid, AlgorithmID::Invalid, 0, DeltaTime::Zero(), 0, 0,
                                           nullptr);
  Serializer::DataReader reader(*factory, nullptr);
  reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
  ASSERT_TRUE(read->Serialize(reader));
  EXPECT_EQ(read->StatusId(), ID<Algorithm>(12));
  EXPECT_EQ(read->AlgorithmId(), AlgorithmID(141, 7));
  EXPECT_EQ(read->SharedStatusId(), -1);
  EXPECT_EQ(read->LifeTime(), DeltaTime(1500));
  EXPECT_EQ(read->NameId(), 0x0102);
  EXPECT_TRUE(read->HasTag(StatusFlags::Control));
  // Bit 16 of the tag word, the upper 0x01 in the expected bytes; with the clear bit 1 checked
  // next, it shows the mask came back bit for bit.
  EXPECT_TRUE(read->HasTags(0x00010000u));
  EXPECT_FALSE(read->HasTags(0x00000002u));
  // An ASSERT, because the lines after it dereference the pointer.
  ASSERT_NE(read->StackableState(), nullptr);
  EXPECT_NE(read->StackableState(), info->StackableState());
  EXPECT_EQ(read->StackableState()->MaxStackCount(), 3);
  EXPECT_EQ(read->StackableState()->CurStackCount(), 2);
  EXPECT_TRUE(read->StackableState()->IsStackRefreshLifeTime());
  EXPECT_FALSE(read->StackableState()->IsStackRemoveBy1());
  EXPECT_TRUE(read->StackableState()->IsStackUniqueStatus());
  EXPECT_FALSE(read->StackableState()->IsStackAlwaysChanged());
  // Writing the copy again compares all the fields at once, so one that was read but not kept
  // would show here.
  EXPECT_EQ(Write(*read, *factory), expected);
  read->Release();
  info->Release();
}

TEST(StatusStackTests, AddingCountsOnlyRealExtraStacksAndRemovingIsClampedTo255) {
  struct Add {
    uint8_t max, cur;
    bool extra;
    uint8_t after;
  };
  // The result tells whether an extra stack was gained, not whether the count moved: 0 of 3 goes
  // to 1 yet returns false. A maximum of 0 leaves the count at 0, and a full 3 of 3 stays at 3.
  for (const Add& a : {Add{0, 0, false, 0}, Add{3, 0, false, 1}, Add{3, 1, true, 2}, Add{3, 2, true, 3},
                       Add{3, 3, false, 3}, Add{255, 254, true, 255}}) {
    StatusStackableState* s = StatusStackableState::Construct(a.max, a.cur, false, false, false, false);
    // The casts make the failure message print numbers; a uint8_t would stream as a character.
    EXPECT_EQ(s->TryIncreaseStack(), a.extra) << int(a.max) << "/" << int(a.cur);
    EXPECT_EQ(s->CurStackCount(), a.after);
    // With a maximum of 0 the count equals the maximum, yet the state must not report itself full.
    EXPECT_EQ(s->IsStackFull(), a.max != 0 && a.after == a.max);
    s->Release();
  }
  struct Remove {
    uint8_t cur;
    int32_t count;
    bool left;
    bool decreased;
    uint8_t after;
  };
  // A count of zero or less changes nothing and returns false even with 3 stacks left. Removing
  // 300 from 255 must empty the state; cut to a byte, 300 would be 44 and leave 211.
  for (const Remove& r : {Remove{3, 0, false, false, 3}, Remove{3, -4, false, false, 3}, Remove{3, 1, true, true, 2},
                          Remove{3, 3, false, true, 0}, Remove{0, 2, false, false, 0},
                          Remove{255, 300, false, true, 0}, Remove{255, 254, true, true, 1}}) {
    StatusStackableState* s = StatusStackableState::Construct(255, r.cur, false, false, false, false);
    // Starts as true so that the rows expecting false prove the call writes it.
    bool decreased = true;
    EXPECT_EQ(s->TryDecreaseStack(r.count, decreased), r.left) << int(r.cur) << " - " << r.count;
    EXPECT_EQ(decreased, r.decreased);
    EXPECT_EQ(s->CurStackCount(), r.after);
    EXPECT_EQ(s->IsStackEmpty(), r.after == 0);
    s->Release();
  }
}

}  // namespace
