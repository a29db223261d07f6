/*
 * Stacks connection handling on top of a wrapped transport. The virtual layer keeps its own list
 * of connected roles, the injector adds a command queue for each role and merges the queued
 * commands into what the clients sent, and the concurrent layer carries requests over to
 * PrepareForTick. Connects and disconnects run from the most derived FireConnect or FireDisconnect
 * down to the base, which raises the event, so lists and queues are already up to date when
 * handlers run. The void transport stands alone and releases the messages it is given.
 */
#include "battle/common/tick/TrustedTransports.h"

#include <algorithm>

#include "log/Log.h"

namespace Shared::Battle::Common {

TransportVirtual::TransportVirtual(ITrustedSideTransport& trustedSideTransport)
    : TrustedSideTransportWrapped(trustedSideTransport) {
  // Clients that connected before this layer existed raise no event through it, so their roles are
  // copied here.
  for (const PlayerRole role : trustedSideTransport.EnumerateClients()) ClientsRoles.push_back(role);
}

void TransportVirtual::Connect(PlayerRole role) {
  if (std::find(ClientsRoles.begin(), ClientsRoles.end(), role) != ClientsRoles.end()) {
    Log::e("Try connect connected player!");
    return;
  }
  FireConnect(role);
}

void TransportVirtual::Disconnect(PlayerRole role) {
  if (std::find(ClientsRoles.begin(), ClientsRoles.end(), role) == ClientsRoles.end()) {
    Log::e("Player not connected!");
    return;
  }
  FireDisconnect(role);
}

void TransportVirtual::FireConnect(PlayerRole role) {
  ClientsRoles.push_back(role);
  TrustedSideTransportWrapped::FireConnect(role);
}

// Also reached by events of the wrapped transport, which do not pass the check in Disconnect, so
// an unlisted role is tolerated here.
void TransportVirtual::FireDisconnect(PlayerRole role) {
  const auto it = std::find(ClientsRoles.begin(), ClientsRoles.end(), role);
  if (it != ClientsRoles.end()) ClientsRoles.erase(it);
  TrustedSideTransportWrapped::FireDisconnect(role);
}

void TransportVirtual::Close() {
  // A handler may change the list: the roles as they were.
  const std::vector<PlayerRole> roles = ClientsRoles;
  // The event is raised directly instead of through FireDisconnect, so ClientsRoles stays complete
  // while the handlers run and is emptied in one step afterwards.
  for (const PlayerRole role : roles) mOnDisconnect.Invoke(role);
  ClientsRoles.clear();
  TrustedSideTransportWrapped::Close();
}

void* TransportVirtual::QueryImplementator(std::type_index type) {
  if (type == typeid(TransportVirtual)) return this;
  return TrustedSideTransportWrapped::QueryImplementator(type);
}

// ---------------------------------------------------------------------------

TransportInjector::TransportInjector(ITrustedSideTransport& trustedSideTransport)
    : TransportVirtual(trustedSideTransport) {
  // The roles copied by the base constructor never went through FireConnect of this class, so
  // their queues are made here.
  for (const PlayerRole role : ClientsRoles) mInjectedCommands.SetItem(role, new CommandQueue<Command>());
}

TransportInjector::~TransportInjector() {
  for (int32_t i = 0; i < mInjectedCommands.Count(); ++i) Drop(mInjectedCommands.EntryAt(i).Value);
  mInjectedCommands.Clear();
}

// Releases the commands still waiting and then deletes the queue; a pointer obtained earlier from
// GetCommandsInjector is dead afterwards.
void TransportInjector::Drop(CommandQueue<Command>* queue) {
  if (queue == nullptr) return;
  // Unsent commands go back to their pools with the queue.
  for (int32_t i = 0; i < queue->Count(); ++i) {
    if (Command cmd = (*queue)[i]) cmd->Release();
  }
  delete queue;
}

void TransportInjector::FireConnect(PlayerRole role) {
  CommandQueue<Command>** existing = mInjectedCommands.TryGet(role);
  if (existing != nullptr) {
    // A role that connects again starts with an empty queue; commands left from before are
    // released, not carried over.
    Drop(*existing);
    *existing = new CommandQueue<Command>();
  } else {
    mInjectedCommands.SetItem(role, new CommandQueue<Command>());
  }
  // Raised after the queue exists, so a connect handler can already call GetCommandsInjector for
  // this role.
  TransportVirtual::FireConnect(role);
}

void TransportInjector::FireDisconnect(PlayerRole role) {
  CommandQueue<Command>** existing = mInjectedCommands.TryGet(role);
  if (existing != nullptr) {
    Drop(*existing);
    mInjectedCommands.Remove(role);
  }
  TransportVirtual::FireDisconnect(role);
}

ICommandQueueWriter<TransportInjector::Command>* TransportInjector::GetCommandsInjector(PlayerRole role) {
  CommandQueue<Command>** queue = mInjectedCommands.TryGet(role);
  return queue != nullptr ? *queue : nullptr;
}

// Takes the clients' own blocks first and then adds at most one block per role, holding everything
// queued for it since the previous call.
List<ClientInfo>* TransportInjector::ExtractClientsCommands(TimeSpan tickSpan) {
  List<ClientInfo>* clients = TransportVirtual::ExtractClientsCommands(tickSpan);
  for (int32_t i = 0; i < mInjectedCommands.Count(); ++i) {
    const auto& entry = mInjectedCommands.EntryAt(i);
    CommandQueue<Command>& queue = *entry.Value;
    if (queue.Count() == 0) continue;
    std::vector<UntrustedLogicTickData::CommandRef> commands;
    commands.reserve(static_cast<size_t>(queue.Count()));
    for (int32_t c = 0; c < queue.Count(); ++c) {
      commands.push_back(UntrustedLogicTickData::CommandRef::FromPool(queue[c]));
    }
    // The pointers now belong to the refs in the new block, so the queue forgets them without
    // releasing, unlike Drop.
    queue.Clear();
    auto block = std::make_unique<UntrustedLogicTickData>();
    // The block answers to no tick of a client, hence the invalid id; its length is that of the
    // trusted tick.
    block->Init(ID<LogicTick>::Invalid, tickSpan.Length(), std::move(commands));
    ClientInfo* info = nullptr;
    for (ClientInfo& client : *clients) {
      if (client.Role == entry.Key) {
        info = &client;
        break;
      }
    }
    if (info != nullptr) {
      // Appended last, so injected commands stand behind the blocks the client itself sent.
      info->ticksData.push_back(std::move(block));
    } else {
      std::vector<std::unique_ptr<UntrustedLogicTickData>> blocks;
      blocks.push_back(std::move(block));
      // A role that sent nothing in this tick has no entry yet and gets one for the injected
      // block.
      clients->emplace_back(entry.Key, std::move(blocks));
    }
  }
  return clients;
}

void TransportInjector::Close() {
  for (int32_t i = 0; i < mInjectedCommands.Count(); ++i) Drop(mInjectedCommands.EntryAt(i).Value);
  mInjectedCommands.Clear();
  TransportVirtual::Close();
}

void* TransportInjector::QueryImplementator(std::type_index type) {
  if (type == typeid(TransportInjector)) return this;
  return TransportVirtual::QueryImplementator(type);
}

// ---------------------------------------------------------------------------

TransportInjectorConcurrent::TransportInjectorConcurrent(TransportVirtual& transportInjector)
    : TrustedSideTransportWrapped(static_cast<ITrustedSideTransport&>(transportInjector)),
      mTransportInjector(transportInjector) {}

void TransportInjectorConcurrent::PrepareForTick(IWorld& world) {
  TrustedSideTransportWrapped::PrepareForTick(world);
  std::pair<PlayerRole, RequestType> request;
  // Runs until the queue is empty, so a request put in by a connect or disconnect handler is still
  // carried out in this tick.
  while (mRequests.TryPop(request)) {
    if (request.second == RequestType::Connect) {
      // The connection is made on the virtual layer below; its event comes back up through the
      // subscription this wrapper holds on it.
      mTransportInjector.Connect(request.first);
    } else {
      mTransportInjector.Disconnect(request.first);
    }
  }
}

void* TransportInjectorConcurrent::QueryImplementator(std::type_index type) {
  if (type == typeid(TransportInjectorConcurrent)) return this;
  return TrustedSideTransportWrapped::QueryImplementator(type);
}

// ---------------------------------------------------------------------------

void* TrustedTransportVoid::QueryImplementator(std::type_index type) {
  if (type == typeid(TrustedTransportVoid)) return this;
  if (type == typeid(ITrustedSideTransport)) return static_cast<ITrustedSideTransport*>(this);
  if (type == typeid(IBaseUnknown)) return static_cast<IBaseUnknown*>(this);
  return nullptr;
}

void TrustedTransportVoid::SendEvent(PlayerRole, LogicMessage* msg) {
  // Sending hands the message over, so with no receiver it must be released here or it would not
  // return to its pool.
  if (msg != nullptr) msg->Release();
}

void TrustedTransportVoid::BroadcastEvent(const BattleTeam&, LogicMessage* msg) {
  if (msg != nullptr) msg->Release();
}

void TrustedTransportVoid::BroadcastEvent(LogicMessage* msg) {
  if (msg != nullptr) msg->Release();
}

}  // namespace Shared::Battle::Common
