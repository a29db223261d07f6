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
  mInform_itsooousvipao_Stream = Context->NewDataStream(this);
}

void WrapperISummonSpawnPointBuildInformer::Inform(const CausePtr& cause, ID<IUnitSpawner> id, const std::string& tag,
                                                   Common::SpawnSide side, PlayerRole ownerRole, EntityId ownerId,
                                                   const std::optional<std::vector<uint8_t>>& ownerActiveRunesData,
                                                   int16_t unitDescriptionId, int16_t skinId, float viewAngle,
                                                   const Common::InitRestrictions& initRestrictions,
                                                   Geom2d::Vector position, bool ownerSkinDependent,
                                                   bool ownerRpgDependent) {
  LogicSynchronizer::Session session = Context->Send(mInform_itsooousvipao_Stream);
  LogicSynchronizer::BufferDataWriter& writer = session.Writer();
  SerializerHelpers::WriteModel(writer, cause);
  writer.AddInt32(id.SerializeTo());
  SerializerHelpers::WriteString(writer, tag);
  writer.AddByte(static_cast<uint8_t>(side));
  SerializerHelpers::Write(writer, ownerRole);
  writer.AddInt32(ownerId.SerializeTo());
  // Copied in: the frame goes out after the caller's bytes are gone.
  if (writer.PrepareWriteArray(ownerActiveRunesData ? static_cast<int32_t>(ownerActiveRunesData->size()) : -1)) {
    writer.Writer.AddBytes(ownerActiveRunesData->data(), static_cast<int32_t>(ownerActiveRunesData->size()));
  }
  writer.AddInt16(unitDescriptionId);
  writer.AddInt16(skinId);
  writer.AddSingle(viewAngle);
  SerializerHelpers::WriteModel(writer, &initRestrictions);
  SerializerHelpers::Write(writer, position);
  writer.AddBoolean(ownerSkinDependent);
  writer.AddBoolean(ownerRpgDependent);
  session.Dispose();
}

bool WrapperISummonSpawnPointBuildInformer::Receive(LogicSynchronizer::StreamId streamId,
                                                    LogicSynchronizer::BufferDataReader& reader) {
  if (streamId != mInform_itsooousvipao_Stream) {
    Log::e("Wrong streamId!");
    return false;
  }
  const CausePtr cause = SerializerHelpers::ReadShared<Common::ICause>(reader);
  const auto id = ID<IUnitSpawner>::DeserializeFrom(reader.ReadInt32());
  const std::string tag = SerializerHelpers::ReadString(reader).value_or(std::string());
  const auto side = static_cast<Common::SpawnSide>(reader.ReadByte());
  const PlayerRole ownerRole = SerializerHelpers::Read<PlayerRole>(reader);
  const EntityId ownerId = EntityId::DeserializeFrom(reader.ReadInt32());
  std::optional<std::vector<uint8_t>> runes;
  reader.Add(runes);
  const int16_t unitDescriptionId = reader.ReadInt16();
  const int16_t skinId = reader.ReadInt16();
  const float viewAngle = reader.ReadSingle();
  Serializer::ModelRef<Common::InitRestrictions> restrictions =
      SerializerHelpers::ReadModel<Common::InitRestrictions>(reader);
  const auto position = SerializerHelpers::Read<Geom2d::Vector>(reader);
  const bool ownerSkinDependent = reader.ReadBoolean();
  const bool ownerRpgDependent = reader.ReadBoolean();

  const Common::Descriptions* descriptions = mWorld.Descriptions();
  const Common::UnitDescription* description =
      descriptions != nullptr ? descriptions->GetUnitDescription(unitDescriptionId) : nullptr;
  if (description == nullptr) return true;
  if (cause == nullptr) {
    Log::e("Summon spawn point {0} announced without a cause is dropped", id.SerializeTo());
    return true;
  }
  // Only the peer that may change the summoner's units summons for it.
  if (LogicSynchronizer::Synchronizer<LogicSynchronizer::ByteKey>* sync = mWorld.Synchronizer()) {
    const std::optional<PlayerRole>& sender = sync->ApplyingRole();
    if (sender && !mWorld.IsModificationAllowedFor(*sender, ownerRole, ownerRole)) {
      Log::e("Summon spawn point {0} of {1} announced by {2} is dropped", id.SerializeTo(), ownerRole.ToString(),
             sender->ToString());
      return true;
    }
  }
  if (!mWorld.SummonSpawnPointCauseHistory().TryAddCause(cause, id.SerializeTo(), mWorld.TickEnd())) return true;
  SummonerDecoySpawnPoint* decoy = SummonerDecoySpawnPoint::Construct(
      cause, mWorld, id.SerializeTo(), tag, side, ownerRole, ownerId, std::move(runes), description, skinId, viewAngle,
      restrictions.get(), position, ownerSkinDependent, ownerRpgDependent);
  auto* context = mContext->NewSubContext(cause, "SummonSP (decoy)");
  mWorld.AddSpawner(decoy);
  decoy->KeepWrapper(std::make_unique<WrapperISummonSpawner>(context, decoy));
  return true;
}

}  // namespace Shared::Battle::Trusted
