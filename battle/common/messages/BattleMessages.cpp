/*
 * Builds, serializes and resets the messages and records that carry battle state and events. A
 * static factory takes an object from its type's pool and fills it; Serialize then runs the same
 * Add calls for writing and reading, so their order is the wire format and both ends must agree on
 * it. Values that need converting travel through locals and are rebuilt when isReader() holds.
 * Collect restores defaults and then calls the base class, so a reused object does not show its
 * former contents. Lists with a one-byte count are checked for size before writing and reading.
 */
#include "battle/common/messages/BattleMessages.h"

#include "battle/common/geometry/GeomSerializerExtensions.h"
#include "core/Exceptions.h"
#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::Geom2dTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::TimeExtensions;

namespace {

void AddRole(IBinarySerializer& s, PlayerRole& role) { s.Add(role); }

}  // namespace

// --- TeamResult ---------------------------------------------------------------

bool TeamResult::RoleResultPair::Serialize(IBinarySerializer& dst) {
  AddRole(dst, Role);
  // The result takes four bytes on the wire, but only its low byte is kept, so 257 would be read
  // as 1. The assignment back runs in both directions.
  int32_t result = int32_t(Result);
  dst.Add(result);
  Result = PlayerResultType(uint8_t(uint32_t(result) & 0xFFu));
  return true;
}

TeamResult::TeamResult(Common::Team teamID, PlayerResultType result, const std::vector<PlayerRole>& roles)
    : TeamID(teamID), Result(result) {
  // Each listed role starts with the team's result; SetPersonalResult can change single roles
  // afterwards.
  resultByRole.reserve(roles.size());
  for (const PlayerRole role : roles) resultByRole.emplace_back(role, result);
}

void TeamResult::SetPersonalResult(PlayerRole role, PlayerResultType result) {
  // The loop does not stop at the first match, so a role listed twice is changed in both places.
  // An unknown role is ignored and not added.
  for (RoleResultPair& pair : resultByRole) {
    if (pair.Role == role) pair.Result = result;
  }
}

std::optional<PlayerResultType> TeamResult::GetResultForRole(PlayerRole role) const {
  for (const RoleResultPair& pair : resultByRole) {
    if (pair.Role == role) return pair.Result;
  }
  // An empty optional means that the role is not in this team's list; with duplicates the first
  // entry wins.
  return std::nullopt;
}

bool TeamResult::Serialize(IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumInt(dst, TeamID);
  int32_t result = int32_t(Result);
  dst.Add(result);
  Result = PlayerResultType(uint8_t(uint32_t(result) & 0xFFu));
  return dst.Add(resultByRole);
}

// --- AbilityParamValue --------------------------------------------------------

AbilityParamValue* AbilityParamValue::Constuct(int16_t placeholderId) {
  AbilityParamValue* v = Shared::ObjectPool<AbilityParamValue>::Allocate();
  v->PlaceholderId = placeholderId;
  return v;
}

bool AbilityParamValue::Serialize(IBinarySerializer& dst) {
  dst.Add(PlaceholderId);
  dst.Add(ParamValue);
  return true;
}

// --- SpawnTimes ---------------------------------------------------------------

SpawnTimes::SpawnTimes() : mRespawnTimes(std::make_shared<RespawnMap>()), mSpawnerTimes(std::make_shared<SpawnerMap>()) {}

bool SpawnTimes::RespawnTimeForUnit(EntityId id, Time& time) const { return mRespawnTimes->TryGetValue(id, time); }

bool SpawnTimes::StartSpawnTimeForSpawner(SpawnPointId id, Time& time) const {
  return mSpawnerTimes->TryGetValue(id, time);
}

void SpawnTimes::OnUnitWillRespawn(EntityId unitId, Time time) {
  const Time* held = mRespawnTimes->TryGet(unitId);
  // The same time reported again leaves mChangeFlag alone; only a new entry or a different time
  // counts as a change.
  if (held != nullptr && *held == time) return;
  mRespawnTimes->Set(unitId, time);
  mChangeFlag = true;
}

