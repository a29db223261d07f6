#include <gtest/gtest.h>

#include <cstddef>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "log/Log.h"
#include "testing/LogCapture.h"

namespace {

// Where a capture lived in a test's frame, a later test may keep a mutex of
// its own. The capture's lock is taken under the facade's, that mutex
// around logging; the sanitizer knows a lock by its address, and a
// std::mutex ends without telling it: a lock the capture keeps inside itself
// would join the two orders into a cycle that no code can take.
TEST(LogCaptureTest, AMutexMadeWhereACaptureLivedKeepsNoLockOrderOfIt) {
  Testing::LogCapture live;  // a consumer, so that every line takes the facade's lock
  alignas(std::max_align_t) static unsigned char place[sizeof(Testing::LogCapture) + sizeof(std::mutex)];
  auto* gone = new (place) Testing::LogCapture();
  Shared::Log::e("under the facade's lock");
  EXPECT_EQ(gone->Count(), 1u);
  gone->~LogCapture();

  size_t logged = 1;
  // Each place a mutex inside the capture could have held.
  for (size_t at = 0; at + sizeof(std::mutex) <= sizeof(place); at += alignof(std::mutex)) {
    auto* other = new (place + at) std::mutex();
    {
      std::lock_guard<std::mutex> hold(*other);
      Shared::Log::e("under another lock");
      ++logged;
    }
    other->~mutex();
  }
  EXPECT_EQ(live.Count(), logged);
}

// Lines from several threads all arrive, each whole.
TEST(LogCaptureTest, RecordsLinesFromEveryThread) {
  Testing::LogCapture log;
  constexpr int THREADS = 4;
  constexpr int LINES = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < LINES; ++i) Shared::Log::i("line");
    });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_EQ(log.Count(), static_cast<size_t>(THREADS * LINES));
  for (const std::string& line : log.Formatted()) EXPECT_EQ(line, "INFO line");
  log.Clear();
  EXPECT_EQ(log.Count(), 0u);
}

}  // namespace
