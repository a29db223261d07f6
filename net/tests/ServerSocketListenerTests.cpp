// The tcp server's two listeners at the interface they share: the same
// connections, stops and failures must come out of both, whether accepts
// complete asynchronously or block a thread of the listener's own.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "net/sockets/tcp/ServerSocketListeners.h"
#include "net/tests/SocketTestSupport.h"
#include "platform/net/Sockets.h"

namespace {

using namespace SocketTesting;
using namespace Transport::Transports::Tcp;
using namespace Platform::Net;

// What a listener raised, as the subscribers saw it.
class Events : public Waitable {
 public:
  // Each handler captures this, so an Events object must live as long as the listener can still
  // raise anything. With throwOnConnected the subscriber fails on every connection, not only the
  // first.
  void Subscribe(IServerSocketListener& listener, bool throwOnConnected = false) {
    listener.AddConnected([this, throwOnConnected](std::shared_ptr<AsyncTcpSocket> socket) {
      // The socket is recorded before the throw, so a connection whose subscriber fails still
      // counts in Connected() and is still closed by CloseAll.
      Change([&] { mSockets.push_back(std::move(socket)); });
      if (throwOnConnected) throw std::runtime_error("subscriber failed");
    });
    listener.AddStopped([this] { Change([&] { ++mStopped; }); });
    listener.AddFailed([this](const std::exception& error) { Change([&] { mFailures.push_back(error.what()); }); });
  }
  size_t Connected() { return Locked([&] { return mSockets.size(); }); }
  int32_t Stopped() { return Locked([&] { return mStopped; }); }
  std::vector<std::string> Failures() { return Locked([&] { return mFailures; }); }
  std::shared_ptr<AsyncTcpSocket> Socket(size_t i) { return Locked([&] { return mSockets.at(i); }); }
  // Closes the sockets handed out (the subscribers own them).
  void CloseAll() {
    // The lambda returns the vector by value, so the loop walks a copy and calls Close only after
    // Locked has returned. The shared pointers in the copy keep the sockets alive meanwhile.
    for (const auto& socket : Locked([&] { return mSockets; })) socket->Close();
  }

 private:
  std::vector<std::shared_ptr<AsyncTcpSocket>> mSockets;
  int32_t mStopped = 0;
  std::vector<std::string> mFailures;
};

// A listening socket on a loopback port the system chose.
std::unique_ptr<AsyncTcpListener> Bound(int32_t& port) {
  std::unique_ptr<AsyncTcpListener> listener = AsyncTcpListener::Create(IoService::Shared(), AddressFamily::InterNetwork);
  // Port 0 asks the system for a free port, so tests running side by side don't collide. The real
  // number is known only after the bind, which is why it is read back below.
  listener->Bind(SocketAddress(Loopback(), 0));
  listener->Listen(16);
  port = listener->LocalAddress()->Port();
  return listener;
}

// True when the peer ended the stream before the deadline.
bool PeerClosed(TcpStream& stream) {
  uint8_t byte = 0;
  try {
    // A result of zero bytes is the orderly end of the stream. No result by the deadline, or a
    // byte that did arrive, gives false. An exception counts as closed, because a reset connection
    // is reported that way.
    std::optional<size_t> got = stream.Receive(&byte, 1, 10000);
    return got.has_value() && *got == 0;
  } catch (const Platform::Net::SocketException&) {
    return true;
  }
}

// Takes over the bound socket, so the tests keep only the port number to connect to.
template <class T>
std::shared_ptr<T> MakeListener(std::unique_ptr<AsyncTcpListener> listener) {
  return std::make_shared<T>(std::move(listener));
}

template <class T>
class ServerSocketListenerTest : public ::testing::Test {
 protected:
  // Bound fills in port while the listener is being made. No subscriber is added and nothing is
  // started here, since the tests differ in the order in which they do those two things.
  void SetUp() override { listener = MakeListener<T>(Bound(port)); }
  void TearDown() override {
    // Stops before closing, so that CloseAll comes after the listener has been told to take no
    // more. Some tests have stopped it already, so this relies on a second Stop doing no harm.
    listener->Stop();
    events.CloseAll();
  }

