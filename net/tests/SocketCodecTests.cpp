// The TCP frame compositor, the UDP chunk codec and the address parsing.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/buffer/MemoryBufferPools.h"
#include "net/sockets/SocketAddresses.h"
#include "net/sockets/tcp/PacketCompositor.h"
#include "net/sockets/udp/ChunkCodec.h"
#include "net/tests/SocketTestSupport.h"
#include "testing/Deadline.h"

namespace {

using namespace SocketTesting;
using namespace Transport::Transports::Tcp;
using Transport::Transports::Udp::MemoryChunkDecoder;
using Transport::Transports::Udp::MemoryChunkEncoder;

// A packet reduced to plain values, so nothing of its buffer has to outlive the callback.
struct Decoded {
  PacketType Type;
  std::vector<int32_t> Ints;
};

// Feeds `bytes` in the given piece sizes (the rest in one piece).
std::vector<Decoded> DecodeInPieces(PacketCompositor& compositor, const std::vector<uint8_t>& bytes,
                                    const std::vector<int32_t>& pieces, std::vector<size_t>* perCall = nullptr) {
  std::vector<Decoded> out;
  int32_t at = 0;
  size_t piece = 0;
  while (at < static_cast<int32_t>(bytes.size())) {
    // The smaller of the next piece and what is left, so a list that adds up to more than the
    // stream does no harm. With 14 bytes and pieces {5} the calls get 5 and then 9.
    const int32_t n = piece < pieces.size() ? std::min<int32_t>(pieces[piece], static_cast<int32_t>(bytes.size()) - at)
                                            : static_cast<int32_t>(bytes.size()) - at;
    ++piece;
    const size_t before = out.size();
    compositor.DecodePackets(bytes, at, n, [&](Packet p) {
      out.push_back({p.Type, TakeInts(p.Buffer)});
      // The buffer was handed to TakeInts, so the packet must not go on pointing to it.
      p.Buffer = nullptr;
    });
    // How many packets this one call completed, which shows at which byte a frame was given out
    // and not just that it was.
    if (perCall != nullptr) perCall->push_back(out.size() - before);
    at += n;
  }
  return out;
}

std::vector<uint8_t> Frame(PacketType type, IMemoryBufferHolder* buffer) {
  std::vector<uint8_t> array(16);
  // The encoder enlarges the 16 bytes when a frame needs more and returns the frame's length. The
  // array may therefore be longer than the frame, and the resize cuts off the unused end.
  const int32_t length = PacketCompositor::EncodePacketTo(Packet(type, buffer), array);
  array.resize(static_cast<size_t>(length));
  return array;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(PacketCompositor, DisconnectFrameIsFiveBytesAndDecodesAtTheFifthByte) {
  const std::vector<uint8_t> disconnect =
      Frame(PacketType::Disconnect, Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding());
  // The length field comes first, low byte first, and counts what follows it: here 1, for the type
  // byte alone. The frame is thus 4 + 1 = 5 bytes.
  EXPECT_EQ(disconnect, (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x00, 0x04}));

  PacketCompositor compositor(1048576);
  std::vector<size_t> perCall;
  const auto decoded = DecodeInPieces(compositor, disconnect, {1, 1, 1, 1, 1}, &perCall);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0].Type, PacketType::Disconnect);
  EXPECT_TRUE(decoded[0].Ints.empty());
  // The first four calls complete only the length field and give nothing. The type byte completes
  // the frame at once, with no wait for a payload or for the next frame.
  EXPECT_EQ(perCall, (std::vector<size_t>{0, 0, 0, 0, 1}));
}

