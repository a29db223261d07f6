#pragma once

// The trusted world's register of the battle's roles: one record per role
// of the topology (environment, God, then every player team), whether its
// client is connected, how far its command blocks have advanced its logic
// time, its last AFK state, whether it is a bot, and its controllable
// heroes with the one it currently controls. Also the command writer that
// splits commands between the replicated and the local queue of a peer
// battle.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "core/LocalEvent.h"
#include "core/time/Time.h"

namespace Shared::Battle::Trusted {

using Common::Commands::AfkState;

using ActiveHeroChangedEvent = LocalEvent<PlayerRole, IUnitImpl*, IUnitImpl*>;

class IControllableHeroes {
 public:
  virtual ~IControllableHeroes() = default;
  virtual IUnitImpl* CurrentHero() const = 0;
  virtual EntityId CurrentHeroId() const = 0;
  virtual const std::vector<IUnitImpl*>& Enumerate() const = 0;
  virtual std::vector<EntityId> ListControllableUnits() const = 0;
};

class ControllableHeroes final : public IControllableHeroes {
 public:
  explicit ControllableHeroes(PlayerRole role) : mRole(role) {}
  ControllableHeroes(const ControllableHeroes&) = delete;
  ControllableHeroes& operator=(const ControllableHeroes&) = delete;

  // Appends a hero; the first one becomes current, every later one tells
  // the subscribers (current, current).
  void Registrate(IUnitImpl* hero);
  IUnitImpl* CurrentHero() const override { return mIdx < 0 ? nullptr : mHeroes[size_t(mIdx)]; }
  EntityId CurrentHeroId() const override;
  int32_t CurrentId() const { return mIdx; }
  const std::vector<IUnitImpl*>& Enumerate() const override { return mHeroes; }
  // The heroes' ids in registration order, dead ones included.
  std::vector<EntityId> ListControllableUnits() const override;
  // The player's choice by index: a living hero becomes current; an index
  // out of range asserts and makes index 0 current.
  bool AssumeControl(int32_t slotId);
  bool AssumeControl(IUnitImpl* hero);
  // The current hero died: the next living hero in cyclic order takes over.
  void InformAboutDeath(IUnitImpl* hero);
  // A hero came back while the current one is dead: it becomes current.
  void InformAboutRevive(IUnitImpl* hero);
  bool IsControlByPlayer(EntityId id) const { return CurrentHeroId() == id; }
  ActiveHeroChangedEvent& OnActiveHeroChanged() { return mOnActiveHeroChanged; }

 private:
  bool SetCurrentId(int32_t id);

  PlayerRole mRole;
  int32_t mIdx = -1;
  std::vector<IUnitImpl*> mHeroes;
  ActiveHeroChangedEvent mOnActiveHeroChanged;
};

class IClientDB {
 public:
  virtual ~IClientDB() = default;
  virtual ActiveHeroChangedEvent::Subscription SubscribeOnActiveHeroChanged(ActiveHeroChangedEvent::Handler h) = 0;
  virtual bool UnsubscribeOnActiveHeroChanged(ActiveHeroChangedEvent::Subscription s) = 0;
  virtual bool IsControlByPlayer(PlayerRole role, EntityId id) const = 0;
};

class ICheatSupportClientDB {
 public:
  virtual ~ICheatSupportClientDB() = default;
  virtual ControllableHeroes* GetPlayerRoleControlledHeroSet(PlayerRole role) const = 0;
};

class ClientDB final : public IClientDB, public Common::IClientDbInfo, public ICheatSupportClientDB {
 public:
  class IClientInfo {
   public:
    virtual ~IClientInfo() = default;
    virtual PlayerRole Role() const = 0;
    virtual Trusted::ControllableHeroes& ControllableHeroes() const = 0;
    virtual Time DisconnectedTime() const = 0;
    virtual AfkState LastAfkState() const = 0;
    virtual bool IsConnected() const = 0;
    virtual bool IsPlayerBot() const = 0;
  };

