#pragma once

// The area nodes of algorithm trees: which units are inside an area now.
// A many-target dispatch builds one and asks it on every look; the units
// come in the order the selection yields them, each once.

#include <memory>
#include <vector>

#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/common/geometry/CircleSector.h"
#include "battle/common/geometry/Shapes2d.h"
#include "battle/common/movement/IMovement.h"
#include "battle/trusted/algorithms/Algorithm.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "battle/trusted/entities/TrustedLogicInfo.h"

namespace Shared::Battle::Trusted::Predicates::GeomPredicates {

class BaseGeomPredicate : public Algorithm {
 public:
  // The units inside, appended to `units` (the caller's reused list):
  // with `excludeCorpse` only units every class bit of which is a unit
  // class, else any unit sharing one.
  virtual void EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) = 0;

  FatAlgorithmContext* Context() const { return mContext; }
  IServerWorld* World() const { return mContext != nullptr ? mContext->World() : nullptr; }

 protected:
  void BindContext(IFatAlgorithmContextProvider& contextProvider) { mContext = contextProvider.DDataContext(); }
  void Collect() override {
    Algorithm::Collect();
    mContext = nullptr;
  }

 private:
  FatAlgorithmContext* mContext = nullptr;
};

// Kind 114: every unit of the battle.
class TrueGeomPredicate final : public BaseGeomPredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::TrueGeomPredicateSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider) {
    (void)staticData;
    BindContext(contextProvider);
  }
  void EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) override;
};

// An area anchored to a trajectory: its origin is the trajectory's current
// position, its axis the trajectory's direction ((1, 0) while it stands
// still); with FlipMirror an anchor moving left mirrors the area (turns go
// the other way, the offset's y is mirrored). Sizes grow or shrink with the
// age of the owning algorithm when their evolution mode is on. A missing
// anchor (reported by the context when the node is built) selects nobody.
class TrajectoryGeomPredicate : public BaseGeomPredicate {
 public:
  Geom2d::Vector Position();
  Geom2d::Vector Direction();
  static bool IsFlip(Geom2d::Vector direction) { return Geom2d::Vector::Dot(direction, Geom2d::Vector(1, 0)) < 0.0f; }
  static Geom2d::Vector RotateDir(float angle, Geom2d::Vector dir, bool needFlip);
  static Geom2d::Vector ProcessOffset(Geom2d::Vector offset, Geom2d::Vector dir, bool needFlip);
  static Geom2d::Vector ProcessOffset(Geom2d::Vector offset, bool needFlip);
  bool HasAnchor() const { return mTrajectoryProvider != nullptr; }

  // The display record of the area, from the world's collector; it only
  // feeds the battle's shape display.
  void CreateLogicInformer(ID<IAlgorithmId> ownerId) override;
  void CLearLogicInformer() override;

 protected:
  void InitTrajectory(const Common::TrajectoryGeomPredicateSData* staticData,
                      IFatAlgorithmContextProvider& contextProvider);
  // The area mirrors for this look.
  bool Flip() { return mFlipMirror && IsFlip(Direction()); }
  // A size now: evolving with the owner's age, or fixed.
  float SizeOf(const ValueEvolution& size) const;
  // Takes the kind's record from the collector (forgets it without one);
  // the record as its common base.
  virtual ITrustedLogicGeometry* BindLogic(ITrustedLogicInfoCollector* collector, LogicInfoId ownerId) = 0;
  // The record's origin for this look, when there is a record.
  bool UpdateLogicOrigin();
  void Collect() override;

  Geom2d::Vector mOffset;

 private:
  ITrajectoryProvider* mTrajectoryProvider = nullptr;
  bool mFlipMirror = false;
  ITrustedLogicGeometry* mLogicRecord = nullptr;
};

// Kinds 102, 103.
class CircleGeomPredicate : public TrajectoryGeomPredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::CircleGeomPredicateSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  void EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) override;
  float GetRadius() const { return SizeOf(mRadius); }
  // The circle now; the region circle that bounds the selection.
  Geom2d::Circle CalcGeometry(Geom2d::Circle& circle);

 protected:
  ITrustedLogicGeometry* BindLogic(ITrustedLogicInfoCollector* collector, LogicInfoId ownerId) override;
  void Collect() override;

  ValueEvolution mRadius;

 private:
  ITrustedCircleLogicGeometry* mLogic = nullptr;
};

// Kinds 104, 105: opening mAngle around the axis turned by mRotation.
class CircleSectorGeomPredicate : public CircleGeomPredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::CircleSectorGeomPredicateSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  void EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) override;
  Geom2d::Circle CalcSector(Geom2d::CircleSector& sector);

 protected:
  ITrustedLogicGeometry* BindLogic(ITrustedLogicInfoCollector* collector, LogicInfoId ownerId) override;
  void Collect() override;

  float mAngle = 0.0f;
  float mRotation = 0.0f;

 private:
  ITrustedCircleSectorLogicGeometry* mLogic = nullptr;
};