void SpawnTimes::OnSpawnerStartWave(SpawnPointId spawnerId, Time time) {
  const Time* held = mSpawnerTimes->TryGet(spawnerId);
  if (held != nullptr && *held == time) return;
  mSpawnerTimes->Set(spawnerId, time);
  mChangeFlag = true;
}

void SpawnTimes::OnUnitRespawned(EntityId id) {
  // Removing a unit that has no entry is no change, so the flag then stays as it was.
  if (mRespawnTimes->Remove(id)) mChangeFlag = true;
}

void SpawnTimes::UpdateFrom(const SpawnTimes& times) {
  // Shares the maps instead of copying their entries, so a later change through either object
  // shows in both until one of them is read from a serializer or updated again. The flag goes up
  // even when the contents are the same.
  mRespawnTimes = times.mRespawnTimes;
  mSpawnerTimes = times.mSpawnerTimes;
  mChangeFlag = true;
}

namespace {

// A count read from outside, against what the reader has left.
void CheckLeft(IBinarySerializer& s, int32_t count, int32_t width, const char* what) {
  // A serializer that is no IDataReader yields null here and passes unchecked. For a reader, a
  // count of 200 with width 8 is refused before the first entry is read if the data cannot hold
  // it.
  auto* reader = dynamic_cast<Serializer::IDataReader*>(&s);
  if (reader != nullptr && !reader->CanRead(count, width)) {
    throw Shared::InvalidDataException(std::string("More ") + what + " than bytes left: " + std::to_string(count));
  }
}

template <class TId, class TMap>
bool ReadTimes(IBinarySerializer& s, TMap& map) {
  // Old entries go first, so the map ends up with just what was read, at most 255 entries.
  map.Clear();
  uint8_t count = 0;
  s.Add(count);
  CheckLeft(s, count, 8, "spawn times");
  for (int32_t i = 0; i < count; ++i) {
    TId id = TId::Invalid;
    IdTypesExtensions::AddId(s, id);
    Time time;
    TimeExtensions::AddTime(s, time);
    map.Set(id, time);
  }
  return true;
}

template <class TMap>
void WriteTimes(IBinarySerializer& s, TMap& map) {
  // The cast keeps the low byte only: 256 entries would be announced as 0 while all of them
  // follow. Serialize therefore compares with MAX_WIRE_ENTRIES before it calls this.
  uint8_t count = uint8_t(map.Count());
  s.Add(count);
  for (auto& [key, value] : map) {
    // Copies, because the serializer takes its arguments by non-const reference and a map key must
    // not change.
    auto id = key;
    Time time = value;
    IdTypesExtensions::AddId(s, id);
    TimeExtensions::AddTime(s, time);
  }
}

}  // namespace

bool SpawnTimes::Serialize(IBinarySerializer& serializer) {
  if (serializer.isReader()) {
    // A read record gets maps of its own: shared maps stay as they were.
    mRespawnTimes = std::make_shared<RespawnMap>();
    mSpawnerTimes = std::make_shared<SpawnerMap>();
    ReadTimes<EntityId>(serializer, *mRespawnTimes);
    ReadTimes<SpawnPointId>(serializer, *mSpawnerTimes);
    return true;
  }
  // Both maps are tested before the first byte goes out, so a refused record leaves nothing half
  // written in the stream.
  if (mRespawnTimes->Count() > MAX_WIRE_ENTRIES || mSpawnerTimes->Count() > MAX_WIRE_ENTRIES) {
    Shared::Log::e("SpawnTimes: {0} respawn and {1} spawner entries do not fit the one-byte count; not written",
                   mRespawnTimes->Count(), mSpawnerTimes->Count());
    return false;
  }
  WriteTimes(serializer, *mRespawnTimes);
  WriteTimes(serializer, *mSpawnerTimes);
  return true;
}

// --- State messages -----------------------------------------------------------

