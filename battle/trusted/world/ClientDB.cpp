/*
 * Keeps the battle's roles, their connection state and the hero each one controls. The ClientDB
 * constructor makes the records, and later calls find a record by role and read or change it.
 * Inside a record, the hero set holds an index into its hero list; SetCurrentId alone moves that
 * index and raises the set's event, which ClientDB passes on to its own subscribers. The command
 * writer at the end stands apart and only sorts commands into two queues.
 */
#include "battle/trusted/world/ClientDB.h"

#include <algorithm>

#include "battle/common/descriptions/UnitClass.h"
#include "battle/common/entities/IWorld.h"
#include "core/diag/Diagnostics.h"

namespace Shared::Battle::Trusted {

using DBG::Diagnostics;

EntityId ControllableHeroes::CurrentHeroId() const {
  IUnitImpl* hero = CurrentHero();
  return hero != nullptr ? hero->Id() : EntityId::Invalid;
}

std::vector<EntityId> ControllableHeroes::ListControllableUnits() const {
  std::vector<EntityId> ids;
  ids.reserve(mHeroes.size());
  // No null check is needed, since Registrate refuses null heroes.
  for (IUnitImpl* hero : mHeroes) ids.push_back(hero->Id());
  return ids;
}

void ControllableHeroes::Registrate(IUnitImpl* hero) {
  if (hero == nullptr || !hero->ClassType().Matches(Common::UnitClassType::Hero, false)) {
    Diagnostics::Assert(false);
    return;
  }
  Diagnostics::Assert(std::find(mHeroes.begin(), mHeroes.end(), hero) == mHeroes.end());
  mHeroes.push_back(hero);
  // Index -1 means no hero yet, so the first hero goes through SetCurrentId(0) and subscribers get
  // (role, null, hero). Later heroes leave the index alone and only announce that the list has
  // grown.
  if (mIdx == -1) {
    SetCurrentId(0);
  } else {
    IUnitImpl* current = CurrentHero();
    mOnActiveHeroChanged.Invoke(mRole, current, current);
  }
}

bool ControllableHeroes::AssumeControl(int32_t slotId) {
  if (mHeroes.empty()) return false;
  if (slotId >= 0 && size_t(slotId) < mHeroes.size()) {
    // A dead hero cannot be chosen by index. False also comes back for the slot already current,
    // because SetCurrentId reports a change and not success.
    if (!mHeroes[size_t(slotId)]->IsAlive()) return false;
    return SetCurrentId(slotId);
  }
  Diagnostics::Assert(false);
  return SetCurrentId(0);
}

bool ControllableHeroes::AssumeControl(IUnitImpl* hero) {
  const auto it = std::find(mHeroes.begin(), mHeroes.end(), hero);
  if (it == mHeroes.end()) return false;
  return SetCurrentId(int32_t(it - mHeroes.begin()));
}

void ControllableHeroes::InformAboutDeath(IUnitImpl* hero) {
  const bool sameRole = hero != nullptr && hero->Role() == mRole;
  Diagnostics::Assert(sameRole);
  if (!sameRole || hero != CurrentHero()) return;
  const int32_t count = int32_t(mHeroes.size());
  // Starting at 1 skips the dead hero itself, and the modulo wraps around: with three heroes and
  // mIdx 2, index 0 is tried and then 1. If nobody lives, the index stays on the dead hero until
  // InformAboutRevive moves it.
  for (int32_t i = 1; i < count; ++i) {
    const int32_t index = (mIdx + i) % count;
    if (mHeroes[size_t(index)]->IsAlive()) {
      SetCurrentId(index);
      return;
    }
  }
}

void ControllableHeroes::InformAboutRevive(IUnitImpl* hero) {
  const bool sameRole = hero != nullptr && hero->Role() == mRole;
  Diagnostics::Assert(sameRole);
  if (!sameRole) return;
  IUnitImpl* current = CurrentHero();
  // A living current hero keeps control when another one revives.
  if (current == nullptr || current->IsAlive()) return;
  const auto it = std::find(mHeroes.begin(), mHeroes.end(), hero);
  if (it != mHeroes.end()) SetCurrentId(int32_t(it - mHeroes.begin()));
}

bool ControllableHeroes::SetCurrentId(int32_t id) {
  Diagnostics::Assert(!mHeroes.empty());
  if (mHeroes.empty() || id == mIdx) return false;
  // The previous hero must be read before mIdx moves. The event comes after the move, so a handler
  // that asks for the current hero already gets the new one.
  IUnitImpl* previous = CurrentHero();
  mIdx = id;
  mOnActiveHeroChanged.Invoke(mRole, previous, CurrentHero());
  return true;
}

ClientDB::ClientDB(const Battle::IWorldView& world, const Common::BattleTopology& topology) : mWorld(world) {
  Common::RoleEnumerable* roles = topology.AllRoles();
  for (int32_t i = 0; i < roles->Count(); ++i) {
    const PlayerRole role = (*roles)[i];
    // A serialized player id below zero marks a bot: -1 gives true, 0 gives false.
    const bool isBot = topology.FindPlayer(role).SerializeTo() < 0;
    auto record = std::make_unique<ClientInfo>(role, isBot);
    // The handler captures this, so the register must stay at its address; its deleted copy
    // operations keep it there.
    record->ControllableHeroes().OnActiveHeroChanged().Add(
        [this](PlayerRole r, IUnitImpl* prev, IUnitImpl* next) { mOnActiveHeroChanged.Invoke(r, prev, next); });
    mClients.push_back(std::move(record));
  }
  roles->Release();
}

ClientDB::ClientInfo* ClientDB::FindClient(PlayerRole role) const {
  for (const auto& client : mClients) {
    if (client->mRole == role) return client.get();
  }
  return nullptr;
}

bool ClientDB::IsControlByPlayer(PlayerRole role, EntityId id) const {
  const ClientInfo* client = FindClient(role);
  return client != nullptr && client->ControllableHeroes().IsControlByPlayer(id);
}

bool ClientDB::IsConnected(PlayerRole role) const {
  const ClientInfo* client = FindClient(role);
  return client != nullptr && client->mIsConnected;
}

ControllableHeroes* ClientDB::GetPlayerRoleControlledHeroSet(PlayerRole role) const {
  const ClientInfo* client = FindClient(role);
  return client != nullptr ? &client->ControllableHeroes() : nullptr;
}

void ClientDB::Connect(PlayerRole role, Time lastCommandBlockTime) {
  ClientInfo* client = FindClient(role);
  if (client == nullptr) return;
  Diagnostics::Assert(!client->mIsConnected, "Multiple reconnection for role {0}", role.ToString());
  client->mIsConnected = true;
  // Sets the starting point of the role's logic time, to which ProcessCommandBlock adds.
  client->mLastCommandBlockTime = lastCommandBlockTime;
  client->mLastAfkState = AfkState::Active;
}

void ClientDB::Disconnect(PlayerRole role, Time time) {
  ClientInfo* client = FindClient(role);
  if (client == nullptr) return;
  Diagnostics::Assert(client->mIsConnected, "Multiple disconnection for role {0}", role.ToString());
  client->mIsConnected = false;
  client->mDisconnectedTime = time;
}

Time ClientDB::ProcessCommandBlock(PlayerRole role, DeltaTime cmdBlockLength) {
  ClientInfo* client = FindClient(role);
  if (client == nullptr) {
    Diagnostics::Assert(false, "Can't refresh player role {0}", role.ToString());
    return mWorld.TickEnd();
  }
  if (!client->mIsConnected) {
    Diagnostics::Assert(false, "Attempt to refresh disconnected role {0}", role.ToString());
    return mWorld.TickEnd();
  }
  // Block lengths add up: a clock at 10 s given blocks of 0.5 s and 0.25 s answers 10.5 s and then
  // 10.75 s.
  client->mLastCommandBlockTime = client->mLastCommandBlockTime + cmdBlockLength;
  return client->mLastCommandBlockTime;
}

void ClientDB::SetAfkState(PlayerRole role, AfkState afkState) {
  ClientInfo* client = FindClient(role);
  if (client == nullptr) {
    Diagnostics::Assert(false, "Can't refresh player role {0}", role.ToString());
    return;
  }
  client->mLastAfkState = afkState;
}

int32_t ClientDB::ConnectedClientCount() const {
  int32_t count = 0;
  for (const auto& client : mClients) count += client->mIsConnected ? 1 : 0;
  return count;
}

std::vector<const ClientDB::IClientInfo*> ClientDB::EnumerateConnected() const {
  std::vector<const IClientInfo*> out;
  for (const auto& client : mClients) {
    if (client->mIsConnected) out.push_back(client.get());
  }
  return out;
}

void CommandQueueWriterFiltered::Push(Common::Commands::CommandData* cmd) {
  if (cmd == nullptr) return;
  const int32_t type = cmd->Type();
  if (type == Common::Commands::CommandType::Move || type == Common::Commands::CommandType::Cast) {
    mCoreOther.Push(cmd);
  } else {
    mCore.Push(cmd);
  }
}

}  // namespace Shared::Battle::Trusted
