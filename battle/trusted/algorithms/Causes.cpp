/*
 * Implements the causes that peers compare, send and log. Every kind except UnknownCause is built
 * through its Construct, which yields null when the world has no synchronizer. Most kinds hold
 * their creator's cause as a shared pointer, so a cause is the head of a chain that can be walked
 * but not altered. Equality, hashing, text, JSON and binary output recurse down that chain through
 * the small helpers at the top, which also deal with null links. RegisterCauseModels gives each
 * kind the table row that its model index refers to.
 */
#include "battle/trusted/algorithms/Causes.h"

#include <mutex>

#include "battle/common/sync/P2PSynchronizer.h"
#include "log/json/JsonObject.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/factory/ModelFactory.h"

namespace Shared::Battle::Trusted {

namespace {

using Serializer::IBinarySerializer;

// Multiplies and combines in unsigned arithmetic so that every peer gets
// the same wrapped bits.
int32_t Mix(int32_t hash, int32_t next) {
  // Signed overflow is undefined in C++, while unsigned arithmetic wraps. The order of the
  // arguments counts: Mix(2, 5) is 794 ^ 5 = 799, but Mix(5, 2) is 1985 ^ 2 = 1987. A zero first
  // argument returns the second unchanged.
  return static_cast<int32_t>((static_cast<uint32_t>(hash) * 397u) ^ static_cast<uint32_t>(next));
}

// A missing link hashes to 0, the same value UnknownCause returns, so equal hashes alone prove
// nothing and Equals has to decide.
int32_t HashOf(const CausePtr& cause) { return cause ? cause->GetHashCode() : 0; }

// The same object or two nulls are equal; a null on one side is not;
// otherwise the nested cause's own equality decides.
bool NestedEqual(const CausePtr& mine, const CausePtr& theirs) {
  // Comparing addresses first ends the walk as soon as two chains reach a shared ancestor. It also
  // makes the shared UnknownCause instance match itself as a nested link, although its own Equals
  // answers false; two separate UnknownCause objects still differ.
  if (mine.get() == theirs.get()) return true;
  // Past the address test at most one side can be null, so a null here means a difference.
  if (!mine || !theirs) return false;
  return mine->Equals(*theirs);
}

// The word null takes the place of a missing link, so the text keeps its shape, as in
// EventCause(2, null).
std::string TextOf(const CausePtr& cause) { return cause ? cause->ToString() : std::string("null"); }

// A nested cause as a nested polymorphic model: the absent marker, or the
// kind's model index and its body.
bool SerializeNested(IBinarySerializer& dst, CausePtr& cause) {
  if (dst.isReader()) {
    std::unique_ptr<ICause> read;
    // The nested cause is replaced even when Add fails, so the returned flag, not the pointer,
    // tells whether the read worked.
    const bool ok = dst.Add(read);
    cause = CausePtr(std::move(read));
    return ok;
  }
  // Writing only reads the cause: lend it to the serializer for the call.
  std::unique_ptr<ICause> lent(const_cast<ICause*>(cause.get()));
  // Takes the pointer back out of lent before lent is destroyed. Locals die in reverse order of
  // declaration, so this guard must stay declared after lent; otherwise the unique_ptr would
  // delete an object that shared pointers still own. It also covers an exception thrown by Add.
  struct Unlend {
    std::unique_ptr<ICause>& Held;
    ~Unlend() { (void)Held.release(); }
  } unlend{lent};
  return dst.Add(lent);
}

void WriteNested(JsonFactory::IJsonObject& json, std::string_view key, const CausePtr& cause) {
  // A missing link is written as the string "null", so the key is present in the output and the
  // reader sees where the chain ends.
  if (!cause) {
    json.AddElement(key, std::string_view("null"));
    return;
  }
  JsonFactory::IJsonObject* nested = json.AddObject(key);
  // Without a nested object there is nowhere to write, so this link and everything below it are
  // left out.
  if (nested != nullptr) cause->WriteTo(*nested);
}

template <class T>
const T* SameKind(const ICause* self, const ICause& other) {
  (void)self;
  // The cast gives null for a different kind. The kinds are final, so a match means the exact type
  // and the comparison comes out the same from either side.
  return dynamic_cast<const T*>(&other);
}

// The common gate of the Construct methods in this file: no synchronizer, no cause. IDCause tests
// the same condition itself, because its Construct sits in the header and this helper is local to
// this file.
bool NoSynchronizer(const IServerWorld& world) { return world.Synchronizer() == nullptr; }

// There is no general body, so an IDCause over a type without a specialization below fails the
// build. The specializations must precede the explicit instantiations of IDCause that use them.
template <class T>
std::string_view IdTargetName();
template <>
std::string_view IdTargetName<IUnitSpawner>() {
  return "IUnitSpawner";
}
template <>
std::string_view IdTargetName<Battle::IEntity>() {
  return "IEntity";
}
template <>
std::string_view IdTargetName<Common::IFatAlgorithmSData>() {
  return "IFatAlgorithmSData";
}

template <class T>
void RegisterRow(int32_t index, const char* name) {
  // A taken row is left as it is. That makes repeated registration a no-op, but a second type
  // given the same index is ignored without notice.
  if (P2PSyncModels::IsRegistered(index)) return;
  P2PSyncModels::Register(index, name, std::make_unique<Serializer::TypedModelConstructor<T>>());
}

}  // namespace

// The index identifies the kind of a serialized nested cause, so peers must agree on these
// numbers: a new kind needs a free row, and existing rows must keep theirs. Each IDCause target is
// a separate type and so takes its own row.
void RegisterCauseModels() {
  RegisterRow<UnknownCause>(20, "UnknownCause");
  RegisterRow<AbilityCastCause>(21, "AbilityCastCause");
  RegisterRow<CauseStack>(22, "CauseStack");
  RegisterRow<SpawnerIDCause>(23, "IDCause<IUnitSpawner>");
  RegisterRow<EntityIDCause>(24, "IDCause<IEntity>");
  RegisterRow<FatIDCause>(25, "IDCause<IFatAlgorithmSData>");
  RegisterRow<PassiveAbilityCause>(26, "PassiveAbilityCause");
  RegisterRow<UnitExistenceCause>(27, "UnitExistenceCause");
  RegisterRow<EventCause>(28, "EventCause");
  RegisterRow<ImpactInvokeCause>(29, "ImpactInvokeCause");
  RegisterRow<FatAlgorithmCause>(30, "FatAlgorithmCause");
}

// --- UnknownCause ----------------------------------------------------------------------------

const CausePtr& UnknownCause::Instance() {
  // A function-local static is initialised once, on the first call, even when several threads
  // arrive together.
  static const CausePtr instance = std::make_shared<const UnknownCause>();
  return instance;
}

// This kind has no fields, so its body is empty and nothing in it can fail.
bool UnknownCause::Serialize(IBinarySerializer&) { return true; }
void UnknownCause::WriteTo(JsonFactory::IJsonObject& json) const { json.AddElement("name", std::string_view("Unknown")); }
bool UnknownCause::Equals(const ICause&) const { return false; }

// --- AbilityCastCause ------------------------------------------------------------------------

CausePtr AbilityCastCause::Construct(ID<Common::ICastAttempt> castId, const IServerWorld& world) {
  if (NoSynchronizer(world)) return nullptr;
  return std::make_shared<const AbilityCastCause>(castId);
}

bool AbilityCastCause::Serialize(IBinarySerializer& dst) {
  // The id is the whole body, since this kind has no nested cause.
  Serializer::Extensions::IdTypesExtensions::AddId(dst, mCastId);
  return true;
}

void AbilityCastCause::WriteTo(JsonFactory::IJsonObject& json) const {
  json.AddElement("name", std::string_view("AbilityCastCause"));
  // The view points into a temporary string that lives until the end of this statement, so
  // AddElement must be done with the text when it returns.
  json.AddElement("castId", std::string_view(mCastId.ToString()));
}

bool AbilityCastCause::Equals(const ICause& other) const {
  const auto* o = SameKind<AbilityCastCause>(this, other);
  return o != nullptr && (o == this || o->mCastId == mCastId);
}

std::string AbilityCastCause::ToString() const { return "AbilityCastCause(" + mCastId.ToString() + ")"; }

// --- CauseStack ------------------------------------------------------------------------------

CausePtr CauseStack::Construct(CausePtr originalCause, CausePtr newCause, const IServerWorld& world) {
  if (NoSynchronizer(world)) return nullptr;
  // A stack is made only when both sides exist: (A, null) gives A, (null, B) gives B, and (null,
  // null) leaves through the first test as null. A stack built here therefore has no empty side,
  // though a default-constructed one does.
  if (!originalCause) return newCause;
  if (!newCause) return originalCause;
  // Stacks are not flattened: adding C to a stack of A and B gives CauseStack(CauseStack(A, B),
  // C), which does not equal CauseStack(A, CauseStack(B, C)).
  return std::make_shared<const CauseStack>(std::move(originalCause), std::move(newCause));
}

bool CauseStack::Serialize(IBinarySerializer& dst) {
  bool ok = SerializeNested(dst, mOriginalCause);
  // The call stands before && so that the second cause is processed even after the first has
  // failed; the other way round, short-circuiting would skip it.
  ok = SerializeNested(dst, mNewCause) && ok;
  return ok;
}

void CauseStack::WriteTo(JsonFactory::IJsonObject& json) const {
  json.AddElement("name", std::string_view("CauseStack"));
  WriteNested(json, "original", mOriginalCause);
  WriteNested(json, "new", mNewCause);
}

bool CauseStack::Equals(const ICause& other) const {
  const auto* o = SameKind<CauseStack>(this, other);
  if (o == nullptr) return false;
  if (o == this) return true;
  return NestedEqual(mOriginalCause, o->mOriginalCause) && NestedEqual(mNewCause, o->mNewCause);
}

// Sensitive to order like Equals, so swapping the original and the new cause usually changes the
// hash.
int32_t CauseStack::GetHashCode() const { return Mix(HashOf(mOriginalCause), HashOf(mNewCause)); }

std::string CauseStack::ToString() const {
  return "CauseStack(" + TextOf(mOriginalCause) + ", " + TextOf(mNewCause) + ")";
}

// --- IDCause ---------------------------------------------------------------------------------

template <class T>
bool IDCause<T>::Serialize(IBinarySerializer& dst) {
  Serializer::Extensions::IdTypesExtensions::AddId(dst, mId);
  return true;
}

template <class T>
void IDCause<T>::WriteTo(JsonFactory::IJsonObject& json) const {
  json.AddElement("name", std::string_view("IDCause"));
  json.AddElement("id", std::string_view(mId.ToString()));
}

template <class T>
std::string IDCause<T>::ToString() const {
  // The target name keeps equal-looking ids of different target types apart in the text; WriteTo
  // uses the plain name IDCause for all of them.
  return "IDCause<" + std::string(IdTargetName<T>()) + ">(" + mId.ToString() + ")";
}

// The member bodies live in this file, so other files can link only against the instantiations
// listed here. A further target type needs a line here, an IdTargetName specialization and a row
// in RegisterCauseModels.
template class IDCause<IUnitSpawner>;
template class IDCause<Battle::IEntity>;
template class IDCause<Common::IFatAlgorithmSData>;

// --- PassiveAbilityCause ---------------------------------------------------------------------

CausePtr PassiveAbilityCause::Construct(CausePtr casterCause, int32_t abilityId, Common::AbilitySlotId slotTypeId,
                                        const IServerWorld& world) {
  if (NoSynchronizer(world)) return nullptr;
  // A null caster cause is kept as a null link, so the result still names the ability and the
  // slot.
  return std::make_shared<const PassiveAbilityCause>(std::move(casterCause), abilityId, slotTypeId);
}

// One routine reads and writes, so the order of these calls is the binary format and must be the
// same on every peer. The result reports only on the nested cause; the plain fields are still
// processed after a failure there.
bool PassiveAbilityCause::Serialize(IBinarySerializer& dst) {
  const bool ok = SerializeNested(dst, mCasterCause);
  dst.Add(mAbilityId);
  // The slot id travels as one signed byte. The local carries the current id out or the incoming
  // one in, and the field is then rebuilt from it.
  int8_t slot = mSlotTypeId.SerializeTo();
  dst.Add(slot);
  mSlotTypeId = Common::AbilitySlotId(slot);
  return ok;
}

void PassiveAbilityCause::WriteTo(JsonFactory::IJsonObject& json) const {
  json.AddElement("name", std::string_view("PassiveAbilityCause"));
  json.AddElement("AbilityId", int64_t(mAbilityId));
  json.AddElement("SlotTypeId", std::string_view(mSlotTypeId.ToString()));
  WriteNested(json, "caster_cause", mCasterCause);
}

bool PassiveAbilityCause::Equals(const ICause& other) const {
  const auto* o = SameKind<PassiveAbilityCause>(this, other);
  if (o == nullptr) return false;
  if (o == this) return true;
  // The plain fields are compared first, so a mismatch there saves walking the caster chain.
  return mAbilityId == o->mAbilityId && mSlotTypeId == o->mSlotTypeId && NestedEqual(mCasterCause, o->mCasterCause);
}

int32_t PassiveAbilityCause::GetHashCode() const {
  // Covers the same fields as Equals, so that equal causes get equal hashes. With no caster,
  // ability 3 and a slot hash of 1 it computes Mix(0, 3) = 3, then 1191 ^ 1 = 1190.
  return Mix(Mix(HashOf(mCasterCause), mAbilityId), mSlotTypeId.GetHashCode());
}

std::string PassiveAbilityCause::ToString() const {
  return "PassiveAbilityCause(" + TextOf(mCasterCause) + ", " + std::to_string(mAbilityId) + ", " +
         mSlotTypeId.ToString() + ")";
}

// --- UnitExistenceCause ----------------------------------------------------------------------

CausePtr UnitExistenceCause::Construct(CausePtr creationCause, int32_t generation, const IServerWorld& world) {
  if (NoSynchronizer(world)) return nullptr;
  return std::make_shared<const UnitExistenceCause>(std::move(creationCause), generation);
}

bool UnitExistenceCause::Serialize(IBinarySerializer& dst) {
  const bool ok = SerializeNested(dst, mCreationCause);
  dst.Add(mGeneration);
  return ok;
}

void UnitExistenceCause::WriteTo(JsonFactory::IJsonObject& json) const {
  json.AddElement("name", std::string_view("UnitExistenceCause"));
  json.AddElement("Generation", int64_t(mGeneration));
  WriteNested(json, "creation_cause", mCreationCause);
}

bool UnitExistenceCause::Equals(const ICause& other) const {
  const auto* o = SameKind<UnitExistenceCause>(this, other);
  if (o == nullptr) return false;
  if (o == this) return true;
  // The generation separates causes that share a creation cause: generations 1 and 2 under the
  // same one are not equal.
  return mGeneration == o->mGeneration && NestedEqual(mCreationCause, o->mCreationCause);
}

// With a null creation cause the hash is the generation itself: Mix(0, 4) = 4.
int32_t UnitExistenceCause::GetHashCode() const { return Mix(HashOf(mCreationCause), mGeneration); }

std::string UnitExistenceCause::ToString() const {
  return "UnitExistenceCause(" + TextOf(mCreationCause) + ", " + std::to_string(mGeneration) + ")";
}

// --- EventCause ------------------------------------------------------------------------------

CausePtr EventCause::Construct(int32_t eventType, CausePtr createCause, const IServerWorld& world) {
  if (NoSynchronizer(world)) return nullptr;
  return std::make_shared<const EventCause>(eventType, std::move(createCause));
}

bool EventCause::Serialize(IBinarySerializer& dst) {
  // The plain field goes ahead of the nested cause here, unlike in PassiveAbilityCause or
  // UnitExistenceCause, and reading depends on that order.
  dst.Add(mEventType);
  return SerializeNested(dst, mCreateCause);
}

void EventCause::WriteTo(JsonFactory::IJsonObject& json) const {
  json.AddElement("name", std::string_view("EventCause"));
  json.AddElement("EventType", int64_t(mEventType));
  WriteNested(json, "sub", mCreateCause);
}

bool EventCause::Equals(const ICause& other) const {
  const auto* o = SameKind<EventCause>(this, other);
  if (o == nullptr) return false;
  if (o == this) return true;
  return mEventType == o->mEventType && NestedEqual(mCreateCause, o->mCreateCause);
}

// The event type is the first operand, so a kill event (2) without a creator hashes to 794 ^ 0 =
// 794, not to 2.
int32_t EventCause::GetHashCode() const { return Mix(mEventType, HashOf(mCreateCause)); }

std::string EventCause::ToString() const {
  return "EventCause(" + std::to_string(mEventType) + ", " + TextOf(mCreateCause) + ")";
}

// --- ImpactInvokeCause -----------------------------------------------------------------------

CausePtr ImpactInvokeCause::Construct(CausePtr baseCause, int32_t impactIndex, int32_t invokeIndex,
                                      const IServerWorld& world) {
  if (NoSynchronizer(world)) return nullptr;
  return std::make_shared<const ImpactInvokeCause>(std::move(baseCause), impactIndex, invokeIndex);
}

bool ImpactInvokeCause::Serialize(IBinarySerializer& dst) {
  const bool ok = SerializeNested(dst, mBaseCause);
  dst.Add(mImpactIndex);
  dst.Add(mInvokeIndex);
  return ok;
}

void ImpactInvokeCause::WriteTo(JsonFactory::IJsonObject& json) const {
  json.AddElement("name", std::string_view("ImpactInvokeCause"));
  WriteNested(json, "base", mBaseCause);
  // Both indexes go out as JSON strings, while AbilityId, Generation and EventType go out as
  // numbers, so whoever parses the output must expect both forms.
  json.AddElement("impactIndex", std::string_view(std::to_string(mImpactIndex)));
  json.AddElement("invokeIndex", std::string_view(std::to_string(mInvokeIndex)));
}

bool ImpactInvokeCause::Equals(const ICause& other) const {
  const auto* o = SameKind<ImpactInvokeCause>(this, other);
  if (o == nullptr) return false;
  if (o == this) return true;
  return mImpactIndex == o->mImpactIndex && mInvokeIndex == o->mInvokeIndex && NestedEqual(mBaseCause, o->mBaseCause);
}

// With no base, impact 1 and invocation 2, this gives Mix(0, 1) = 1, then 397 ^ 2 = 399.
int32_t ImpactInvokeCause::GetHashCode() const { return Mix(Mix(HashOf(mBaseCause), mImpactIndex), mInvokeIndex); }

std::string ImpactInvokeCause::ToString() const {
  return "ImpactInvokeCause(" + TextOf(mBaseCause) + ", " + std::to_string(mImpactIndex) + ", " +
         std::to_string(mInvokeIndex) + ")";
}

// --- FatAlgorithmCause -----------------------------------------------------------------------

CausePtr FatAlgorithmCause::Construct(CausePtr baseCause, Common::FatAlgorithmId fatId, const IServerWorld& world) {
  if (NoSynchronizer(world)) return nullptr;
  return std::make_shared<const FatAlgorithmCause>(std::move(baseCause), fatId);
}

bool FatAlgorithmCause::Serialize(IBinarySerializer& dst) {
  const bool ok = SerializeNested(dst, mBaseCause);
  Serializer::Extensions::IdTypesExtensions::AddId(dst, mFatId);
  return ok;
}

void FatAlgorithmCause::WriteTo(JsonFactory::IJsonObject& json) const {
  json.AddElement("name", std::string_view("FatAlgorithmCause"));
  WriteNested(json, "base", mBaseCause);
  json.AddElement("fatId", std::string_view(mFatId.ToString()));
}

bool FatAlgorithmCause::Equals(const ICause& other) const {
  const auto* o = SameKind<FatAlgorithmCause>(this, other);
  if (o == nullptr) return false;
  if (o == this) return true;
  return mFatId == o->mFatId && NestedEqual(mBaseCause, o->mBaseCause);
}

// Must stay in step with Equals: a field hashed here but not compared there would give equal
// causes different hashes.
int32_t FatAlgorithmCause::GetHashCode() const { return Mix(HashOf(mBaseCause), mFatId.GetHashCode()); }

std::string FatAlgorithmCause::ToString() const {
  return "FatAlgorithmCause(" + TextOf(mBaseCause) + ", " + mFatId.ToString() + ")";
}

}  // namespace Shared::Battle::Trusted