SyncTimeMessage* SyncTimeMessage::Construct(ID<LogicTick> clientTick, Time logicTime, DateTime realTime,
                                            DateTime clientTickAckTime) {
  SyncTimeMessage* m = Shared::ObjectPool<SyncTimeMessage>::Allocate();
  m->mClientTick = clientTick;
  m->mLogicTime = logicTime;
  m->mRealTime = realTime;
  m->mClientTickAckTime = clientTickAckTime;
  return m;
}

bool SyncTimeMessage::Serialize(IBinarySerializer& saver) {
  saver.Add(mProtocolVersion);
  IdTypesExtensions::AddId(saver, mClientTick);
  TimeExtensions::AddTime(saver, mLogicTime);
  // The two dates travel as 64-bit tick counts in locals. A writer leaves the members alone; a
  // reader builds them anew from the ticks.
  int64_t real = mRealTime.Ticks();
  saver.Add(real);
  int64_t ack = mClientTickAckTime.Ticks();
  saver.Add(ack);
  if (saver.isReader()) {
    mRealTime = DateTime(real);
    mClientTickAckTime = DateTime(ack);
  }
  return true;
}

TimeScaleMessage* TimeScaleMessage::Construct(float scale) {
  TimeScaleMessage* m = Shared::ObjectPool<TimeScaleMessage>::Allocate();
  m->Scale = scale;
  return m;
}
bool TimeScaleMessage::Serialize(IBinarySerializer& saver) {
  saver.Add(Scale);
  return true;
}

RefreshAIPolicyMessage* RefreshAIPolicyMessage::Construct(bool pauseAllStrategies) {
  RefreshAIPolicyMessage* m = Shared::ObjectPool<RefreshAIPolicyMessage>::Allocate();
  m->mPauseAllStrategies = pauseAllStrategies;
  return m;
}
bool RefreshAIPolicyMessage::Serialize(IBinarySerializer& saver) {
  saver.Add(mPauseAllStrategies);
  return true;
}

SetAreaPassabilityMessage* SetAreaPassabilityMessage::Construct(int32_t areaId, CollisionMask mask) {
  SetAreaPassabilityMessage* m = Shared::ObjectPool<SetAreaPassabilityMessage>::Allocate();
  m->AreaID = areaId;
  m->Mask = int32_t(mask);
  return m;
}
bool SetAreaPassabilityMessage::Serialize(IBinarySerializer& saver) {
  saver.Add(AreaID);
  saver.Add(Mask);
  return true;
}

ChangeControllableUnitSetMessage* ChangeControllableUnitSetMessage::Constuct(int32_t controlledUnitId,
                                                                            std::optional<std::vector<EntityId>> allUnits) {
  ChangeControllableUnitSetMessage* m = Shared::ObjectPool<ChangeControllableUnitSetMessage>::Allocate();
  m->mControlledUnitId = controlledUnitId;
  m->mControllableUnits = std::move(allUnits);
  return m;
}
bool ChangeControllableUnitSetMessage::Serialize(IBinarySerializer& saver) {
  saver.Add(mControlledUnitId);
  IdTypesExtensions::AddId(saver, mControllableUnits);
  return true;
}

SpawnTimesMessage* SpawnTimesMessage::Construct(Time, SpawnTimes* spawnTimes) {
  SpawnTimesMessage* m = Shared::ObjectPool<SpawnTimesMessage>::Allocate();
  // Borrowed, not owned: the caller's SpawnTimes has to outlive any Serialize call on this
  // message.
  m->mSpawnTimes = spawnTimes;
  return m;
}
bool SpawnTimesMessage::Serialize(IBinarySerializer& saver) {
  if (saver.isReader()) {
    std::unique_ptr<SpawnTimes> read;
    const bool ok = saver.Add(read);
    // A message that was read owns its record. mSpawnTimes points into mOwned, so users follow the
    // same pointer whether the record was lent or read.
    mOwned = std::move(read);
    mSpawnTimes = mOwned.get();
    return ok;
  }
  // Add wants a unique_ptr, so the borrowed pointer is wrapped for the length of the call. It has
  // to be released on the normal path and on an exception alike; otherwise the wrapper would
  // delete an object that this message may not own.
  std::unique_ptr<SpawnTimes> lent(mSpawnTimes);
  bool ok = false;
  try {
    ok = saver.Add(lent);
  } catch (...) {
    (void)lent.release();
    throw;
  }
  (void)lent.release();
  return ok;
}
void SpawnTimesMessage::Collect() {
  // The raw pointer is dropped before mOwned frees the record, so it never dangles; a borrowed
  // record is merely forgotten.
  mSpawnTimes = nullptr;
  mOwned.reset();
  LogicMessage::Collect();
}

