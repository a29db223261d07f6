/*
 * Orders replicated frames by their dependency vectors, and holds the table that maps model
 * indexes to constructors. Send stamps a frame and broadcasts it; OnReceived queues one in its
 * sender's pipe. PrepareMessagesForApply moves frames whose dependencies are met into one shared
 * queue, from which ExtractNextMessage hands them out. The pipes share the own vector: each
 * release updates it and may unlock another pipe. The interpolated variant also makes a frame wait
 * for a time budget.
 */
#include "battle/common/sync/P2PSynchronizer.h"

#include <array>
#include <mutex>

#include "log/Log.h"

namespace Shared::LogicSynchronizer {

// Merges the vector of a frame being released, keeping the larger generation. Mismatches are
// logged but do not stop the merge: a jump from 5 to 7 logs an expected 6 and still stores 7.
template <class TRole>
void DependencyVector<TRole>::CombineWith(const DependencyVector& other) {
  const TRole sender = other.mRole;
  for (int32_t i = 0; i < other.mGenerations.Count(); ++i) {
    const auto& entry = other.mGenerations.EntryAt(i);
    const TRole r = entry.Key;
    const int32_t g = entry.Value;
    const int32_t* known = mGenerations.TryGet(r);
    if (known == nullptr) {
      // Send increments before it stamps, so a sender's first frame carries generation 1 about
      // itself.
      if (!(r == sender && g == 1)) {
        Log::e("Wrong first message. It must be sent by owner with zero generation. Received from '{0}' about '{1}' "
               "with generation '{2}'",
               sender.ToString(), r.ToString(), g);
      }
      mGenerations.SetItem(r, g);
      continue;
    }
    const int32_t f = *known;
    // The own count grows only through IncDependency; a peer's figure about this peer is checked
    // but not taken over.
    if (r == mRole) {
      if (f < g) Log::e("Wrong message generation. Received from '{0}' about me '{1}'.", sender.ToString(), r.ToString());
      continue;
    }
    if (r == sender) {
      if (g != f + 1) {
        Log::e("Wrong message generation. '{0}' sent about self. Received '{1}', expected '{2}'", sender.ToString(), g,
               f + 1);
      }
    } else if (g > f) {
      Log::e("Wrong message generation. Received from '{0}'. About '{1}'. Received '{2}', expected no more than '{3}'",
             sender.ToString(), r.ToString(), g, f);
    }
    mGenerations.SetItem(r, g > f ? g : f);
  }
}

// The header declares this instantiation extern and the body of CombineWith is visible only here,
// so another role type needs its own line.
template class DependencyVector<PlayerRole>;

}  // namespace Shared::LogicSynchronizer

namespace Shared::Battle::Trusted {

namespace {

using Buffer::IMemoryBufferHolder;

void ReleaseFrame(std::pair<IMemoryBufferHolder*, DeltaTime> item) {
  if (item.first != nullptr) item.first->Release();
}

// A row nobody filled: a distinct type per row (the factory keys by type),
// and no model to read into.
template <int N>
class UnregisteredRow final : public Serializer::IModelConstructor {
 public:
  struct Tag {};
  std::type_index FromType() const override { return typeid(Tag); }
  std::type_index ToType() const override { return typeid(Tag); }
  std::unique_ptr<Serializer::IDataStruct> Construct() const override {
    Log::e("Sync model '{0}' (index {1}) is not registered", P2PSyncModels::Names[N], N);
    return nullptr;
  }
  std::unique_ptr<Serializer::IDataStruct> Construct(std::unique_ptr<Serializer::IDataStruct> src) const override {
    return src;
  }
};

// Makes one creator per row, so that a run-time index can pick a compile-time type; the unary plus
// turns each captureless lambda into a plain function pointer.
template <int... N>
std::array<std::unique_ptr<Serializer::IModelConstructor> (*)(), sizeof...(N)> MakeUnregistered(
    std::integer_sequence<int, N...>) {
  return {+[]() -> std::unique_ptr<Serializer::IModelConstructor> { return std::make_unique<UnregisteredRow<N>>(); }...};
}

// Owns the registered constructors; every access to Rows takes Lock first.
struct ModelRows {
  std::mutex Lock;
  std::array<std::unique_ptr<Serializer::IModelConstructor>, P2PSyncModels::Count> Rows;
};

ModelRows& Rows() {
  static ModelRows rows;
  return rows;
}

// A constructor the table lends to each factory it builds.
class BorrowedConstructor final : public Serializer::IModelConstructor {
 public:
  // Does not own the inner constructor, so a registered row has to outlive the factories built
  // over it; ResetForTests ends that lifetime.
  explicit BorrowedConstructor(const Serializer::IModelConstructor* inner) : mInner(inner) {}
  std::type_index FromType() const override { return mInner->FromType(); }
  std::type_index ToType() const override { return mInner->ToType(); }
  std::unique_ptr<Serializer::IDataStruct> Construct() const override { return mInner->Construct(); }
  std::unique_ptr<Serializer::IDataStruct> Construct(std::unique_ptr<Serializer::IDataStruct> src) const override {
    return mInner->Construct(std::move(src));
  }
  Serializer::ModelRef<Serializer::IDataStruct> ConstructRef() const override { return mInner->ConstructRef(); }

