#pragma once

// The transports that join a trusted world and a client world in one
// process, playing both roles at once: towards the trusted world the
// trusted-side transport, towards the client world the client-side one.
//
// MemoryTransport: separate worlds, possibly on two threads; the client's
// command blocks and the trusted tick blocks travel through two
// time-stamped single-producer single-consumer pipes, and the message
// arrays of applied ticks ride back to the trusted thread with the next
// block, so that every message goes back to the pool of the thread that
// made it. The client's blocks come back the same way the other round,
// holding the client's commands, and are sent again. VoidTransport: the client world shares the trusted world's
// state on one thread; the client's commands go over in one block and
// every trusted message reaches the client world at once through an event.

#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/tick/TrustedSideTransport.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "core/Event.h"
#include "core/collections/CycleQueue.h"
#include "core/concurrent/TinyConcurrentQueue.h"
#include "net/models/TickData.h"

namespace Mixed {

namespace Common = Shared::Battle::Common;
using Client::Battle::Untrusted::ICommandReader;
using Client::Battle::Untrusted::IUntrustedSideTransport;
using Client::Battle::Untrusted::MessageArray;
using Common::PlayerRole;
using Shared::DeltaTime;
using Shared::Time;
using Shared::TimeSpan;

// --- Data pipes -------------------------------------------------------------------------

template <class T>
class IDataPipeRead {
 public:
  virtual ~IDataPipeRead() = default;
  // The next item when its stamp is at or before `time`; items come out
  // in the order they were sent.
  virtual bool TryExtractTillTime(Time time, T& data, Time& dataTime) = 0;
};

template <class T>
class IDataPipeWrite {
 public:
  virtual ~IDataPipeWrite() = default;
  virtual void SendData(T data, Time time) = 0;
};

template <class T>
class IDataPipe : public IDataPipeRead<T>, public IDataPipeWrite<T> {};

// For one thread.
template <class T>
class DataPipe final : public IDataPipe<T> {
 public:
  void SendData(T data, Time time) override { mQueue.Put(std::make_pair(std::move(data), time)); }
  bool TryExtractTillTime(Time time, T& data, Time& dataTime) override {
    if (mQueue.Count() == 0 || mQueue.Head().second > time) {
      data = T{};
      dataTime = Time::Zero();
      return false;
    }
    std::pair<T, Time> item;
    mQueue.TryPop(item);
    data = std::move(item.first);
    dataTime = item.second;
    return true;
  }

 private:
  Shared::CycleQueue<std::pair<T, Time>> mQueue;
};

// One producer thread, one consumer thread; the consumer holds back the one
// item it took that is stamped too late.
template <class T>
class DataPipeConcurrent final : public IDataPipe<T> {
 public:
  void SendData(T data, Time time) override { mConcurrentQueue.Put(std::make_pair(std::move(data), time)); }
  bool TryExtractTillTime(Time time, T& data, Time& dataTime) override {
    if (!mIsLastData) {
      if (!mConcurrentQueue.TryPop(mLastData)) {
        data = T{};
        dataTime = Time::Zero();
        return false;
      }
      mIsLastData = true;
    }
    if (mLastData.second > time) {
      data = T{};
      dataTime = Time::Zero();
      return false;
    }
    data = std::move(mLastData.first);
    dataTime = mLastData.second;
    mLastData = std::pair<T, Time>();
    mIsLastData = false;
    return true;
  }

