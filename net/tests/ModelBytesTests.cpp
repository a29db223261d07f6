// The per-thread pool of outgoing model bytes: reuse on the home thread,
// hand-back from other threads, the home thread's end with objects still
// out, shared references and the storage an idle object keeps.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "net/protocol/ModelBytes.h"

namespace {

using NewProtocol::Detail::ModelBytes;
using Bytes = std::vector<uint8_t>;

Bytes Read(const ModelBytes& bytes) {
  Bytes out(static_cast<size_t>(bytes.Count()));
  EXPECT_TRUE(bytes.CopyTo(out, 0, 0, bytes.Count()));
  return out;
}

TEST(ModelBytesTests, HoldsACopyAndComesBackToItsThreadOnRelease) {
  Bytes source = {1, 2, 3, 4, 5};
  ModelBytes* first = ModelBytes::CopyOf(source.data(), int32_t(source.size()));
  source[0] = 9;  // a copy: the caller's bytes may change at once
  EXPECT_EQ(Read(*first), (Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(first->Offset(), 0);
  ASSERT_NE(first->Array(), nullptr);
  EXPECT_EQ(first->Item(4), 5);
  const size_t idle = ModelBytes::IdleOnThisThread();
  first->Release();
  EXPECT_EQ(ModelBytes::IdleOnThisThread(), idle + 1);

  // The idle object is handed out again, holding only the new bytes.
  const Bytes shorter = {7, 8};
  ModelBytes* second = ModelBytes::CopyOf(shorter.data(), int32_t(shorter.size()));
  EXPECT_EQ(second, first);
  EXPECT_EQ(Read(*second), shorter);
  EXPECT_TRUE(second->IsAlive());
  second->Release();

  ModelBytes* empty = ModelBytes::CopyOf(nullptr, 0);
  EXPECT_EQ(empty->Count(), 0);
  empty->Release();
}

TEST(ModelBytesTests, AnObjectReleasedOnAnotherThreadIsTakenAgainByItsHome) {
  // Empty this thread's idle list first, so that the next copy looks at
  // what other threads handed back.
  std::vector<ModelBytes*> held;
  while (ModelBytes::IdleOnThisThread() > 0) held.push_back(ModelBytes::CopyOf(nullptr, 0));
  const Bytes source = {4, 5, 6};
  ModelBytes* sent = ModelBytes::CopyOf(source.data(), 3);
  std::thread([sent] { sent->Release(); }).join();
  ModelBytes* again = ModelBytes::CopyOf(source.data(), 3);
  EXPECT_EQ(again, sent);
  EXPECT_EQ(Read(*again), source);
  again->Release();
  for (ModelBytes* bytes : held) bytes->Release();
}

TEST(ModelBytesTests, ObjectsOfAnEndedThreadAreFreedByTheirLastRelease) {
  // Made on a thread that ends while they are still held: their release
  // here frees them (the leak check and the address checks of the sanitizer
  // builds see to it), and one handed back just before the end is freed
  // with the thread.
  std::vector<ModelBytes*> out;
  std::thread([&out] {
    const Bytes source = {1, 2, 3};
    for (int i = 0; i < 3; ++i) out.push_back(ModelBytes::CopyOf(source.data(), 3));
    ModelBytes* idle = ModelBytes::CopyOf(source.data(), 3);
    idle->Release();
  }).join();
  ASSERT_EQ(out.size(), 3u);
  for (ModelBytes* bytes : out) {
    EXPECT_EQ(Read(*bytes), (Bytes{1, 2, 3}));
    bytes->Release();
  }
  // Handed back to a home that is still up, which ends afterwards.
  std::mutex lock;
  std::condition_variable changed;
  ModelBytes* fromWorker = nullptr;
  bool handedBack = false;
  std::thread worker([&] {
    const uint8_t one = 1;
    std::unique_lock<std::mutex> guard(lock);
    fromWorker = ModelBytes::CopyOf(&one, 1);
    changed.notify_all();
    changed.wait(guard, [&] { return handedBack; });
  });
  {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return fromWorker != nullptr; });
    fromWorker->Release();
    handedBack = true;
    changed.notify_all();
  }
  worker.join();
}

TEST(ModelBytesTests, SharedReferencesDroppedOnTwoThreadsReturnItOnce) {
  for (int round = 0; round < 200; ++round) {
    const Bytes source = {uint8_t(round)};
    ModelBytes* bytes = ModelBytes::CopyOf(source.data(), 1);
    bytes->AddRef();
    std::thread other([bytes] { bytes->Release(); });
    bytes->Release();
    other.join();
  }
  // Every round's object came back exactly once: taking as many as are
  // idle gives distinct objects.
  std::vector<ModelBytes*> taken;
  const size_t idle = ModelBytes::IdleOnThisThread();
  for (size_t i = 0; i <= idle; ++i) taken.push_back(ModelBytes::CopyOf(nullptr, 0));
  for (size_t i = 0; i < taken.size(); ++i) {
    for (size_t j = i + 1; j < taken.size(); ++j) EXPECT_NE(taken[i], taken[j]);
  }
  for (ModelBytes* bytes : taken) bytes->Release();
}

TEST(ModelBytesTests, AnIdleObjectGivesLargeStorageBack) {
  const Bytes large(ModelBytes::KeptCapacity * 2, 0xAB);
  ModelBytes* bytes = ModelBytes::CopyOf(large.data(), int32_t(large.size()));
  EXPECT_EQ(bytes->Count(), int32_t(large.size()));
  EXPECT_EQ(bytes->Item(int32_t(large.size()) - 1), 0xAB);
  bytes->Release();
  const uint8_t one = 1;
  ModelBytes* again = ModelBytes::CopyOf(&one, 1);
  EXPECT_EQ(again, bytes);
  EXPECT_LE(again->Array()->capacity(), ModelBytes::KeptCapacity);
  EXPECT_EQ(Read(*again), (Bytes{1}));
  again->Release();
}

}  // namespace