 private:
  const Serializer::IModelConstructor* mInner;
};

}  // namespace

// The position is the model's index, so peers need the same order: a name inserted in the middle
// would renumber the rows after it.
const char* const P2PSyncModels::Names[P2PSyncModels::Count] = {
    "PlayerItem", "PlayerItems", "MetaRpgParam", "AbilityLevel", "UnitStaticDataConstructor",
    "UnitDynamicDataConstructor", "AiConfiguration", "MoveToCommandData", "SetActiveHeroCommandData",
    "TryCastAbilityCommandData", "TryCancelAbilityCommandData", "CheatCommandData", "UpdateAggroDataCommandData",
    "PlayerMessageCommandData", "TryGetTrustedUnitInfoCommandData", "SendAfkStateCommandData",
    "TryUpgradeAbilityCommandData", "TryChangeWeaponCommandData", "SendWpReachedCommandData", "RespawnCommandData",
    "UnknownCause", "AbilityCastCause", "CauseStack", "IDCause<IUnitSpawner>", "IDCause<IEntity>",
    "IDCause<IFatAlgorithmSData>", "PassiveAbilityCause", "UnitExistenceCause", "EventCause", "ImpactInvokeCause",
    "FatAlgorithmCause", "InitRestrictions", "PolymorphSData", "DamageAmplifyImpact", "DamageReduceImpact",
    "HealAmplifyImpact", "HealReduceImpact", "RpgParameterModifierImpact", "CheatRPGParam.CheatRPGParamImpact",
    "ShieldImpact", "AbilityCast", "CatchLethalDamageImpact", "CustomAnimImpact", "TotalRestrictionImpact",
    "DeathImpact", "DisarmImpact", "HideImpact", "InitRestrictionsImpact", "InvisibilityImpact",
    "InvulnerabilityImpact", "JumpImpact", "KnockImpact", "ReviveImpact", "RootImpact", "SilenceImpact",
    "StasisImpact", "UnaffectableImpact", "UncontrollableImpact", "UntargetableImpact", "PolymorphImpact",
    "SpawnProtectionImpact", "CheatToggleInvulnerability.GodModeInvulnerabilityImpact", "ChangeHPEvent",
    "KillingEvent", "LethalDamageEvent", "BaseStatus.StatusInfo", "BaseStatus.StatusStackableState", "HPChange",
    "StatusObjectData", "MaterialObjectData", "ButtonsLockObjectData", "CameraObjectData", "FxObjectData",
    "LifeTimeProvider", "PointTrajectory", "LineTrajectory", "ParabolicTrajectory", "MoveToTargetTrajectory",
    "ForceMovementImpact", "BehaviourImpact", "ImmunityImpact", "StatusImmunityImpact", "ForceImpact",
};

// Asks for index and name together, so a caller whose numbering has shifted is refused. The range
// test comes first because it guards the Names lookup, and name must not be null. On failure the
// constructor passed in is destroyed and the row keeps what it had.
bool P2PSyncModels::Register(int32_t index, const char* name,
                             std::unique_ptr<Serializer::IModelConstructor> constructor) {
  if (index < 0 || index >= Count || std::string(name) != Names[index]) {
    Log::e("Sync model row {0} is not '{1}'", index, name);
    return false;
  }
  ModelRows& rows = Rows();
  std::lock_guard<std::mutex> guard(rows.Lock);
  if (rows.Rows[static_cast<size_t>(index)]) {
    Log::e("Sync model row {0} '{1}' is registered already", index, name);
    return false;
  }
  rows.Rows[static_cast<size_t>(index)] = std::move(constructor);
  return true;
}

bool P2PSyncModels::IsRegistered(int32_t index) {
  if (index < 0 || index >= Count) return false;
  ModelRows& rows = Rows();
  std::lock_guard<std::mutex> guard(rows.Lock);
  return rows.Rows[static_cast<size_t>(index)] != nullptr;
}

// Appends one constructor per row in table order, with a placeholder for an empty row, since
// skipping one would shift the later indexes. A row registered afterwards does not reach factories
// already built.
std::unique_ptr<Serializer::ModelWrapperFactory> P2PSyncModels::ConstructModelFactory() {
  static const auto unregistered = MakeUnregistered(std::make_integer_sequence<int, Count>());
  auto factory = std::make_unique<Serializer::ModelWrapperFactory>();
  ModelRows& rows = Rows();
  std::lock_guard<std::mutex> guard(rows.Lock);
  for (int32_t i = 0; i < Count; ++i) {
    const auto& row = rows.Rows[static_cast<size_t>(i)];
    if (row) {
      factory->Append(std::make_unique<BorrowedConstructor>(row.get()));
    } else {
      factory->Append(unregistered[static_cast<size_t>(i)]());
    }
  }
  return factory;
}

void P2PSyncModels::ResetForTests() {
  ModelRows& rows = Rows();
  std::lock_guard<std::mutex> guard(rows.Lock);
  for (auto& row : rows.Rows) row.reset();
}

// ---------------------------------------------------------------------------

P2PSynchronizer::MessagesPipe::MessagesPipe(PlayerRole role, int32_t maxQueued)
    : mRole(role), mBuffer(ReleaseFrame), mMaxQueued(maxQueued) {}

void P2PSynchronizer::MessagesPipe::Destroy() { mBuffer.CloseValve(); }

// The early return means only the first reason is logged; Destroy closes the valve without an
// error.
void P2PSynchronizer::MessagesPipe::Close(const std::string& reason) {
  if (mBuffer.IsClosed()) return;
  Log::e("Sync frames of {0} are dropped from now on: {1}", mRole.ToString(), reason);
  mBuffer.CloseValve();
}

std::optional<DeltaTime> P2PSynchronizer::MessagesPipe::Peak() const {
  if (mBuffer.Count() == 0) return std::nullopt;
  return mBuffer.Head().second;
}

// With a maximum of 2400, a frame that arrives while 2400 wait is released and closes the pipe.
// Losing just one frame would leave a hole in the sender's generations. Once the pipe is closed
// the count test is skipped and Put disposes of the frame.
void P2PSynchronizer::MessagesPipe::PushData(Buffer::IMemoryBufferHolder* data, DeltaTime length) {
  if (!mBuffer.IsClosed() && mBuffer.Count() >= mMaxQueued) {
    ReleaseFrame({data, length});
    Close("more than " + std::to_string(mMaxQueued) + " frames wait for their dependencies");
    return;
  }
  mBuffer.Put({data, length});
}

// None means that the pipe is empty, its head still waits, or it was closed just now. Otherwise
// the caller owns data, whose front no longer holds the vector.
std::optional<DeltaTime> P2PSynchronizer::MessagesPipe::TryExtract(DependencyVector<PlayerRole>& selfVector,
                                                                   Buffer::IMemoryBufferHolder*& data) {
  data = nullptr;
  if (mBuffer.Count() == 0) return std::nullopt;
  // ReadFrom pops the vector off the buffer, so it may run only once per frame; mIsHead marks the
  // parsed copy as valid for later attempts.
  if (!mIsHead) {
    Buffer::IMemoryBufferHolder* head = mBuffer.Head().first;
    try {
      mHeadVector.ReadFrom(*head->ShowBufferUnsafe());
    } catch (const LogicSynchronizer::DependencyVectorException& e) {
      Close(std::string("unreadable peer vector (") + e.what() + ")");
      return std::nullopt;
    }
    mIsHead = true;
  }
  // If the own vector knows C at 1 and the head frame from B carries C at 2, the frame waits until
  // C's second frame is released.
  if (!selfVector.ContainsDependencies(mHeadVector)) return std::nullopt;
  std::pair<Buffer::IMemoryBufferHolder*, DeltaTime> item;
  mBuffer.TryPop(item);
  mIsHead = false;
  mSelfRemoteGeneration = mHeadVector.GetGeneration(selfVector.Role());
  selfVector.CombineWith(mHeadVector);
  data = item.first;
  return item.second;
}

// ---------------------------------------------------------------------------

P2PSynchronizer::P2PSynchronizer(PlayerRole selfRole, Buffer::IMemoryBufferPool* bufferPool)
    : mSelfVector(selfRole),
      mMessagesForApply([](SyncMessage message) {
        if (message.Buffer != nullptr) message.Buffer->Release();
      }),
      mBufferPool(bufferPool) {}

P2PSynchronizer::~P2PSynchronizer() { Destroy(); }

std::unique_ptr<Serializer::IDataStructFactory> P2PSynchronizer::ConstructModelFactory() {
  return P2PSyncModels::ConstructModelFactory();
}

// The own generation grows even when nobody listens. In that case the frame is released here,
// because the caller has already given it up.
void P2PSynchronizer::Send(Buffer::IMemoryBufferHolder* buffer) {
  mSelfVector.IncDependency();
  mSelfVector.WriteTo(*buffer->ShowBufferUnsafe());
  if (Broadcasted.Count() > 0) {
    Broadcasted.Invoke(buffer);
  } else {
    buffer->Release();
  }
}

void P2PSynchronizer::OnReceived(PlayerRole playerRole, Buffer::IMemoryBufferHolder* buffer, DeltaTime length) {
  if (mDestroyed) {
    buffer->Release();
    return;
  }
  IMessagesPipe** found = mSyncData.TryGet(playerRole);
  IMessagesPipe* pipe = found != nullptr ? *found : nullptr;
  // A pipe is built on the role's first frame. The virtual builder lets the subclass supply its
  // own kind, and mSyncData owns the result until Destroy.
  if (pipe == nullptr) {
    pipe = BuildMessagePipe(playerRole);
    mSyncData.SetItem(playerRole, pipe);
  }
  pipe->PushData(buffer, length);
}

P2PSynchronizer::IMessagesPipe* P2PSynchronizer::BuildMessagePipe(PlayerRole role) {
  return new MessagesPipe(role, mMaxQueuedFrames);
}

P2PSynchronizer::IMessagesPipe* P2PSynchronizer::Pipe(PlayerRole role) const {
  IMessagesPipe* const* found = mSyncData.TryGet(role);
  return found != nullptr ? *found : nullptr;
}

// Drains each pipe until its head is refused and adds the lengths to the role's sum: 100 ms
// pending plus two 50 ms frames gives 200.
int32_t P2PSynchronizer::ReleasePass() {
  int32_t released = 0;
  for (int32_t i = 0; i < mSyncData.Count(); ++i) {
    const auto& entry = mSyncData.EntryAt(i);
    DeltaTime* stored = mMessagesForApplySumLen.TryGet(entry.Key);
    DeltaTime sum = stored != nullptr ? *stored : DeltaTime::Zero();
    for (;;) {
      Buffer::IMemoryBufferHolder* data = nullptr;
      const std::optional<DeltaTime> length = entry.Value->TryExtract(mSelfVector, data);
      if (!length) break;
      sum += *length;
      mMessagesForApply.Put(SyncMessage{entry.Key, *length, data});
      ++released;
    }
    mMessagesForApplySumLen.SetItem(entry.Key, sum);
  }
  return released;
}

// Passes repeat because a frame released from a later pipe can unlock the head of one visited
// earlier. Each productive pass takes at least one frame off the pipes, so the loop ends.
void P2PSynchronizer::PrepareMessagesForApply(DeltaTime) {
  while (ReleasePass() > 0) {
  }
}

// Hands frames out in release order. The length moves from the pending sum to the extracted sum
// before the caller applies the frame, so GetAppliedTime already includes it: 150 ms on the third
// 50 ms frame. With nothing released, sender is left untouched.
Buffer::IMemoryBufferHolder* P2PSynchronizer::ExtractNextMessage(PlayerRole* sender) {
  SyncMessage message;
  if (!mMessagesForApply.TryPop(message)) return nullptr;
  if (sender != nullptr) *sender = message.Role;
  DeltaTime* sum = mMessagesForApplySumLen.TryGet(message.Role);
  if (sum != nullptr) *sum -= message.Length;
  const DeltaTime* extracted = mExtractedSumLen.TryGet(message.Role);
  mExtractedSumLen.SetItem(message.Role, (extracted != nullptr ? *extracted : DeltaTime::Zero()) + message.Length);
  return message.Buffer;
}

Time P2PSynchronizer::GetAppliedTime(PlayerRole role) const {
  const DeltaTime* extracted = mExtractedSumLen.TryGet(role);
  return Time::Zero() + (extracted != nullptr ? *extracted : DeltaTime::Zero());
}

// Counts released frames only; those still waiting in a pipe are not included.
DeltaTime P2PSynchronizer::GetInterpolationBuffer(PlayerRole role) const {
  const DeltaTime* sum = mMessagesForApplySumLen.TryGet(role);
  return sum != nullptr ? *sum : DeltaTime::Zero();
}

// Repeated calls do nothing. Each pipe closes its queue before it is deleted, so that waiting
// frames are released; OnReceived releases the ones that arrive later.
void P2PSynchronizer::Destroy() {
  if (mDestroyed) return;
  mDestroyed = true;
  mMessagesForApply.CloseValve();
  for (int32_t i = 0; i < mSyncData.Count(); ++i) {
    IMessagesPipe* pipe = mSyncData.EntryAt(i).Value;
    pipe->Destroy();
    delete pipe;
  }
  mSyncData.Clear();
}

// ---------------------------------------------------------------------------

void P2PSynchronizerInterpolated::MessagesPipeInterpolated::PushData(Buffer::IMemoryBufferHolder* data,
                                                                     DeltaTime length) {
  // The length counts only if the pipe was open before and after the push: a frame that overflows
  // the queue is released, and its time must not enter the buffer.
  const bool open = !IsClosed();
  MessagesPipe::PushData(data, length);
  if (open && !IsClosed()) mInterpolator.AddBuffer(length);
}

std::optional<DeltaTime> P2PSynchronizerInterpolated::MessagesPipeInterpolated::TryExtract(
    DependencyVector<PlayerRole>& selfVector, Buffer::IMemoryBufferHolder*& data) {
  data = nullptr;
  // The budget is tested before the dependencies. With 70 ms of budget and 50 ms frames, one frame
  // goes out and 20 ms stays for the next tick.
  const std::optional<DeltaTime> head = Peak();
  if (!head || !mInterpolator.CanMove(*head)) return std::nullopt;
  const std::optional<DeltaTime> length = MessagesPipe::TryExtract(selfVector, data);
  if (length) mInterpolator.MoveTime(*length);
  return length;
}

void P2PSynchronizerInterpolated::MessagesPipeInterpolated::FinalizeTick() {
  // A head that the budget still covers after the last pass is held up by its dependencies. If the
  // budget were kept, five blocked ticks of 50 ms could let five such frames out at once.
  const std::optional<DeltaTime> head = Peak();
  if (head && mInterpolator.CanMove(*head)) mInterpolator.ClumpInterpolation();
}

P2PSynchronizer::IMessagesPipe* P2PSynchronizerInterpolated::BuildMessagePipe(PlayerRole role) {
  auto* pipe = new MessagesPipeInterpolated(role, mMaxQueuedFrames, mMaxBuffer);
  // A second, non-owning pointer to the pipe that OnReceived stores in mSyncData.
  mPipesDict.SetItem(role, pipe);
  return pipe;
}

// Budgets grow once, all passes spend them, and only then are leftovers dropped, because a head
// blocked in one pass may go in the next.
void P2PSynchronizerInterpolated::PrepareMessagesForApply(DeltaTime dt) {
  if (mDestroyed) return;
  for (int32_t i = 0; i < mPipesDict.Count(); ++i) mPipesDict.EntryAt(i).Value->MoveTime(dt);
  P2PSynchronizer::PrepareMessagesForApply(dt);
  for (int32_t i = 0; i < mPipesDict.Count(); ++i) mPipesDict.EntryAt(i).Value->FinalizeTick();
}

bool P2PSynchronizerInterpolated::TryGetInterpolationLag(PlayerRole role, int32_t& lag) const {
  lag = 0;
  const MessagesPipeInterpolated* pipe = InterpolatedPipe(role);
  if (pipe == nullptr) return false;
  // With the own generation at 120 and 114 last reported, the lag is 6. Until the pipe releases a
  // frame the reported value is 0, so the lag equals the own generation.
  lag = mSelfVector.GetGeneration(mSelfVector.Role()) - pipe->GetSelfRemoteGeneration();
  return true;
}

const P2PSynchronizerInterpolated::MessagesPipeInterpolated* P2PSynchronizerInterpolated::InterpolatedPipe(
    PlayerRole role) const {
  // Destroy deletes the pipes but leaves their pointers in mPipesDict, so the flag has to be
  // checked before the lookup.
  if (mDestroyed) return nullptr;
  MessagesPipeInterpolated* const* found = mPipesDict.TryGet(role);
  return found != nullptr ? *found : nullptr;
}

}  // namespace Shared::Battle::Trusted
