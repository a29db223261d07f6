// The sync-context tree, the recording session and the synchronizer's
// frames, between two synchronizers of one process.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/common/sync/Synchronizer.h"
#include "core/buffer/MemoryBufferPools.h"
#include "testing/LogCapture.h"
#include "testing/battle/SyncRig.h"

namespace {

using namespace Shared::LogicSynchronizer;
using Shared::Battle::Common::EntityId;
using Shared::Battle::Common::PlayerRole;
using namespace Testing;

using UnitsContext = SyncContext<ByteKey, IDEntityKey>;
using UnitContext = SyncContext<IDEntityKey, ByteKey>;

// One peer: its id source, factory and synchronizer.
struct Peer {
  explicit Peer(int32_t role, int32_t players = 2, bool statistics = false)
      : Ids(role, players),
        Factory(Testing::MakeSyncTestFactory()),
        Sync(Ids, *Factory, Testing::SyncTestPool(), statistics) {}
  Shared::IDSourceImpl<ISyncContextCtl<>> Ids;
  std::unique_ptr<Serializer::ModelWrapperFactory> Factory;
  Synchronizer<ByteKey> Sync;

  // The frame's elements as text; the frame is released.
  std::string FlushText() {
    Shared::Buffer::IMemoryBufferHolder* frame = Sync.FlushSyncFrame();
    std::string text = ElementsText(frame->ShowBufferUnsafe());
    frame->Release();
    return text;
  }
  // The frame's byte form.
  std::vector<uint8_t> FlushBytes() {
    Shared::Buffer::IMemoryBufferHolder* frame = Sync.FlushSyncFrame();
    auto bytes = Shared::Buffer::Ext_IMemoryBuffer::ToArray(*frame->ShowBufferUnsafe());
    frame->Release();
    return bytes.value_or(std::vector<uint8_t>{});
  }
};

// A frame made by hand from element texts.
Shared::Buffer::IMemoryBufferHolder* MakeFrame(const std::vector<uint16_t>& sizes,
                                               const std::vector<std::pair<char, int32_t>>& elements) {
  auto* pool = Testing::SyncTestPool();
  Shared::Buffer::IMemoryBufferHolder* frame = Shared::Buffer::MemoryBufferPoolExt::Allocate(pool);
  Shared::Buffer::IMemoryBufferHolder* list = Shared::Buffer::MemoryBufferPoolExt::Allocate(pool);
  for (uint16_t s : sizes) list->ShowBufferUnsafe()->PushUInt16(s, false);
  frame->ShowBufferUnsafe()->PushBuffer(list, false);
  for (const auto& [kind, value] : elements) {
    auto* b = frame->ShowBufferUnsafe();
    switch (kind) {
      case 'i': b->PushInt32(value, false); break;
      case 'u': b->PushUInt16(static_cast<uint16_t>(value), false); break;
      case 'b': b->PushByte(static_cast<uint8_t>(value), false); break;
      default: b->PushSingle(float(value), false); break;
    }
  }
  return frame;
}

TEST(SyncContextTree, StreamIdsAndTheRecordingSession) {
  Peer peer(0);
  auto* root = peer.Sync.GetRootContext();
  RecordingStream receiver;
  std::vector<uint16_t> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(root->NewDataStream(&receiver).Id);
  EXPECT_EQ(ids, (std::vector<uint16_t>{2, 3, 4, 5, 6}));
  EXPECT_EQ(root->GetStreamName(StreamId(2)), "RecordingStream");

  // Ids 0 to 6 open; 7 is beyond the five streams and writes nothing.
  for (uint16_t id = 0; id <= 6; ++id) root->Send(StreamId(id)).Dispose();
  EXPECT_THROW(root->Send(StreamId(7)), std::runtime_error);
  {
    Session session = root->Send(StreamId(4));
    session.Writer().AddInt32(77);
    session.Writer().AddByte(5);
    session.Dispose();
  }
  std::string expected = "[U16:0 U16:0 U16:0 U16:0 U16:0 U16:0 U16:0 U16:2]";
  for (int id = 0; id <= 6; ++id) expected += " I32:-1 U16:" + std::to_string(id);
  expected += " I32:-1 U16:4 I32:77 B:5";
  EXPECT_EQ(peer.FlushText(), expected);
  EXPECT_EQ(peer.FlushText(), "[]");
}

TEST(SyncContextTree, AnnouncementsRemovalsAndNames) {
  Peer peer(1, 2);  // ids 3, 5, 7, ...
  auto* root = peer.Sync.GetRootContext();
  EXPECT_EQ(root->Name(), "[root]#<void>");
  auto* units = root->NewSubContext<IDEntityKey>(ByteKey(0), "Units");
  EXPECT_EQ(units->ID(), SyncContextId(3));
  EXPECT_EQ(units->Name(), "[root]#<void>.[Units]#0");
  EXPECT_EQ(peer.FlushText(), "[U16:2] I32:-1 U16:0 I32:3 B:0");

  auto* a = units->NewSubContext<ByteKey>(IDEntityKey(EntityId(10), PlayerRole(1, 0)), "Unit");
  auto* b = units->NewSubContext<ByteKey>(IDEntityKey(std::make_shared<TestSyncCause>(9), EntityId(11), PlayerRole()),
                                         "Unit");
  auto* c = units->NewSubContext<ByteKey>(IDEntityKey(EntityId(12), PlayerRole()), "");
  EXPECT_EQ(a->Name(), "[root]#<void>.[Units]#0.[Unit]#10");
  EXPECT_EQ(b->Name(), "[root]#<void>.[Units]#0.[Unit]#cause9");
  EXPECT_EQ(c->Name(), "[root]#<void>.[Units]#0.#12");
  // Each announcement: the parent's id, stream 0, the child's id, the key
  // (cause model index or -1 as a 16-bit value, then the entity id).
  EXPECT_EQ(peer.FlushText(),
            "[U16:3 U16:4 U16:3] I32:3 U16:0 I32:5 U16:65535 I32:10"
            " I32:3 U16:0 I32:7 U16:0 I32:9 I32:11 I32:3 U16:0 I32:9 U16:65535 I32:12");

  // An equal key is refused: nothing written, the id used up.
  EXPECT_THROW(units->NewSubContext<ByteKey>(IDEntityKey(EntityId(10), PlayerRole()), "Unit"), Shared::ArgumentException);
  EXPECT_EQ(peer.FlushText(), "[]");

  // Removing the middle child: its id and stream 1, no size; the last
  // child takes its place and all stay findable.
  units->RemoveSubContext(IDEntityKey(std::make_shared<TestSyncCause>(9), EntityId(0), PlayerRole()));
  EXPECT_EQ(peer.FlushText(), "[] I32:7 U16:1");
  ASSERT_EQ(units->SubContexts().List().size(), 2u);
  EXPECT_EQ(units->SubContexts().List()[1].Context, static_cast<ISyncContextCtl<>*>(c));
  UnitContext* found = nullptr;
  EXPECT_TRUE(units->TryGetContext<ByteKey>(IDEntityKey(EntityId(12), PlayerRole()), found));
  EXPECT_EQ(found, c);
  EXPECT_TRUE(units->TryGetContext<ByteKey>(IDEntityKey(EntityId(10), PlayerRole(3, 3)), found));
  EXPECT_EQ(found, a);
  SyncContext<IDEntityKey, VoidKey>* wrongType = nullptr;
  EXPECT_THROW(units->TryGetContext<VoidKey>(IDEntityKey(EntityId(10), PlayerRole()), wrongType),
               Shared::InvalidCastException);
  units->RemoveSubContext(IDEntityKey(EntityId(99), PlayerRole()));
  EXPECT_EQ(peer.FlushText(), "[]");

  // Removal through the child itself.
  a->Remove();
  EXPECT_EQ(peer.FlushText(), "[] I32:5 U16:1");
  root->Remove();
  EXPECT_EQ(peer.FlushText(), "[]");

  // Freeing a subtree writes nothing and makes it invalid; a freed parent
  // announces no removal.
  auto* leaf = c->NewSubContext(ByteKey(1), "Statuses");
  peer.FlushText();
  units->Free();
  EXPECT_FALSE(units->IsValid());
  EXPECT_FALSE(c->IsValid());
  EXPECT_FALSE(leaf->IsValid());
  EXPECT_EQ(peer.FlushText(), "[]");
  units->RemoveSubContext(IDEntityKey(EntityId(12), PlayerRole()));
  EXPECT_EQ(peer.FlushText(), "[]");
}

TEST(SyncContextTree, KeysCompareAndPrintByTheirTable) {
  auto cause = [](int32_t id) { return std::make_shared<TestSyncCause>(id); };
  struct Case {
    IDEntityKey A, B;
    bool Equal;
  };
  const Case cases[] = {
      {IDEntityKey(cause(1), EntityId(5), PlayerRole(1, 0)), IDEntityKey(cause(1), EntityId(6), PlayerRole(2, 1)), true},
      {IDEntityKey(cause(1), EntityId(5), PlayerRole()), IDEntityKey(cause(2), EntityId(5), PlayerRole()), false},
      {IDEntityKey(cause(1), EntityId(5), PlayerRole()), IDEntityKey(EntityId(5), PlayerRole()), false},
      {IDEntityKey(EntityId(5), PlayerRole()), IDEntityKey(cause(1), EntityId(5), PlayerRole()), true},
      {IDEntityKey(EntityId(5), PlayerRole(1, 1)), IDEntityKey(EntityId(5), PlayerRole(0, 0)), true},
      {IDEntityKey(EntityId(5), PlayerRole()), IDEntityKey(EntityId(6), PlayerRole()), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.A == c.B, c.Equal) << c.A.ToString() << " vs " << c.B.ToString();
  EXPECT_EQ(IDEntityKey(cause(3), EntityId(5), PlayerRole()).GetHashCode(), 3);
  EXPECT_EQ(IDEntityKey(EntityId(5), PlayerRole()).GetHashCode(), 5);
  EXPECT_EQ(ByteKey(7).ToString(), "7");
  EXPECT_EQ(IntKey(-7).ToString(), "-7");
  EXPECT_EQ(VoidKey().ToString(), "<void>");
  EXPECT_EQ(IDKey<int>(Shared::ID<int>(4)).ToString(), "4");

  // A VoidKey is never written nor read.
  Peer peer(0);
  EXPECT_THROW(VoidKey().WriteTo(peer.Sync.Writer()), Shared::InvalidOperationException);
}

TEST(Synchronizer, FirstFrameBytes) {
  Peer peer(1, 2);
  auto* root = peer.Sync.GetRootContext();
  root->NewSubContext<IDKey<int>>(ByteKey(2), "SpawnPoints");
  root->NewSubContext<CausePtr>(ByteKey(3), "SummonSpawnPoints");
  root->NewSubContext<IDEntityKey>(ByteKey(0), "Units");
  root->NewSubContext<IDEntityKey>(ByteKey(1), "Dispatches");
  // The sizes list (a nested buffer of four UInt16 2s), then four records
  // of Int32 -1, UInt16 0, Int32 id (3, 5, 7, 9) and the byte key.
  const std::vector<uint8_t> expected = {0x80, 0x04, 0x00, 0x00, 0x32, 0x32, 0x32, 0x32,  //
                                         0x40, 0x30, 0x4D, 0x03, 0x23,                    //
                                         0x40, 0x30, 0x4D, 0x05, 0x24,                    //
                                         0x40, 0x30, 0x4D, 0x07, 0x21,                    //
                                         0x40, 0x30, 0x4D, 0x09, 0x22};
  EXPECT_EQ(peer.FlushBytes(), expected);
  // A tick without calls: an empty sizes list.
  EXPECT_EQ(peer.FlushBytes(), (std::vector<uint8_t>{0x80, 0x00, 0x00, 0x00}));
}

// Two peers with the same tree: root stream 2 and 3 receivers, Units, and
// one unit whose context has one stream.
struct TwoPeers {
  struct Side {
    explicit Side(int32_t role, bool statistics) : P(role, 2, statistics) {
      auto* root = P.Sync.GetRootContext();
      RootStream.ArgsPerCall = 1;
      root->NewDataStream(&RootStream);
      root->NewDataStream(&RootStream);
      Units = root->NewSubContext<IDEntityKey>(ByteKey(0), "Units");
    }
    UnitContext* AddUnit(int32_t id) {
      UnitContext* unit = Units->NewSubContext<ByteKey>(IDEntityKey(EntityId(id), PlayerRole()), "Unit");
      unit->NewDataStream(&UnitStream);
      return unit;
    }
    Peer P;
    RecordingStream RootStream;
    RecordingStream UnitStream;
    UnitsContext* Units = nullptr;
  };
  explicit TwoPeers(bool statistics = false) : A(0, statistics), B(1, statistics) {
    UnitStream();
  }
  void UnitStream() {
    A.UnitStream.ArgsPerCall = 2;
    B.UnitStream.ArgsPerCall = 2;
  }
  // A's frame applied on B.
  void Deliver() { B.P.Sync.ApplySyncFrame(A.P.Sync.FlushSyncFrame()); }
  Side A, B;
};

void Record(ISyncContextView<>& context, uint16_t stream, std::vector<int32_t> args) {
  Session session = context.Send(StreamId(stream));
  for (int32_t a : args) session.Writer().AddInt32(a);
  session.Dispose();
}

TEST(Synchronizer, AppliesAnotherPeersCallsInOrder) {
  TwoPeers peers;
  UnitContext* a5 = peers.A.AddUnit(5);
  UnitContext* b5 = peers.B.AddUnit(5);
  Record(*peers.A.P.Sync.GetRootContext(), 3, {42});
  Record(*a5, 2, {1, 2});
  peers.Deliver();
  EXPECT_EQ(peers.B.RootStream.Calls, (std::vector<RecordingStream::Call>{{3, {42}}}));
  EXPECT_EQ(peers.B.UnitStream.Calls, (std::vector<RecordingStream::Call>{{2, {1, 2}}}));
  EXPECT_EQ(peers.B.P.Sync.MappedContextCount(), 3);  // root, Units, unit 5

  // A remove record then a call for the same id in one frame: skipped.
  const int32_t a5Id = a5->ID().SerializeTo();
  peers.B.P.Sync.ApplySyncFrame(MakeFrame({2}, {{'i', a5Id}, {'u', 1}, {'i', a5Id}, {'u', 2}, {'i', 3}, {'i', 4}}));
  EXPECT_EQ(peers.B.UnitStream.Calls.size(), 1u);
  EXPECT_EQ(peers.B.P.Sync.MappedContextCount(), 2);
  (void)b5;

  // An announcement that arrives before this peer has the child: the
  // sender's calls on it are skipped, now and after the child exists.
  UnitContext* a6 = peers.A.AddUnit(6);
  peers.Deliver();
  peers.B.AddUnit(6);
  Record(*a6, 2, {6, 6});
  peers.Deliver();
  EXPECT_EQ(peers.B.UnitStream.Calls.size(), 1u);

  // B removes its own copy: the mapping goes with it, and later records
  // for it are skipped without touching freed memory.
  UnitContext* a7 = peers.A.AddUnit(7);
  UnitContext* b7 = peers.B.AddUnit(7);
  peers.Deliver();
  b7->Remove();
  Record(*a7, 2, {7, 7});
  peers.Deliver();
  EXPECT_EQ(peers.B.UnitStream.Calls.size(), 1u);
}

TEST(Synchronizer, ReceiverFailuresAndRefusedFrames) {
  TwoPeers peers;
  Testing::LogCapture log;
  peers.Deliver();
  peers.B.RootStream.RefusedStream = 3;
  Record(*peers.A.P.Sync.GetRootContext(), 2, {1});
  Record(*peers.A.P.Sync.GetRootContext(), 3, {2});
  Record(*peers.A.P.Sync.GetRootContext(), 2, {3});
  try {
    peers.Deliver();
    FAIL() << "no error";
  } catch (const SynchronizationException& e) {
    EXPECT_STREQ(e.what(), "Synchronization error!");
  }
  EXPECT_EQ(peers.B.RootStream.Calls, (std::vector<RecordingStream::Call>{{2, {1}}}));
  peers.B.RootStream.RefusedStream = 0xFFFF;
  Record(*peers.A.P.Sync.GetRootContext(), 2, {4});
  peers.Deliver();
  EXPECT_EQ(peers.B.RootStream.Calls.back(), (RecordingStream::Call{2, {4}}));

  // A stream the receiver's context does not have.
  {
    auto* frame = MakeFrame({0}, {{'i', -1}, {'u', 9}});
    EXPECT_THROW(peers.B.P.Sync.ApplySyncFrame(frame), SynchronizationException);
    EXPECT_EQ(log.Texts().back(), "Wrong sync buffer ID=9");
  }

  // Frames whose structure is broken are refused whole: the first call
  // would have applied.
  struct Broken {
    const char* Name;
    std::vector<uint16_t> Sizes;
    std::vector<std::pair<char, int32_t>> Elements;
  };
  const Broken broken[] = {
      {"a size too many", {1, 1}, {{'i', -1}, {'u', 2}, {'i', 10}}},
      {"a size missing", {1}, {{'i', -1}, {'u', 2}, {'i', 10}, {'i', -1}, {'u', 2}, {'i', 11}}},
      {"a body past the end", {1, 3}, {{'i', -1}, {'u', 2}, {'i', 10}, {'i', -1}, {'u', 2}, {'i', 11}}},
      {"a header cut", {1}, {{'i', -1}, {'u', 2}, {'i', 10}, {'i', -1}}},
      {"a stream id of another type", {1, 1}, {{'i', -1}, {'u', 2}, {'i', 10}, {'i', -1}, {'i', 2}, {'i', 11}}},
  };
  for (const Broken& b : broken) {
    const size_t before = peers.B.RootStream.Calls.size();
    EXPECT_THROW(peers.B.P.Sync.ApplySyncFrame(MakeFrame(b.Sizes, b.Elements)), SynchronizationException) << b.Name;
    EXPECT_EQ(peers.B.RootStream.Calls.size(), before) << b.Name;
  }
  // Not a nested buffer first.
  {
    auto* frame = Shared::Buffer::MemoryBufferPoolExt::Allocate(Testing::SyncTestPool());
    frame->ShowBufferUnsafe()->PushInt32(-1, false);
    EXPECT_THROW(peers.B.P.Sync.ApplySyncFrame(frame), SynchronizationException);
  }
  // A receiver that reads past its record's body stops the frame.
  peers.B.RootStream.ArgsPerCall = 2;
  Record(*peers.A.P.Sync.GetRootContext(), 2, {5});
  Record(*peers.A.P.Sync.GetRootContext(), 2, {6});
  EXPECT_THROW(peers.Deliver(), SynchronizationException);
}

TEST(Synchronizer, DuplicateAnnouncementKeepsTheFirstMapping) {
  TwoPeers peers;
  Testing::LogCapture log;
  peers.Deliver();
  peers.B.AddUnit(5);
  peers.B.AddUnit(6);
  // A hand-made frame of A: unit 5 as A's id 100, unit 6 also as 100 (a
  // faulty sender), then a call on 100 which goes to unit 5.
  auto* frame = MakeFrame({3, 3, 2}, {{'i', 2}, {'u', 0}, {'i', 100}, {'u', 65535}, {'i', 5},
                                      {'i', 2}, {'u', 0}, {'i', 100}, {'u', 65535}, {'i', 6},
                                      {'i', 100}, {'u', 2}, {'i', 8}, {'i', 9}});
  peers.B.P.Sync.ApplySyncFrame(frame);
  EXPECT_EQ(log.Texts().back(),
            "Duplicate sync context id 100 announced for [root]#<void>.[Units]#0.[Unit]#6");
  ASSERT_EQ(peers.B.UnitStream.Calls.size(), 1u);
  EXPECT_EQ(peers.B.UnitStream.Calls[0], (RecordingStream::Call{2, {8, 9}}));
}

TEST(Synchronizer, LimitsOfTheSixteenBitFields) {
  Testing::LogCapture log;
  Peer peer(0);
  auto* root = peer.Sync.GetRootContext();
  RecordingStream receiver;
  root->NewDataStream(&receiver);
  Record(*root, 2, {1});
  {
    // 65,535 elements fit; one more is refused and leaves the frame.
    Session fits = root->Send(StreamId(2));
    for (int32_t i = 0; i < 65535; ++i) fits.Writer().AddByte(1);
    fits.Dispose();
    Session over = root->Send(StreamId(2));
    for (int32_t i = 0; i < 65536; ++i) over.Writer().AddByte(1);
    EXPECT_THROW(over.Dispose(), SyncRecordException);
  }
  // A recording whose writer raised leaves the frame as well.
  try {
    Session session = root->Send(StreamId(2));
    session.Writer().AddInt32(5);
    throw std::runtime_error("write failed");
  } catch (const std::runtime_error&) {
  }
  Record(*root, 2, {2});
  Shared::Buffer::IMemoryBufferHolder* frame = peer.Sync.FlushSyncFrame();
  const auto* buffer = Shared::Buffer::MemoryBuffer::TryCast(frame->ShowBufferUnsafe());
  ASSERT_EQ(buffer->Count(), 1 + 3 + (2 + 65535) + 3);
  EXPECT_TRUE(CheckSyncFrameStructure(*buffer));
  frame->Release();

  // The 65,535th stream of a context is refused.
  for (int32_t i = 1; i < 65534; ++i) root->NewDataStream(&receiver);
  EXPECT_EQ(root->StreamCount(), 65534);
  EXPECT_THROW(root->NewDataStream(&receiver), SyncRecordException);
}

// A recorded byte array goes out with the frame at the end of the tick,
// after the caller's array is gone: the frame holds a copy (a view would
// be read after free under the address sanitizer), in the bytes a live
// array gives.
TEST(Synchronizer, ARecordedByteArrayOutlivesTheCallersArray) {
  Peer peer(0);
  auto* root = peer.Sync.GetRootContext();
  RecordingStream receiver;
  root->NewDataStream(&receiver);
  // The sizes list of one record of 2 elements, then root id -1, stream 2,
  // the count 3 and the array's element with its three bytes.
  const std::vector<uint8_t> expected = {0x80, 0x01, 0x00, 0x00, 0x32,  //
                                         0x40, 0x32, 0x4D, 0x03, 0x94, 0x07, 0x08, 0x09};
  {
    auto bytes = std::make_unique<std::vector<uint8_t>>(std::vector<uint8_t>{7, 8, 9});
    Session session = root->Send(StreamId(2));
    session.Writer().AddArray(*bytes, nullptr);
    session.Dispose();
    bytes.reset();
    // What a later call leaves where the array was.
    auto other = std::make_unique<std::vector<uint8_t>>(std::vector<uint8_t>{1, 1, 1});
    EXPECT_EQ(peer.FlushBytes(), expected);
  }
  std::vector<uint8_t> live{7, 8, 9};
  Session session = root->Send(StreamId(2));
  session.Writer().AddArray(live, nullptr);
  session.Dispose();
  EXPECT_EQ(peer.FlushBytes(), expected);
  // A range of an array is copied the same way.
  {
    auto bytes = std::make_unique<std::vector<uint8_t>>(std::vector<uint8_t>{5, 7, 8, 9, 5});
    Session ranged = root->Send(StreamId(2));
    ranged.Writer().PrepareWriteArray(3);
    ranged.Writer().Writer.AddBytes(*bytes, 1, 3);
    ranged.Dispose();
    bytes.reset();
    EXPECT_EQ(peer.FlushBytes(), expected);
  }
}

TEST(Synchronizer, Statistics) {
  {
    Peer off(0);
    EXPECT_FALSE(off.Sync.FlushStatistics().has_value());
  }
  TwoPeers peers(true);
  peers.Deliver();
  EXPECT_EQ(peers.B.P.Sync.FlushStatistics(), std::optional<std::string>("0:0 Total\n"));
  peers.B.RootStream.ArgsPerCall = 3;
  Record(*peers.A.P.Sync.GetRootContext(), 3, {1, 2, 3});
  peers.Deliver();
  const std::string expected = "3:1 Total\n3:1 [root]-RecordingStream:3\n";
  EXPECT_EQ(peers.B.P.Sync.FlushStatistics(), expected);
  EXPECT_EQ(peers.B.P.Sync.FlushStatistics(), expected);
  peers.B.RootStream.ArgsPerCall = 1;
  Record(*peers.A.P.Sync.GetRootContext(), 2, {1});
  UnitContext* unit = peers.A.AddUnit(3);
  peers.B.AddUnit(3);
  peers.Deliver();
  Record(*unit, 2, {1, 1});
  peers.Deliver();
  EXPECT_EQ(peers.B.P.Sync.FlushStatistics(),
            "6:3 Total\n3:1 [root]-RecordingStream:3\n2:1 [root]#<void>.[Units]#0.[Unit]-RecordingStream:2\n"
            "1:1 [root]-RecordingStream:2\n");
}

}  // namespace