TEST(PacketCompositor, FramesSplitAndCoalescedAnyhowKeepTheirOrder) {
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint8_t> stream;
  for (int32_t i = 0; i < 40; ++i) {
    std::vector<uint8_t> f = Frame(i % 3 == 0 ? PacketType::Ping : PacketType::Regular,
                                   IntsBuffer({i, i * 1000, -i}));
    stream.insert(stream.end(), f.begin(), f.end());
  }
  // The fixed seed makes every run cut the stream in the same places, so a failure can be
  // repeated.
  std::mt19937 random(7);
  for (int32_t round = 0; round < 50; ++round) {
    std::vector<int32_t> pieces;
    // Pieces of 1 to 40 bytes cut inside length fields and payloads and also join several frames.
    // If the 200 pieces do not cover the stream, the rest goes in as one.
    for (int32_t i = 0; i < 200; ++i) pieces.push_back(1 + static_cast<int32_t>(random() % 40));
    // A new compositor for each round, so no half-read frame is carried from one cutting to the
    // next.
    PacketCompositor compositor(1048576);
    const auto decoded = DecodeInPieces(compositor, stream, pieces);
    ASSERT_EQ(decoded.size(), 40u);
    for (int32_t i = 0; i < 40; ++i) {
      EXPECT_EQ(decoded[static_cast<size_t>(i)].Ints, (std::vector<int32_t>{i, i * 1000, -i}));
      EXPECT_EQ(decoded[static_cast<size_t>(i)].Type, i % 3 == 0 ? PacketType::Ping : PacketType::Regular);
    }
  }
}

TEST(PacketCompositor, TwoFramesAndAPartialThirdInOneCall) {
  const auto a = Frame(PacketType::Regular, IntsBuffer({1}));
  const auto b = Frame(PacketType::Regular, IntsBuffer({2}));
  const auto c = Frame(PacketType::Regular, IntsBuffer({3}));
  const auto stream = Concat({a, b, c});
  PacketCompositor compositor(1048576);
  std::vector<size_t> perCall;
  const auto decoded =
      DecodeInPieces(compositor, stream, {static_cast<int32_t>(a.size() + b.size() + 3)}, &perCall);
  EXPECT_EQ(perCall, (std::vector<size_t>{2, 1}));
  ASSERT_EQ(decoded.size(), 3u);
  EXPECT_EQ(decoded[2].Ints, std::vector<int32_t>{3});
}

TEST(PacketCompositor, LengthFieldLimits) {
  const Testing::Deadline deadline("the length field limits");
  struct Case {
    uint32_t Length;
    bool Accepted;
  };
  // The limit holds for the length field itself, type byte included: equal to it is accepted, one
  // more is not. Zero is refused because a frame has at least its type. The largest value would be
  // -1 if read as signed, and would slip under a check for the upper limit alone.
  for (const Case& c : {Case{1048576, true}, Case{1048577, false}, Case{0, false}, Case{4294967295u, false}}) {
    PacketCompositor compositor(1048576);
    std::vector<uint8_t> header(4);
    int32_t at = 0;
    PacketCompositor::WriteUInt(c.Length, header.data(), at);
    if (c.Accepted) {
      // Only the four length bytes are fed, so the decision has to fall on them before any payload
      // comes. Acceptance gives no packet yet, just no exception.
      EXPECT_NO_THROW(compositor.DecodePackets(header, 0, 4, [](Packet p) { p.Release(); })) << c.Length;
    } else {
      // Caught by hand rather than with EXPECT_THROW because the text is checked as well: it must
      // show the length as an unsigned number.
      try {
        compositor.DecodePackets(header, 0, 4, [](Packet p) { p.Release(); });
        ADD_FAILURE() << "accepted " << c.Length;
      } catch (const Shared::InvalidOperationException& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid message size = " + std::to_string(c.Length));
      }
    }
  }
}

