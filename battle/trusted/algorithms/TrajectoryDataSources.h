#pragma once

// The data sources that build one trajectory when their context is set up
// and then offer it by index: as a trajectory provider, as a life provider
// and as a time line whose start can move. Each reads, by index, the
// context's targets, trajectories and lives it takes its points from. The
// records are evaluated in a fixed order: an evaluation may draw from the
// battle's generator.

#include <cstdint>
#include <memory>

#include "battle/common/abilitydata/DynamicDataRecords.h"
#include "battle/trusted/algorithms/DataSources.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/algorithms/Trajectories.h"

namespace Shared::Battle::Trusted {

class FloatValueEvaluator;
class FunctionParamsContextHolder;

using TrajectoryObject = Trajectory;

// Resolving provider indices into targets and positions, pinning targets,
// trimming segment ends, speeds into lives, and the root of a curve.
struct TrajectoryDDataHelper {
  // The target of the target provider at providerId and its position;
  // none at the origin without one.
  static UniversalTarget GetTargetParams(FatAlgorithmContext& context, int32_t providerId, Vector& pos);
  static UniversalTarget GetTargetParams(FatAlgorithmContext& context, const Common::TwoPositionsSData& sData,
                                         bool isStart, Vector& pos);
  // The From (isStart) or To target of the provider's trajectory, the
  // trajectory's current position, and the trajectory.
  static UniversalTarget GetTargetParams(FatAlgorithmContext& context, int32_t providerId, bool isStart, Vector& pos,
                                         ITrajectory*& trajectory);
  static UniversalTarget GetTargetParams(FatAlgorithmContext& context, const Common::TwoPositionsSData& sData,
                                         bool isStart, Vector& pos, ITrajectory*& trajectory);
  static void FixTarget(UniversalTarget& target, Vector pos, bool forgetUnit);
  static void ForgetUnit(UniversalTarget& target, const Battle::IWorldView& world);
  static Vector TrimEnd(float trimEnd, bool isRelativeTrimEn, Vector startPos, Vector endPos);
  static DeltaTime LifetimeByVelocity(const Common::FloatValueEvaluatorSData* velocityData,
                                      IFatAlgorithmContextProvider& context, Vector startPos, Vector endPos);
  static DeltaTime LifetimeByVelocity(const Common::FloatValueEvaluatorSData* velocityData,
                                      IFatAlgorithmContextProvider& context, float length);
  // Below 0.001 the way never ends.
  static DeltaTime LifetimeByVelocity(double velocity, double length);
  // A counted reference to the trajectory to build on: the provider's own,
  // or with isFixed a point 0.05 behind its current position facing along
  // it for its remaining life; null without a provider.
  static TrajectoryObject* GetRootTrajectory(FatAlgorithmContext& context, int32_t providerId, bool isFixed,
                                             bool forgetUnits, UniversalTarget& from, UniversalTarget& to);
};

class TrajectoryDDataSource : public DDataSource, public ITrajectoryProvider, public ILifeProvider, public ITimeLine {
 public:
  ITrajectory* Trajectory() override { return mTrajectory; }
  LifeTimeProvider* Life() override { return mTrajectory != nullptr ? mTrajectory->Life() : nullptr; }
  void ResetStartTime(Time time) override {
    if (mTrajectory != nullptr) mTrajectory->ResetStartTime(time);
  }
  // Takes over the caller's reference.
  void SetTrajectory(TrajectoryObject* trajectory);
  TrajectoryObject* OwnTrajectory() const { return mTrajectory; }
  // A new source of the same kind holding the trajectory's copy.
  IDynamicData* Clone() override;
  void AddRef() override { DDataSource::AddRef(); }
  void Release() override { DDataSource::Release(); }

 protected:
  virtual TrajectoryDDataSource* NewOfSameKind() const = 0;
  // Reports through the owner of the context, at the error level.
  static void Report(FatAlgorithmContext& context, const std::string& text);
  // Negative lives last for ever.
  static DeltaTime NonNegative(DeltaTime lifeTime) { return lifeTime < DeltaTime::Zero() ? DeltaTime::Infinity() : lifeTime; }
  void Collect() override;

