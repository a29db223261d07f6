/*
 * Checks that a trajectory read from bytes survives writing and use. RunTrajectories reads the
 * input, writes it, and reads and writes that result again, which must reproduce it exactly. When
 * this holds, Step places the trajectory in a fresh world and queries it tick by tick.
 * Trajectories are released by hand, while the model factory and the level are built once and
 * shared by all runs.
 */
#include "fuzz/bodies/TrajectoriesFuzz.h"

#include <exception>
#include <memory>
#include <vector>

#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "testing/battle/Level.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace Shared::Battle::Trusted::Fuzz {

namespace {

constexpr int32_t TICKS = 20;

Serializer::ModelWrapperFactory& TrajectoryModels() {
  static const std::unique_ptr<Serializer::ModelWrapperFactory> factory = [] {
    // The trajectory models are registered before the factory is constructed from the sync models.
    TrajectoryWire::RegisterSyncModels();
    return P2PSyncModels::ConstructModelFactory();
  }();
  return *factory;
}

// A floor, a wall and a one-sided platform around the origin.
Common::IMovement& TestLevel() {
  static const std::unique_ptr<Common::PhysicsQueryMovement> level = [] {
    Testing::Battle::Level l;
    l.Box(1, Geom2d::Vector(0, -1), Geom2d::Vector(40, 1));
    l.Box(2, Geom2d::Vector(6, 3), Geom2d::Vector(1, 8));
    l.Box(3, Geom2d::Vector(-4, 2), Geom2d::Vector(4, 0.2f), Testing::Battle::ONE_SIDED);
    return l.Build();
  }();
  return *level;
}

// A whole trajectory, or null. The reader raises on bytes that end early.
ITrajectory* Read(const uint8_t* data, size_t size) {
  Serializer::DataReader reader(TrajectoryModels(), nullptr);
  reader.Reader.Reset(data, int32_t(size), 0, int32_t(size));
  ITrajectory* trajectory = nullptr;
  bool ok = false;
  try {
    ok = TrajectoryWire::AddTrajectory(reader, trajectory);
  } catch (const std::exception&) {
    ok = false;
  }
  // Bytes left over after a good read count as a failure too.
  if (ok && reader.IsEndOfBuffer()) return trajectory;
  // A failed read may already have set the pointer, so a partial trajectory is released here and
  // the caller gets null.
  if (trajectory != nullptr) trajectory->Release();
  return nullptr;
}

bool Write(ITrajectory* trajectory, std::vector<uint8_t>& out) {
  Serializer::DataWriter writer(TrajectoryModels());
  if (!TrajectoryWire::AddTrajectory(writer, trajectory)) return false;
  out = writer.ToArray();
  return true;
}

// Everything a dispatch, a predicate or a data source reads, each tick.
void Step(ITrajectory& trajectory) {
  Testing::Trusted::TrustedWorldRig rig;
  // The rig borrows the shared level in place of its own movement, which is put back at the end,
  // before the rig is destroyed.
  rig.Shared->Movement = &TestLevel();
  rig.Tick();
  rig.Spawn(Common::EntityId(5), Common::PlayerRole(2, 0), Common::UnitClassType::Hero, Geom2d::Vector(1, 0));
  rig.Spawn(Common::EntityId(6), Common::PlayerRole(3, 0), Common::UnitClassType::Minion, Geom2d::Vector(4, 2));
  // Comes after the spawns, so units 5 and 6 are already in the world that the trajectory is
  // given.
  trajectory.InitPostDeserialize(*rig.World, DeltaTime(100));
  // Null for a trajectory that is not a Trajectory; then just the interface's queries run.
  auto* full = dynamic_cast<Trajectory*>(&trajectory);
  for (int32_t i = 0; i < TICKS; ++i) {
    (void)trajectory.Position();
    (void)trajectory.PositionTickEnd();
    (void)trajectory.Tangent();
    (void)trajectory.CurProgressTickEnd();
    (void)trajectory.FromPosition();
    (void)trajectory.ToPosition();
    (void)trajectory.IsComplete();
    (void)trajectory.From();
    (void)trajectory.To();
    if (full != nullptr) {
      (void)full->IsFailed();
      (void)full->StartPosition();
      (void)full->EndPosition();
      (void)full->Normal();
      (void)full->DistanceToRay(Geom2d::Vector(1, 1));
      (void)full->DistanceFrom(Geom2d::Vector(1, 1));
      // A clone is a separate object with its own release, and a null one is accepted.
      Trajectory* copy = full->Clone();
      if (copy != nullptr) {
        (void)copy->Position();
        copy->Release();
      }
    }
    rig.Tick();
  }
  rig.Shared->Movement = &rig.Movement;
}

}  // namespace

bool RunTrajectories(const uint8_t* data, size_t size) {
  ITrajectory* trajectory = Read(data, size);
  // Refused input is a valid outcome, so it passes.
  if (trajectory == nullptr) return true;
  bool ok = true;
  std::vector<uint8_t> written;
  // Just the length is compared with the input, because normalised values may change bytes but not
  // their number.
  if (!Write(trajectory, written) || written.size() != size) {
    ok = false;
  } else {
    // The normalised form is a fixed point.
    ITrajectory* again = Read(written.data(), written.size());
    std::vector<uint8_t> rewritten;
    // The checks run left to right, so a null pointer is never written and rewritten is compared
    // only after a successful write.
    if (again == nullptr || !Write(again, rewritten) || rewritten != written) ok = false;
    if (again != nullptr) again->Release();
  }
  // Runs after the round trip, so the bytes are compared before the world touches the trajectory.
  if (ok) Step(*trajectory);
  trajectory->Release();
  return ok;
}

}  // namespace Shared::Battle::Trusted::Fuzz
