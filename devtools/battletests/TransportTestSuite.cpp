/*
 * Runs a debug window for UDP pings and concurrent queue stress tests. Show creates the single
 * suite, registers its drawing pass and starts the local ping servers once; the buttons then start
 * or stop one ping client. The client's callbacks write counters and histories under mLock, and
 * the text lines read them through Figures, which copies them under the same lock. Queue tests run
 * on threads of their own and report through the log. Closing is a request that the pass carries
 * out after drawing, and destroying the suite stops the pings and waits for the tests.
 */
#include "devtools/battletests/TransportTestSuite.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <sstream>

#include <unistd.h>

#include "core/NumberText.h"
#include "core/concurrent/QueueBasedConcurrentUnorderedCollection.h"
#include "core/time/DateTimeProviders.h"
#include "devtools/cheats/LobbyCheatsWindow.h"
#include "log/Log.h"
#include "net/sockets/udp/UdpTransports.h"
#include "net/transport/TransportFactory.h"
#include "platform/net/SocketAddress.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/ImmediateGui.h"

namespace Devtools::BattleTests {

namespace {

using NewProtocol::Ping::PingClient;
using Shared::DateTime;
using Shared::SystemTimeSpan;

// The high-resolution clock times the tests and is also the local side of the time offset.
DateTime SuiteUtcNow() { return Shared::HighResDateTime::UtcNow(); }

std::string SuiteFixed(double v, int32_t digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

// "h:mm:ss.ff"
std::string SuiteClock(DateTime t) {
  char text[32];
  // Hundredths are cut, not rounded: 987 ms prints as 98.
  std::snprintf(text, sizeof text, "%d:%02d:%02d.%02d", t.Hour(), t.Minute(), t.Second(), t.Millisecond() / 10);
  return text;
}

// The addresses the local ping servers bind: the developer setting's, or
// loopback alone.
std::vector<std::string> SuiteServerAddresses() {
  const std::string setting =
      Platform::Prefs::Preferences().GetString(TransportTestSuite::ServerAddressesKey, "");
  std::vector<std::string> addresses;
  std::string word;
  std::istringstream words(setting);
  auto add = [&](const std::string& w) {
    // Skips the empty words that neighbouring separators produce, so a comma followed by a space
    // splits once.
    if (w.empty()) return;
    // The word "host" stands for every IPv4 address this machine's name resolves to; other words
    // are taken as they are, unchecked.
    if (w == "host") {
      char name[256] = {};
      // The last byte of the zeroed buffer is held back, so the name stays terminated even if it
      // is cut. The exception ends in StartServers, before any server of that round is made.
      if (gethostname(name, sizeof name - 1) != 0) throw std::runtime_error("no host name");
      for (const auto& a : Platform::Net::ResolveHostAddresses(name)) {
        if (a.Family() == Platform::Net::AddressFamily::InterNetwork) addresses.push_back(a.ToString());
      }
    } else {
      addresses.push_back(w);
    }
  };
  for (char c : setting) {
    if (c == ',' || c == ' ' || c == '\t') {
      add(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // The last word has no separator after it, so it is added here.
  add(word);
  // Loopback stands in for an empty setting alone. A setting made of nothing but separators gives
  // an empty list and thus no servers.
  if (setting.empty()) addresses.push_back("127.0.0.1");
  return addresses;
}

// Waits for each thread and empties the vector, so it can be filled again. A std::thread destroyed
// while still joinable would end the program.
void SuiteJoin(std::vector<std::thread>& threads) {
  for (auto& t : threads) {
    if (t.joinable()) t.join();
  }
  threads.clear();
}

}  // namespace

// --- PingServerInstance ---

PingServerInstance::PingServerInstance(std::unique_ptr<Transport::Abstractions::INoAckUnreliableRRServer> transport,
                                       std::string address)
    : mPingServer(std::make_unique<NewProtocol::Ping::PingServer>(transport.get())),
      mTransport(std::move(transport)),
      mAddress(std::move(address)) {
  // The ping server was given the raw transport pointer before ownership moved to mTransport. That
  // order has to stay: after the move, get() on the parameter would return null.
  mPingServer->Start(&Shared::Log::StaticLogger());
}

PingServerInstance::~PingServerInstance() {
  Stop();
  // The transport joins its worker before the server it calls goes.
  mTransport.reset();
}

void PingServerInstance::Stop() { mPingServer->Stop(); }

// Asks the transport for the address it is bound to instead of repeating the configured port. The
// result is -1 for another kind of transport or when there is no local address.
int32_t PingServerInstance::Port() const {
  const auto* udp = dynamic_cast<const Transport::Transports::Udp::NoAckRRUdpServer*>(mTransport.get());
  const auto local = udp != nullptr ? udp->LocalAddress() : std::nullopt;
  return local ? local->Port() : -1;
}

// --- the suite ---

std::unique_ptr<TransportTestSuite> TransportTestSuite::mInstance;
int32_t TransportTestSuite::sPingServerPort = TransportTestSuite::DefaultPingServerPort;

TransportTestSuite::TransportTestSuite() : mLastPing(NoPing()) {}

// The client goes first because its callbacks point into this object. JoinTests then blocks until
// running tests have used up their time, so closing the window during a long test waits for it.
TransportTestSuite::~TransportTestSuite() {
  StopPing();
  Clear();
  JoinTests();
}

// A round trip of -1 ms marks "no reply yet", and the window shows it as "Immediate RTT:
// -1.000ms".
PingClient::PingInfo TransportTestSuite::NoPing() {
  PingClient::PingInfo info;
  info.IsLost = false;
  info.Dt = SystemTimeSpan::FromMilliseconds(-1);
  info.RemoteTime = DateTime();
  return info;
}

void TransportTestSuite::Show() {
  if (!mInstance) mInstance = std::make_unique<TransportTestSuite>();
  // The pass looks the suite up on every frame instead of capturing it, so it holds no pointer
  // that Hide could leave dangling.
  Platform::Render::ImmediateGui::SetPass(Title, [] {
    if (TransportTestSuite* suite = Instance()) {
      suite->OnGUI();
      // The suite may go only once its pass is over.
      if (suite->CloseRequested()) Hide();
    }
  });
  mInstance->mEnabled = true;
  // Calling Show again on a living suite keeps its servers and counters; this part runs once per
  // instance.
  if (!mInstance->mSetUp) {
    mInstance->mSetUp = true;
    mInstance->SetUp();
  }
}

void TransportTestSuite::Hide() {
  // Destroying the suite stops its client and servers, so a later Show
  // binds the port afresh.
  Platform::Render::ImmediateGui::RemovePass(Title);
  // The pass is removed by now, so no later frame asks for the suite being destroyed.
  mInstance.reset();
}

// Stops the client but keeps the object; StopPing is what destroys it. The lock is taken after the
// stops, so a callback that still needs it meanwhile is not held up by this thread.
void TransportTestSuite::Clear() {
  if (mPingClient) mPingClient->Stop();
  for (auto& server : mPingServers) server->Stop();
  mPingServers.clear();
  std::lock_guard<std::mutex> guard(mLock);
  mLostPackets = 0;
  mReceivedPackets = 0;
}

void TransportTestSuite::SetUp() {
  Clear();
  StartServers();
  // Clear has released the lock again by this point. Calling it with the lock held would deadlock,
  // as std::mutex is not recursive.
  std::lock_guard<std::mutex> guard(mLock);
  mLastPing = NoPing();
}

void TransportTestSuite::StartServers() {
  Transport::TransportFactory factory;
  // The factory is local and knows this one producer, which must be registered before the first
  // address is constructed.
  factory.Register(std::make_unique<Transport::Transports::Udp::NoAckRRUdpServerProducer>());
  try {
    for (const std::string& ip : SuiteServerAddresses()) {
      const std::string address = "udp_rr|" + ip + ":" + std::to_string(sPingServerPort);
      auto server = factory.ConstructAs<Transport::Abstractions::INoAckUnreliableRRServer>(address, nullptr);
      if (!server) {
        // One address that yields no server is logged and skipped. An exception ends the whole
        // loop instead, but the servers added before it stay.
        Shared::Log::e("No ping server at {0}", address);
        continue;
      }
      // The instance starts its server in its constructor, so everything in this list has been
      // started.
      mPingServers.push_back(std::make_unique<PingServerInstance>(std::move(server), address));
    }
  } catch (const std::exception& e) {
    Shared::Log::wtf(e);
  }
}

// Does nothing while a client exists; a changed address takes effect after StopPing. The client
// and its transport stay local until the start succeeds, so a failure leaves the members empty.
void TransportTestSuite::StartPing() {
  if (mPingClient) return;
  const std::string address = "udp_rr|" + mRemoteIp + ":" + mRemotePort;
  std::unique_ptr<Transport::Abstractions::INoAckUnreliableRRClient> transport;
  try {
    transport = Transport::ClientTransportFactory::Instance().ConstructAs<Transport::Abstractions::INoAckUnreliableRRClient>(
        address, nullptr);
  } catch (const std::exception& e) {
    Shared::Log::wtf(e);
  }
  // Covers both a factory that returned nothing and one that threw, since the pointer is still
  // null after the catch.
  if (!transport) {
    Shared::Log::e("Failed to start ping client at {0}", address);
    return;
  }
  auto client = std::make_unique<PingClient>(transport.get(), Shared::DeltaTime(100), Shared::DeltaTime(5000));
  // Uses the applied values, not text that is still being edited in the fields.
  client->SetPingPeriod(mPingPeriod);
  client->SetMessageSize(mMessageSize);
  {
    std::lock_guard<std::mutex> guard(mLock);
    // A new ping starts with an empty receive history, while the loss counters carry on from
    // earlier pings.
    mReceiveHistory.Clear();
  }
  // Handlers are attached before Start so that the first replies are not missed. They capture
  // this, which is why the suite must stop the client before it goes.
  client->OnMessageReceived.Add([this](int32_t size) { OnPingMessage(size); });
  client->OnPing.Add([this](const PingClient::PingInfo& info) { OnPing(info); });
  if (!client->Start(&Shared::Log::StaticLogger())) {
    // The client is dropped while the transport it points to is still alive.
    client.reset();
    Shared::Log::e("Failed to start ping client at {0}", address);
    return;
  }
  mPingTransport = std::move(transport);
  mPingClient = std::move(client);
}

void TransportTestSuite::StopPing() {
  if (mPingClient) mPingClient->Stop();
  // The client goes before the transport it was built on.
  mPingClient.reset();
  mPingTransport.reset();
  std::lock_guard<std::mutex> guard(mLock);
  // Resets the shown round trip to the "no reply" mark. Loss counters, histories and the time
  // offset stay readable after the stop.
  mLastPing = NoPing();
}

// A whole number becomes the new period at once, also for a running client. Other text is replaced
// by the period in force: with 200 applied, typing "abc" puts "200" back in the field.
void TransportTestSuite::ApplyPingPeriod() {
  int32_t ms = 0;
  if (Shared::Numeric::TryParseInt32(mPingPeriodStr, ms)) {
    mPingPeriod = Shared::DeltaTime(ms);
    if (mPingClient) mPingClient->SetPingPeriod(mPingPeriod);
  } else {
    mPingPeriodStr = std::to_string(mPingPeriod.MilliSeconds());
  }
}

// Works like ApplyPingPeriod: a valid number reaches a running client directly, and anything else
// restores the field.
void TransportTestSuite::ApplyMessageSize() {
  int32_t size = 0;
  if (Shared::Numeric::TryParseInt32(mMessageSizeStr, size)) {
    mMessageSize = size;
    if (mPingClient) mPingClient->SetMessageSize(mMessageSize);
  } else {
    mMessageSizeStr = std::to_string(mMessageSize);
  }
}

void TransportTestSuite::SendReport() {
  // Held for the whole report, because OnPingMessage adds to the same history.
  std::lock_guard<std::mutex> guard(mLock);
  mReceiveHistory.SendReport();
}

void TransportTestSuite::SetSyncTime(bool sync) {
  std::lock_guard<std::mutex> guard(mLock);
  mSyncTime = sync;
}

bool TransportTestSuite::SyncTime() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mSyncTime;
}

void TransportTestSuite::OnPingMessage(int32_t size) {
  std::lock_guard<std::mutex> guard(mLock);
  mReceiveHistory.Received(size, DateTime::Now());
}

// A lost ping adds to the loss count and leaves the last round trip and the history as they were.
// A reply updates all its figures under one lock, so Figures cannot see half of them.
void TransportTestSuite::OnPing(const PingClient::PingInfo& info) {
  if (info.IsLost) {
    {
      std::lock_guard<std::mutex> guard(mLock);
      ++mLostPackets;
    }
    Shared::Log::i("Packet loss");
    return;
  }
  std::lock_guard<std::mutex> guard(mLock);
  ++mReceivedPackets;
  mLastPing = info;
  mPingHistory.Push(Shared::Numeric::TruncToInt32(info.Dt.TotalMilliseconds()));
  // Synchronising takes one reply and then switches itself off, which also clears the checkbox on
  // the next frame.
  if (mSyncTime) {
    mSyncTime = false;
    // Half the round trip is added as the reply's travel time. With a remote time of 12:00:00.000,
    // a round trip of 80 ms and a local clock at 12:00:00.010, the offset is 40 - 10 = 30 ms.
    mTimeOffset = (info.RemoteTime + SystemTimeSpan(info.Dt.Ticks() / 2)) - SuiteUtcNow();
  }
}

// Copies everything under one lock, so the values in a result belong to the same moment.
TransportTestSuite::PingFigures TransportTestSuite::Figures() const {
  std::lock_guard<std::mutex> guard(mLock);
  PingFigures f;
  f.LostPackets = mLostPackets;
  f.ReceivedPackets = mReceivedPackets;
  f.LastPing = mLastPing;
  // This is an extremum of the kept round trips, not their average.
  f.SmoothRttMs = mPingHistory.Extremum();
  f.TimeOffset = mTimeOffset;
  f.Received = mReceiveHistory.GetReceivedCount();
  return f;
}

std::string TransportTestSuite::FormatLoss(int32_t lost, int32_t received) {
  // Widened before adding, so two large 32-bit counters cannot overflow.
  const int64_t total = int64_t(lost) + received;
  // The extra 1 keeps the division defined before the first ping and also lowers the share a
  // little: 1 lost and 3 received give 100 / 5, shown as "20% (1 out of 4)".
  const int64_t share = int64_t(100.0 * double(lost) / double(total + 1));
  return "Loss : " + std::to_string(share) + "% (" + std::to_string(lost) + " out of " + std::to_string(total) + ")";
}

std::vector<std::string> TransportTestSuite::ServerLines() const {
  std::vector<std::string> lines;
  for (const auto& server : mPingServers) lines.push_back((server->Server().IsStarted() ? " +" : " -") + server->Address());
  return lines;
}

std::string TransportTestSuite::LocalTimeLine() const {
  return "LocalTime: " + SuiteClock(DateTime::Now() + Figures().TimeOffset);
}

std::string TransportTestSuite::TimeOffsetLine() const {
  // Dividing ticks as a double keeps the fractions of a millisecond that the three digits show.
  return "TimeOffset: " + SuiteFixed(double(Figures().TimeOffset.Ticks()) / SystemTimeSpan::TicksPerMillisecond, 3) + "ms";
}

std::string TransportTestSuite::ImmediateRttLine() const {
  return "Immediate RTT: " + SuiteFixed(double(Figures().LastPing.Dt.Ticks()) / SystemTimeSpan::TicksPerMillisecond, 3) + "ms";
}

std::string TransportTestSuite::SmoothRttLine() const {
  return "Smooth RTT: " + std::to_string(Figures().SmoothRttMs) + "ms";
}

std::string TransportTestSuite::LossLine() const {
  const PingFigures f = Figures();
  return FormatLoss(f.LostPackets, f.ReceivedPackets);
}

std::string TransportTestSuite::ReceivedLine() const {
  const PingFigures f = Figures();
  return std::to_string(f.Received.Count) + " (" + std::to_string(f.Received.TotalSize) + ")";
}

// --- the window ---

namespace {

// A text field over a std::string of at most `max` characters.
bool SuiteTextField(const char* id, std::string& text, size_t max) {
  char buffer[32] = {};
  // Leaves room for the terminator; text beyond the limit is cut in the field, while the string
  // itself stays as it is until an edit.
  const size_t n = std::min(text.size(), std::min(max, sizeof buffer - 1));
  std::copy_n(text.data(), n, buffer);
  ImGui::SetNextItemWidth(120.0f);
  // ImGui counts the terminator in the buffer size, so 5 characters need 6 bytes. False means no
  // edit in this frame.
  if (!ImGui::InputText(id, buffer, std::min(max + 1, sizeof buffer))) return false;
  text = buffer;
  return true;
}

}  // namespace

void TransportTestSuite::OnGUI() {
  if (!mEnabled) return;
  // ImGuiCond_Once places the window the first time, so a later move by the user is not undone
  // each frame.
  ImGui::SetNextWindowPos(ImVec2(mWindowRect.x, mWindowRect.y), ImGuiCond_Once);
  ImGui::SetNextWindowSize(ImVec2(mWindowRect.width, mWindowRect.height), ImGuiCond_Once);
  bool open = true;
  if (ImGui::Begin(Title, &open, ImGuiWindowFlags_AlwaysAutoResize)) {
    WindowFunction();
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    mWindowRect = Rect{pos.x, pos.y, size.x, size.y};
  }
  // ImGui wants End after every Begin, including one that returned false for a collapsed window.
  ImGui::End();
  // Closing the title bar just raises the flag. Show's pass destroys the suite after this function
  // has returned.
  if (!open) mCloseRequested = true;
}

void TransportTestSuite::WindowFunction() {
  ImGui::TextUnformatted("Local ping servers:");
  for (const std::string& line : ServerLines()) ImGui::TextUnformatted(line.c_str());
  ImGui::TextUnformatted(LocalTimeLine().c_str());
  ImGui::TextUnformatted(TimeOffsetLine().c_str());
  ImGui::Dummy(ImVec2(0, 20));
  ImGui::TextUnformatted("Connect to:");
  // Address and port are edited in place and read at the next StartPing; period and size wait for
  // their Apply buttons.
  SuiteTextField("##ip", mRemoteIp, 15);
  ImGui::SameLine();
  SuiteTextField("##port", mRemotePort, 5);
  ImGui::TextUnformatted("Period (ms):");
  ImGui::SameLine();
  SuiteTextField("##period", mPingPeriodStr, 5);
  ImGui::SameLine();
  // The part after ## is not displayed but keeps the two Apply buttons apart for ImGui.
  if (ImGui::Button("Apply##period")) ApplyPingPeriod();
  ImGui::TextUnformatted("MessageSize:");
  ImGui::SameLine();
  SuiteTextField("##size", mMessageSizeStr, 5);
  ImGui::SameLine();
  if (ImGui::Button("Apply##size")) ApplyMessageSize();
  ImGui::Dummy(ImVec2(0, 20));
  if (PingRunning()) {
    if (ImGui::Button("Stop ping")) {
      StopPing();
    } else {
      ImGui::TextUnformatted(ImmediateRttLine().c_str());
      ImGui::TextUnformatted(SmoothRttLine().c_str());
      ImGui::TextUnformatted(LossLine().c_str());
    }
  } else if (ImGui::Button("Start ping")) {
    StartPing();
  }
  // Works on a copy read under the lock, since a ping reply may clear the flag between frames.
  bool sync = SyncTime();
  if (ImGui::Checkbox("ReSync client time              ", &sync)) SetSyncTime(sync);
  ImGui::TextUnformatted("Received packages");
  ImGui::TextUnformatted(ReceivedLine().c_str());
  if (Client::Utils::PingReceiveHistory::CanSendReport()) {
    ImGui::SameLine();
    if (ImGui::Button("Send Report")) SendReport();
  }
  ImGui::TextUnformatted("Test length (seconds:");
  ImGui::SameLine();
  SuiteTextField("##seconds", mSecondsStr, 15);
  if (ImGui::Button("Concurrency bucket test")) StartBucketTest();
  if (ImGui::Button("Concurrency queue test (A)")) StartTestA();
  if (ImGui::Button("Concurrency queue test (F)")) StartTestF();
  if (ImGui::Button("Close")) mCloseRequested = true;
}

// --- the queue tests ---

void TransportTestSuite::ParseSeconds() {
  int32_t seconds = 0;
  // Text that is not a whole number gives 0 seconds; the test then logs its start and finish
  // without an iteration.
  mSeconds = Shared::Numeric::TryParseInt32(mSecondsStr, seconds) ? seconds : 0;
}

// Runs the test on a new thread kept in mTests until JoinTests. The thread owns copies of the
// name, the function and the duration and does not touch the suite. Several tests may run at the
// same time.
void TransportTestSuite::RunTest(const char* name, std::function<void(SystemTimeSpan)> test) {
  ParseSeconds();
  // Multiplying as a double avoids the 32-bit overflow that large second counts would cause.
  const SystemTimeSpan dt = SystemTimeSpan::FromMilliseconds(1000.0 * mSeconds);
  const std::string started = std::string("Job.Started (") + name + ")";
  mTests.emplace_back([started, test = std::move(test), dt] {
    Shared::Log::i("{0}", started);
    test(dt);
    Shared::Log::i("Job.Finished");
  });
}

void TransportTestSuite::StartBucketTest() { RunTest("Bucket", &BucketTest); }

void TransportTestSuite::StartTestA() {
  RunTest("A", [](SystemTimeSpan dt) { ConcurrentQueueTestA().Test(dt); });
}

void TransportTestSuite::StartTestF() {
  RunTest("F", [](SystemTimeSpan dt) { ConcurrentQueueTestF().LimitedConcurrentQueueTest(dt); });
}

void TransportTestSuite::JoinTests() { SuiteJoin(mTests); }

// Twenty workers each put 100 numbers and then take 100 out again, not necessarily their own. As
// long as every Put succeeds, puts and pops balance, so up to 2000 elements are held and each
// waiting pop finds one in the end.
void TransportTestSuite::BucketTest(SystemTimeSpan dt) {
  Shared::QueueBasedConcurrentUnorderedCollection<int64_t> collection(10);
  constexpr int32_t workSize = 100;
  std::atomic<int32_t> inProgress{0};
  const DateTime start = SuiteUtcNow();
  std::vector<std::thread> workers;
  for (int32_t w = 0; w < 20; ++w) {
    inProgress.fetch_add(1);
    workers.emplace_back([&] {
      int64_t counter = 0;
      try {
        while (SuiteUtcNow() - start < dt) {
          for (int32_t i = 0; i < workSize; ++i) {
            if (!collection.Put(counter++)) Shared::Log::e("Failed to add element");
          }
          for (int32_t i = 0; i < workSize; ++i) {
            int64_t value = 0;
            while (!collection.TryPop(value)) std::this_thread::yield();
          }
        }
      } catch (const std::exception& e) {
        Shared::Log::wtf(e);
      }
      inProgress.fetch_sub(1);
    });
  }
  // The workers end on their own; joining them is the wait.
  SuiteJoin(workers);
}

TransportTestSuite::ConcurrentQueueTestA::ConcurrentQueueTestA(std::shared_ptr<Shared::IConcurrentQueue<Integer>> queue,
                                                               int32_t putCount, int32_t threads)
    : mQueue(queue ? std::move(queue) : std::make_shared<Shared::LimitedConcurrentQueue<Integer>>(Capacity)),
      mPutCount(putCount),
      mThreads(threads) {}

void TransportTestSuite::ConcurrentQueueTestA::Test(SystemTimeSpan dt) {
  // The time is checked between iterations, so one that has begun runs to its end.
  const DateTime start = SuiteUtcNow();
  while (SuiteUtcNow() - start < dt) Iteration();
}

// Producers put known numbers while consumers add up what they take, and the total is compared
// with the calculated sum. That shows lost or doubled elements without tracking each one.
void TransportTestSuite::ConcurrentQueueTestA::Iteration() {
  Shared::Log::i("A test iteration");
  Shared::IConcurrentQueue<Integer>& queue = *mQueue;
  const int32_t putCount = mPutCount;
  StopFlag stop;
  std::atomic<int64_t> sum{0};
  std::atomic<int64_t> sum2{0};
  std::vector<std::thread> producers;
  std::vector<std::thread> consumers;
  for (int32_t p = 0; p < mThreads; ++p) {
    producers.emplace_back([&queue, putCount] {
      // The result of Put is not looked at here; a refused non-zero value lowers the sum and
      // surfaces as "Error 1".
      for (int32_t i = 0; i < putCount; ++i) queue.Put(Integer(i));
    });
  }
  auto drain = [&queue, &sum](const char* error) {
    Integer value;
    while (queue.TryPop(value)) {
      if (!value.Check()) Shared::Log::e("{0}", error);
      sum.fetch_add(value.value);
    }
  };
  for (int32_t c = 0; c < mThreads; ++c) {
    consumers.emplace_back([&stop, drain] {
      for (;;) {
        const void* flag = stop.Flag.load(std::memory_order_relaxed);
        // Pairs with the fence before the store of the flag: a consumer that reads the flag set
        // also sees everything the joined producers had put.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (flag != nullptr) break;
        drain("Error 3.0");
      }
      // Elements may have arrived between the last drain and the flag, so one more pass follows.
      drain("Error 3.1");
    });
  }
  SuiteJoin(producers);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  // Any non-null pointer would do as the signal. It is set after the producers are joined; set
  // earlier, consumers could leave while numbers are still coming.
  stop.Flag.store(&stop, std::memory_order_relaxed);
  SuiteJoin(consumers);
  Integer value;
  while (queue.TryPop(value)) {
    if (!value.Check()) Shared::Log::e("Error 3.2");
    sum2.fetch_add(value.value);
  }
  const int64_t shared = sum.exchange(0);
  const int64_t second = sum2.exchange(0);
  // Each producer puts 0 to putCount - 1. For 4 numbers and 2 threads that is 2 x 6 = 12, and 4 x
  // 3 x 2 / 2 gives the same.
  const int64_t expected = int64_t(putCount) * (int64_t(putCount) - 1) * mThreads / 2;
  if (shared + second != expected) Shared::Log::e("Error 1");
  // The total may be right and the consumers still have left something behind; a non-zero
  // remainder is therefore reported separately.
  if (second != 0) Shared::Log::e("Error 2");
}

void TransportTestSuite::ConcurrentQueueTestF::LimitedConcurrentQueueTest(SystemTimeSpan dt) {
  const DateTime start = SuiteUtcNow();
  while (SuiteUtcNow() - start < dt) {
    Shared::Log::i("A test iteration");
    Shared::LimitedConcurrentQueue<Pair> queue(Capacity);
    DoTest(queue, WriteConcurrency);
  }
}

// Many producers write and the calling thread alone reads, which makes the order testable: the
// values of one producer must come out as 0, 1, 2 and so on, however the producers interleave.
void TransportTestSuite::ConcurrentQueueTestF::DoTest(Shared::IConcurrentQueue<Pair>& queue, int32_t writeConcurrency) {
  // Holds the next value due from each producer. The lower bound keeps a negative count from
  // turning into a huge size.
  std::vector<int64_t> expected(size_t(std::max(writeConcurrency, 0)), 0);
  std::atomic<int32_t> inProgress{writeConcurrency};
  const int64_t pairs = mPairs;
  std::vector<std::thread> producers;
  for (int32_t k = 0; k < writeConcurrency; ++k) {
    producers.emplace_back([&queue, &inProgress, pairs, k] {
      for (int64_t v = 0; v < pairs; ++v) {
        while (!queue.Put(Pair{k, v})) std::this_thread::yield();
      }
      // Counted down after the producer's last successful Put, so the reader keeps going while
      // values may still be added.
      inProgress.fetch_sub(1);
    });
  }
  const DateTime start = SuiteUtcNow();
  Pair pair;
  while (inProgress.load() > 0) {
    while (queue.TryPop(pair)) {
      // Checked before the id is used as an index; a damaged pair is logged and dropped.
      if (pair.Id < 0 || pair.Id >= writeConcurrency) {
        Shared::Log::e("Error 2");
        continue;
      }
      int64_t& next = expected[size_t(pair.Id)];
      if (pair.Value != next) Shared::Log::e("Error 2");
      // Advances by one even after a mismatch, so a single lost value makes the later ones of that
      // producer report as well.
      ++next;
    }
  }
  // The producers refer to the queue and the local counter, so they must end before this function
  // returns.
  SuiteJoin(producers);
  Shared::Log::i("Time = {0}s", SuiteFixed(double((SuiteUtcNow() - start).Ticks()) / SystemTimeSpan::TicksPerSecond, 3));
}

// --- the cheat menu's entry ---

Cheats::CheatElement TransportTestSuiteCheats::Get(Cheats::LobbyCheatsWindow&) {
  // The suite draws its own window, so the cheat window is not needed here.
  return Cheats::CheatElement("Transport testing suite", [] { TransportTestSuite::Show(); });
}

}  // namespace Devtools::BattleTests
