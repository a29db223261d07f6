/*
 * Pins down the ids, the three message kinds and the size budget of the reliable delivery layer.
 * The message tests take objects from Codec's factory, where index 0 makes acknowledgements, 1 a
 * single-chunk and 2 a multi-chunk user message, and check their casts, their encoded bytes or
 * what Decode returns. Encode leaves the message to its caller, so the test that created or
 * decoded a message also releases it. Expected bytes and sizes are literals, so a change of the
 * wire form or of the budget arithmetic shows up here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unordered_set>

#include "net/tests/DeliveryTestSupport.h"
#include "testing/LogCapture.h"

using namespace DeliveryTests;
using Shared::Buffer::MemoryBuffer;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

TEST(DeliveryIdTests, NextSkipsZeroAndTheTopOfTheRange) {
  struct Case {
    uint16_t id;
    uint16_t next;
  } cases[] = {{0, 1}, {1, 2}, {65533, 65534}, {65534, 1}, {65535, 1}};
  for (const Case& c : cases) EXPECT_EQ(DeliveryId(c.id).Next().mId, c.next) << c.id;
  // Counting from Zero never names 0 or 65535.
  DeliveryId id = DeliveryId::Zero();
  // 70000 steps are more than one full circle of 65534 ids, so the wrap is crossed on the way.
  for (int i = 0; i < 70000; ++i) {
    id = id.Next();
    ASSERT_NE(id.mId, 0);
    ASSERT_NE(id.mId, 65535);
  }
}

// An id is the earlier one when the way forward to the other is shorter than half of the 65536
// circle. From 1 to 32768 is 32767 steps, giving -1; from 65534 to 1 is 3 steps across the wrap,
// also -1. At exactly 32768 steps both ways are equally long, and the smaller raw number counts as
// the later: 1 against 32769 gives 1 and the reverse gives -1, so swapping the sides still flips
// the sign.
TEST(DeliveryIdTests, ComparesOnTheCircle) {
  struct Case {
    uint16_t a, b;
    int32_t result;
  } cases[] = {
      {7, 7, 0},         {1, 32768, -1},    {1, 32769, 1},   {32768, 1, 1},     {32769, 1, -1},
      {65534, 1, -1},    {1, 65534, 1},     {0, 32767, -1},  {0, 32768, 1},     {65535, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeliveryId(c.a).CompareTo(DeliveryId(c.b)), c.result) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(DeliveryId(300).ToString(), "300");
  EXPECT_EQ(DeliveryId(300).GetHashCode(), 300);
}

TEST(DeliveryIdTests, DeliveryInfoTextHashAndOrder) {
  const DeliveryInfo info(DeliveryId(300), 2);
  EXPECT_EQ(info.ToString(), "300:2");
  // The id sits above the chunk's byte: 300 * 256 + 2 = 76802.
  EXPECT_EQ(info.GetHashCode(), 300 * 256 + 2);
  EXPECT_EQ(info, DeliveryInfo(DeliveryId(300), 2));
  EXPECT_NE(info, DeliveryInfo(DeliveryId(300), 3));
  // Chunks compare as plain numbers, not on a circle: 2 is below 200 although they are more than
  // half a byte's range apart.
  EXPECT_EQ(info.CompareTo(DeliveryInfo(DeliveryId(300), 200)), -1);
  EXPECT_EQ(DeliveryInfo(DeliveryId(300), 200).CompareTo(info), 1);
  // The id decides before the chunk, on the circle.
  EXPECT_EQ(DeliveryInfo(DeliveryId(65534), 9).CompareTo(DeliveryInfo(DeliveryId(1), 0)), -1);
  EXPECT_EQ(info.CompareTo(info), 0);
}

TEST(DeliveryMessagesTests, DatagramsByteForByte) {
  Codec codec;
  {
    auto* single = dynamic_cast<UserSingleMessage*>(codec.mFactory.CreateDataStruct(1));
    single->Init(DeliveryId(300), CountedCopy({1, 2, 3}));
    // 0x31 is model index 1 in a one-byte form. 300 does not fit that form, so 0x3F is followed by
    // two bytes, low byte first: 0x2C 0x01 is 0x012C. 0xA4 opens a payload of 3 bytes, as 0xA3
    // does for 2 bytes below.
    EXPECT_THAT(codec.Encode(*single), ElementsAre(0x31, 0x3F, 0x2C, 0x01, 0xA4, 1, 2, 3));
    single->Release();
  }
  {
    auto* multi = dynamic_cast<UserMultiMessage*>(codec.mFactory.CreateDataStruct(2));
    multi->Init(DeliveryId(5), CountedCopy({9, 8}), 1, 3);
    // Part id and parts number as Byte elements, then the user message.
    EXPECT_THAT(codec.Encode(*multi), ElementsAre(0x32, 0x22, 0x24, 0x35, 0xA3, 9, 8));
    multi->Release();
  }
  {
    auto* acks = dynamic_cast<DeliveryInfoMessage*>(codec.mFactory.CreateDataStruct(0));
    acks->Append(DeliveryInfo(DeliveryId(2), 0));
    acks->Append(DeliveryInfo(DeliveryId(1000), 17));
    // After index 0 comes the count 2, then id and chunk of each entry: 0x32 0x21 is 2:0, and the
    // remaining five bytes are 1000:17. Chunk 17 needs a 0x20 marker plus its own byte, while
    // chunk 0 fits in one.
    EXPECT_THAT(codec.Encode(*acks), ElementsAre(0x30, 0x32, 0x32, 0x21, 0x3F, 0xE8, 0x03, 0x20, 0x11));
    acks->Release();
  }
  {
    auto* empty = dynamic_cast<DeliveryInfoMessage*>(codec.mFactory.CreateDataStruct(0));
    EXPECT_THAT(codec.Encode(*empty), ElementsAre(0x30, 0x30));
    empty->Release();
  }
}

TEST(DeliveryMessagesTests, EachMessageAnswersItsOwnKindOnly) {
  Codec codec;
  struct Case {
    int32_t index;  // the model index the factory makes
    bool acks, user, single, multi;
  };
  for (const Case& c : {Case{0, true, false, false, false}, Case{1, false, true, true, false},
                        Case{2, false, true, false, true}}) {
    SCOPED_TRACE(c.index);
    IMessage* message = codec.mFactory.CreateDataStruct(c.index);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->AsAcknowledgements() != nullptr, c.acks);
    // The As calls must give the same pointer as dynamic_cast, null included.
    EXPECT_EQ(message->AsAcknowledgements(), dynamic_cast<DeliveryInfoMessage*>(message));
    IUserMessage* user = message->AsUser();
    EXPECT_EQ(user != nullptr, c.user);
    EXPECT_EQ(user, dynamic_cast<IUserMessage*>(message));
    if (user != nullptr) {
      EXPECT_EQ(user->AsSingle() != nullptr, c.single);
      EXPECT_EQ(user->AsSingle(), dynamic_cast<UserSingleMessage*>(message));
      EXPECT_EQ(user->AsMulti() != nullptr, c.multi);
      EXPECT_EQ(user->AsMulti(), dynamic_cast<UserMultiMessage*>(message));
    }
    message->Release();
  }
}

TEST(DeliveryMessagesTests, DecodesWhatItEncodes) {
  Codec codec;
  auto* multi = dynamic_cast<UserMultiMessage*>(codec.mFactory.CreateDataStruct(2));
  // 65534 is the last id before the wrap and 254 the last part of 255. The payload bytes start at
  // 4 and pass from 255 to 0 at index 252.
  multi->Init(DeliveryId(65534), Payload(300, 4), 254, 255);
  IMessage* back = codec.Decode(codec.Encode(*multi));
  // Released before the checks, so the decoded message has to stand without its source.
  multi->Release();
  ASSERT_NE(back, nullptr);
  auto* read = dynamic_cast<UserMultiMessage*>(back);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Id().mId, 65534);
  EXPECT_EQ(read->PartId(), 254);
  EXPECT_EQ(read->PartsNumber(), 255);
  EXPECT_EQ(read->DeliveryInfo(), DeliveryInfo(DeliveryId(65534), 254));
  EXPECT_EQ(BytesOf(read->Data()), PayloadBytes(300, 4));
  back->Release();

  auto* acks = dynamic_cast<DeliveryInfoMessage*>(codec.mFactory.CreateDataStruct(0));
  IMessage* none = codec.Decode(codec.Encode(*acks));
  acks->Release();
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(dynamic_cast<DeliveryInfoMessage*>(none)->ConfirmedDeliveries().empty());
  none->Release();
}

TEST(DeliveryMessagesTests, UndecodableDatagramsGiveNothingWithTheirLogLines) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<std::string> log;
  };
  // An index that names no model, has another type or is absent gives null with no log line. Once
  // the index has picked a message, a failed read or a leftover element logs one error.
  const std::vector<Case> cases = {
      {"index 3", BufferBytes([](MemoryBuffer& b) { b.PushUInt16(3, false); }), {}},
      {"index 300", BufferBytes([](MemoryBuffer& b) { b.PushUInt16(300, false); }), {}},
      {"index not a UInt16", BufferBytes([](MemoryBuffer& b) { b.PushInt32(1, false); }), {}},
      {"empty", {}, {}},
      {"multi without parts number", BufferBytes([](MemoryBuffer& b) {
         b.PushUInt16(2, false);
         b.PushByte(0, false);
       }),
       {"ERROR Failed to deserialize buffer"}},
      {"single without data", BufferBytes([](MemoryBuffer& b) {
         b.PushUInt16(1, false);
         b.PushUInt16(7, false);
       }),
       {"ERROR Failed to deserialize buffer"}},
      {"single with a plain array", BufferBytes([](MemoryBuffer& b) {
         b.PushUInt16(1, false);
         b.PushUInt16(7, false);
         // PushArray makes another kind of element than PushAbstractArray, and a single message
         // reads only the latter.
         b.PushArray(Shared::ByteArraySegment(), false);
       }),
       {"ERROR Failed to deserialize buffer"}},
      {"single and one more element", BufferBytes([](MemoryBuffer& b) {
         b.PushUInt16(1, false);
         b.PushUInt16(7, false);
         b.PushAbstractArray(CountedCopy({1}), false);
         b.PushBoolean(true, false);
       }),
       {"ERROR Deserialized buffer is not empty"}},
      {"acks cut short", BufferBytes([](MemoryBuffer& b) {
         // The count promises two entries, but the second ends after id 10 without its chunk.
         b.PushUInt16(0, false);
         b.PushUInt16(2, false);
         b.PushUInt16(9, false);
         b.PushByte(0, false);
         b.PushUInt16(10, false);
       }),
       {"ERROR Failed to deserialize buffer"}},
  };
  Codec codec;
  for (const Case& c : cases) {
    // A new capture for each case keeps the lines of one case out of the next.
    Testing::LogCapture log;
    IMessage* message = codec.Decode(c.bytes);
    EXPECT_EQ(message, nullptr) << c.name;
    if (message != nullptr) message->Release();
    EXPECT_THAT(log.Formatted(), ElementsAreArray(c.log)) << c.name;
  }
}

TEST(DeliveryMessagesTests, SizeBudgetAt486Bytes) {
  EXPECT_EQ(DeliveryManager::SignleChunkDeliveryMaxSize(486), 472);
  EXPECT_EQ(DeliveryManager::MultiChunkDeliveryChunkMaxSize(486), 468);
  // 255 chunks of 468 bytes make 119340. A chunk has 4 bytes less than a single message's 472,
  // matching a part id and a parts number of at most 2 bytes each.
  EXPECT_EQ(DeliveryManager::DeliveryMaxByteSize(486), 119340);
  // An entry takes at most 5 bytes, 3 for the id and 2 for the chunk, so 95 entries take 475.
  EXPECT_EQ(DeliveryManager::AcknowledgementsPerBatch(486), 95);
  DeliveryManager manager(486, &Shared::Log::StaticLogger(), nullptr);
  EXPECT_EQ(manager.DeliveryMaxByteSize(), 119340);
}

// The largest element sizes the budget is made of hold for the worst values:
// a full chunk datagram and a full acknowledgement batch fit the limit.
TEST(DeliveryMessagesTests, FullDatagramsFitTheLimit) {
  Codec codec;
  auto* multi = dynamic_cast<UserMultiMessage*>(codec.mFactory.CreateDataStruct(2));
  multi->Init(DeliveryId(65534), Payload(468), 254, 255);
  // Index 1 byte, id 3, part id and parts number 2 each and payload 468 make 476, which leaves 6
  // bytes under the bound of 482 for the array's own prefix.
  EXPECT_LE(codec.Encode(*multi).size(), 486u - 4u);
  multi->Release();
  auto* single = dynamic_cast<UserSingleMessage*>(codec.mFactory.CreateDataStruct(1));
  single->Init(DeliveryId(65534), Payload(472));
  EXPECT_LE(codec.Encode(*single).size(), 486u - 4u);
  single->Release();
  auto* acks = dynamic_cast<DeliveryInfoMessage*>(codec.mFactory.CreateDataStruct(0));
  // Ids 65000 to 65094 need the three-byte form and stay below the wrap, and chunk 254 needs two
  // bytes, so each entry has its full size.
  for (int i = 0; i < 95; ++i) acks->Append(DeliveryInfo(DeliveryId(uint16_t(65000 + i)), 254));
  EXPECT_LE(codec.Encode(*acks).size(), 486u - 4u);
  acks->Release();
}

}  // namespace
