#pragma once

// The recording informer of a peer world's summons, on the world's
// "SummonSpawnPoints" context (stream 2). The summoning peer records the
// announcement of a summon's spawn point and calls nothing; every other
// peer replays it into a decoy spawn point with its own "SummonSP (decoy)"
// sub-context under the same cause, so that the summoning peer's recorded
// spawn and end reach the decoy. Written by hand: the replay builds what
// the recording peer never calls.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/sync/Wrapper.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/SpawnPoints.h"
#include "serializer/binary/ModelRef.h"

namespace Shared::Battle::Trusted {

// An announcement's values as they travel, in their wire order.
struct SummonSpawnPointAnnouncement {
  CausePtr Cause;
  ID<IUnitSpawner> Id;
  std::string Tag;
  Common::SpawnSide Side{};
  PlayerRole OwnerRole;
  EntityId OwnerId;
  std::optional<std::vector<uint8_t>> OwnerActiveRunesData;
  int16_t UnitDescriptionId = -1;
  int16_t SkinId = -1;
  float ViewAngle = 0;
  // Never null once read.
  Serializer::ModelRef<Common::InitRestrictions> InitRestrictions;
  Geom2d::Vector Position;
  bool OwnerSkinDependent = false;
  bool OwnerRpgDependent = false;
};

class WrapperISummonSpawnPointBuildInformer final : public LogicSynchronizer::Wrapper<LogicSynchronizer::ByteKey>,
                                                    public ISummonSpawnPointBuildInformer,
                                                    public LogicSynchronizer::ILogicStream {
 public:
  // Both outlive the informer.
  WrapperISummonSpawnPointBuildInformer(IServerWorld& world, IServerWorld::SummonSpawnPointsContext* context);

  // Records only.
  void Inform(const CausePtr& cause, ID<IUnitSpawner> id, const std::string& tag, Common::SpawnSide side,
              PlayerRole ownerRole, EntityId ownerId, const std::optional<std::vector<uint8_t>>& ownerActiveRunesData,
              int16_t unitDescriptionId, int16_t skinId, float viewAngle,
              const Common::InitRestrictions& initRestrictions, Geom2d::Vector position, bool ownerSkinDependent,
              bool ownerRpgDependent) override;

  // The record of stream 2: the values in their order, the byte array
  // copied in.
  static void WriteInform(LogicSynchronizer::BufferDataWriter& writer, const CausePtr& cause, ID<IUnitSpawner> id,
                          const std::string& tag, Common::SpawnSide side, PlayerRole ownerRole, EntityId ownerId,
                          const std::optional<std::vector<uint8_t>>& ownerActiveRunesData, int16_t unitDescriptionId,
                          int16_t skinId, float viewAngle, const Common::InitRestrictions& initRestrictions,
                          Geom2d::Vector position, bool ownerSkinDependent, bool ownerRpgDependent);
  static void WriteInform(LogicSynchronizer::BufferDataWriter& writer, const SummonSpawnPointAnnouncement& values);
  // Reads what WriteInform wrote; raises on values that end early or do not
  // read (a null tag reads as empty).
  static SummonSpawnPointAnnouncement ReadInform(LogicSynchronizer::BufferDataReader& reader);

  // Builds the decoy unless the description is unknown or this peer has a
  // spawn point of the cause already. A sender that may not change the
  // summoner's units, or no cause, builds nothing and is logged.
  bool Receive(LogicSynchronizer::StreamId streamId, LogicSynchronizer::BufferDataReader& reader) override;

 private:
  IServerWorld& mWorld;
  IServerWorld::SummonSpawnPointsContext* const mContext;
  LogicSynchronizer::StreamId mInform_itsooousvipao_Stream;
};

}  // namespace Shared::Battle::Trusted