// A frame's area grows with the bytes that came, never to the declared
// length at once; the frame decodes whole however its bytes were cut.
TEST(PacketCompositor, TheAreaGrowsWithTheArrivedBytes) {
  std::vector<int32_t> ints(60000);
  // The arithmetic is unsigned and wraps for i = 0; the cast brings the value back to -3. The last
  // element is 59999 * 7 - 3 = 419990.
  for (size_t i = 0; i < ints.size(); ++i) ints[i] = static_cast<int32_t>(i * 7 - 3);
  auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  for (int32_t v : ints) buffer->PushInt32(v, false);
  const auto big = Frame(PacketType::Regular, buffer);
  // The steps below feed 112293 bytes in all, so a frame above 200000 is certain to be unfinished
  // after the last of them.
  ASSERT_GT(big.size(), 200000u);
  const auto small = Frame(PacketType::Regular, IntsBuffer({5}));
  const auto stream = Concat({big, small});

  PacketCompositor compositor(1048576);
  // Before the first length field arrives a compositor holds no area at all.
  EXPECT_EQ(compositor.HeldBytes(), 0);
  struct Step {
    int32_t feed;
    int32_t held;  // after the feed
  };
  // The length field alone takes the first area; each time it fills, it doubles.
  const Step steps[] = {{4, PacketCompositor::FirstAreaBytes}, {10, 4096}, {4086, 8192}, {1, 8192},
                        {8192, 16384}, {100000, 131072}};
  int32_t at = 0;
  std::vector<Decoded> out;
  auto feed = [&](int32_t n) {
    compositor.DecodePackets(stream, at, n, [&](Packet p) {
      out.push_back({p.Type, TakeInts(p.Buffer)});
      p.Buffer = nullptr;
    });
    at += n;
  };
  for (const Step& step : steps) {
    // The area holds what follows the length field. After 4 + 10 + 4086 bytes that is 4096,
    // exactly full, so it doubles to 8192 already, and the single byte after it changes nothing.
    // After the 8192 it is 12289, which needs 16384, and after the 100000 it is 112289, which
    // needs four sizes' growth at most: 131072.
    feed(step.feed);
    EXPECT_EQ(compositor.HeldBytes(), step.held) << at;
  }
  EXPECT_TRUE(out.empty());
  // One call brings the end of the big frame and the whole small one. Both must come out, and the
  // area must be given up afterwards rather than kept at its largest size.
  feed(static_cast<int32_t>(stream.size()) - at);
  EXPECT_EQ(compositor.HeldBytes(), 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].Ints, ints);
  EXPECT_EQ(out[1].Ints, std::vector<int32_t>{5});

  // A stricter limit holds from the next length read on.
  compositor.SetMaxMessageSize(16);
  std::vector<uint8_t> header(4);
  int32_t pos = 0;
  // One more than the new limit of 16. The compositor is between frames here, so these four bytes
  // are read as a length.
  PacketCompositor::WriteUInt(17, header.data(), pos);
  EXPECT_THROW(compositor.DecodePackets(header, 0, 4, [](Packet p) { p.Release(); }), Shared::InvalidOperationException);
}

TEST(PacketCompositor, UndecodablePayloadGivesInvalidAndTheStreamStaysInStep) {
  // A payload of one element type byte that promises more than there is.
  const std::vector<uint8_t> bad = {0x03, 0x00, 0x00, 0x00, 0x03, 0xFF, 0xFF};
  const auto good = Frame(PacketType::Regular, IntsBuffer({42}));
  PacketCompositor compositor(1048576);
  // The length field says 3, so the bad frame ends after its type and two payload bytes whatever
  // they contain. Skipping by that length, not by how far the payload could be read, puts the next
  // read on the good frame's length field.
  const auto decoded = DecodeInPieces(compositor, Concat({bad, good}), {});
  ASSERT_EQ(decoded.size(), 2u);
  // The bad payload is reported as a packet of its own, in its place in the order, and not as an
  // exception that would end the stream.
  EXPECT_EQ(decoded[0].Type, PacketType::Invalid);
  EXPECT_TRUE(decoded[0].Ints.empty());
  EXPECT_EQ(decoded[1].Type, PacketType::Regular);
  EXPECT_EQ(decoded[1].Ints, std::vector<int32_t>{42});
}

