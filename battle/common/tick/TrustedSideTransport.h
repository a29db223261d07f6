#pragma once

// How the trusted world meets its clients, and the forwarding base of the
// transport layers (replay recording and playing, command injection,
// virtual connections).

#include <cstdint>
#include <span>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/messages/MessageBases.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/common/tick/TickRecords.h"
#include "core/Event.h"
#include "core/pools/Lists.h"

namespace Shared::Battle {
class IWorld;
}

namespace Shared::Battle::Common {

class ITrustedSideTransport : public virtual IBaseUnknown {
 public:
  using ConnectEvent = Shared::Event<PlayerRole>;

  // First thing of every tick, with the trusted world.
  virtual void PrepareForTick(IWorld& world) = 0;
  // The client world runs in this process on the trusted world's data.
  virtual bool IsSharedTransport() const = 0;
  // Per client, the blocks that arrived no later than the end of the span,
  // in arrival order; the caller frees the list with Lists<ClientInfo>::Free.
  virtual List<ClientInfo>* ExtractClientsCommands(TimeSpan tickSpan) = 0;
  // The connected roles, in the order updates are sent.
  virtual std::span<const PlayerRole> EnumerateClients() const = 0;
  // Closes the tick: everything sent since the previous call belongs to it.
  virtual void SendTickData(ID<LogicTick> tickId, TimeSpan tickSpan, Time gameTime) = 0;
  // The transport owns the message from now on.
  virtual void SendEvent(PlayerRole receiver, LogicMessage* msg) = 0;
  virtual void BroadcastEvent(const BattleTeam& teamId, LogicMessage* msg) = 0;
  virtual void BroadcastEvent(LogicMessage* msg) = 0;
  virtual ConnectEvent::Subscription SubscribeOnConnect(ConnectEvent::Handler handler) = 0;
  virtual bool UnsubscribeOnConnect(ConnectEvent::Subscription subscription) = 0;
  virtual ConnectEvent::Subscription SubscribeOnDisconnect(ConnectEvent::Handler handler) = 0;
  virtual bool UnsubscribeOnDisconnect(ConnectEvent::Subscription subscription) = 0;
  virtual void Close() = 0;
};

// Forwards every transport operation to the wrapped transport and raises
// connects and disconnects through its own events, which may be subscribed
// from any thread.
class TrustedSideTransportWrapped : public ITrustedSideTransport {
 public:
  // The wrapped transport is not owned and must outlive the wrapper.
  explicit TrustedSideTransportWrapped(ITrustedSideTransport& transport);
  ~TrustedSideTransportWrapped() override;
  TrustedSideTransportWrapped(const TrustedSideTransportWrapped&) = delete;
  TrustedSideTransportWrapped& operator=(const TrustedSideTransportWrapped&) = delete;

  ConnectEvent::Subscription SubscribeOnConnect(ConnectEvent::Handler handler) override {
    return mOnConnect.Add(std::move(handler));
  }
  bool UnsubscribeOnConnect(ConnectEvent::Subscription subscription) override { return mOnConnect.Remove(subscription); }
  ConnectEvent::Subscription SubscribeOnDisconnect(ConnectEvent::Handler handler) override {
    return mOnDisconnect.Add(std::move(handler));
  }
  bool UnsubscribeOnDisconnect(ConnectEvent::Subscription subscription) override {
    return mOnDisconnect.Remove(subscription);
  }
  // Answers for the wrapper only, never for the wrapped transport; derived
  // layers add their own types.
  void* QueryImplementator(std::type_index type) override;
  virtual void FireConnect(PlayerRole role) { mOnConnect.Invoke(role); }
  virtual void FireDisconnect(PlayerRole role) { mOnDisconnect.Invoke(role); }

  void PrepareForTick(IWorld& world) override { mTransport.PrepareForTick(world); }
  bool IsSharedTransport() const override { return mTransport.IsSharedTransport(); }
  List<ClientInfo>* ExtractClientsCommands(TimeSpan tickSpan) override {
    return mTransport.ExtractClientsCommands(tickSpan);
  }
  std::span<const PlayerRole> EnumerateClients() const override { return mTransport.EnumerateClients(); }
  void SendTickData(ID<LogicTick> tickId, TimeSpan tickSpan, Time gameTime) override {
    mTransport.SendTickData(tickId, tickSpan, gameTime);
  }
  void SendEvent(PlayerRole receiver, LogicMessage* msg) override { mTransport.SendEvent(receiver, msg); }
  void BroadcastEvent(const BattleTeam& teamId, LogicMessage* msg) override { mTransport.BroadcastEvent(teamId, msg); }
  void BroadcastEvent(LogicMessage* msg) override { mTransport.BroadcastEvent(msg); }
  void Close() override { mTransport.Close(); }

  ITrustedSideTransport& Transport() const { return mTransport; }

 protected:
  ITrustedSideTransport& mTransport;
  ConnectEvent mOnConnect;
  ConnectEvent mOnDisconnect;

 private:
  ConnectEvent::Subscription mConnectSubscription;
  ConnectEvent::Subscription mDisconnectSubscription;
};

}  // namespace Shared::Battle::Common