// The ring kinds: Outer (a circle or a sector) without its inner circle,
// whose radius evolves as the outer one does; Logic is the kind's display
// record.
template <class Outer, class SData, class Logic>
class RingGeomPredicate : public Outer {
 public:
  void InitConstruct(std::shared_ptr<const SData> staticData, IFatAlgorithmContextProvider& contextProvider) {
    Outer::InitConstruct(staticData, contextProvider);
    if (staticData != nullptr) mRadiusMin.InitConstruct(staticData->RadiusMin.get(), contextProvider);
  }
  float GetRadiusMin() const { return this->SizeOf(mRadiusMin); }

 protected:
  void Collect() override {
    Outer::Collect();
    mRadiusMin.Collect();
    mLogic = nullptr;
  }

  ValueEvolution mRadiusMin;
  Logic* mLogic = nullptr;
};

// Kinds 159, 160: a sector without its inner circle.
class TorusSectorGeomPredicate
    : public RingGeomPredicate<CircleSectorGeomPredicate, Common::TorusSectorGeomPredicateSData,
                               ITrustedTorusSectorLogicGeometry> {
 public:
  void EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) override;

 protected:
  ITrustedLogicGeometry* BindLogic(ITrustedLogicInfoCollector* collector, LogicInfoId ownerId) override;
};

// Kinds 112, 113: a ring.
class TorusGeomPredicate
    : public RingGeomPredicate<CircleGeomPredicate, Common::TorusGeomPredicateSData, ITrustedTorusLogicGeometry> {
 public:
  void EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) override;

 protected:
  ITrustedLogicGeometry* BindLogic(ITrustedLogicInfoCollector* collector, LogicInfoId ownerId) override;
};

// Kinds 110, 111: the width runs along the axis.
class RectGeomPredicate : public TrajectoryGeomPredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::RectGeomPredicateSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  void EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) override;
  float GetWidth() const { return SizeOf(mWidth); }
  float GetHeight() const { return SizeOf(mHeight); }
  // The rectangle now, with its axis; the region circle of the selection.
  Geom2d::Circle CalcGeometry(Geom2d::Quad& quad, Geom2d::Vector& dir);
  static Geom2d::Circle RegionOf(const Geom2d::Quad& quad, float maxUnitSize);

 protected:
  virtual Geom2d::Quad CalcGeometryInternal(Geom2d::Vector& dir);
  ITrustedLogicGeometry* BindLogic(ITrustedLogicInfoCollector* collector, LogicInfoId ownerId) override;
  void Collect() override;

  ValueEvolution mWidth;
  ValueEvolution mHeight;
  float mRotation = 0.0f;

 private:
  ITrustedRectLogicGeometry* mLogic = nullptr;
};

// Kinds 106, 107: a rectangle without its centred inner rectangle.
class HollowRectGeomPredicate : public RectGeomPredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::HollowRectGeomPredicateSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  void EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) override;

 protected:
  ITrustedLogicGeometry* BindLogic(ITrustedLogicInfoCollector* collector, LogicInfoId ownerId) override;
  void Collect() override;

 private:
  ValueEvolution mWidthMin;
  ValueEvolution mHeightMin;
  ITrustedHollowRectLogicGeometry* mLogic = nullptr;
};

// Kinds 108, 109: a rectangle cut short at the first level wall from its
// back edge; it may place a managed trajectory (a beam) along what is left.
class RectGeomCollisionsPredicate : public RectGeomPredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::RectGeomCollisionsPredicateSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  Trajectory* ManagedTrajectory() const { return mManagedTrajectory; }
  bool CanChangePlacement() const { return mCanChangePlacement; }
  Common::CollisionMask CollisionMask() const { return mCollisionMask; }

 protected:
  Geom2d::Quad CalcGeometryInternal(Geom2d::Vector& dir) override;
  void Collect() override;

 private:
  void ChangeManagedTrajectory(Geom2d::Vector startPos, Geom2d::Vector endPos);
  UniversalTarget ConvertToUT(Geom2d::Vector pos, const UniversalTarget& from);

  Trajectory* mManagedTrajectory = nullptr;
  bool mCanChangePlacement = false;
  Common::CollisionMask mCollisionMask = Common::CollisionMask::None;
};

// The evolution kinds behave exactly as the kinds they name.
class EvolutionCircleGeomPredicate final : public CircleGeomPredicate {};
class EvolutionCircleSectorGeomPredicate final : public CircleSectorGeomPredicate {};
class EvolutionTorusGeomPredicate final : public TorusGeomPredicate {};
class EvolutionTorusSectorGeomPredicate final : public TorusSectorGeomPredicate {};
class EvolutionRectGeomPredicate final : public RectGeomPredicate {};
class EvolutionHollowRectGeomPredicate final : public HollowRectGeomPredicate {};
class EvolutionRectGeomCollisionsPredicate final : public RectGeomCollisionsPredicate {};

// The factory rows of the area kinds.
void RegisterGeomPredicateKinds();

}  // namespace Shared::Battle::Trusted::Predicates::GeomPredicates