TrustedUnitInfoMessage::~TrustedUnitInfoMessage() { mAbilityParams.clear(); }

TrustedUnitInfoMessage* TrustedUnitInfoMessage::Constuct(EntityId unitId) {
  TrustedUnitInfoMessage* m = Shared::ObjectPool<TrustedUnitInfoMessage>::Allocate();
  m->mUnitId = unitId;
  return m;
}

bool TrustedUnitInfoMessage::Serialize(IBinarySerializer& saver) {
  IdTypesExtensions::AddId(saver, mUnitId);
  // A bit mask goes ahead of the values, and zero floats are left out. If only mValues[0] and
  // mValues[1] are non-zero, flags is 1 | 2 = 3 and just two floats follow.
  int16_t flags = 0;
  if (!saver.isReader()) {
    for (int32_t i = 0; i < FLOATS_COUNT; ++i) {
      // Bit i stands for mValues[i], so ABILITY_FLAG must be a bit that this loop cannot set.
      if (mValues[i] != 0.0f) flags = SetFlags(flags, int16_t(1 << i));
    }
    if (!mAbilityParams.empty()) flags = SetFlags(flags, ABILITY_FLAG);
  }
  saver.Add(flags);
  for (int32_t i = 0; i < FLOATS_COUNT; ++i) {
    // A reader does not touch a float whose bit is clear. The object has to start with zeros,
    // which Collect restores, or an old value would pass for a received one.
    if (HasFlag(flags, int16_t(1 << i))) saver.Add(mValues[i]);
  }
  if (HasFlag(flags, ABILITY_FLAG)) return saver.Add(mAbilityParams);
  return true;
}

void TrustedUnitInfoMessage::Collect() {
  mUnitId = EntityId::Invalid;
  for (float& v : mValues) v = 0.0f;
  mAbilityParams.clear();
  LogicMessage::Collect();
}

InitialPassabilityMessage* InitialPassabilityMessage::Construct(IMovement& movement) {
  InitialPassabilityMessage* m = Shared::ObjectPool<InitialPassabilityMessage>::Allocate();
  for (const int32_t id : movement.ModifiedAreas()) {
    // The two lists run in parallel: the same index in AreaIDs and Values describes one area, so
    // they must be filled together.
    m->AreaIDs.push_back(id);
    m->Values.push_back(int32_t(movement.GetCollisionMaskForArea(id)));
  }
  return m;
}
bool InitialPassabilityMessage::Serialize(IBinarySerializer& saver) {
  saver.Add(AreaIDs);
  saver.Add(Values);
  return true;
}

DisconnectMessage* DisconnectMessage::Construct(std::optional<std::vector<TeamResult>> teamResults,
                                                BattleFinishState finishState) {
  DisconnectMessage* m = Shared::ObjectPool<DisconnectMessage>::Allocate();
  m->mTeamResults = std::move(teamResults);
  m->mFinishState = finishState;
  return m;
}
bool DisconnectMessage::Serialize(IBinarySerializer& saver) {
  // The outcome is held back so that mFinishState is still added after the list reports failure;
  // returning early would leave that byte out.
  const bool ok = saver.Add(mTeamResults);
  EnumTypesExtensions::AddEnumByte(saver, mFinishState);
  return ok;
}

// --- Blueprint messages -------------------------------------------------------

