#pragma once

// The "Transport Analyzer" developer window: pings a remote ping server over
// "udp_rr" (round trip, loss, clock offset), runs local ping servers that
// others may ping, keeps the history of received ping messages for a report,
// and starts multi-threaded stress tests of the concurrent queues whose
// findings go to the log. Drawn with Dear ImGui; every control's action is
// also a member, so the suite runs without drawing.
//
// Threads: the window and every action run on the main thread; the ping
// client reports on its receive and driver threads; each queue test runs on
// a thread of its own with its own workers. What the ping threads write and
// the window reads is held under one lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/collections/Contracts.h"
#include "core/collections/ExtremumHistory.h"
#include "core/concurrent/LimitedConcurrentQueue.h"
#include "core/time/DateTime.h"
#include "core/time/Time.h"
#include "client/app/utils/DeveloperReports.h"
#include "net/protocol/PingProtocol.h"
#include "net/transport/Abstractions.h"

namespace Devtools::Cheats {
class CheatElement;
class LobbyCheatsWindow;
}  // namespace Devtools::Cheats

namespace Devtools::BattleTests {

// One local ping server and the address text it was built from; the
// transport stops before the server it reports to goes.
class PingServerInstance {
 public:
  PingServerInstance(std::unique_ptr<Transport::Abstractions::INoAckUnreliableRRServer> transport,
                     std::string address);
  ~PingServerInstance();
  NewProtocol::Ping::PingServer& Server() { return *mPingServer; }
  const NewProtocol::Ping::PingServer& Server() const { return *mPingServer; }
  const std::string& Address() const { return mAddress; }
  // The bound port (the configured one, or the system's choice for 0).
  int32_t Port() const;
  void Stop();

 private:
  std::unique_ptr<NewProtocol::Ping::PingServer> mPingServer;
  std::unique_ptr<Transport::Abstractions::INoAckUnreliableRRServer> mTransport;
  std::string mAddress;
};

// A concurrent queue bounded by a count of its own over another one.
template <class T>
class QueueLimiter : public virtual Shared::IConcurrentQueue<T> {
 public:
  QueueLimiter(Shared::IConcurrentQueue<T>& queue, int32_t capacity) : mQueue(&queue), mCapacity(capacity) {}
  bool Put(T value) override {
    const int32_t count = mCount.fetch_add(1) + 1;
    if (count <= mCapacity) {
      if (mQueue->Put(std::move(value))) return true;
    }
    mCount.fetch_sub(1);
    return false;
  }
  bool TryPop(T& value) override {
    if (!mQueue->TryPop(value)) return false;
    mCount.fetch_sub(1);
    return true;
  }
  int32_t Count() const { return mCount.load(); }

 private:
  Shared::IConcurrentQueue<T>* mQueue;
  int32_t mCapacity;
  std::atomic<int32_t> mCount{0};
};

class TransportTestSuite {
 public:
  // A value that a torn read or write breaks.
  struct Integer {
    int32_t value = 0;
    int32_t v1 = 0;
    int32_t v2 = 0;
    Integer() = default;
    explicit Integer(int32_t n) : value(n), v1(int32_t(0u - uint32_t(n))), v2(int32_t(uint32_t(-2) * uint32_t(n))) {}
    bool Check() const { return v1 == int32_t(0u - uint32_t(value)) && v2 == int32_t(uint32_t(-2) * uint32_t(value)); }
  };

  // Producers fill one queue while consumers drain it; the sums must agree.
  class ConcurrentQueueTestA {
   public:
    struct StopFlag {
      std::atomic<const void*> Flag{nullptr};
    };
    static constexpr int32_t Capacity = 4000000;
    static constexpr int32_t PutCount = 200000;
    static constexpr int32_t Threads = 20;
    // The queue under test; by default a LimitedConcurrentQueue of Capacity.
    explicit ConcurrentQueueTestA(std::shared_ptr<Shared::IConcurrentQueue<Integer>> queue = nullptr,
                                  int32_t putCount = PutCount, int32_t threads = Threads);
    // Iterations until `dt` has passed (the last one runs to its end).
    void Test(Shared::SystemTimeSpan dt);
    void Iteration();

   private:
    std::shared_ptr<Shared::IConcurrentQueue<Integer>> mQueue;
    int32_t mPutCount;
    int32_t mThreads;
  };

  // Producers each put their numbered pairs; one reader checks that every
  // producer's pairs come out in the order it put them.
  class ConcurrentQueueTestF {
   public:
    struct Pair {
      int32_t Id = 0;
      int64_t Value = 0;
    };
    static constexpr int64_t PairsPerProducer = 10000000;
    static constexpr int32_t Capacity = 1000;
    static constexpr int32_t WriteConcurrency = 6;
    explicit ConcurrentQueueTestF(int64_t pairsPerProducer = PairsPerProducer) : mPairs(pairsPerProducer) {}
    void LimitedConcurrentQueueTest(Shared::SystemTimeSpan dt);
    void DoTest(Shared::IConcurrentQueue<Pair>& queue, int32_t writeConcurrency);

   private:
    int64_t mPairs;
  };

