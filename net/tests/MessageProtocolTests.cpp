// The older message protocol: the answer/time-out race of one wait, the
// wait storage under concurrent use, request ids, the handler tables, and
// both directions over "tcp" on loopback.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "battle/common/protocol/BattleResults.h"
#include "net/models/ProtocolSerializer.h"
#include "net/models/ValueWrappers.h"
#include "net/sockets/tcp/TcpServer.h"
#include "net/transport/layers/MessageProtocol.h"
#include "testing/LogCapture.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/net/protocol/ProtocolTestServer.h"

namespace {

using namespace Transport::Protocols;
using namespace Transport::Protocols::MessageProtocol;
using ProtocolTesting::Signal;
using namespace Shared::Protocol;

// Create takes the request id, the command, the time-out in milliseconds, the response action and
// the time-out action. CanComplete is the claim on the wait: whichever of the answer and the timer
// comes first wins, and the other must do nothing.
TEST(MessageProtocolWait, AnswerAndTimeOutRaceForOneWinner) {
  // Fired first: the answer finds the wait expired.
  std::atomic<int32_t> timeouts{0};
  Signal fired;
  auto early = WaitResponse::Create(5, 1, 1, [](const Response&) {}, [&](int64_t id) {
    EXPECT_EQ(id, 5);
    ++timeouts;
    fired.Notify();
  });
  // With a time-out of 1 ms the timer wins here, so the claim that follows must fail.
  ASSERT_TRUE(fired.WaitFor([&] { return timeouts.load() == 1; }));
  EXPECT_FALSE(early->CanComplete());
  early->Clear();
  // Completed first: the timer calls nothing.
  std::atomic<int32_t> late{0};
  // The claim on the next line has to come within these 20 ms for the answer to win.
  auto answered = WaitResponse::Create(6, 1, 20, [](const Response&) {}, [&](int64_t) { ++late; });
  EXPECT_TRUE(answered->CanComplete());
  Signal never;
  // A condition that never holds makes this a plain pause of 80 ms, four times the time-out, so a
  // timer that wrongly fired would have been seen.
  never.WaitFor([] { return false; }, std::chrono::milliseconds(80));
  EXPECT_EQ(late.load(), 0);
  answered->Clear();
}

// Two promises fix the order of the race. The timer's callback reports that it has fired and then
// holds still, the test delivers the answer meanwhile, and only then may the callback go on to the
// storage.
TEST(MessageProtocolWait, AnAnswerThatFindsTheWaitExpiredBeforeItsTimeOutReportsTheTimeOut) {
  // The timer has fired (the wait is expired) but its time-out has not
  // reached the storage when the answer takes the wait: the request still
  // gets exactly one outcome, the time-out.
  WaitResponseStorage storage;
  std::promise<void> fired;
  std::future<void> firedSeen = fired.get_future();
  std::promise<void> release;
  std::future<void> released = release.get_future();
  std::vector<bool> outcomes;  // true: a time-out
  std::mutex lock;
  std::atomic<bool> timeoutDone{false};
  Signal settled;
  auto wait = WaitResponse::Create(
      2, 7, 1,
      [&](const Response& r) {
        // The response action may be run from the test's thread or from the timer's, so the list
        // is locked.
        std::lock_guard<std::mutex> guard(lock);
        outcomes.push_back(r.IsTimeout());
      },
      [&](int64_t id) {
        fired.set_value();
        // Bounded, so that the callback ends even if the test gives up before releasing it.
        released.wait_for(std::chrono::seconds(10));
        storage.ExecuteTimeoutAction(id);
        // Set only after the storage has been called, so the test's last wait also ensures that
        // the callback has finished with the storage and the other locals it refers to.
        timeoutDone = true;
        settled.Notify();
      });
  ASSERT_TRUE(storage.TryAdd(2, wait));
  ASSERT_EQ(firedSeen.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The storage takes wait 2 out, finds that it can no longer be completed and reports a time-out
  // instead of the answer. The held callback later finds no wait under that id and adds no second
  // outcome.
  storage.ExecuteResponseAction(std::make_shared<Message>(2, Message::Type::Response, 7, nullptr));
  release.set_value();
  ASSERT_TRUE(settled.WaitFor([&] { return timeoutDone.load(); }));
  std::lock_guard<std::mutex> guard(lock);
  EXPECT_EQ(outcomes, std::vector<bool>{true});
  EXPECT_EQ(storage.Count(), 0);
}

// Stands in for the connection below a connector: it notes the id and kind of what is sent and the
// command of what is received. The lists have no lock, so a test must send from one thread at a
// time. The two answering threads further down do not touch them, since responses go to the waits
// and not to the user.
class ConnectedUser final : public IConnectorUser {
 public:
  bool IsConnected() const override { return Connected; }
  bool SendData(::Serializer::IDataStruct* data) override {
    auto* message = dynamic_cast<Message*>(data);
    if (message == nullptr) return false;
    // Noted before the result is decided, so a send that is made to fail still appears in Sent.
    Sent.emplace_back(message->RequestId(), message->Kind());
    return SendOk;
  }
  void ReceiveRequest(IRequest& request) override { Received.push_back(request.Command()); }
  bool Connected = true;
  bool SendOk = true;
  std::vector<std::pair<int64_t, Message::Type>> Sent;
  std::vector<int16_t> Received;
};

// The storage going while one time-out runs and another is armed: the
// destructor waits for the running one, which finds its wait gone, and the
// armed one never calls back into the freed storage, even when its pool
// fires every wait at shutdown.
TEST(MessageProtocolWait, DestroyingTheStorageWaitsForARunningTimeOutAndCancelsTheArmed) {
  // A pool of the test's own, so that it can be shut down while the long timer would still be
  // armed.
  Platform::Threading::ThreadPool pool(2, "WaitTestPool");
  auto* storage = new WaitResponseStorage();
  std::atomic<int32_t> responses{0};
  std::atomic<int32_t> lateTimeOuts{0};
  std::promise<void> entered;
  std::atomic<bool> sawEmpty{false};
  // Fires after 1 ms and stays in its callback until the storage is empty, which happens only when
  // the destructor has taken the waits out. The 30 seconds keep a broken destructor from hanging
  // the test.
  auto running = WaitResponse::Create(
      1, 7, 1, [&](const Response&) { ++responses; },
      [&, storage](int64_t id) {
        entered.set_value();
        // Still running when the destructor has taken the waits out.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (storage->Count() != 0 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
        sawEmpty = storage->Count() == 0;
        // Legal only because the destructor is still waiting for this callback. The wait is
        // already gone, so no response action runs, and the count of responses stays at 0.
        storage->ExecuteTimeoutAction(id);
      },
      pool);
  // Due in an hour, so within the test it could only be fired by the shutdown of the pool.
  auto armed = WaitResponse::Create(
      2, 7, 3600 * 1000, [&](const Response&) { ++responses; },
      [&, storage](int64_t id) {
        ++lateTimeOuts;
        storage->ExecuteTimeoutAction(id);
      },
      pool);
  ASSERT_TRUE(storage->TryAdd(1, running));
  ASSERT_TRUE(storage->TryAdd(2, armed));
  // The storage may be deleted only once the callback is known to be running; otherwise the test
  // would not cover the waiting.
  ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // Gives up the test's own references, so that it does not keep the waits alive past the storage.
  running.reset();
  armed.reset();
  delete storage;
  EXPECT_TRUE(sawEmpty.load());
  // Shut down after the storage is gone and before the counts are read: this is the moment when a
  // timer left armed would call into freed memory.
  EXPECT_TRUE(pool.Shutdown());
  EXPECT_EQ(lateTimeOuts.load(), 0);
  EXPECT_EQ(responses.load(), 0);
}

// The connector may go before its requests time out: the time-out still
// reaches the storage and the request, not the freed connector.
TEST(MessageProtocolConnector, ATimeOutAfterTheConnectorIsGoneReachesTheRequest) {
  // Declared outside the inner block, because the storage and the user must outlive the connector
  // that points to them.
  WaitResponseStorage storage;
  ConnectedUser user;
  std::atomic<int32_t> timeouts{0};
  Signal timedOut;
  {
    auto connector = std::make_unique<MessageConnector>(&storage, &user, 1);
    ObjectValueInt data(1);
    ASSERT_TRUE(connector->SendData(5, &data, [&](const Response& r) {
      if (r.IsTimeout()) ++timeouts;
      // Notifies on either kind of outcome, but only a time-out is counted, so an unexpected
      // answer does not satisfy the wait below.
      timedOut.Notify();
    }));
  }
  ASSERT_TRUE(timedOut.WaitFor([&] { return timeouts.load() == 1; }));
  EXPECT_EQ(storage.Count(), 0);
}

// Ids of requests start at 2 and go up by one. A call without a response action is sent as an
// event, which has id 0 and leaves no wait in the storage, so three sends leave two waits.
TEST(MessageProtocolConnector, RequestIdsFromTwoEventsZero) {
  WaitResponseStorage storage;
  ConnectedUser user;
  MessageConnector connector(&storage, &user, 60000);
  ObjectValueInt data(1);
  EXPECT_TRUE(connector.SendData(5, &data, [](const Response&) {}));
  EXPECT_TRUE(connector.SendData(5, &data, [](const Response&) {}));
  EXPECT_TRUE(connector.SendData(5, &data, nullptr));
  EXPECT_EQ(user.Sent, (std::vector<std::pair<int64_t, Message::Type>>{
                           {2, Message::Type::Request}, {3, Message::Type::Request}, {0, Message::Type::Event}}));
  EXPECT_EQ(storage.Count(), 2);
  // Not connected: nothing sent, nothing waits.
  user.Connected = false;
  // Refused before a wait is stored, so the count stays at 2.
  EXPECT_FALSE(connector.SendData(5, &data, [](const Response&) {}));
  EXPECT_EQ(storage.Count(), 2);
  // A failed send takes its wait back.
  user.Connected = true;
  user.SendOk = false;
  // Here the user is connected and the send itself fails. The wait must not stay behind, or the
  // caller would get a time-out on top of the false result.
  EXPECT_FALSE(connector.SendData(5, &data, [](const Response&) {}));
  EXPECT_EQ(storage.Count(), 2);
  // A value of 10 is not taken over and the time-out stays at 60000, while 70000 replaces it. The
  // constructor has no such limit: other tests pass it 1 and 30.
  connector.SetConfig(10);
  EXPECT_EQ(connector.ResponseTimeoutMillis(), 60000);
  connector.SetConfig(70000);
  EXPECT_EQ(connector.ResponseTimeoutMillis(), 70000);
  // Drops the two waits that are still open instead of leaving them to run for a minute.
  connector.Clear();
  EXPECT_EQ(storage.Count(), 0);
}

// Responses are matched by id alone with the wait that SendData stored, and they never reach the
// user. Events and requests go to the user in the order of arrival.
TEST(MessageProtocolConnector, ResponsesGoToTheirWaitsRequestsToTheUser) {
  WaitResponseStorage storage;
  ConnectedUser user;
  MessageConnector connector(&storage, &user, 60000);
  std::vector<int32_t> answers;
  ObjectValueInt data(1);
  connector.SendData(5, &data, [&](const Response& r) {
    ASSERT_FALSE(r.IsTimeout());
    answers.push_back(dynamic_cast<ObjectValueInt*>(r.GetMessage()->Data())->value);
  });
  // The first request of a connector has id 2, so this answers the request above. The second
  // message with the same id finds the wait already taken, and 43 is dropped.
  connector.OnReceiveData(std::make_unique<Message>(2, Message::Type::Response, 5, std::make_unique<ObjectValueInt>(42)));
  connector.OnReceiveData(std::make_unique<Message>(2, Message::Type::Response, 5, std::make_unique<ObjectValueInt>(43)));
  EXPECT_EQ(answers, std::vector<int32_t>{42});
  connector.OnReceiveData(std::make_unique<Message>(0, Message::Type::Event, 8, nullptr));
  connector.OnReceiveData(std::make_unique<Message>(9, Message::Type::Request, 9, nullptr));
  connector.OnReceiveData(std::make_unique<ObjectValueInt>(1));  // not a message: ignored
  EXPECT_EQ(user.Received, (std::vector<int16_t>{8, 9}));
  // Only a request is answered.
  Request event(std::make_unique<Message>(0, Message::Type::Event, 1, nullptr), &connector);
  EXPECT_THROW(event.SendResponse(nullptr), Shared::InvalidOperationException);
}

// Each of the 200 requests has three rivals for its single outcome: its own timer and one answer
// from each of two threads. Whoever wins, the response action must run exactly once.
TEST(MessageProtocolConnector, EachRequestGetsOneOutcomeUnderConcurrentAnswersAndTimeOuts) {
  WaitResponseStorage storage;
  ConnectedUser user;
  MessageConnector connector(&storage, &user, 30);
  constexpr int REQUESTS = 200;
  // Sized at construction because atomics cannot be moved when a vector grows. The index is i and
  // not the request id: request 0 has id 2 and request 199 has id 201.
  std::vector<std::atomic<int32_t>> outcomes(REQUESTS + 2);
  ObjectValueInt data(1);
  for (int i = 0; i < REQUESTS; ++i) {
    connector.SendData(1, &data, [&outcomes, i](const Response&) { ++outcomes[size_t(i)]; });
  }
  // Answers race the 30 ms timers from two threads, each answering every id.
  auto answer = [&] {
    for (int64_t id = 2; id < REQUESTS + 2; ++id) {
      connector.OnReceiveData(std::make_unique<Message>(id, Message::Type::Response, 1, nullptr));
    }
  };
  std::thread a(answer), b(answer);
  a.join();
  b.join();
  Signal done;
  // Nothing notifies this signal, so the condition is polled every 5 ms.
  ASSERT_TRUE(done.WaitFor([&] { return storage.Count() == 0; }, std::chrono::milliseconds(10000),
                           std::chrono::milliseconds(5)));
  // A time-out may still be on its way to a wait already answered: give
  // every timer its due and look again.
  done.WaitFor([] { return false; }, std::chrono::milliseconds(100));
  for (int i = 0; i < REQUESTS; ++i) EXPECT_EQ(outcomes[size_t(i)].load(), 1) << i;
}

// Handlers are looked up by the type of data they take, so two for ObjectValueInt would be
// ambiguous. The constructor throws, so the client address is never connected to.
TEST(MessageProtocolHandlers, DuplicateHandlerTypesFailTheConstruction) {
  class IntHandler final : public Handlers::TypedClientHandler<ObjectValueInt> {
   protected:
    void HandleInternal(ObjectValueInt&, std::function<void()> done) override { done(); }
  };
  IntHandler one, two;
  WaitResponseStorage storage;
  EXPECT_THROW(ClientMessageAckProtocol(ProtocolTesting::ClientTransport("tcp|127.0.0.1:1"), std::nullopt, {&one, &two},
                                        {}, {}, &storage),
               Shared::ArgumentException);
}

// The server end of the older protocol: answers requests with their own
// data and sends what the test asks for.
class OldServerSession final : public Transport::Abstractions::IAckRawServerHandler {
 public:
  // An empty answer still accepts the client; refusing is up to the acknowledger.
  Transport::AckBytes GetAckResponse() override { return std::vector<uint8_t>{}; }
  void OnConnected(Transport::Abstractions::IAckRawClientEndpoint* endPoint) override {
    // The end point is stored on the transport's thread and read on the test's, hence the atomic
    // pointer. It goes back to null on disconnect, which is also what Connected reports.
    mEndPoint.store(endPoint);
    Changes.Notify();
  }
  void OnDisconnected(const Transport::StopReasonPtr&) override { mEndPoint.store(nullptr); }
  void OnReceived(Shared::Buffer::IMemoryBufferHolder* buffer) override {
    // The popped element no longer belongs to the buffer, so its array is released separately, and
    // only after the model has been read from it.
    Shared::Buffer::BufferElement first = buffer->ShowBufferUnsafe()->PopFirst();
    Shared::IMultiRefByteArray* array = nullptr;
    std::unique_ptr<::Serializer::IDataStruct> model;
    if (first.AsAbstractArray(array)) {
      model = ProtocolSerializer::fromArray<::Serializer::IDataStruct>(*Shared::Ext_IByteArray::ToRawArray(*array));
      array->Release();
    }
    buffer->Release();
    std::unique_ptr<Message> message(dynamic_cast<Message*>(model.release()));
    // Data that is not a message is ignored.
    if (!message) return;
    if (message->Kind() == Message::Type::Request) {
      // The request's data moves into the response, so the message stored below keeps its id, kind
      // and command but has no data left. Answering comes first, so a request that the test can
      // see has already been answered.
      Send(Message(message->RequestId(), Message::Type::Response, message->Command(), message->TakeData()));
    }
    {
      std::lock_guard<std::mutex> guard(mLock);
      mReceived.push_back(std::move(message));
    }
    Changes.Notify();
  }
  // Called from the transport's thread for answers and from the test's for its own messages. The
  // message is serialized into a local vector, so the bytes are copied into a pooled array before
  // the buffer leaves this method.
  void Send(Message message) {
    const std::vector<uint8_t> bytes = ProtocolSerializer::toArray(&message);
    auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    buffer->PushAbstractArray(Shared::CollectableByteArraySegmentWrapper::CopyOf(Shared::ByteArraySegment::OfConst(bytes)),
                              false);
    if (auto* endPoint = mEndPoint.load()) {
      endPoint->Send(buffer);
    } else {
      // With no connection there is nobody to hand the buffer to, so it is released here.
      buffer->Release();
    }
  }
  // Takes the messages out, so each one is returned once and Count starts again from 0.
  std::vector<std::unique_ptr<Message>> Received() {
    std::lock_guard<std::mutex> guard(mLock);
    return std::exchange(mReceived, {});
  }
  bool Connected() const { return mEndPoint.load() != nullptr; }
  size_t Count() {
    std::lock_guard<std::mutex> guard(mLock);
    return mReceived.size();
  }
  Signal Changes;

 private:
  std::atomic<Transport::Abstractions::IAckRawClientEndpoint*> mEndPoint{nullptr};
  std::mutex mLock;
  std::vector<std::unique_ptr<Message>> mReceived;
};

// Accepts every client with a new session and remembers only the latest. The transport and the
// test share ownership, so the session can still be read after the connection has gone.
class OldAcceptor final : public Transport::Abstractions::IRawServerAcknowledger<Transport::Abstractions::IAckRawServerHandler> {
 public:
  std::shared_ptr<Transport::Abstractions::IAckRawServerHandler> TryAck(const Shared::ByteArraySegment&,
                                                                        Shared::ILogger*) override {
    auto made = std::make_shared<OldServerSession>();
    {
      std::lock_guard<std::mutex> guard(mLock);
      mSession = made;
    }
    // Notified after the lock is given up, because the waiting test takes the same lock in
    // Session.
    ready.Notify();
    return made;
  }
  // The session is made on the transport's thread and read on the test's.
  std::shared_ptr<OldServerSession> Session() {
    std::lock_guard<std::mutex> guard(mLock);
    return mSession;
  }
  Signal ready;

 private:
  std::mutex mLock;
  std::shared_ptr<OldServerSession> mSession;
};

// Runs a real client against a real server on loopback: connect, one request of the client, then
// four messages of the server, one for each way the client can treat incoming data, and last the
// orderly end.
TEST(MessageProtocolOverTcp, RequestsEventsAndHandlersBothWays) {
  ProtocolTesting::EnsureProtocolModels();
  OldAcceptor acceptor;
  // Port 0 lets the system choose a free port; the client's address is built from LocalEndPoint
  // once the server has started.
  Transport::Transports::Tcp::AckRawTcpServer server(Platform::Net::IpAddress::IPv4(127, 0, 0, 1), 0, 100,
                                                     Shared::DeltaTime(180000));
  ASSERT_TRUE(server.Init(&acceptor));
  ASSERT_TRUE(server.Start(nullptr, &Shared::Log::StaticLogger()));

  // Answers with the length of the text, so "four" must come back as the number 4.
  struct StringHandler final : Handlers::TypedClientHandlerWithResult<ObjectValueString> {
    void HandleInternal(ObjectValueString& data, std::function<void(std::unique_ptr<::Serializer::IDataStruct>)> done) override {
      done(std::make_unique<ObjectValueInt>(int32_t(data.value->size())));
    }
  } stringHandler;
  // Answers without data; the server still gets a response that is marked as ok.
  struct IntHandler final : Handlers::TypedClientHandler<ObjectValueInt> {
    void HandleInternal(ObjectValueInt&, std::function<void()> done) override { done(); }
  } intHandler;
  std::atomic<int64_t> fired{0};
  struct LongHandler final : Handlers::IFireAndForgetClientHandler {
    std::atomic<int64_t>* Fired;
    // The key under which the client finds this handler. It returns the type directly, while the
    // typed handlers above name theirs as a template argument.
    std::type_index HandleType() const override { return typeid(Shared::Protocol::ObjectValueLong); }
    void Handle(::Serializer::IDataStruct* data) override {
      *Fired = dynamic_cast<Shared::Protocol::ObjectValueLong*>(data)->value;
    }
  } longHandler;
  longHandler.Fired = &fired;
  // Declared before the client, as are the handlers, so that they are destroyed after it.
  WaitResponseStorage storage;
  ClientMessageAckProtocol client(
      ProtocolTesting::ClientTransport("tcp|127.0.0.1:" + std::to_string(server.LocalEndPoint().Port())),
      std::vector<uint8_t>{'k'}, {&intHandler}, {&stringHandler}, {&longHandler}, &storage);
  ASSERT_TRUE(client.Connect(nullptr));
  // The handshake runs on the transport's threads: on a fast loopback it
  // may already be acknowledged, or done.
  const CSPState afterConnect = client.ProtocolState();
  EXPECT_TRUE(afterConnect == CSPState::Connecting || afterConnect == CSPState::Acknowledged ||
              afterConnect == CSPState::Active)
      << int(afterConnect);
  ASSERT_TRUE(acceptor.ready.WaitFor([&] { return acceptor.Session() != nullptr; }));
  auto session = acceptor.Session();
  ASSERT_TRUE(session->Changes.WaitFor([&] { return session->Connected(); }));
  Signal clientSide;
  // The server's side being connected does not mean that the client is active yet, so its state is
  // awaited too. State changes do not notify this signal, hence the polling.
  ASSERT_TRUE(clientSide.WaitFor([&] { return client.ProtocolState() == CSPState::Active; }, std::chrono::milliseconds(10000),
                                 std::chrono::milliseconds(5)));

  // A request of the client, answered by the server with its own data.
  std::atomic<int32_t> answer{0};
  ObjectValueInt question(41);
  ASSERT_TRUE(client.SendData(5, &question, [&](const Response& r) {
    if (!r.IsTimeout()) answer = dynamic_cast<ObjectValueInt*>(r.GetMessage()->Data())->value;
    clientSide.Notify();
  }));
  // The server sends the request's own data back, so the answer is the 41 that was asked with.
  ASSERT_TRUE(clientSide.WaitFor([&] { return answer.load() == 41; }));
  // The server's request, event and unknown data reach the client's handlers.
  session->Received();
  // The list was emptied just before, so the client's own request no longer counts and the next
  // messages to arrive are the client's responses.
  session->Send(Message(70, Message::Type::Request, 7, std::make_unique<ObjectValueString>(std::string("four"))));
  session->Send(Message(71, Message::Type::Request, 8, std::make_unique<ObjectValueInt>(1)));
  session->Send(Message(0, Message::Type::Event, 9, std::make_unique<Shared::Protocol::ObjectValueLong>(99)));
  // The capture must be in place before the next message is sent, because the log line it causes
  // is the only sign of how the client treated it.
  Testing::LogCapture log;
  // No handler was registered for ObjectValueByte, so this request gets no response and only a log
  // entry with its command, 10.
  session->Send(Message(72, Message::Type::Request, 10, std::make_unique<Shared::Protocol::ObjectValueByte>(uint8_t(1))));
  // Only the two requests with a handler are answered.
  ASSERT_TRUE(session->Changes.WaitFor([&] { return session->Count() >= 2; }));
  auto answers = session->Received();
  std::vector<std::pair<int64_t, bool>> seen;
  for (const auto& m : answers) {
    if (m->Kind() != Message::Type::Response) continue;
    // The handler's result travels inside a HandlerResponse, which carries the success flag and,
    // if there is any, the data.
    auto* response = dynamic_cast<Shared::Meta::HandlerResponse*>(m->Data());
    ASSERT_NE(response, nullptr);
    seen.emplace_back(m->RequestId(), response->IsOk());
    if (m->RequestId() == 70) {
      auto* length = dynamic_cast<ObjectValueInt*>(response->GetData());
      ASSERT_NE(length, nullptr);
      EXPECT_EQ(length->value, 4);
    }
  }
  // Responses come in the order of the requests. The event with id 0 gets none, although it has a
  // handler.
  EXPECT_EQ(seen, (std::vector<std::pair<int64_t, bool>>{{70, true}, {71, true}}));
  // The event's handler only stores the value and sends nothing, so the test has to poll for it.
  ASSERT_TRUE(clientSide.WaitFor([&] { return fired.load() == 99; }, std::chrono::milliseconds(10000),
                                 std::chrono::milliseconds(5)));
  ASSERT_TRUE(clientSide.WaitFor([&] {
    for (const std::string& t : log.Texts()) {
      if (t == "Command 10 wasnt handled") return true;
    }
    return false;
  }, std::chrono::milliseconds(10000), std::chrono::milliseconds(5)));

  // The state changes to Destroyed only some time after the call, so it is awaited while the
  // server still runs; that way the end comes from the client and not from a lost connection.
  client.Destroy();
  ASSERT_TRUE(clientSide.WaitFor([&] { return client.ProtocolState() == CSPState::Destroyed; },
                                 std::chrono::milliseconds(10000), std::chrono::milliseconds(5)));
  server.Stop(nullptr);
}

}  // namespace
