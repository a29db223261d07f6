/*
 * Checks that payloads arriving out of order are passed on in id order, first on the bare
 * DeliverySorter and then on the sorted delivery over a manager. SorterRun empties the sorter
 * after each push, so each step shows exactly which ids that push set free. A late id is merely
 * refused and the sorter goes on, whereas a second parcel of an id still queued breaks it for
 * good.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/tests/DeliveryTestSupport.h"
#include "testing/LogCapture.h"

using namespace DeliveryTests;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Pushes ids in order and records, after each push, what could be popped.
struct SorterRun {
  // The callback captures this, so a SorterRun must stay where it was built and not be copied or
  // moved.
  explicit SorterRun(uint16_t start) : sorter(DeliveryId(start)) {
    sorter.OnError = [this](DeliveryId expected, DeliveryId unexpected) {
      errors.emplace_back(expected.mId, unexpected.mId);
    };
  }
  // Can be called again on the same sorter: queued ids stay queued, and refused and errors keep
  // growing.
  std::vector<std::vector<uint16_t>> Run(const std::vector<uint16_t>& ids) {
    std::vector<std::vector<uint16_t>> out;
    for (uint16_t id : ids) {
      std::vector<uint16_t> popped;
      // The id doubles as the parcel, which lets the check after each pop show that the two stay
      // paired.
      if (!sorter.Push(DeliveryId(id), id)) {
        refused.push_back(id);
      }
      DeliveryId parcelId;
      uint16_t parcel = 0;
      while (sorter.TryPop(parcelId, parcel)) {
        EXPECT_EQ(parcelId.mId, parcel);
        popped.push_back(parcel);
      }
      out.push_back(popped);
    }
    return out;
  }
  DeliverySorter<uint16_t> sorter;
  std::vector<uint16_t> refused;
  std::vector<std::pair<uint16_t, uint16_t>> errors;
};

TEST(DeliverySorterTests, PassesPayloadsOnInIdOrder) {
  using V = std::vector<uint16_t>;
  // Each push has its own list in popped, empty when nothing came free: ids 1, 3, 2 give 1, then
  // nothing, then 2 and 3. At the wrap, 1 follows 65534 directly, so 65535 and 0 are not waited
  // for.
  struct Case {
    const char* name;
    uint16_t start;  // the id before the first expected one
    V ids;
    std::vector<V> popped;
    V refused;
  } cases[] = {
      {"in order", 0, {1, 2, 3}, {{1}, {2}, {3}}, {}},
      {"one late", 0, {1, 3, 2}, {{1}, {}, {2, 3}}, {}},
      {"first one late", 0, {2, 3, 1}, {{}, {}, {1, 2, 3}}, {}},
      {"across the wrap", 65532, {65533, 65534, 1, 2}, {{65533}, {65534}, {1}, {2}}, {}},
      {"wrap out of order", 65532, {1, 65534, 65533}, {{}, {}, {65533, 65534, 1}}, {}},
      {"already passed", 0, {1, 2, 1}, {{1}, {2}, {}}, {1}},
      {"gap never closes", 0, {1, 3, 4, 5}, {{1}, {}, {}, {}}, {}},
  };
  for (const Case& c : cases) {
    SorterRun run(c.start);
    EXPECT_EQ(run.Run(c.ids), c.popped) << c.name;
    EXPECT_EQ(run.refused, c.refused) << c.name;
    // A refused id is no error; the sorter stays usable after it.
    EXPECT_TRUE(run.errors.empty()) << c.name;
  }
}

TEST(DeliverySorterTests, ASecondParcelOfAPassedIdBreaksTheSorter) {
  SorterRun run(0);
  // Both queued while 1 is missing; after 1, 2 and 3 the second 2 is found
  // behind the expected id.
  run.Run({2, 2, 3});
  const std::vector<std::vector<uint16_t>> expected = {{1, 2}};
  EXPECT_EQ(run.Run({1}), expected);
  ASSERT_EQ(run.errors.size(), 1u);
  // Expected 3, found 2. The real 3 is queued behind the second 2 and so never comes out.
  EXPECT_EQ(run.errors[0], std::make_pair(uint16_t(3), uint16_t(2)));
  EXPECT_TRUE(run.sorter.HasError());
  // Id 3 is the very one expected, so the refusal comes from the error alone.
  EXPECT_FALSE(run.sorter.Push(DeliveryId(3), 3));
}

TEST(DeliverySorterTests, ClearHandsOverEveryParcelAndRefusesTheRest) {
  SorterRun run(0);
  run.Run({2, 3, 5});
  std::vector<uint16_t> destroyed;
  run.sorter.Clear([&](uint16_t parcel) { destroyed.push_back(parcel); });
  EXPECT_THAT(destroyed, ::testing::UnorderedElementsAre(2, 3, 5));
  // Id 1 is the next one expected, so it is refused just because of Clear.
  EXPECT_FALSE(run.sorter.Push(DeliveryId(1), 1));
}

// The wrapper over a manager: refusals and breakage become FailedToSort,
// and whatever it holds is released when it is cleared.
TEST(SortedDeliveryManagerTests, RestoresTheSendingOrderOfTheManager) {
  Codec codec;
  End end(486, DeliveryLimits());
  // The first argument is new for each datagram, the second is the payload id that the order
  // follows, the third the bytes.
  ASSERT_TRUE(end.mSorted.ProcessIncoming(codec.Single(1, 2, {2})));
  ASSERT_TRUE(end.mSorted.ProcessIncoming(codec.Single(2, 3, {3})));
  EXPECT_TRUE(end.mReceivedIds.empty());
  EXPECT_EQ(end.mSorted.HeldPayloads(), 2);
  EXPECT_EQ(end.mSorted.HeldBytes(), 2);
  ASSERT_TRUE(end.mSorted.ProcessIncoming(codec.Single(3, 1, {1})));
  EXPECT_THAT(end.mReceivedIds, ElementsAre(1, 2, 3));
  EXPECT_THAT(end.mReceived, ElementsAre(std::vector<uint8_t>{1}, std::vector<uint8_t>{2}, std::vector<uint8_t>{3}));
  EXPECT_EQ(end.mSorted.HeldBytes(), 0);

  // A payload of an id already passed (a new datagram, so not a duplicate
  // the manager drops) is refused.
  ASSERT_TRUE(end.mSorted.ProcessIncoming(codec.Single(4, 2, {2})));
  // The call above still returned true; the refusal shows in this counter alone.
  EXPECT_EQ(end.mFailedToSort, 1);

  // Held payloads are released by Clear; nothing is accepted afterwards.
  ASSERT_TRUE(end.mSorted.ProcessIncoming(codec.Single(5, 6, {6})));
  end.mSorted.Clear();
  EXPECT_EQ(end.mSorted.HeldPayloads(), 0);
  // Id 4 is the next in order and would be delivered at once, had Clear not closed the sorter.
  ASSERT_TRUE(end.mSorted.ProcessIncoming(codec.Single(6, 4, {4})));
  EXPECT_THAT(end.mReceivedIds, ElementsAre(1, 2, 3));
  EXPECT_EQ(end.mFailedToSort, 2);
}

TEST(SortedDeliveryManagerTests, BrokenOrderIsLogged) {
  Codec codec;
  End end(486, DeliveryLimits());
  Testing::LogCapture log;
  ASSERT_TRUE(end.mSorted.ProcessIncoming(codec.Single(1, 2, {2})));
  // The same payload id in a new datagram gets past the manager's duplicate check, so both parcels
  // reach the sorter.
  ASSERT_TRUE(end.mSorted.ProcessIncoming(codec.Single(2, 2, {2})));
  ASSERT_TRUE(end.mSorted.ProcessIncoming(codec.Single(3, 1, {1})));
  EXPECT_THAT(end.mReceivedIds, ElementsAre(1, 2));
  EXPECT_EQ(end.mFailedToSort, 1);
  EXPECT_THAT(log.Formatted(), ElementsAre("ERROR Failed to sort"));
}

}  // namespace