 private:
  Shared::TinyConcurrentQueue<std::pair<T, Time>> mConcurrentQueue;
  std::pair<T, Time> mLastData{};
  bool mIsLastData = false;
};

// --- Helpers ---------------------------------------------------------------------------------

struct MixedTransportHelper {
  // The client form of a trusted message (the wrapper takes it over); none,
  // with the message released, when it has none.
  static Serializer::ModelRef<Serializer::IDataStruct> MessageToUntrusted(Common::LogicMessage* msg);
};

struct GetTrustedCommandHelper {
  // Codes 1-7, 11-15, 101 and 102; any other fails an assertion.
  static bool CheckTrustedCommand(const Common::Commands::ICommandDataCtl& command);
};

// The client side of a shared world.
class IUntrustedMixedSideTransport {
 public:
  using ReceiveEvent = Shared::Event<Serializer::IDataStruct&>;
  virtual ~IUntrustedMixedSideTransport() = default;
  virtual bool IsSharedTransport() const = 0;
  virtual ReceiveEvent::Subscription SubscribeOnReceiveEvent(ReceiveEvent::Handler handler) = 0;
  virtual bool UnsubscribeOnReceiveEvent(ReceiveEvent::Subscription subscription) = 0;
};

// --- The base of both ---------------------------------------------------------------------------

// The two sides close apart: the trusted world's end and the client
// world's end.
class TrustedSideCloseAdapter : public Common::ITrustedSideTransport {
 public:
  void Close() final { CloseTrusted(); }
  virtual void CloseTrusted() = 0;
};

class UntrustedSideCloseAdapter : public IUntrustedSideTransport {
 public:
  void Close() final { CloseUntrusted(); }
  virtual void CloseUntrusted() = 0;
};

// Serves exactly one client role.
class AsyncTransport : public TrustedSideCloseAdapter, public UntrustedSideCloseAdapter {
 public:
  explicit AsyncTransport(PlayerRole clientRole) : ClientRole(clientRole) {}
  ~AsyncTransport() override = default;
  AsyncTransport(const AsyncTransport&) = delete;
  AsyncTransport& operator=(const AsyncTransport&) = delete;

  // Connects the client role once ("Player already connected!" after that).
  void FakeConnect();
  bool IsConnected() const { return mIsConnected.load(std::memory_order_acquire); }

  void* QueryImplementator(std::type_index type) override;
  void PrepareForTick(Shared::Battle::IWorld&) override {}
  std::span<const PlayerRole> EnumerateClients() const override { return ClientRoleHolder; }
  void SendEvent(PlayerRole receiver, Common::LogicMessage* msg) override;
  void BroadcastEvent(const Common::BattleTeam& teamId, Common::LogicMessage* msg) override;
  void BroadcastEvent(Common::LogicMessage* msg) override { DoSendEvent(msg); }
  ConnectEvent::Subscription SubscribeOnConnect(ConnectEvent::Handler handler) override {
    return OnConnect.Add(std::move(handler));
  }
  bool UnsubscribeOnConnect(ConnectEvent::Subscription subscription) override { return OnConnect.Remove(subscription); }
  ConnectEvent::Subscription SubscribeOnDisconnect(ConnectEvent::Handler handler) override {
    return OnDisconnect.Add(std::move(handler));
  }
  bool UnsubscribeOnDisconnect(ConnectEvent::Subscription subscription) override {
    return OnDisconnect.Remove(subscription);
  }

  const PlayerRole ClientRole;
  std::vector<PlayerRole> ClientRoleHolder;
  ConnectEvent OnConnect;
  ConnectEvent OnDisconnect;

 protected:
  // Nothing when not connected.
  void Disconnect();
  void DoSendEvent(Common::LogicMessage* msg);
  // One client message, to the client.
  virtual void ProcessMessage(Serializer::ModelRef<Serializer::IDataStruct> msg) = 0;

 private:
  std::atomic<bool> mIsConnected{false};
};

// --- Separate worlds --------------------------------------------------------------------------------

// A client block with the message arrays riding back with it.
struct MemoryDataChunk {
  Shared::Battle::UntrustedLogicTickData* Data = nullptr;
  MessageArray Messages;
};

class MemoryTransport final : public AsyncTransport {
 public:
  using Block = Shared::Battle::UntrustedLogicTickData*;
  using TickBlock = Shared::Protocol::TrustedLogicTickData*;

  using DataChunk = MemoryDataChunk;