CheatResponse* CheatResponse::Construct(EntityId affectedTargetId, int32_t seqId, CHEAT_EXECUTION_STATUS status,
                                        std::string chatCommand) {
  CheatResponse* m = Shared::ObjectPool<CheatResponse>::Allocate();
  m->mTarget = affectedTargetId;
  m->mSeqId = seqId;
  m->mExecutionStatus = status;
  m->mChatCommand = std::move(chatCommand);
  return m;
}
bool CheatResponse::Serialize(IBinarySerializer& saver) {
  BlueprintMessage::Serialize(saver);
  saver.Add(mSeqId);
  EnumTypesExtensions::AddEnumInt(saver, mExecutionStatus);
  saver.Add(mChatCommand);
  return true;
}
void CheatResponse::Collect() {
  mSeqId = 0;
  mExecutionStatus = CHEAT_EXECUTION_STATUS::STATUS_OK;
  mChatCommand.clear();
  BlueprintMessage::Collect();
}

// Caster comes before target and both are EntityId, so swapped arguments would compile without
// complaint. The wire order differs from the parameter order.
HPChange* HPChange::Construct(EntityId caster, EntityId target, bool isCritical, Common::ChangeHPMode mode,
                              int32_t hpDelta) {
  HPChange* m = Shared::ObjectPool<HPChange>::Allocate();
  m->mTarget = target;
  m->mCaster = caster;
  m->mIsCritical = isCritical;
  m->mChangeHPMode = mode;
  m->mHPDelta = hpDelta;
  return m;
}
bool HPChange::Serialize(IBinarySerializer& saver) {
  BlueprintMessage::Serialize(saver);
  saver.Add(mHPDelta);
  IdTypesExtensions::AddId(saver, mCaster);
  saver.Add(mIsCritical);
  EnumTypesExtensions::AddEnumByte(saver, mChangeHPMode);
  return true;
}
void HPChange::Collect() {
  mHPDelta = 0;
  mCaster = EntityId::Invalid;
  mIsCritical = false;
  mChangeHPMode = Common::ChangeHPMode::None;
  BlueprintMessage::Collect();
}

// The slayer's description and skin ids come before those of the killed unit, all four as int16_t,
// so a mix-up compiles silently.
KillUnit* KillUnit::Construct(EntityId target, EntityId killerId, PlayerRole slayer, PlayerRole killed,
                              int16_t descriptionIdSlayer, int16_t skinIdSlayer, int16_t descriptionIdKilled,
                              int16_t skinIdKilled, std::string killedTag, Time killingTime) {
  KillUnit* m = Shared::ObjectPool<KillUnit>::Allocate();
  m->mTarget = target;
  m->mSlayerId = killerId;
  m->mSlayerRole = slayer;
  m->mKilledRole = killed;
  m->mDescriptionIdSlayer = descriptionIdSlayer;
  m->mSkinIdSlayer = skinIdSlayer;
  m->mDescriptionIdKilled = descriptionIdKilled;
  m->mSkinIdKilled = skinIdKilled;
  m->mKilledTag = std::move(killedTag);
  m->mKillingTime = killingTime;
  return m;
}
bool KillUnit::Serialize(IBinarySerializer& saver) {
  BlueprintMessage::Serialize(saver);
  // The order differs from Construct: killed role before slayer role, then both description ids
  // before both skin ids. A reader follows this sequence, so regrouping the calls on one end would
  // swap values without an error.
  AddRole(saver, mKilledRole);
  AddRole(saver, mSlayerRole);
  IdTypesExtensions::AddId(saver, mSlayerId);
  saver.Add(mDescriptionIdSlayer);
  saver.Add(mDescriptionIdKilled);
  saver.Add(mSkinIdSlayer);
  saver.Add(mSkinIdKilled);
  saver.Add(mKilledTag);
  TimeExtensions::AddTime(saver, mKillingTime);
  return true;
}
void KillUnit::Collect() {
  mSlayerId = EntityId::Invalid;
  mSlayerRole = PlayerRole::InvalidRole;
  mKilledRole = PlayerRole::InvalidRole;
  mDescriptionIdSlayer = mDescriptionIdKilled = mSkinIdSlayer = mSkinIdKilled = 0;
  mKilledTag.clear();
  mKillingTime = Time::Zero();
  BlueprintMessage::Collect();
}

