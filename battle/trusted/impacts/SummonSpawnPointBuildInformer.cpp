/*
 * Carries a summon's spawn point from the peer that summons it to the peers that replay it. On the
 * sending side Inform opens a session on the wrapper's stream and WriteInform puts the values into
 * it. On the receiving side Receive turns the record back into values with ReadInform, runs its
 * checks and, if they pass, adds a decoy spawner to the world. WriteInform and ReadInform share no
 * description of the format, so a field added, removed or moved in one has to change in the other
 * at the same place.
 */
#include "battle/trusted/impacts/SummonSpawnPointBuildInformer.h"

#include <memory>
#include <utility>

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/sync/Synchronizer.h"
#include "battle/trusted/impacts/Summon.h"
#include "log/Log.h"
// Written by the build from replication/TrustedWrappers.wrappers.
#include "generated/wrappers/WrapperISummonSpawner.h"

namespace Shared::Battle::Trusted {

using LogicSynchronizer::SerializerHelpers;

WrapperISummonSpawnPointBuildInformer::WrapperISummonSpawnPointBuildInformer(
    IServerWorld& world, IServerWorld::SummonSpawnPointsContext* context)
    : LogicSynchronizer::Wrapper<LogicSynchronizer::ByteKey>(context, {}), mWorld(world), mContext(context) {
  // Inform sends on this id and Receive compares incoming ids with it, so the peers must end up
  // with the same id for this stream or the record is refused.
  mInform_itsooousvipao_Stream = Context->NewDataStream(this);
}

void WrapperISummonSpawnPointBuildInformer::Inform(const CausePtr& cause, ID<IUnitSpawner> id, const std::string& tag,
                                                   Common::SpawnSide side, PlayerRole ownerRole, EntityId ownerId,
                                                   const std::optional<std::vector<uint8_t>>& ownerActiveRunesData,
                                                   int16_t unitDescriptionId, int16_t skinId, float viewAngle,
                                                   const Common::InitRestrictions& initRestrictions,
                                                   Geom2d::Vector position, bool ownerSkinDependent,
                                                   bool ownerRpgDependent) {
  // The values are written between Send and Dispose; nothing may be written to the session's
  // writer after Dispose.
  LogicSynchronizer::Session session = Context->Send(mInform_itsooousvipao_Stream);
  WriteInform(session.Writer(), cause, id, tag, side, ownerRole, ownerId, ownerActiveRunesData, unitDescriptionId,
              skinId, viewAngle, initRestrictions, position, ownerSkinDependent, ownerRpgDependent);
  session.Dispose();
}

void WrapperISummonSpawnPointBuildInformer::WriteInform(
    LogicSynchronizer::BufferDataWriter& writer, const CausePtr& cause, ID<IUnitSpawner> id, const std::string& tag,
    Common::SpawnSide side, PlayerRole ownerRole, EntityId ownerId,
    const std::optional<std::vector<uint8_t>>& ownerActiveRunesData, int16_t unitDescriptionId, int16_t skinId,
    float viewAngle, const Common::InitRestrictions& initRestrictions, Geom2d::Vector position,
    bool ownerSkinDependent, bool ownerRpgDependent) {
  SerializerHelpers::WriteModel(writer, cause);
  writer.AddInt32(id.SerializeTo());
  SerializerHelpers::WriteString(writer, tag);
  // The side travels as a single byte and ReadInform casts it back without a range check, so its
  // enumerators have to stay within 0 to 255.
  writer.AddByte(static_cast<uint8_t>(side));
  SerializerHelpers::Write(writer, ownerRole);
  writer.AddInt32(ownerId.SerializeTo());
  // Copied in: the frame goes out after the caller's bytes are gone.
  if (writer.PrepareWriteArray(ownerActiveRunesData ? static_cast<int32_t>(ownerActiveRunesData->size()) : -1)) {
    // An absent array is announced with length -1 and an empty one with length 0, which keeps the
    // two apart; three bytes give length 3 followed by the bytes. The optional is dereferenced
    // here without a test of its own, relying on PrepareWriteArray to refuse -1.
    writer.Writer.AddBytes(ownerActiveRunesData->data(), static_cast<int32_t>(ownerActiveRunesData->size()));
  }
  writer.AddInt16(unitDescriptionId);
  writer.AddInt16(skinId);
  writer.AddSingle(viewAngle);
  SerializerHelpers::WriteModel(writer, &initRestrictions);
  SerializerHelpers::Write(writer, position);
  writer.AddBoolean(ownerSkinDependent);
  writer.AddBoolean(ownerRpgDependent);
}

void WrapperISummonSpawnPointBuildInformer::WriteInform(LogicSynchronizer::BufferDataWriter& writer,
                                                        const SummonSpawnPointAnnouncement& values) {
  // InitRestrictions is dereferenced, so an announcement filled by hand needs it set before it is
  // written.
  WriteInform(writer, values.Cause, values.Id, values.Tag, values.Side, values.OwnerRole, values.OwnerId,
              values.OwnerActiveRunesData, values.UnitDescriptionId, values.SkinId, values.ViewAngle,
              *values.InitRestrictions, values.Position, values.OwnerSkinDependent, values.OwnerRpgDependent);
}

SummonSpawnPointAnnouncement WrapperISummonSpawnPointBuildInformer::ReadInform(
    LogicSynchronizer::BufferDataReader& reader) {
  SummonSpawnPointAnnouncement values;
  values.Cause = SerializerHelpers::ReadShared<Common::ICause>(reader);
  values.Id = ID<IUnitSpawner>::DeserializeFrom(reader.ReadInt32());
  values.Tag = SerializerHelpers::ReadString(reader).value_or(std::string());
  values.Side = static_cast<Common::SpawnSide>(reader.ReadByte());
  values.OwnerRole = SerializerHelpers::Read<PlayerRole>(reader);
  values.OwnerId = EntityId::DeserializeFrom(reader.ReadInt32());
  // Has to consume both the length and the bytes that WriteInform wrote, otherwise the fields
  // after it are read from the wrong place.
  reader.Add(values.OwnerActiveRunesData);
  values.UnitDescriptionId = reader.ReadInt16();
  values.SkinId = reader.ReadInt16();
  values.ViewAngle = reader.ReadSingle();
  values.InitRestrictions = SerializerHelpers::ReadModel<Common::InitRestrictions>(reader);
  values.Position = SerializerHelpers::Read<Geom2d::Vector>(reader);
  values.OwnerSkinDependent = reader.ReadBoolean();
  values.OwnerRpgDependent = reader.ReadBoolean();
  return values;
}

bool WrapperISummonSpawnPointBuildInformer::Receive(LogicSynchronizer::StreamId streamId,
                                                    LogicSynchronizer::BufferDataReader& reader) {
  // False is returned only for a foreign stream. Each return after the record has been read is
  // true, even when the announcement is dropped.
  if (streamId != mInform_itsooousvipao_Stream) {
    Log::e("Wrong streamId!");
    return false;
  }
  // The record is read whole before any check, so a dropped announcement still leaves the reader
  // behind its last value.
  SummonSpawnPointAnnouncement values = ReadInform(reader);
  // A reference into values, which therefore has to stay alive and keep its Cause until the end of
  // the method.
  const CausePtr& cause = values.Cause;
  const ID<IUnitSpawner> id = values.Id;
  const PlayerRole ownerRole = values.OwnerRole;
  const int16_t unitDescriptionId = values.UnitDescriptionId;

  const Common::Descriptions* descriptions = mWorld.Descriptions();
  const Common::UnitDescription* description =
      descriptions != nullptr ? descriptions->GetUnitDescription(unitDescriptionId) : nullptr;
  // An unknown description ends the replay without a log entry, unlike the missing cause and the
  // refused sender below.
  if (description == nullptr) return true;
  if (cause == nullptr) {
    Log::e("Summon spawn point {0} announced without a cause is dropped", id.SerializeTo());
    return true;
  }
  // Only the peer that may change the summoner's units summons for it.
  if (LogicSynchronizer::Synchronizer<LogicSynchronizer::ByteKey>* sync = mWorld.Synchronizer()) {
    // The permission check runs only when the synchronizer names an applying role; without one the
    // announcement goes on to the cause history.
    const std::optional<PlayerRole>& sender = sync->ApplyingRole();
    if (sender && !mWorld.IsModificationAllowedFor(*sender, ownerRole, ownerRole)) {
      Log::e("Summon spawn point {0} of {1} announced by {2} is dropped", id.SerializeTo(), ownerRole.ToString(),
             sender->ToString());
      return true;
    }
  }
  // Comes after the other checks because it enters the cause in the history: an announcement
  // refused above does not use up its cause. A refusal here means a repeated cause and is not
  // logged.
  if (!mWorld.SummonSpawnPointCauseHistory().TryAddCause(cause, id.SerializeTo(), mWorld.TickEnd())) return true;
  // The rune bytes are moved out of values, so they must not be read from it after this call.
  SummonerDecoySpawnPoint* decoy = SummonerDecoySpawnPoint::Construct(
      cause, mWorld, id.SerializeTo(), values.Tag, values.Side, ownerRole, values.OwnerId,
      std::move(values.OwnerActiveRunesData), description, values.SkinId, values.ViewAngle, values.InitRestrictions.get(),
      values.Position, values.OwnerSkinDependent, values.OwnerRpgDependent);
  auto* context = mContext->NewSubContext(cause, "SummonSP (decoy)");
  mWorld.AddSpawner(decoy);
  // The decoy takes ownership of the wrapper, while the wrapper gets only a raw pointer back to
  // the decoy.
  decoy->KeepWrapper(std::make_unique<WrapperISummonSpawner>(context, decoy));
  return true;
}

}  // namespace Shared::Battle::Trusted