 private:
  TrajectoryObject* mTrajectory = nullptr;
};

template <class TSelf>
class TrajectoryDDataSourceT : public TrajectoryDDataSource {
 protected:
  TrajectoryDDataSource* NewOfSameKind() const override { return Shared::ObjectPool<TSelf>::Allocate(); }
};

// Kind 32: stands at a target for its life.
class PointTrajectoryDDataSource final : public TrajectoryDDataSourceT<PointTrajectoryDDataSource> {
 public:
  void InitConstruct(std::shared_ptr<const Common::PointTrajectoryDDataSourceSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
};

// Kind 29: chases from one target to another.
class MoveToTargetTrajectoryDDataSource final : public TrajectoryDDataSourceT<MoveToTargetTrajectoryDDataSource> {
 public:
  void InitConstruct(std::shared_ptr<const Common::MoveToTargetTrajectoryDDataSourceSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
};

// Kind 28: chases between the current positions of two trajectories.
class MoveToTargetComplexTrajectoryDDataSource final
    : public TrajectoryDDataSourceT<MoveToTargetComplexTrajectoryDDataSource> {
 public:
  void InitConstruct(std::shared_ptr<const Common::MoveToTargetTrajectoryDDataSourceSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
};

// Kind 36: a line between two targets.
class TwoPointsTrajectoryDDataSource final : public TrajectoryDDataSourceT<TwoPointsTrajectoryDDataSource> {
 public:
  void InitConstruct(std::shared_ptr<const Common::TwoPointsTrajectoryDDataSourceSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
};

// Kind 35: a line between the ends of two trajectories.
class TwoPointsComplexTrajectoryDDataSource final
    : public TrajectoryDDataSourceT<TwoPointsComplexTrajectoryDDataSource> {
 public:
  void InitConstruct(std::shared_ptr<const Common::TwoPointsTrajectoryDDataSourceSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
};

// Kind 30: a ballistic arc between two targets.
class ParabolicTrajectoryDDataSource final : public TrajectoryDDataSourceT<ParabolicTrajectoryDDataSource> {
 public:
  void InitConstruct(std::shared_ptr<const Common::ParabolicTrajectoryDDataSourceSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
};

// Kind 31: a formula curve around a root trajectory (the provider's own, or
// a point pinned just behind it).
class ParametricTrajectoryDDataSource final : public TrajectoryDDataSourceT<ParametricTrajectoryDDataSource> {
 public:
  void InitConstruct(std::shared_ptr<const Common::ParametricTrajectoryDDataSourceSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);

 protected:
  void Collect() override;

 private:
  // The curve's formulas read this record.
  std::shared_ptr<const Common::ParametricTrajectoryDDataSourceSData> mRecord;
};

// A line that starts at a target and runs at an angle from another
// trajectory's direction (the translated kind) or normal (the normal kind).
class TrajectoryConstructorDDataSource : public TrajectoryDDataSource {
 public:
  void InitConstruct(std::shared_ptr<const Common::TrajectoryConstructorDDataSourceSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  virtual float GetBarierDistance(TrajectoryObject& trajectory, Vector startPosition, float length) = 0;
  virtual Vector GetDirection(TrajectoryObject& trajectory, Vector startPosition, float angle) = 0;
};

// Kind 33.
class TrajectoryNormalDDataSource final : public TrajectoryConstructorDDataSource {
 public:
  float GetBarierDistance(TrajectoryObject& trajectory, Vector startPosition, float length) override;
  Vector GetDirection(TrajectoryObject& trajectory, Vector startPosition, float angle) override;

 protected:
  TrajectoryDDataSource* NewOfSameKind() const override {
    return Shared::ObjectPool<TrajectoryNormalDDataSource>::Allocate();
  }
};

// Kind 34.
class TranslatedTrajectoryDDataSource final : public TrajectoryConstructorDDataSource {
 public:
  float GetBarierDistance(TrajectoryObject& trajectory, Vector startPosition, float length) override;
  Vector GetDirection(TrajectoryObject& trajectory, Vector startPosition, float angle) override;

 protected:
  TrajectoryDDataSource* NewOfSameKind() const override {
    return Shared::ObjectPool<TranslatedTrajectoryDDataSource>::Allocate();
  }
};

// A wrapper that offers a trajectory it was handed (and its life).
class TrajectoryProviderWrapper final : public Algorithm, public ITrajectoryProvider, public ILifeProvider {
 public:
  // Takes over the caller's reference.
  static TrajectoryProviderWrapper* Create(TrajectoryObject* trajectory);
  void InitConstruct(TrajectoryObject* trajectory);
  ITrajectory* Trajectory() override { return mTrajectory; }
  LifeTimeProvider* Life() override { return mTrajectory != nullptr ? mTrajectory->Life() : nullptr; }
  // A new wrapper holding the trajectory's copy.
  IDynamicData* Clone() override;
  void AddRef() override { Algorithm::AddRef(); }
  void Release() override { Algorithm::Release(); }

 protected:
  void Collect() override;

 private:
  TrajectoryObject* mTrajectory = nullptr;
};

// The factory rows of the trajectory sources.
void RegisterTrajectorySourceKinds();

}  // namespace Shared::Battle::Trusted