// Two floats stand on either side of the bool, and these types convert into each other implicitly,
// so arguments in the wrong order still compile.
MoveCameraToPoint* MoveCameraToPoint::Construct(Geom2d::Vector position, float distance, float moveToTargetDuration,
                                                bool isReturnToPlayer, float stayAtTargetDuration,
                                                float returnDuration) {
  MoveCameraToPoint* m = Shared::ObjectPool<MoveCameraToPoint>::Allocate();
  m->Position = position;
  m->Distance = distance;
  m->MoveToTargetDuration = moveToTargetDuration;
  m->ReturnToPlayer = isReturnToPlayer;
  m->StayAtTargetDuration = stayAtTargetDuration;
  m->ReturnDuration = returnDuration;
  return m;
}
bool MoveCameraToPoint::Serialize(IBinarySerializer& saver) {
  BlueprintMessage::Serialize(saver);
  Geom2dTypesExtensions::AddGeom(saver, Position);
  saver.Add(Distance);
  saver.Add(MoveToTargetDuration);
  saver.Add(ReturnToPlayer);
  saver.Add(StayAtTargetDuration);
  saver.Add(ReturnDuration);
  return true;
}
void MoveCameraToPoint::Collect() {
  Position = Geom2d::Vector::Zero;
  Distance = MoveToTargetDuration = StayAtTargetDuration = ReturnDuration = 0.0f;
  ReturnToPlayer = false;
  BlueprintMessage::Collect();
}

ReturnCameraToPlayer* ReturnCameraToPlayer::Construct(float time) {
  ReturnCameraToPlayer* m = Shared::ObjectPool<ReturnCameraToPlayer>::Allocate();
  m->Time = time;
  return m;
}
bool ReturnCameraToPlayer::Serialize(IBinarySerializer& saver) {
  BlueprintMessage::Serialize(saver);
  saver.Add(Time);
  return true;
}

TryCastResult* TryCastResult::Construct(EntityId target, AbilitySlotType slotType, int32_t slotTypeId,
                                        Shared::Time commandTime, bool result) {
  TryCastResult* m = Shared::ObjectPool<TryCastResult>::Allocate();
  m->mTarget = target;
  m->mSlotType = slotType;
  m->mSlotTypeId = slotTypeId;
  m->mCommandTime = commandTime;
  m->mResult = result;
  return m;
}
bool TryCastResult::Serialize(IBinarySerializer& saver) {
  // This message does not call BlueprintMessage::Serialize; it writes its own compact form of a
  // time, a 16-bit target and a 16-bit packed word.
  TimeExtensions::AddTime(saver, mCommandTime);
  // Only the low 16 bits of the target id are sent and the reader sign-extends them: -1 survives,
  // but 40000 would come back as -25536. Ids have to fit into int16_t.
  int16_t target = int16_t(uint16_t(uint32_t(mTarget.mId) & 0xFFFFu));
  saver.Add(target);
  // Bits 0 to 2 hold the slot type, bits 3 to 8 the slot id and bit 9 the result. Type 2, id 5 and
  // true give 2 | 40 | 512 = 554. Slot ids outside 0 to 63 lose their upper bits.
  uint16_t packed = uint16_t((uint32_t(mSlotType) & 7u) | ((uint32_t(mSlotTypeId) & 63u) << 3) | (mResult ? 512u : 0u));
  saver.Add(packed);
  if (saver.isReader()) {
    mTarget = EntityId(int32_t(target));
    mSlotType = AbilitySlotType(packed & 7u);
    mSlotTypeId = int32_t((packed >> 3) & 63u);
    // Accepts any of bits 9 to 14 as true, although the writer sets only bit 9.
    mResult = (packed & 0x7E00u) != 0;
  }
  return true;
}
void TryCastResult::Collect() {
  mSlotType = AbilitySlotType::Invalid;
  mSlotTypeId = -1;
  mResult = false;
  mCommandTime = Shared::Time::Zero();
  BlueprintMessage::Collect();
}