  // The client-to-trusted pipe and the return path of message arrays: the
  // client queues every released array and all of them leave with its next
  // block; the trusted side releases their messages before it takes the
  // block, and keeps the emptied arrays for its next ticks.
  class DataPipeWithMessageReturn {
   public:
    // Client thread.
    void ReleaseMessages(MessageArray& messages);
    void SendData(Block data, Time time);
    int32_t WaitingArrays() const { return int32_t(mReturnedMessages.size()); }
    // Trusted thread; `spare` gets the emptied arrays.
    bool TryExtractTillTime(Time time, Block& data, Time& dataTime, std::vector<MessageArray>& spare);
    // Every chunk out whatever its stamp (messages released, blocks with
    // their commands handed to `back`); the caller is the pipe's consumer
    // or the pipe has none.
    template <class BlockBack>
    void DestroyTrusted(std::vector<MessageArray>& spare, BlockBack&& back) {
      Block block = nullptr;
      Time stamp;
      while (TryExtractTillTime(Time::Infinity(), block, stamp, spare)) {
        if (block != nullptr) back(block);
      }
    }
    // The client's waiting arrays, released on the calling thread.
    void ReleaseWaiting();

   private:
    DataPipeConcurrent<DataChunk> mPipe;
    // All of them leave together: a list is the queue.
    std::vector<MessageArray> mReturnedMessages;
  };

  explicit MemoryTransport(PlayerRole clientRole);
  ~MemoryTransport() override;

  // ITrustedSideTransport (trusted thread)
  bool IsSharedTransport() const override { return false; }
  Shared::List<Common::ClientInfo>* ExtractClientsCommands(TimeSpan tickSpan) override;
  void SendTickData(Shared::ID<Common::LogicTick> tickId, TimeSpan tickSpan, Time gameTime) override;
  // Disconnects; the blocks still on their way to the client and the
  // messages not yet sent go back.
  void CloseTrusted() override;

  // IUntrustedSideTransport (client thread)
  void SendCommands(const Shared::Battle::IWorld& provider, const ICommandReader& commands) override;
  TickEnumerable* EnumerateTrustedLogicTicks(TimeSpan tickSpan) override;
  void ReleaseMessages(MessageArray& messages) override { mUntrustedToTrustedPipe.ReleaseMessages(messages); }
  // The waiting message arrays go to the trusted side with a last chunk
  // (released on the client's thread once the trusted side has closed).
  void CloseUntrusted() override;

  int32_t OutgoingCount() const { return int32_t(mOutgoingMessages.size()); }
  int32_t WaitingArrays() const { return mUntrustedToTrustedPipe.WaitingArrays(); }
  // Tick blocks sent and not yet taken by the client (or dropped); any
  // thread. The trusted side waits for its last ones before it closes.
  int32_t UndeliveredTicks() const { return mUndeliveredTicks.load(std::memory_order_acquire); }
  // Whether the client world has closed its end (any thread).
  // Set once its last chunk has been sent.
  bool ClientClosed() const { return mClientDone.load(std::memory_order_acquire); }
  // Trusted thread, also after it closed: the message arrays the client
  // sent back are released here, where their messages were made, and the
  // blocks still on their way go home.
  void TakeReturned();
  // Client commands released back on the client thread so far.
  int32_t CommandsReturned() const { return mCommandsReturned; }
  // Client thread: blocks made so far, and those back and waiting to be
  // sent again.
  int32_t BlocksMade() const { return mBlocksMade; }
  int32_t SpareBlocks() const { return int32_t(mSpareBlocks.size()); }
  // Client thread: sees each tick's block before it leaves (tests, tools).
  std::function<void(const Shared::Battle::IWorld& provider, const ICommandReader& commands)> OnCommandsSent;

 protected:
  void ProcessMessage(Serializer::ModelRef<Serializer::IDataStruct> msg) override;

 private:
  using CommandRef = Shared::Battle::UntrustedLogicTickData::CommandRef;

