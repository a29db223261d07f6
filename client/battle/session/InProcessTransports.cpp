/*
 * Carries commands and messages between the client's and the trusted side of a battle inside one
 * process. AsyncTransport keeps the connection flag and turns each trusted message into its client
 * form before ProcessMessage, which the memory transport batches into ticks and the void transport
 * delivers on the spot. In MemoryTransport the two threads meet in pipes, atomics and one mutex;
 * spare blocks belong to the client's thread, spare arrays to the trusted one. Pooled objects
 * travel home: blocks through a return pipe, message arrays aboard the next command block. Each
 * side closes on its own, and the destructor runs after both.
 */
#include "client/battle/session/InProcessTransports.h"

#include <exception>
#include <stdexcept>
#include <typeinfo>

#include "battle/common/commands/Commands.h"
#include "battle/trusted/world/ReplayTransports.h"
#include "core/TypeName.h"
#include "core/diag/Diagnostics.h"
#include "core/pools/Lists.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"

namespace Mixed {

namespace {

// A null pointer fails the cast just as a command that is not releasable does, so callers may pass
// empty slots.
void ReleaseCommand(Common::Commands::ICommandDataCtl* command) {
  if (auto* releasable = dynamic_cast<Shared::IReleasable*>(command)) releasable->Release();
}

// A pooled copy of a client command from the calling thread's pool,
// through its own wire form; null when the type has no pooled constructor
// or does not copy.
Common::Commands::CommandData* CopyOnThisThread(Common::Commands::CommandData& original) {
  // typeid of a reference gives the dynamic type, so the constructor found is the one for the
  // concrete command, not for CommandData.
  Serializer::IModelConstructor* constructor = Serializer::ModelFactory::FindConstructor(typeid(original));
  if (constructor == nullptr) return nullptr;
  Serializer::ModelRef<Serializer::IDataStruct> made = constructor->ConstructRef();
  Shared::IReleasable* pooled = nullptr;
  Serializer::IDataStruct* raw = made.Detach(pooled);
  auto* copy = dynamic_cast<Common::Commands::CommandData*>(raw);
  // A copy is usable only if it is a command, comes from a pool and has exactly the original's
  // type. Otherwise it is given back in the way it was made: released if pooled, deleted if not.
  if (copy == nullptr || pooled == nullptr || typeid(*copy) != typeid(original)) {
    if (pooled != nullptr) {
      pooled->Release();
    } else {
      delete raw;
    }
    return nullptr;
  }
  try {
    Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
    // Thrown only to reach the catch below, so that a refused write, a refused read and a
    // serializer's own exception share one cleanup.
    if (!original.Serialize(writer)) throw std::runtime_error("not written");
    const std::vector<uint8_t> bytes = writer.ToArray();
    Serializer::DataReader reader;
    reader.Reader.Reset(bytes, 0, -1);
    if (!copy->Serialize(reader)) throw std::runtime_error("not read");
  } catch (const std::exception& e) {
    Shared::Log::e("Client command {0} not copied for the trusted side: {1}", Shared::TypeNameOf(typeid(original)), e);
    // The copy may be half filled by now. It goes back to the pool, and the caller, seeing null,
    // passes the original on instead.
    copy->Release();
    return nullptr;
  }
  return copy;
}

// Gives a trusted tick's messages back and drops the tick.
void DropTick(Shared::Protocol::TrustedLogicTickData* tick) {
  if (tick == nullptr) return;
  tick->GetMessages().clear();
  delete tick;
}

}  // namespace

// --- Helpers ------------------------------------------------------------------------------

Serializer::ModelRef<Serializer::IDataStruct> MixedTransportHelper::MessageToUntrusted(Common::LogicMessage* msg) {
  if (msg == nullptr) return nullptr;
  // Type info lives as long as the program, so this reference still serves the log lines after the
  // message itself has been given up.
  const std::type_info& type = typeid(*msg);
  Serializer::IModelConstructor* constructor = Serializer::ModelFactory::FindConstructor(type);
  // Ownership is taken before the constructor is checked, so that the early returns below also
  // give the message back.
  Serializer::ModelRef<Serializer::IDataStruct> source = Serializer::ModelRef<Serializer::IDataStruct>::FromPool(msg);
  if (constructor == nullptr) {
    Shared::Log::e("Unprocessed message detected: {0}", Shared::TypeNameOf(type));
    return nullptr;
  }
  Serializer::ModelRef<Serializer::IDataStruct> made;
  try {
    made = constructor->ConstructRefFrom(std::move(source));
  } catch (const std::exception& e) {
    Shared::Log::e("Unprocessed message detected: {0} ({1})", Shared::TypeNameOf(type), e);
    return nullptr;
  }
  // Something was built, but the client could not handle it as a logic message; the reference
  // drops it on return.
  if (dynamic_cast<Client::Battle::Untrusted::ILogicMessage*>(made.get()) == nullptr) return nullptr;
  return made;
}

// The verdict is returned as well as asserted, so a caller can still reject the command where the
// assertion does not stop the program.
bool GetTrustedCommandHelper::CheckTrustedCommand(const Common::Commands::ICommandDataCtl& command) {
  const int32_t type = command.Type();
  const bool accepted = Common::Commands::CommandType::AcceptedFromClient(type);
  DBG::Diagnostics::Assert(accepted, "A client command of type {0} is not for the trusted side", type);
  return accepted;
}

// --- AsyncTransport -------------------------------------------------------------------------

void AsyncTransport::FakeConnect() {
  if (IsConnected()) {
    Shared::Log::e("Player already connected!");
    return;
  }
  ClientRoleHolder.push_back(ClientRole);
  // Connected before the trusted world hears of it: what it sends its new
  // client at once (the greeting, the entities so far) must reach it.
  mIsConnected.store(true, std::memory_order_release);
  OnConnect.Invoke(ClientRole);
}

// The flag falls last: handlers of OnDisconnect still find the transport connected, so what they
// send is not dropped by DoSendEvent. A call when not connected does nothing.
void AsyncTransport::Disconnect() {
  if (!IsConnected()) return;
  ClientRoleHolder.clear();
  OnDisconnect.Invoke(ClientRole);
  mIsConnected.store(false, std::memory_order_release);
}

// A void pointer forgets its type, so each branch first converts to the very type asked for, and
// the caller must cast back to that same type. The dynamic casts give null when this object is
// another kind: a VoidTransport asked for MemoryTransport answers null.
void* AsyncTransport::QueryImplementator(std::type_index type) {
  if (type == typeid(AsyncTransport)) return this;
  if (type == typeid(Common::ITrustedSideTransport)) return static_cast<Common::ITrustedSideTransport*>(this);
  if (type == typeid(IUntrustedSideTransport)) return static_cast<IUntrustedSideTransport*>(this);
  if (type == typeid(MemoryTransport)) return dynamic_cast<MemoryTransport*>(this);
  if (type == typeid(VoidTransport)) return dynamic_cast<VoidTransport*>(this);
  if (type == typeid(IUntrustedMixedSideTransport)) return dynamic_cast<IUntrustedMixedSideTransport*>(this);
  return nullptr;
}

// Takes over the message on every path: it is either passed on or released here, so the caller
// must not touch it afterwards.
void AsyncTransport::SendEvent(PlayerRole receiver, Common::LogicMessage* msg) {
  if (receiver == ClientRole) {
    DoSendEvent(msg);
  } else if (msg != nullptr) {
    msg->Release();
  }
}

// Only one client sits behind this transport, so a broadcast is at most one send, made when the
// team includes that client's role.
void AsyncTransport::BroadcastEvent(const Common::BattleTeam& teamId, Common::LogicMessage* msg) {
  if (teamId.HasPlayer(ClientRole)) {
    DoSendEvent(msg);
  } else if (msg != nullptr) {
    msg->Release();
  }
}

void AsyncTransport::DoSendEvent(Common::LogicMessage* msg) {
  if (msg == nullptr) return;
  if (!IsConnected()) {
    msg->Release();
    return;
  }
  Serializer::ModelRef<Serializer::IDataStruct> client = MixedTransportHelper::MessageToUntrusted(msg);
  // A message without a client form came back as null and is skipped; the sender is not told.
  if (client) ProcessMessage(std::move(client));
}

// --- MemoryTransport's return pipe -------------------------------------------------------------

void MemoryTransport::DataPipeWithMessageReturn::ReleaseMessages(MessageArray& messages) {
  if (messages.empty()) return;
  mReturnedMessages.push_back(std::move(messages));
  // A moved-from vector may hold anything, so this makes sure that the caller gets an empty one
  // back.
  messages.clear();
}

void MemoryTransport::DataPipeWithMessageReturn::SendData(Block data, Time time) {
  DataChunk chunk;
  chunk.Data = data;
  if (!mReturnedMessages.empty()) {
    // Every waiting array rides along, in the order they came back.
    chunk.Messages = std::move(mReturnedMessages.front());
    // Starts at 1 because the first array was moved whole. Waiting arrays of 4, 2 and 3 messages
    // thus leave as one array of 9.
    for (size_t i = 1; i < mReturnedMessages.size(); ++i) {
      for (auto& message : mReturnedMessages[i]) chunk.Messages.push_back(std::move(message));
    }
    mReturnedMessages.clear();
  }
  mPipe.SendData(std::move(chunk), time);
}

// Besides the block, this takes in the messages that rode along: they are released on the
// extracting thread, and their emptied array joins the spares if it has storage. True with null
// data is possible, for a chunk that carried arrays only.
bool MemoryTransport::DataPipeWithMessageReturn::TryExtractTillTime(Time time, Block& data, Time& dataTime,
                                                                     std::vector<MessageArray>& spare) {
  DataChunk chunk;
  if (!mPipe.TryExtractTillTime(time, chunk, dataTime)) {
    data = nullptr;
    return false;
  }
  chunk.Messages.clear();
  if (chunk.Messages.capacity() > 0) spare.push_back(std::move(chunk.Messages));
  data = chunk.Data;
  return true;
}

// For arrays that never found a block to ride on; their messages are released on the calling
// thread.
void MemoryTransport::DataPipeWithMessageReturn::ReleaseWaiting() {
  for (MessageArray& messages : mReturnedMessages) messages.clear();
  mReturnedMessages.clear();
}

// --- MemoryTransport ------------------------------------------------------------------------------

MemoryTransport::MemoryTransport(PlayerRole clientRole) : AsyncTransport(clientRole) { TakeOutgoingArray(); }

MemoryTransport::~MemoryTransport() {
  // Both sides are done: what is left goes on this thread.
  TickBlock tick = nullptr;
  Time stamp;
  while (mTrustedToUntrustedPipe.TryExtractTillTime(Time::Infinity(), tick, stamp)) DropTick(tick);
  mUntrustedToTrustedPipe.DestroyTrusted(mSpareArrays, [this](Block block) { KeepBlock(block); });
  mUntrustedToTrustedPipe.ReleaseWaiting();
  mOutgoingMessages.clear();
  ReleaseReturnedCommands();
  // Must come last: the pipe's leftovers and the returned blocks were both put into this list by
  // the steps above.
  for (Block block : mSpareBlocks) delete block;
  mSpareBlocks.clear();
}

void MemoryTransport::KeepBlock(Block block) {
  // Counts commands, not slots: a block of 4 slots with one left empty by a rejected command adds
  // 3. It has to run before the clear.
  for (const CommandRef& ref : block->Commands()) {
    if (ref) ++mCommandsReturned;
  }
  // Keeps its capacity for the next commands.
  block->Commands().clear();
  mSpareBlocks.push_back(block);
}

// For the client's thread, which owns the spare blocks. Clearing them in KeepBlock releases the
// commands on the side that sent them.
void MemoryTransport::ReleaseReturnedCommands() {
  Block back = nullptr;
  Time stamp;
  while (mBlockReturnPipe.TryExtractTillTime(Time::Infinity(), back, stamp)) {
    if (back != nullptr) KeepBlock(back);
  }
}

// Reuses the block kept last and makes a new one only when none is spare. The third block made,
// for example, raises the reserve to 3.
MemoryTransport::Block MemoryTransport::TakeBlock() {
  if (mSpareBlocks.empty()) {
    ++mBlocksMade;
    // Room for every block there is, so that keeping one never allocates.
    mSpareBlocks.reserve(size_t(mBlocksMade));
    return new Shared::Battle::UntrustedLogicTickData();
  }
  Block block = mSpareBlocks.back();
  mSpareBlocks.pop_back();
  return block;
}

// Leaves the outgoing array empty with storage ready, from a spare if there is one. Only the
// trusted side may call it, since the spares are not locked.
void MemoryTransport::TakeOutgoingArray() {
  if (!mSpareArrays.empty()) {
    mOutgoingMessages = std::move(mSpareArrays.back());
    mSpareArrays.pop_back();
    mOutgoingMessages.clear();
  } else {
    mOutgoingMessages = MessageArray();
    mOutgoingMessages.reserve(15);
  }
}

// Turns the blocks stamped up to the end of the tick into one client entry; later ones stay in the
// pipe. The entry is added even when no block came, so the list holds one client with possibly no
// ticks.
Shared::List<Common::ClientInfo>* MemoryTransport::ExtractClientsCommands(TimeSpan tickSpan) {
  Shared::List<Common::ClientInfo>* clients = Shared::Lists<Common::ClientInfo>::Allocate();
  Common::ClientInfo info;
  info.Role = ClientRole;
  Block block = nullptr;
  Time stamp;
  while (mUntrustedToTrustedPipe.TryExtractTillTime(tickSpan.End(), block, stamp, mSpareArrays)) {
    // The client's closing chunk has no block; its arrays were already taken in by the extraction.
    if (block == nullptr) continue;
    // The trusted world keeps and frees its blocks on this thread: it gets
    // a block of its own, and the client's goes home holding the commands it sent.
    std::vector<CommandRef> copies;
    copies.reserve(block->Commands().size());
    for (auto& ref : block->Commands()) {
      Common::Commands::CommandData* copy = ref ? CopyOnThisThread(*ref) : nullptr;
      if (copy == nullptr) {
        copies.push_back(std::move(ref));  // empty, or goes on as it came
      } else {
        copies.push_back(CommandRef::FromPool(copy));
      }
    }
    auto own = std::make_unique<Shared::Battle::UntrustedLogicTickData>();
    own->Init(block->TickId(), block->Length(), std::move(copies));
    own->SetCreationTime(block->CreationTime());
    own->SetOpponentCreationTime(block->OpponentCreationTime());
    info.ticksData.push_back(std::move(own));
    // Has to follow the last read of the block: once it is in the pipe, the client's thread may
    // clear and refill it.
    mBlockReturnPipe.SendData(block, Time::Zero());
  }
  clients->push_back(std::move(info));
  return clients;
}

// Only collects: the messages wait here until SendTickData ships them as one tick.
void MemoryTransport::ProcessMessage(Serializer::ModelRef<Serializer::IDataStruct> msg) {
  mOutgoingMessages.push_back(std::move(msg));
}

void MemoryTransport::SendTickData(Shared::ID<Common::LogicTick> tickId, TimeSpan tickSpan, Time gameTime) {
  auto* tick = new Shared::Protocol::TrustedLogicTickData(tickId, tickSpan.End(), gameTime, std::move(mOutgoingMessages));
  // The tick took the array with it, so a new one is set up at once, also when the tick is dropped
  // just below.
  TakeOutgoingArray();
  if (mTrustedClosed.load(std::memory_order_acquire)) {
    DropTick(tick);
    return;
  }
  // Counted before it is sent. The other way round, the client could take the tick and subtract it
  // first, and the count would fall below the true number.
  mUndeliveredTicks.fetch_add(1, std::memory_order_acq_rel);
  mTrustedToUntrustedPipe.SendData(tick, tickSpan.End());
}

// The order matters: after the disconnect new events are released at once, and after the flag new
// ticks are dropped, so the drain below leaves nothing that a later send could add to.
void MemoryTransport::CloseTrusted() {
  Disconnect();
  mTrustedClosed.store(true, std::memory_order_release);
  {
    // Never at the same time as the client's extraction.
    std::lock_guard<std::mutex> guard(mConsumerGuard);
    TickBlock tick = nullptr;
    Time stamp;
    while (mTrustedToUntrustedPipe.TryExtractTillTime(Time::Infinity(), tick, stamp)) {
      mUndeliveredTicks.fetch_sub(1, std::memory_order_acq_rel);
      DropTick(tick);
    }
  }
  // Messages collected since the last tick have no tick to go with any more.
  mOutgoingMessages.clear();
  // The arrays the client sent back so far go back here, on this thread;
  // the blocks still on their way go home with their commands.
  TakeReturned();
}

void MemoryTransport::SendCommands(const Shared::Battle::IWorld& provider, const ICommandReader& commands) {
  // Runs before anything is released or moved, also after the client has closed, so the callback
  // sees the commands intact.
  if (OnCommandsSent) OnCommandsSent(provider, commands);
  const int32_t count = commands.Count();
  if (mClientClosed.load(std::memory_order_acquire)) {
    for (int32_t i = 0; i < count; ++i) ReleaseCommand(commands[i]);
    return;
  }
  Block block = TakeBlock();
  // Borrows the block's own vector so that its capacity is used again.
  std::vector<CommandRef> array = std::move(block->Commands());
  array.clear();
  // One slot for each command, empty at first. With 3 commands and the second rejected, slots 0
  // and 2 are filled and slot 1 stays empty, so positions still match the reader's. The test keeps
  // a negative count from turning into a huge size.
  array.resize(size_t(count > 0 ? count : 0));
  for (int32_t i = 0; i < count; ++i) {
    Common::Commands::ICommandDataCtl* command = commands[i];
    if (command == nullptr) continue;
    auto* data = dynamic_cast<Common::Commands::CommandData*>(command);
    if (data == nullptr || !GetTrustedCommandHelper::CheckTrustedCommand(*command)) {
      ReleaseCommand(command);
      continue;
    }
    array[size_t(i)] = CommandRef::FromPool(data);
  }
  block->Init(provider.TickId(), provider.TickSpan().Length(), std::move(array));
  block->SetCreationTime(Shared::DateTime());
  block->SetOpponentCreationTime(Shared::DateTime());
  // Stamped with the end of the tick, the same measure by which ExtractClientsCommands decides
  // what is due.
  mUntrustedToTrustedPipe.SendData(block, provider.TickSpan().End());
}

// The span is ignored: every tick that has arrived is handed over. Returned blocks are collected
// first, so the next SendCommands can reuse them.
IUntrustedSideTransport::TickEnumerable* MemoryTransport::EnumerateTrustedLogicTicks(TimeSpan) {
  ReleaseReturnedCommands();
  TickEnumerable* ticks = Shared::ObjectPool<TickEnumerable>::Allocate();
  // CloseTrusted drains this same pipe from the other side, and the lock keeps the two loops
  // apart.
  std::lock_guard<std::mutex> guard(mConsumerGuard);
  TickBlock tick = nullptr;
  Time stamp;
  while (mTrustedToUntrustedPipe.TryExtractTillTime(Time::Infinity(), tick, stamp)) {
    mUndeliveredTicks.fetch_sub(1, std::memory_order_acq_rel);
    ticks->Add(tick);
  }
  return ticks;
}

void MemoryTransport::CloseUntrusted() {
  // The exchange lets only the first call through, so the closing chunk cannot be sent twice.
  if (mClientClosed.exchange(true, std::memory_order_acq_rel)) return;
  ReleaseReturnedCommands();
  // A last chunk without a block takes the waiting arrays home: the trusted
  // thread takes them back, also after it closed, or the transport's end
  // drops them.
  if (mUntrustedToTrustedPipe.WaitingArrays() > 0) mUntrustedToTrustedPipe.SendData(nullptr, Time::Zero());
  // Set after the last send, with release order, so a thread that reads it with acquire order also
  // sees that chunk in the pipe.
  mClientDone.store(true, std::memory_order_release);
}

// For the trusted thread. Blocks go through the return pipe and not straight to KeepBlock, as the
// destructor does it, because the spare blocks belong to the client's thread.
void MemoryTransport::TakeReturned() {
  mUntrustedToTrustedPipe.DestroyTrusted(mSpareArrays,
                                         [this](Block block) { mBlockReturnPipe.SendData(block, Time::Zero()); });
}

// --- VoidTransport ------------------------------------------------------------------------------------

VoidTransport::VoidTransport(PlayerRole clientRole) : AsyncTransport(clientRole) {}

// Gives back commands that were sent but never extracted.
VoidTransport::~VoidTransport() { mTickData.Commands().clear(); }

// Holds one tick only: a second send before an extraction replaces the first. Unlike the memory
// transport it closes gaps, so 3 commands with one rejected become 2 entries.
void VoidTransport::SendCommands(const Shared::Battle::IWorld& provider, const ICommandReader& commands) {
  mCommands.clear();
  for (int32_t i = 0; i < commands.Count(); ++i) {
    Common::Commands::ICommandDataCtl* command = commands[i];
    if (command == nullptr) continue;
    auto* data = dynamic_cast<Common::Commands::CommandData*>(command);
    if (data == nullptr || !GetTrustedCommandHelper::CheckTrustedCommand(*command)) {
      // A rejected command is not carried, so it goes back here.
      ReleaseCommand(command);
      continue;
    }
    mCommands.push_back(Shared::Battle::UntrustedLogicTickData::CommandRef::FromPool(data));
  }
  mTickData.Init(provider.TickId(), provider.TickSpan().Length(), std::move(mCommands));
  mCommands.clear();
}

// Always yields one block, even if nothing was sent since the last call; it then repeats the last
// tick's id and length with no commands.
Shared::List<Common::ClientInfo>* VoidTransport::ExtractClientsCommands(TimeSpan) {
  Shared::List<Common::ClientInfo>* clients = Shared::Lists<Common::ClientInfo>::Allocate();
  Common::ClientInfo info;
  info.Role = ClientRole;
  auto block = std::make_unique<Shared::Battle::UntrustedLogicTickData>();
  block->Init(mTickData.TickId(), mTickData.Length(), std::move(mTickData.Commands()));
  mTickData.Commands().clear();
  info.ticksData.push_back(std::move(block));
  clients->push_back(std::move(info));
  return clients;
}

// Always empty, since messages reach the client directly through OnReceiveEvent and no ticks are
// queued.
IUntrustedSideTransport::TickEnumerable* VoidTransport::EnumerateTrustedLogicTicks(TimeSpan) {
  return Shared::ObjectPool<TickEnumerable>::Allocate();
}

void VoidTransport::ProcessMessage(Serializer::ModelRef<Serializer::IDataStruct> msg) {
  // Released when this returns, also when a handler raises.
  if (msg) OnReceiveEvent.Invoke(*msg);
}

// --- RandomCheckDrawTransport ---------------------------------------------------------------

Shared::List<Common::ClientInfo>* RandomCheckDrawTransport::ExtractClientsCommands(TimeSpan tickSpan) {
  (void)mRandom.Next(Shared::Battle::Trusted::ReplayHelper::RANDOM_CHECK_BOUND);
  // The number drawn above is thrown away, so the draw only moves the generator on by one step per
  // extraction; the commands come unchanged from the wrapped transport.
  return TrustedSideTransportWrapped::ExtractClientsCommands(tickSpan);
}

}  // namespace Mixed