EndBattle* EndBattle::Construct() { return Shared::ObjectPool<EndBattle>::Allocate(); }

PlayerPing* PlayerPing::Construct(EntityId target, PingNotification notify, Geom2d::Vector position) {
  PlayerPing* m = Shared::ObjectPool<PlayerPing>::Allocate();
  m->mTarget = target;
  m->mNotification = notify;
  m->mPosition = position;
  return m;
}
bool PlayerPing::Serialize(IBinarySerializer& saver) {
  BlueprintMessage::Serialize(saver);
  EnumTypesExtensions::AddEnumByte(saver, mNotification);
  Geom2dTypesExtensions::AddGeom(saver, mPosition);
  return true;
}
void PlayerPing::Collect() {
  mNotification = PingNotification::Warning;
  mPosition = Geom2d::Vector::Zero;
  BlueprintMessage::Collect();
}

SurrenderState* SurrenderState::Construct(VoteState state, Shared::Time starTime, Shared::Time endTime,
                                          int32_t teamSize, const std::vector<Vote>* votes) {
  SurrenderState* m = Shared::ObjectPool<SurrenderState>::Allocate();
  m->mState = state;
  m->mStarTime = starTime;
  m->mEndTime = endTime;
  // Narrowed to one byte, so team sizes from 0 to 255 keep their value.
  m->mTeamSize = uint8_t(teamSize);
  // Votes are copied only while voting is under way and the list has entries. In other states, or
  // with a null or empty list, mVotes is unset, which also clears anything a pooled object still
  // held.
  if (state == VoteState::Voting && votes != nullptr && !votes->empty()) {
    m->mVotes = *votes;
  } else {
    m->mVotes.reset();
  }
  return m;
}

std::string SurrenderState::ToString() const {
  std::string text = "SurrenderState State=" + std::to_string(int32_t(mState)) +
                     ", StarTime=" + std::to_string(mStarTime.MilliSeconds()) +
                     ", EndTime=" + std::to_string(mEndTime.MilliSeconds()) +
                     ", TeamSize=" + std::to_string(int32_t(mTeamSize));
  if (mVotes) {
    for (const auto& [role, vote] : *mVotes) text += "\n [" + role.ToString() + "] " + (vote ? "True" : "False");
  }
  return text;
}

bool SurrenderState::Serialize(IBinarySerializer& saver) {
  // Checked before the first Add, so a refusal writes nothing. Reading needs no such limit, since
  // its count is a byte already.
  if (!saver.isReader() && mVotes && int32_t(mVotes->size()) > MAX_WIRE_VOTES) {
    Shared::Log::e("SurrenderState: {0} votes do not fit the one-byte count; not written", int32_t(mVotes->size()));
    return false;
  }
  // A 32-bit state with three values, one byte on the wire.
  EnumTypesExtensions::AddEnumNarrowed<uint8_t>(saver, mState);
  TimeExtensions::AddTime(saver, mStarTime);
  TimeExtensions::AddTime(saver, mEndTime);
  saver.Add(mTeamSize);
  // No votes and an empty list both go out as 0, and the reader turns 0 into an unset mVotes, so
  // the difference is lost on the wire.
  uint8_t count = mVotes ? uint8_t(mVotes->size()) : 0;
  saver.Add(count);
  if (saver.isReader()) {
    if (count == 0) {
      mVotes.reset();
      return true;
    }
    // Tested before reserve and the loop: 100 votes ask for room for 100 entries of width 2, and a
    // count the data cannot hold throws.
    CheckLeft(saver, count, 2, "votes");
    mVotes.emplace();
    mVotes->reserve(count);
    for (int32_t i = 0; i < count; ++i) {
      PlayerRole role;
      bool vote = false;
      AddRole(saver, role);
      saver.Add(vote);
      mVotes->emplace_back(role, vote);
    }
    return true;
  }
  if (mVotes) {
    for (auto& [role, vote] : *mVotes) {
      PlayerRole r = role;
      bool v = vote;
      AddRole(saver, r);
      saver.Add(v);
    }
  }
  return true;
}