  // Before the listener: its subscribers outlive it.
  Events events;
  int32_t port = 0;
  std::shared_ptr<IServerSocketListener> listener;
};

using Listeners = ::testing::Types<AsyncServerSocketListener, SyncServerSocketListener>;
// Every TYPED_TEST below runs once for each type in the list, so a case that fails for one type
// alone shows where the two listeners differ.
TYPED_TEST_SUITE(ServerSocketListenerTest, Listeners);

TYPED_TEST(ServerSocketListenerTest, StartsOnceAndRaisesEveryAcceptedConnection) {
  this->events.Subscribe(*this->listener);
  ASSERT_TRUE(this->listener->Start());
  // A second Start reports false instead of throwing, and the accepting begun by the first goes
  // on.
  EXPECT_FALSE(this->listener->Start());
  std::vector<std::unique_ptr<TcpStream>> peers;
  for (int i = 0; i < 3; ++i) {
    peers.push_back(TcpStream::Connect("127.0.0.1", this->port));
    // Waiting for each connection before making the next keeps the sockets in the order of the
    // peers, and lets the count be compared with peers.size().
    ASSERT_TRUE(this->events.WaitFor([&] { return this->events.Connected() == peers.size(); })) << i;
  }
  // Each raised socket is a connected server end on the listening port.
  for (size_t i = 0; i < peers.size(); ++i) {
    EXPECT_TRUE(this->events.Socket(i)->RemoteAddress().has_value()) << i;
    std::optional<SocketAddress> local = this->events.Socket(i)->LocalAddress();
    ASSERT_TRUE(local.has_value()) << i;
    EXPECT_EQ(local->Port(), this->port) << i;
  }
  EXPECT_TRUE(this->events.Failures().empty());
  EXPECT_EQ(this->events.Stopped(), 0);
}

TYPED_TEST(ServerSocketListenerTest, ClosesConnectionsNobodyTakes) {
  // Started with no Connected subscriber, so nobody can take ownership of the accepted socket. The
  // listener has to close it itself, or the peer would wait until its deadline.
  ASSERT_TRUE(this->listener->Start());
  std::unique_ptr<TcpStream> peer = TcpStream::Connect("127.0.0.1", this->port);
  EXPECT_TRUE(PeerClosed(*peer));
  // Accepting goes on: a subscriber that comes later gets the next one.
  this->events.Subscribe(*this->listener);
  std::unique_ptr<TcpStream> next = TcpStream::Connect("127.0.0.1", this->port);
  // The count is 1, not 2: the connection closed earlier was not kept back for the late
  // subscriber.
  EXPECT_TRUE(this->events.WaitFor([&] { return this->events.Connected() == 1; }));
}

TYPED_TEST(ServerSocketListenerTest, SubscriberFailureGoesToFailedAndAcceptingGoesOn) {
  this->events.Subscribe(*this->listener, /*throwOnConnected=*/true);
  ASSERT_TRUE(this->listener->Start());
  std::unique_ptr<TcpStream> first = TcpStream::Connect("127.0.0.1", this->port);
  // The exception must not escape into the accepting code. Its text arrives through Failed, once
  // for the one connection.
  ASSERT_TRUE(this->events.WaitFor([&] { return this->events.Failures().size() == 1; }));
  EXPECT_EQ(this->events.Failures()[0], "subscriber failed");
  std::unique_ptr<TcpStream> second = TcpStream::Connect("127.0.0.1", this->port);
  // Both connections are counted although both subscriber calls threw, because the socket is
  // stored first. Reaching 2 proves that accepting survived the first exception.
  EXPECT_TRUE(this->events.WaitFor([&] { return this->events.Connected() == 2; }));
  EXPECT_EQ(this->events.Stopped(), 0);
}

TYPED_TEST(ServerSocketListenerTest, StopRaisesStoppedOnceAndClosesTheListeningSocket) {
  this->events.Subscribe(*this->listener);
  ASSERT_TRUE(this->listener->Start());
  std::unique_ptr<TcpStream> peer = TcpStream::Connect("127.0.0.1", this->port);
  // Without this wait the stop could come before the connection was accepted, and there would be
  // no socket to check afterwards.
  ASSERT_TRUE(this->events.WaitFor([&] { return this->events.Connected() == 1; }));
  this->listener->Stop();
  this->listener->Stop();
  // Read without waiting, so Stopped has to be raised before Stop returns. The second Stop must
  // not raise it again.
  EXPECT_EQ(this->events.Stopped(), 1);
  // A stop is final: the listening socket is gone, and Start answers false rather than opening
  // another.
  EXPECT_FALSE(this->listener->Start());
  EXPECT_THROW(TcpStream::Connect("127.0.0.1", this->port, 2000), Platform::Net::SocketException);
  // The connection accepted before the stop stays the subscriber's.
  EXPECT_TRUE(this->events.Socket(0)->IsOpen());
  EXPECT_EQ(this->events.Connected(), 1u);
  EXPECT_TRUE(this->events.Failures().empty());
}

TYPED_TEST(ServerSocketListenerTest, FailingStoppedSubscriberIsReportedAsFailure) {
  // Registered ahead of the recording subscribers, so the Failed handler that must hear of this
  // exception is added later than the handler that throws it.
  this->listener->AddStopped([] { throw std::runtime_error("stopped subscriber failed"); });
  this->events.Subscribe(*this->listener);
  ASSERT_TRUE(this->listener->Start());
  this->listener->Stop();
  // Failed subscribers are dropped at the stop, after the Stopped subscribers ran.
  EXPECT_EQ(this->events.Failures(), std::vector<std::string>{"stopped subscriber failed"});
}

TYPED_TEST(ServerSocketListenerTest, UnsubscribedHandlersAreNotCalled) {
  IServerSocketListener::Subscription connected = this->listener->AddConnected(
      [](std::shared_ptr<AsyncTcpSocket>) { ADD_FAILURE() << "removed subscriber called"; });
  IServerSocketListener::Subscription stopped =
      this->listener->AddStopped([] { ADD_FAILURE() << "removed subscriber called"; });
  this->listener->RemoveConnected(connected);
  this->listener->RemoveStopped(stopped);
  // The recording subscribers are added after the removals. They prove that Connected and Stopped
  // really were raised, so the silence of the removed handlers means something.
  this->events.Subscribe(*this->listener);
  ASSERT_TRUE(this->listener->Start());
  std::unique_ptr<TcpStream> peer = TcpStream::Connect("127.0.0.1", this->port);
  ASSERT_TRUE(this->events.WaitFor([&] { return this->events.Connected() == 1; }));
  this->listener->Stop();
  EXPECT_EQ(this->events.Stopped(), 1);
}

}  // namespace