  static constexpr const char* Title = "Transport Analyzer";
  static constexpr int32_t DefaultPingServerPort = 10000;
  // The developer setting naming the local ping servers' addresses,
  // separated by commas or blanks; "host" stands for every IPv4 address of
  // the device's host name. Absent: loopback only.
  static constexpr const char* ServerAddressesKey = "TransportTestSuite.PingServerAddresses";

  TransportTestSuite();
  ~TransportTestSuite();
  TransportTestSuite(const TransportTestSuite&) = delete;
  TransportTestSuite& operator=(const TransportTestSuite&) = delete;

  // Creates the suite on first use and enables it; its servers start when
  // it first becomes active.
  static void Show();
  // Stops the ping client and the servers and destroys the suite.
  static void Hide();
  static TransportTestSuite* Instance() { return mInstance.get(); }
  // The port local servers bind (tests take 0: the system's choice).
  static void SetPingServerPort(int32_t port) { sPingServerPort = port; }

  bool Enabled() const { return mEnabled; }
  // "Close" or the window's own close box, acted on after the pass.
  bool CloseRequested() const { return mCloseRequested; }
  // One GUI pass: the window at mWindowRect (needs a current ImGui frame).
  void OnGUI();
  void WindowFunction();

  void Clear();
  // The controls' actions.
  void StartPing();
  void StopPing();
  void ApplyPingPeriod();
  void ApplyMessageSize();
  void SendReport();
  // Parse the test length, then run the test on a new thread.
  void StartBucketTest();
  void StartTestA();
  void StartTestF();
  // Waits for the queue-test threads started so far.
  void JoinTests();

  // What the window shows.
  std::vector<std::string> ServerLines() const;
  std::string LocalTimeLine() const;
  std::string TimeOffsetLine() const;
  std::string ImmediateRttLine() const;
  std::string SmoothRttLine() const;
  std::string LossLine() const;
  std::string ReceivedLine() const;
  bool PingRunning() const { return mPingClient != nullptr; }
  const std::vector<std::unique_ptr<PingServerInstance>>& PingServers() const { return mPingServers; }

  // The typed fields.
  std::string mRemoteIp = "127.0.0.1";
  std::string mRemotePort = "10000";
  std::string mPingPeriodStr = "100";
  std::string mMessageSizeStr = "32";
  std::string mSecondsStr = "10";
  // Set from the window's toggle; read and cleared by the ping thread.
  void SetSyncTime(bool sync);
  bool SyncTime() const;

  struct Rect {
    float x = 20, y = 20, width = 120, height = 50;
  };
  Rect mWindowRect;

  // Figures the ping handlers keep (under the lock).
  struct PingFigures {
    int32_t LostPackets = 0;
    int32_t ReceivedPackets = 0;
    NewProtocol::Ping::PingClient::PingInfo LastPing;
    int32_t SmoothRttMs = 0;
    Shared::SystemTimeSpan TimeOffset;
    Client::Utils::PingReceiveHistory::EndPointInfo Received;
  };
  PingFigures Figures() const;
  Shared::DeltaTime PingPeriod() const { return mPingPeriod; }
  int32_t MessageSize() const { return mMessageSize; }
  int32_t Seconds() const { return mSeconds; }

  // The ping handlers (the ping client's threads).
  void OnPingMessage(int32_t size);
  void OnPing(const NewProtocol::Ping::PingClient::PingInfo& info);

  // The loss line's figures: the share truncated to a whole per cent.
  static std::string FormatLoss(int32_t lost, int32_t received);

 private:
  void SetUp();
  void StartServers();
  void ParseSeconds();
  void RunTest(const char* name, std::function<void(Shared::SystemTimeSpan)> test);
  static void BucketTest(Shared::SystemTimeSpan dt);
  static NewProtocol::Ping::PingClient::PingInfo NoPing();

  static std::unique_ptr<TransportTestSuite> mInstance;
  static int32_t sPingServerPort;

  bool mEnabled = false;
  bool mSetUp = false;
  bool mCloseRequested = false;
  Shared::DeltaTime mPingPeriod = Shared::DeltaTime(100);
  int32_t mMessageSize = 32;
  int32_t mSeconds = 10;

  mutable std::mutex mLock;
  bool mSyncTime = false;
  Client::Utils::PingReceiveHistory mReceiveHistory;
  Shared::SystemTimeSpan mTimeOffset;
  NewProtocol::Ping::PingClient::PingInfo mLastPing;
  int32_t mLostPackets = 0;
  int32_t mReceivedPackets = 0;
  Shared::IntMaxHistory mPingHistory{Shared::SystemTimeSpan::FromMilliseconds(1000)};

  std::vector<std::unique_ptr<PingServerInstance>> mPingServers;
  // The transport outlives the client that reports through it.
  std::unique_ptr<Transport::Abstractions::INoAckUnreliableRRClient> mPingTransport;
  std::unique_ptr<NewProtocol::Ping::PingClient> mPingClient;
  std::vector<std::thread> mTests;
};

class TransportTestSuiteCheats {
 public:
  static Cheats::CheatElement Get(Cheats::LobbyCheatsWindow& cheatWindow);
};

}  // namespace Devtools::BattleTests