  class ClientInfo final : public IClientInfo {
   public:
    ClientInfo(PlayerRole role, bool isPlayerBot)
        : mRole(role), mIsPlayerBot(isPlayerBot), mControllableHeroes(std::make_unique<Trusted::ControllableHeroes>(role)) {}
    PlayerRole Role() const override { return mRole; }
    Trusted::ControllableHeroes& ControllableHeroes() const override { return *mControllableHeroes; }
    Time DisconnectedTime() const override { return mDisconnectedTime; }
    AfkState LastAfkState() const override { return mLastAfkState; }
    bool IsConnected() const override { return mIsConnected; }
    bool IsPlayerBot() const override { return mIsPlayerBot; }
    Time LastCommandBlockTime() const { return mLastCommandBlockTime; }

   private:
    friend class ClientDB;
    PlayerRole mRole;
    bool mIsConnected = false;
    Time mDisconnectedTime = Time::Zero();
    Time mLastCommandBlockTime = Time::Zero();
    AfkState mLastAfkState = AfkState::Active;
    bool mIsPlayerBot;
    std::unique_ptr<Trusted::ControllableHeroes> mControllableHeroes;
  };

  // One record per role of the topology; `world` gives the tick end that
  // failed refreshes answer.
  ClientDB(const Battle::IWorldView& world, const Common::BattleTopology& topology);
  ClientDB(const ClientDB&) = delete;
  ClientDB& operator=(const ClientDB&) = delete;

  ActiveHeroChangedEvent::Subscription SubscribeOnActiveHeroChanged(ActiveHeroChangedEvent::Handler h) override {
    return mOnActiveHeroChanged.Add(std::move(h));
  }
  bool UnsubscribeOnActiveHeroChanged(ActiveHeroChangedEvent::Subscription s) override {
    return mOnActiveHeroChanged.Remove(s);
  }
  bool IsControlByPlayer(PlayerRole role, EntityId id) const override;
  bool IsConnected(PlayerRole role) const override;
  ControllableHeroes* GetPlayerRoleControlledHeroSet(PlayerRole role) const override;

  void Connect(PlayerRole role, Time lastCommandBlockTime);
  void Disconnect(PlayerRole role, Time time);
  // The role's logic time advanced by the block: the new time, or the tick
  // end (with an assertion) for a role unknown or not connected.
  Time ProcessCommandBlock(PlayerRole role, DeltaTime cmdBlockLength);
  void SetAfkState(PlayerRole role, AfkState afkState);
  ClientInfo* FindClient(PlayerRole role) const;
  const IClientInfo* Find(PlayerRole role) const { return FindClient(role); }
  int32_t ConnectedClientCount() const;
  // The connected records in role order.
  std::vector<const IClientInfo*> EnumerateConnected() const;
  // Every record in role order.
  const std::vector<std::unique_ptr<ClientInfo>>& Clients() const { return mClients; }
  // God's peer left the battle for good (the relay said so): its part
  // passes to a player's peer (PeerOwnership::ActingGod).
  bool GodLeft() const { return mGodLeft; }
  void SetGodLeft() { mGodLeft = true; }

 private:
  const Battle::IWorldView& mWorld;
  std::vector<std::unique_ptr<ClientInfo>> mClients;
  ActiveHeroChangedEvent mOnActiveHeroChanged;
  bool mGodLeft = false;
};

// Moves and casts stay on this peer; every other command is recorded for
// the peers first.
class CommandQueueWriterFiltered final : public CommandWriter {
 public:
  CommandQueueWriterFiltered(CommandWriter& core, CommandWriter& coreOther) : mCore(core), mCoreOther(coreOther) {}
  void Push(Common::Commands::CommandData* cmd) override;

 private:
  CommandWriter& mCore;
  CommandWriter& mCoreOther;
};

}  // namespace Shared::Battle::Trusted