void SurrenderState::Collect() {
  mState = VoteState::Undefined;
  // With the start at infinity and the end at zero, no moment lies inside the span of a reset
  // vote.
  mStarTime = Shared::Time::Infinity();
  mEndTime = Shared::Time::Zero();
  mTeamSize = 0;
  mVotes.reset();
  BlueprintMessage::Collect();
}

PlayerChatMessage* PlayerChatMessage::Construct(EntityId target, ChatMessageGroup messageGroup, int16_t messageId) {
  PlayerChatMessage* m = Shared::ObjectPool<PlayerChatMessage>::Allocate();
  m->mTarget = target;
  m->mMessageGroup = messageGroup;
  m->mMessageId = messageId;
  return m;
}
bool PlayerChatMessage::Serialize(IBinarySerializer& saver) {
  BlueprintMessage::Serialize(saver);
  EnumTypesExtensions::AddEnumByte(saver, mMessageGroup);
  saver.Add(mMessageId);
  return true;
}
void PlayerChatMessage::Collect() {
  mMessageGroup = ChatMessageGroup::Message;
  mMessageId = 0;
  BlueprintMessage::Collect();
}

ChangeResource* ChangeResource::Construct(EntityId owner, EntityId target, UnitResourcesType resourceType,
                                          int32_t value) {
  ChangeResource* m = Shared::ObjectPool<ChangeResource>::Allocate();
  m->mOwner = owner;
  m->mTarget = target;
  m->mResourceType = resourceType;
  m->mValue = value;
  return m;
}
bool ChangeResource::Serialize(IBinarySerializer& saver) {
  BlueprintMessage::Serialize(saver);
  IdTypesExtensions::AddId(saver, mOwner);
  // Wire order is owner, value, type, while Construct takes the type before the value.
  saver.Add(mValue);
  EnumTypesExtensions::AddEnumByte(saver, mResourceType);
  return true;
}
void ChangeResource::Collect() {
  mOwner = EntityId::Invalid;
  mValue = 0;
  mResourceType = UnitResourcesType::Unknown;
  BlueprintMessage::Collect();
}

// The last three parameters are floats with no type to tell them apart; Serialize adds them in the
// same order.
PlayAnimationOnCamera* PlayAnimationOnCamera::Construct(std::string clipPath, bool isReturnToPlayer,
                                                        float stayAtTargetDuration, float returnDuration,
                                                        float curtainsOpenDelay) {
  PlayAnimationOnCamera* m = Shared::ObjectPool<PlayAnimationOnCamera>::Allocate();
  m->ClipPath = std::move(clipPath);
  m->ReturnToPlayer = isReturnToPlayer;
  m->StayAtTargetDuration = stayAtTargetDuration;
  m->ReturnDuration = returnDuration;
  m->CurtainsOpenDelay = curtainsOpenDelay;
  return m;
}
bool PlayAnimationOnCamera::Serialize(IBinarySerializer& saver) {
  BlueprintMessage::Serialize(saver);
  saver.Add(ClipPath);
  saver.Add(ReturnToPlayer);
  saver.Add(StayAtTargetDuration);
  saver.Add(ReturnDuration);
  saver.Add(CurtainsOpenDelay);
  return true;
}
void PlayAnimationOnCamera::Collect() {
  ClipPath.clear();
  ReturnToPlayer = false;
  StayAtTargetDuration = ReturnDuration = CurtainsOpenDelay = 0.0f;
  BlueprintMessage::Collect();
}

}  // namespace Shared::Battle::Common
