#pragma once

// What the battle is doing, as the view shows it: the casts that began,
// the flights on their way (each ability's dispatch, drawn from the
// dispatch records of the resource data) and the statuses on units, read
// between frames from the trusted world of an in-process battle. The
// sample's abilities create no dispatch entities and no visual objects of
// their own, so this is where the view learns of them. It only reads: the
// battle and its digest are the same with it (it holds no reference, takes
// no pooled object, calls nothing that advances a trajectory).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/data/EntityIds.h"
#include "battle/common/geometry/Vector.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "core/time/Time.h"

namespace Shared::Battle::Trusted {
class TrustedLogic;
}

namespace Client::Battle::View {

using Shared::Battle::Common::EntityId;

// One flight as a dispatch of the client world, for the dispatches module
// and its behaviours: its logical position (carried on between ticks by its
// last step), progress from caster to target, and its dispatch record.
class WatchedFlight final : public Untrusted::IUntrustedDispatch {
 public:
  // --- IEntity ---
  Shared::Battle::Common::WorldType InWorld() const override { return Shared::Battle::Common::WorldType::Untrusted; }
  EntityId Id() const override { return mId; }
  Shared::Battle::Common::EntityType EntityType() const override { return Shared::Battle::Common::EntityType::Dispatch; }
  Geom2d::Vector Position() const override;
  Geom2d::Rotation Direction() const override { return mDirection; }
  void GetPositionDirection(Geom2d::Vector& position, Geom2d::Rotation& direction) const override;
  // --- IDispatch ---
  EntityId CasterId() const override { return mCaster; }
  const Shared::Battle::Common::IDispatchResData* EffectData() override { return mRecord; }
  Shared::Battle::Common::UniversalTarget From() const override;
  Shared::Battle::Common::UniversalTarget To() const override;
  float Progress() const override { return mProgress; }
  float ProgressSpeed() const override { return 0.0f; }
  Geom2d::Vector LogicPosition() const override { return mPosition; }
  // --- IUntrustedEntity ---
  void DataUpdated() override {}
  Untrusted::IInterpolatedPosition* Interpolation() const override { return nullptr; }
  Shared::Battle::Common::IChangeableComponentManagerEx* ChangeableComponents() const override { return nullptr; }

  int32_t Ability() const { return mAbility; }
  EntityId Target() const { return mTarget; }
  Geom2d::Vector Start() const { return mStart; }
  Geom2d::Vector TargetPosition() const { return mTargetPosition; }

 private:
  friend class BattleWatch;
  EntityId mId = EntityId::Invalid;
  EntityId mCaster = EntityId::Invalid;
  EntityId mTarget = EntityId::Invalid;
  int32_t mAbility = -1;
  const Shared::Battle::Common::IDispatchResData* mRecord = nullptr;
  Geom2d::Vector mStart;
  Geom2d::Vector mPosition;
  Geom2d::Vector mVelocity;
  Geom2d::Vector mTargetPosition;
  Geom2d::Rotation mDirection;
  float mProgress = 0.0f;
  // Seconds since its last step, and the step's length (no carrying on
  // past one step).
  float mSince = 0.0f;
  float mStep = 0.05f;
};

class BattleWatch {
 public:
  // Ids of the flights stand apart from the battle's entities.
  static constexpr int32_t FLIGHT_IDS = 0x40000000;

  struct Cast {
    EntityId caster;
    int32_t ability = -1;
    std::string abilityName;
    Shared::Time start;
    EntityId target;
    Geom2d::Vector targetPosition;
    bool hasTarget = false;
  };
  struct Landing {
    EntityId caster;
    EntityId target;
    int32_t ability = -1;
    std::string abilityName;
    Geom2d::Vector at;
  };
  struct Status {
    uint64_t key = 0;
    EntityId target;
    int32_t ability = -1;
    std::string abilityName;
  };

  BattleWatch();
  ~BattleWatch();
  BattleWatch(const BattleWatch&) = delete;
  BattleWatch& operator=(const BattleWatch&) = delete;

  // Reads the world after a frame of `seconds`; the lists below then hold
  // what changed since the last read.
  void Read(Shared::Battle::Trusted::TrustedLogic& world, float seconds);
  // Between reads (frames without a tick): the flights carry on.
  void Advance(float seconds);
  // Forgets every flight and status (the battle is gone).
  void Clear();

  const std::vector<Cast>& NewCasts() const { return mNewCasts; }
  const std::vector<WatchedFlight*>& NewFlights() const { return mNewFlights; }
  const std::vector<EntityId>& EndedFlights() const { return mEndedFlights; }
  const std::vector<Landing>& Landings() const { return mLandings; }
  const std::vector<Status>& NewStatuses() const { return mNewStatuses; }
  const std::vector<uint64_t>& EndedStatuses() const { return mEndedStatuses; }
  // The flights on their way.
  size_t FlightCount() const { return mFlights.size(); }
  const WatchedFlight* FindFlight(EntityId id) const;

  // The dispatch record an ability's flights are drawn with (its first
  // link of the resource data); null when it has none.
  static const Shared::Battle::Common::IDispatchResData* RecordOf(const std::string& abilityName);

 private:
  struct Seen {
    const void* object = nullptr;
    int32_t start = 0;
    int32_t ability = -1;
    bool operator<(const Seen& o) const {
      if (object != o.object) return object < o.object;
      if (start != o.start) return start < o.start;
      return ability < o.ability;
    }
    bool operator==(const Seen& o) const = default;
  };
  struct Flight {
    Seen key;
    std::unique_ptr<WatchedFlight> view;
    bool seen = false;
  };

  WatchedFlight* TakeFlight();

  std::vector<Seen> mAbilities;
  std::vector<Seen> mNowAbilities;
  std::vector<Flight> mFlights;
  std::vector<std::unique_ptr<WatchedFlight>> mSpareFlights;
  std::map<Seen, uint64_t> mStatuses;
  std::vector<uint8_t> mStatusSeen;
  uint64_t mNextStatus = 1;
  int32_t mNextFlight = FLIGHT_IDS;
  std::vector<Cast> mNewCasts;
  std::vector<WatchedFlight*> mNewFlights;
  std::vector<EntityId> mEndedFlights;
  std::vector<Landing> mLandings;
  std::vector<Status> mNewStatuses;
  std::vector<uint64_t> mEndedStatuses;
};

}  // namespace Client::Battle::View