  void TakeOutgoingArray();
  // Client thread: the blocks that came back have their commands released
  // here and wait to be sent again.
  void ReleaseReturnedCommands();
  // Client thread: a block that came back, or a new one.
  Block TakeBlock();
  // Client thread: releases a block's commands and keeps it for a next tick.
  void KeepBlock(Block block);

  DataPipeWithMessageReturn mUntrustedToTrustedPipe;
  // The client's blocks and commands come from the client thread: the
  // trusted side acts on blocks and command copies of its own and hands the
  // client's blocks back, still holding the commands it copied, to be
  // released and used again where they were made.
  DataPipeConcurrent<Block> mBlockReturnPipe;
  std::vector<Block> mSpareBlocks;
  int32_t mBlocksMade = 0;
  DataPipeConcurrent<TickBlock> mTrustedToUntrustedPipe;
  // Held by the client's extraction and by the trusted side's drain, so the
  // two never overlap.
  std::mutex mConsumerGuard;
  std::atomic<int32_t> mUndeliveredTicks{0};
  MessageArray mOutgoingMessages;
  std::vector<MessageArray> mSpareArrays;
  std::atomic<bool> mTrustedClosed{false};
  std::atomic<bool> mClientClosed{false};
  std::atomic<bool> mClientDone{false};
  int32_t mCommandsReturned = 0;
};

// --- A shared world ------------------------------------------------------------------------------------

class VoidTransport final : public AsyncTransport, public IUntrustedMixedSideTransport {
 public:
  explicit VoidTransport(PlayerRole clientRole);
  ~VoidTransport() override;

  // ITrustedSideTransport
  bool IsSharedTransport() const override { return true; }
  Shared::List<Common::ClientInfo>* ExtractClientsCommands(TimeSpan tickSpan) override;
  void SendTickData(Shared::ID<Common::LogicTick>, TimeSpan, Time) override {}
  void CloseTrusted() override { Disconnect(); }
  void CloseUntrusted() override { Disconnect(); }

  // IUntrustedSideTransport
  void SendCommands(const Shared::Battle::IWorld& provider, const ICommandReader& commands) override;
  TickEnumerable* EnumerateTrustedLogicTicks(TimeSpan tickSpan) override;
  void ReleaseMessages(MessageArray& messages) override { messages.clear(); }

  // IUntrustedMixedSideTransport: each message is released once the
  // handlers returned (or raised).
  ReceiveEvent::Subscription SubscribeOnReceiveEvent(ReceiveEvent::Handler handler) override {
    return OnReceiveEvent.Add(std::move(handler));
  }
  bool UnsubscribeOnReceiveEvent(ReceiveEvent::Subscription subscription) override {
    return OnReceiveEvent.Remove(subscription);
  }

  // The reusable block as the next extraction hands it over.
  const Shared::Battle::UntrustedLogicTickData& PendingBlock() const { return mTickData; }

  ReceiveEvent OnReceiveEvent;

 protected:
  void ProcessMessage(Serializer::ModelRef<Serializer::IDataStruct> msg) override;

 private:
  Shared::Battle::UntrustedLogicTickData mTickData;
  std::vector<Shared::Battle::UntrustedLogicTickData::CommandRef> mCommands;
};

// --- The replay's random check --------------------------------------------------------

// A recording trusted side draws the replay's random check from the battle's
// generator once a tick, before the tick's commands; a battle not recorded
// draws it here at the same point, so that it plays as the same battle
// recorded (battle telemetry turns recording off, the local server never
// records, and neither may change the battle).
class RandomCheckDrawTransport final : public Common::TrustedSideTransportWrapped {
 public:
  // The transport and the generator outlive this one.
  RandomCheckDrawTransport(Common::ITrustedSideTransport& transport, Common::IRandomShared& random)
      : TrustedSideTransportWrapped(transport), mRandom(random) {}

  Shared::List<Common::ClientInfo>* ExtractClientsCommands(TimeSpan tickSpan) override;

 private:
  Common::IRandomShared& mRandom;
};

}  // namespace Mixed