TEST(PacketCompositor, EncodeGrowsTheArrayByTheDoublingSequence) {
  // One array element of 2996 bytes encodes to 3000 bytes (4-byte header).
  IMemoryBufferHolder* buffer = BytesBuffer(2996);
  ASSERT_EQ(buffer->ShowBufferUnsafe()->Size(), 3000);
  std::vector<uint8_t> array(1024);
  // The frame is 4 + 1 + 3000 = 3005 bytes. Each growth step makes n into 2n + 2, so 1024 becomes
  // 2050, still too small, and then 4102.
  EXPECT_EQ(PacketCompositor::EncodePacketTo(Packet(PacketType::Regular, buffer), array), 3005);
  EXPECT_EQ(array.size(), 4102u);
  std::vector<uint8_t> bytes(4);
  int32_t at = 0;
  PacketCompositor::WriteUInt(0x01020304u, bytes.data(), at);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(at, 4);
  // WriteUInt moved the position on by four, so it is set back to read the same bytes.
  at = 0;
  EXPECT_EQ(PacketCompositor::ReadUInt(bytes.data(), at), 0x01020304u);
}

// A payload of `count` zero Byte elements, one byte (0x21) each on the wire.
IMemoryBufferHolder* ZeroBytesBuffer(int32_t count) {
  // With one byte for each element a test can choose a frame's size to the byte: it is always 5 +
  // count.
  auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  for (int32_t i = 0; i < count; ++i) buffer->PushByte(0, false);
  return buffer;
}

// The frame of such a payload: length 1 + count little-endian, the type, the payload.
std::vector<uint8_t> ZeroBytesFrame(int32_t count) {
  // Built by hand, not with the encoder, so it can serve as the expected value for it. A count of
  // 255 gives length 256 and the bytes 00 01 00 00.
  const uint32_t length = static_cast<uint32_t>(count) + 1;
  std::vector<uint8_t> frame = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24), 0x03};
  frame.insert(frame.end(), static_cast<size_t>(count), 0x21);
  return frame;
}

// The zero Byte elements of a decoded packet (-1 for anything else), then releases it.
int32_t TakeZeroBytes(Packet packet) {
  IMemoryBuffer* buffer = packet.Buffer->ShowBufferUnsafe();
  int32_t zeros = 0;
  while (buffer->Count() > 0) {
    // Starts as 1, so a read that reports success without storing anything is not taken for a
    // zero.
    uint8_t value = 1;
    // Once -1, the result stays -1, because the count below goes up only from zero or more. The
    // loop still empties the buffer.
    if (!buffer->PopFirst().AsByte(value) || value != 0) zeros = -1;
    if (zeros >= 0) ++zeros;
  }
  packet.Release();
  return zeros;
}

// Every frame that ends one byte short of, at, or one byte past an array's
// end: the array grows exactly when the whole frame would not fit.
TEST(PacketCompositor, FramesAroundTheArrayEndAreWrittenWhole) {
  for (const int32_t arraySize : {5, 6, 14, 16, 30, 34, 62, 1024}) {
    for (int32_t frameSize = arraySize - 1; frameSize <= arraySize + 1; ++frameSize) {
      const int32_t count = frameSize - 5;
      // The smallest frame is five bytes, so the four-byte frame asked for by the array of 5 does
      // not exist.
      if (count < 0) continue;
      SCOPED_TRACE("array " + std::to_string(arraySize) + ", frame " + std::to_string(frameSize));
      // Filled with a value that a correct frame here does not contain, so a byte the encoder
      // forgot to write shows in the comparison.
      std::vector<uint8_t> array(static_cast<size_t>(arraySize), 0xEE);
      ASSERT_EQ(PacketCompositor::EncodePacketTo(Packet(PacketType::Regular, ZeroBytesBuffer(count)), array), frameSize);
      // A frame one byte too long needs a single step of growth: 14 becomes 30, for example. A
      // frame that exactly fills the array must leave its size alone.
      const size_t grown = frameSize > arraySize ? static_cast<size_t>(2 * arraySize + 2) : static_cast<size_t>(arraySize);
      ASSERT_EQ(array.size(), grown);
      EXPECT_EQ(std::vector<uint8_t>(array.begin(), array.begin() + frameSize), ZeroBytesFrame(count));
    }
  }
  // From an empty array: 0, 2, 6, 14 -- a 14-byte frame fits the third step.
  for (const auto& [count, grown] : {std::pair{0, 6u}, std::pair{1, 6u}, std::pair{2, 14u}, std::pair{9, 14u},
                                     std::pair{10, 30u}}) {
    // The step 2n + 2 is what lets an empty array grow: plain doubling would stay at zero for
    // ever.
    std::vector<uint8_t> array;
    EXPECT_EQ(PacketCompositor::EncodePacketTo(Packet(PacketType::Regular, ZeroBytesBuffer(count)), array), count + 5);
    EXPECT_EQ(array.size(), grown) << count;
    EXPECT_EQ(std::vector<uint8_t>(array.begin(), array.begin() + count + 5), ZeroBytesFrame(count)) << count;
  }
}

// Frames written one behind the other, as a sender puts queued frames into
// one write: each grows the array by the same steps from where the last one
// ended, and the frames before it stay as they were.
TEST(PacketCompositor, AppendedFramesKeepTheFramesBeforeThem) {
  struct Case {
    int32_t ArraySize;
    std::vector<int32_t> Counts;
    size_t Grown;
  };
  // 5 + 6 = 11 fits 14, 11 + 14 = 25 needs 30; 5 fits 6, 5 + 5 = 10 needs
  // 14; from nothing 8 needs 14 (0, 2, 6, 14), 8 + 5 fits, 13 + 7 needs 30.
  const std::vector<Case> cases = {{14, {0, 1}, 14u}, {14, {0, 1, 9}, 30u}, {6, {0}, 6u}, {6, {0, 0}, 14u},
                                   {0, {3, 0, 2}, 30u}};
  for (const Case& k : cases) {
    std::vector<uint8_t> array(static_cast<size_t>(k.ArraySize), 0xEE);
    std::vector<uint8_t> expected;
    int32_t end = 0;
    for (const int32_t count : k.Counts) {
      // The returned end is where the next frame begins, so it has to be passed back in. The
      // array's size cannot stand in for it, as growth leaves unused bytes behind the last frame.
      end = PacketCompositor::AppendPacketTo(Packet(PacketType::Regular, ZeroBytesBuffer(count)), array, end);
      const std::vector<uint8_t> frame = ZeroBytesFrame(count);
      expected.insert(expected.end(), frame.begin(), frame.end());
    }
    SCOPED_TRACE("array " + std::to_string(k.ArraySize) + ", frames " + std::to_string(k.Counts.size()));
    ASSERT_EQ(end, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(array.size(), k.Grown);
    // Compares everything from the first byte, so a growth that lost or moved earlier frames is
    // noticed, not just a bad last one.
    EXPECT_EQ(std::vector<uint8_t>(array.begin(), array.begin() + end), expected);
  }
}

// Frames of every size up to and past the length limit, whole and split in
// two at every byte, each followed by a small frame that must stay in step.
TEST(PacketCompositor, FramesAroundTheLengthLimitSplitAtEveryByte) {
  const Testing::Deadline deadline("frames around the length limit");
  constexpr int32_t LIMIT = 24;  // The largest length field: 23 payload bytes.
  const std::vector<uint8_t> tail = ZeroBytesFrame(1);
  // The last round is one past the limit: 23 payload bytes give length 24 and pass, 24 give 25 and
  // are refused.
  for (int32_t count = 0; count <= LIMIT; ++count) {
    const std::vector<uint8_t> frame = ZeroBytesFrame(count);
    std::vector<uint8_t> stream = frame;
    stream.insert(stream.end(), tail.begin(), tail.end());
    const bool accepted = count + 1 <= LIMIT;
    // A split at 0 makes the first call an empty one, which must do nothing. The largest split
    // leaves just the frame's last byte for the second call, together with the small frame.
    for (int32_t split = 0; split < static_cast<int32_t>(frame.size()); ++split) {
      SCOPED_TRACE("payload " + std::to_string(count) + ", split at " + std::to_string(split));
      PacketCompositor compositor(LIMIT);
      std::vector<int32_t> decoded;
      const auto take = [&](Packet p) { decoded.push_back(TakeZeroBytes(p)); };
      const int32_t size = static_cast<int32_t>(stream.size());
      try {
        compositor.DecodePackets(stream, 0, split, take);
        // For a frame that is too long the exception can come from either call: from this one when
        // the split is below 4 and the length is still incomplete, otherwise from the first.
        compositor.DecodePackets(stream, split, size - split, take);
        EXPECT_TRUE(accepted);
      } catch (const Shared::InvalidOperationException& e) {
        EXPECT_FALSE(accepted);
        EXPECT_EQ(std::string(e.what()), "Invalid message size = " + std::to_string(count + 1));
        // After a refusal the stream cannot be followed further, so there is nothing decoded to
        // compare.
        continue;
      }
      // The 1 is the small frame's single element. It comes out right only if the frame before it
      // was consumed to its exact end.
      EXPECT_EQ(decoded, (std::vector<int32_t>{count, 1}));
    }
  }
}

// ---------------------------------------------------------------- chunks

std::vector<uint8_t> Shown(MemoryChunkEncoder& encoder) {
  const Shared::ByteArraySegment data = encoder.ShowData();
  // The data is a window in a larger array, so only the part given by offset and count is copied.
  return std::vector<uint8_t>(data.Array()->begin() + data.Offset(), data.Array()->begin() + data.Offset() + data.Count());
}

bool Push(MemoryChunkEncoder& encoder, uint32_t id, const std::vector<uint8_t>& payload) {
  // This copy is gone when Push returns, while the tests look at the encoder's data later. The
  // encoder therefore has to copy the payload during TryPush and not keep a reference to it.
  std::vector<uint8_t> copy = payload;
  Shared::ByteArraySegmentRef ref{Shared::ByteArraySegment(copy)};
  return encoder.TryPush(MessageId{id}, &ref);
}

TEST(ChunkCodec, TheExampleDatagramBothWays) {
  MemoryChunkEncoder encoder(492, 0);
  EXPECT_TRUE(encoder.IsEmpty());
  EXPECT_EQ(Shown(encoder).size(), 0u);
  ASSERT_TRUE(Push(encoder, 1, {0x41, 0x42}));
  ASSERT_TRUE(Push(encoder, 2, {}));
  // Each message is a two-byte length, a four-byte id and the payload, numbers low byte first. The
  // length counts id and payload but not itself: 4 + 2 = 6 for the first and 4 for the empty
  // second.
  const std::vector<uint8_t> expected = {0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x41, 0x42,
                                         0x04, 0x00, 0x02, 0x00, 0x00, 0x00};
  EXPECT_EQ(Shown(encoder), expected);

  MemoryChunkDecoder decoder(0);
  // The second message starts at byte 8 and takes six, so a count of 12 cuts it short. It is then
  // dropped while the first is still delivered. The array has all 14 bytes both times, so the
  // decoder must go by the count and not by the array's size.
  for (const int32_t count : {14, 12}) {
    int32_t clientId = -1;
    IMessages* messages = decoder.DecodeAll(expected, count, clientId);
    ASSERT_EQ(messages->Count(), count == 14 ? 2 : 1);
    // With no prefix there is no client id to read, and the -1 set before must be replaced with 0.
    EXPECT_EQ(clientId, 0);
    EXPECT_EQ(messages->Item(0).Id.Id, 1u);
    EXPECT_EQ(messages->Item(0).Data->Count(), 2);
    if (count == 14) {
      EXPECT_EQ(messages->Item(1).Id.Id, 2u);
      EXPECT_EQ(messages->Item(1).Data->Count(), 0);
    }
    messages->Release();
  }
}

TEST(ChunkCodec, CapacityCountsThePrefix) {
  struct Case {
    int32_t Prefix;
    int32_t Fits;
  };
  // A message costs six bytes besides its payload, so 492 - 6 = 486 fit, and a four-byte prefix
  // leaves 482.
  for (const Case& c : {Case{0, 486}, Case{4, 482}}) {
    MemoryChunkEncoder encoder(492, c.Prefix);
    EXPECT_FALSE(Push(encoder, 9, std::vector<uint8_t>(static_cast<size_t>(c.Fits + 1))));
    // A refused message must leave nothing behind, or the one that fits exactly would no longer
    // find room.
    EXPECT_TRUE(encoder.IsEmpty());
    EXPECT_TRUE(Push(encoder, 9, std::vector<uint8_t>(static_cast<size_t>(c.Fits))));
    EXPECT_EQ(Shown(encoder).size(), 492u);
    // Even an empty message needs its six bytes, and the datagram is full.
    EXPECT_FALSE(Push(encoder, 10, {}));
  }
}

TEST(ChunkCodec, PrefixIsTheClientIdAndSurvivesClear) {
  MemoryChunkEncoder plain(492, 0);
  // Without room reserved for a prefix the id cannot be stored, which is reported by the result.
  EXPECT_FALSE(plain.TrySetOffsetData(7));
  MemoryChunkEncoder prefixed(492, 4);
  // The prefix is part of the data from the beginning, zero until it is set and present without
  // any message.
  EXPECT_EQ(Shown(prefixed), (std::vector<uint8_t>{0, 0, 0, 0}));
  ASSERT_TRUE(prefixed.TrySetOffsetData(7));
  ASSERT_TRUE(Push(prefixed, 3, {0x01}));
  prefixed.Clear();
  // Empty refers to messages alone: the prefix with its 7 is still there after Clear, as the
  // datagram below shows without setting it again.
  EXPECT_TRUE(prefixed.IsEmpty());
  ASSERT_TRUE(Push(prefixed, 3, {0x01}));
  const auto datagram = Shown(prefixed);
  EXPECT_EQ(datagram, (std::vector<uint8_t>{7, 0, 0, 0, 5, 0, 3, 0, 0, 0, 1}));

  MemoryChunkDecoder decoder(4);
  int32_t clientId = 0;
  IMessages* messages = decoder.DecodeAll(datagram, static_cast<int32_t>(datagram.size()), clientId);
  EXPECT_EQ(clientId, 7);
  EXPECT_EQ(messages->Count(), 1);
  messages->Release();
}

TEST(ChunkCodec, ShortAndDamagedDatagramsEndDecodingWithoutReadingPastThem) {
  struct Case {
    int32_t Prefix;
    std::vector<uint8_t> Bytes;
    int32_t Messages;
    int32_t ClientId;
  };
  // Decoding stops at the first message that cannot be right and keeps those before it. A length
  // must cover at least the four bytes of the id and at most the bytes that are left: the last
  // case claims 8 where only 5 follow. A client id is given even when no message follows it.
  const std::vector<Case> cases = {
      {4, {5, 0, 0, 0}, 0, 5},
      {4, {5, 0, 0, 0, 4}, 0, 5},
      {4, {5, 0, 0}, 0, 0},                          // too short for its client id
      {4, {}, 0, 0},
      {0, {0x03, 0x00, 0xAA, 0xBB, 0xCC}, 0, 0},     // a length below 4
      {0, {0x04, 0x00, 1, 0, 0, 0, 0x00, 0x00}, 1, 0},  // then a zero length: stop
      {0, {0x08, 0x00, 1, 0, 0, 0, 0xAA}, 0, 0},     // claims more than there is
  };
  for (const Case& c : cases) {
    MemoryChunkDecoder decoder(c.Prefix);
    // Set to -1 so that the expected 0 for a datagram too short for its prefix shows the decoder
    // wrote it.
    int32_t clientId = -1;
    IMessages* messages = decoder.DecodeAll(c.Bytes, static_cast<int32_t>(c.Bytes.size()), clientId);
    EXPECT_EQ(messages->Count(), c.Messages);
    EXPECT_EQ(clientId, c.ClientId);
    messages->Release();
  }
}

// ---------------------------------------------------------------- addresses

TEST(SocketAddresses, UrlStringParserTable) {
  struct Case {
    std::string Text;
    bool Ok;
    std::string Address;
    int32_t Port;
  };
  // The port is what stands between the first colon and the second, spaces allowed, and anything
  // further is ignored. IPv6 literals are full of colons themselves and are refused, with brackets
  // or without. Names under .invalid are reserved never to resolve, so the last case does not
  // depend on the network.
  const std::vector<Case> cases = {
      {"127.0.0.1:7777", true, "127.0.0.1", 7777},
      {"127.0.0.1:80:1", true, "127.0.0.1", 80},
      {"127.0.0.1: 81 ", true, "127.0.0.1", 81},
      {"127.0.0.1", false, "", -1},
      {"127.0.0.1:x", false, "", -1},
      {"127.0.0.1:", false, "", -1},
      {"::1:80", false, "", -1},
      {"[::1]:80", false, "", -1},
      {"no-such-host.invalid:80", false, "", -1},
  };
  for (const Case& c : cases) {
    std::optional<Platform::Net::IpAddress> ip;
    // Starts at 0 so that the -1 expected on failure must come from the parser.
    int32_t port = 0;
    EXPECT_EQ(Sockets::UrlStringParser::TryParseAddress(c.Text, ip, port), c.Ok) << c.Text;
    EXPECT_EQ(port, c.Port) << c.Text;
    EXPECT_EQ(ip ? ip->ToString() : std::string(), c.Address) << c.Text;
  }
}

TEST(SocketAddresses, HostNamesResolveAndLiteralsStay) {
  std::optional<Platform::Net::IpAddress> ip;
  ASSERT_TRUE(Sockets::HostResolver::TryParse("localhost", ip));
  // Which loopback address the name gives depends on the machine's resolver, so either is
  // accepted.
  EXPECT_TRUE(ip->ToString() == "::1" || ip->ToString() == "127.0.0.1") << ip->ToString();
  ASSERT_TRUE(Sockets::HostResolver::TryParse("::1", ip));
  EXPECT_EQ(ip->Family(), Platform::Net::AddressFamily::InterNetworkV6);
  // The variable still holds ::1 from the call before, so a failure has to clear it and not merely
  // return false.
  EXPECT_FALSE(Sockets::HostResolver::TryParse("", ip));
  EXPECT_FALSE(ip.has_value());
}

TEST(SocketAddresses, IpEndPointEqualityHashAndText) {
  using Transport::Endpoints::IpEndPoint;
  const Platform::Net::SocketAddress a(Loopback(), 5000);
  const auto x = IpEndPoint::Make(a);
  // A second object made from the same address, so equality and hash must come from the value and
  // not from identity.
  const auto y = IpEndPoint::Make(a);
  const auto other = IpEndPoint::Make(Platform::Net::SocketAddress(Loopback(), 5001));
  EXPECT_TRUE(x->Equals(*y));
  EXPECT_EQ(x->GetHashCode(), y->GetHashCode());
  EXPECT_FALSE(x->Equals(*other));
  // An endpoint of another kind is never equal, even when its text names the same address and
  // port.
  EXPECT_FALSE(x->Equals(*StringEndPoint::Make("127.0.0.1:5000")));
  EXPECT_EQ(x->ToString(), "[Ip=127.0.0.1:5000]");
  // An endpoint without an address must still give a text and a hash, here 0, instead of failing.
  EXPECT_EQ(IpEndPoint().ToString(), "[Ip=null]");
  EXPECT_EQ(IpEndPoint().GetHashCode(), 0);
}

}  // namespace
