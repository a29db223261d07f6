#pragma once

// Which units an area touches. Every unit is a circle in a list sorted by x,
// so a query walks only the units whose x lies within the region's reach
// (its radius plus the largest unit radius); the exact test is the unit's
// body shape. The order is fully decided (x, then entity id; a NaN x before
// every number), so peers built with different standard libraries agree.
// The same list answers nearest-unit queries: it walks outward from the
// point in x and stops once the x gap alone passes the best distance found.
// Beside it stand the unit filters by class, by predicate and by role,
// class and side, and the path finder stub.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/UnitClass.h"
#include "battle/common/entities/EntityRepository.h"
#include "battle/common/entities/IWorld.h"
#include "battle/common/geometry/CircleSector.h"
#include "battle/common/geometry/Shapes2d.h"
#include "battle/common/geometry/UnitShape.h"
#include "battle/common/movement/Colliders.h"
#include "battle/common/units/IUnit.h"
#include "core/diag/Diagnostics.h"
#include "core/pools/Lists.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

template <class TData>
class ICircleObject {
 public:
  virtual ~ICircleObject() = default;
  virtual void Destroy() = 0;
  virtual float Size() const = 0;
  virtual void SetSize(float size) = 0;
  virtual TData UserData() const = 0;
  virtual Geom2d::Vector Position() const = 0;
  virtual void SetPosition(Geom2d::Vector position) = 0;
};

// The pooled result of a selection; the caller releases it.
template <class TData>
using SelectionResult = Shared::CollectableList<TData>;

// TData is a pointer to a unit type with Id(), ClassType(), Shape() and
// Position().
template <class TData>
class CircleObjectSortedSet {
 public:
  static constexpr int32_t INITIAL_CAPACITY = 100;

  class CircleObjectImpl final : public ICircleObject<TData> {
   public:
    CircleObjectImpl(CircleObjectSortedSet* owner, float size, TData userData)
        : mOwner(owner), UserDataRef(userData), CurCircle(CurPosition, size) {}
    void Destroy() override { mOwner->RemoveObject(this); }
    float Size() const override { return CurCircle.r; }
    void SetSize(float size) override {
      CurCircle = Geom2d::Circle(CurPosition, size);
      mOwner->Resized(this);
    }
    TData UserData() const override { return UserDataRef; }
    Geom2d::Vector Position() const override { return CurPosition; }
    void SetPosition(Geom2d::Vector position) override {
      CurPosition = position;
      CurCircle.SetPosition(position);
      mOwner->mDataRefreshed = true;
      mOwner->mNearStale = true;
    }

    CircleObjectSortedSet* mOwner;
    TData UserDataRef;
    Geom2d::Vector CurPosition;
    Geom2d::Circle CurCircle;
  };

  CircleObjectSortedSet() : mObjects(size_t(INITIAL_CAPACITY), nullptr) {}
  ~CircleObjectSortedSet() {
    for (int32_t i = 0; i < mCount; ++i) delete mObjects[size_t(i)];
  }
  CircleObjectSortedSet(const CircleObjectSortedSet&) = delete;
  CircleObjectSortedSet& operator=(const CircleObjectSortedSet&) = delete;

  float MaxUnitSize() const { return mMaxOjbectSize; }
  int32_t Count() const { return mCount; }
  int32_t Capacity() const { return int32_t(mObjects.size()); }
  // Sorts done so far (one per query or removal after a move).
  int32_t SortCount() const { return mSorts; }
  // Entries compared with the region during the last selection.
  int32_t LastExamined() const { return mLastExamined; }

  // A new entry at (0, 0); the set owns it until it is removed.
  ICircleObject<TData>* CreateObject(float size, TData userData) {
    mDataRefreshed = true;
    mNearStale = true;
    auto* obj = new CircleObjectImpl(this, size, userData);
    if (mCount + 1 == int32_t(mObjects.size())) mObjects.resize(mObjects.size() * 2, nullptr);
    mObjects[size_t(mCount++)] = obj;
    mMaxOjbectSize = std::max(mMaxOjbectSize, size);
    if (!(size >= 0.0f)) mOddSizes = true;
    return obj;
  }

  // Takes the entry out and deletes it. The sorted search finds it; when
  // the order does not (a NaN position, a stale order), a linear search
  // does, so no entry of a destroyed unit stays behind.
  void RemoveObject(ICircleObject<TData>* object) {
    auto* obj = static_cast<CircleObjectImpl*>(object);
    int32_t found = -1;
    const int32_t start = FindLeftMostObjectId(obj->CurPosition.x);
    if (start >= 0) {
      for (int32_t i = start; i < mCount; ++i) {
        CircleObjectImpl* entry = mObjects[size_t(i)];
        if (entry == obj) {
          found = i;
          break;
        }
        if (entry->CurPosition.x > obj->CurPosition.x) break;
      }
    }
    if (found < 0) {
      for (int32_t i = 0; i < mCount; ++i) {
        if (mObjects[size_t(i)] == obj) {
          found = i;
          break;
        }
      }
    }
    if (found < 0) {
      Shared::Log::e("Katastrofa!!! Can't remove entity from sorted set");
      return;
    }
    for (int32_t i = found; i + 1 < mCount; ++i) mObjects[size_t(i)] = mObjects[size_t(i + 1)];
    --mCount;
    mObjects[size_t(mCount)] = nullptr;
    mNearStale = true;
    const float size = obj->Size();
    delete obj;
    if (size >= mMaxOjbectSize - 1e-5f) {
      mMaxOjbectSize = 0.0f;
      for (int32_t i = 0; i < mCount; ++i) mMaxOjbectSize = std::max(mMaxOjbectSize, mObjects[size_t(i)]->Size());
    }
  }

  SelectionResult<TData>* Select(const Geom2d::Circle& region, const Geom2d::Circle& targetShape, bool excludeCorpse) {
    return Sweep(region, excludeCorpse, [&](const Geom2d::Shape& s, Geom2d::Vector p) { return s.Intersect(p, targetShape); });
  }
  SelectionResult<TData>* Select(const Geom2d::Circle& region, const Geom2d::Quad& targetShape, bool excludeCorpse) {
    return Sweep(region, excludeCorpse, [&](const Geom2d::Shape& s, Geom2d::Vector p) { return s.Intersect(p, targetShape); });
  }
  SelectionResult<TData>* Select(const Geom2d::Circle& region, const Geom2d::CircleSector& targetShape,
                                 bool excludeCorpse) {
    return Sweep(region, excludeCorpse, [&](const Geom2d::Shape& s, Geom2d::Vector p) { return s.Intersect(p, targetShape); });
  }
  SelectionResult<TData>* Select(const Geom2d::Circle& region, const Geom2d::Circle& inner, const Geom2d::Circle& outer,
                                 bool excludeCorpse) {
    return Sweep(region, excludeCorpse, [&](const Geom2d::Shape& s, Geom2d::Vector p) {
      return !s.ContainsIn(p, inner) && s.Intersect(p, outer);
    });
  }
  SelectionResult<TData>* Select(const Geom2d::Circle& region, const Geom2d::Quad& inner, const Geom2d::Quad& outer,
                                 bool excludeCorpse) {
    return Sweep(region, excludeCorpse, [&](const Geom2d::Shape& s, Geom2d::Vector p) {
      return !s.ContainsIn(p, inner) && s.Intersect(p, outer);
    });
  }
  SelectionResult<TData>* Select(const Geom2d::Circle& region, const Geom2d::Circle& inner,
                                 const Geom2d::CircleSector& outer, bool excludeCorpse) {
    return Sweep(region, excludeCorpse, [&](const Geom2d::Shape& s, Geom2d::Vector p) {
      return !s.ContainsIn(p, inner) && s.Intersect(p, outer);
    });
  }

  // The first entry, in x order, whose x is at least xPos; -1 when none
  // (or when xPos is NaN).
  int32_t FindLeftMostObjectId(float xPos) {
    SortIfStale();
    if (mCount < 1 || std::isnan(xPos)) return -1;
    const auto begin = mObjects.begin();
    const auto end = mObjects.begin() + mCount;
    // NaN entries lie first and are never at or after a number.
    const auto it = std::partition_point(begin, end, [xPos](const CircleObjectImpl* e) {
      return std::isnan(e->CurPosition.x) || e->CurPosition.x < xPos;
    });
    return it == end ? -1 : int32_t(it - begin);
  }

  // The entries in their current order (tests, benchmarks).
  std::span<CircleObjectImpl* const> Entries() const { return std::span<CircleObjectImpl* const>(mObjects.data(), size_t(mCount)); }

  // Calls visit(unit) for every entry whose circle lies within limit() of
  // `position`, nearer x first, in runs of up to eight from either side in
  // turn; limit() is read again before every visit, so a visit may narrow
  // it. A side ends once its x gap less the largest size passes the limit.
  // The comparisons keep a slack for rounding, so an entry at exactly the
  // limit is always visited; more may be. Entries at a NaN x come last, all of
  // them; a position that is not finite, or a size that was ever negative
  // or NaN, visits every entry in set order.
  template <class Limit, class Visit>
  void VisitNear(Geom2d::Vector position, Limit&& limit, Visit&& visit) {
    RefreshNear();
    const NearEntry* near = mNear.data();
    const int32_t count = int32_t(mNear.size());
    const int32_t numbers = mNearNaNs;
    mLastExamined = 0;
    if (mOddSizes || !std::isfinite(position.x) || !std::isfinite(position.y)) {
      for (int32_t i = 0; i < count; ++i) {
        ++mLastExamined;
        visit(near[i].unit);
      }
      return;
    }
    const float px = position.x;
    const float py = position.y;
    const float scale = std::fabs(px) + std::fabs(py) + mMaxOjbectSize + 1.0f;
    // About 2000 float steps of the numbers involved: rounding never hides
    // an entry that lies within the limit.
    const auto within = [&limit, scale] {
      const float reach = limit();
      return reach + (scale + std::fabs(reach)) * (1.0f / 4096.0f);
    };
    constexpr int32_t RUN = 8;
    float d2s[RUN];
    int32_t right = int32_t(
        std::partition_point(near + numbers, near + count, [px](const NearEntry& e) { return e.x < px; }) - near);
    int32_t left = right - 1;
    while (left >= numbers || right < count) {
      const float dl = left >= numbers ? px - near[left].x : 0.0f;
      const float dr = right < count ? near[right].x - px : 0.0f;
      const bool fromLeft = right >= count || (left >= numbers && dl <= dr);
      const float reach = within();
      // The nearer side is past the limit, so is the other one.
      if ((fromLeft ? dl : dr) - mMaxOjbectSize > reach) break;
      // The run, nearest x first: rightwards from `right`, leftwards from `left`.
      const int32_t length = fromLeft ? std::min(RUN, left - numbers + 1) : std::min(RUN, count - right);
      const int32_t step = fromLeft ? -1 : 1;
      const NearEntry* first = near + (fromLeft ? left : right);
      if (fromLeft) {
        left -= length;
      } else {
        right += length;
      }
      mLastExamined += length;
      // Without branches: which entries of the run may touch the limit.
      uint32_t touching = 0;
      for (int32_t k = 0; k < length; ++k) {
        const NearEntry& entry = first[k * step];
        const float dx = entry.x - px;
        const float dy = entry.y - py;
        const float d2 = dx * dx + dy * dy;
        const float touch = reach + entry.r;
        d2s[k] = d2;
        // NaN (a NaN y) is not past the limit.
        touching |= uint32_t(!(d2 > touch * touch)) << k;
      }
      while (touching != 0) {
        const int32_t k = std::countr_zero(touching);
        touching &= touching - 1;
        const NearEntry& entry = first[k * step];
        const float touch = within() + entry.r;
        if (d2s[k] > touch * touch) continue;
        visit(entry.unit);
      }
    }
    for (int32_t i = 0; i < numbers; ++i) {
      ++mLastExamined;
      visit(near[i].unit);
    }
  }

 private:
  friend class CircleObjectImpl;

  // x with every NaN before every number, then the entity id: a total order.
  static bool Less(const CircleObjectImpl* a, const CircleObjectImpl* b) {
    const float ax = a->CurPosition.x;
    const float bx = b->CurPosition.x;
    const bool aNan = std::isnan(ax);
    const bool bNan = std::isnan(bx);
    if (aNan != bNan) return aNan;
    if (!aNan && ax != bx) return ax < bx;
    return a->UserDataRef->Id().mId < b->UserDataRef->Id().mId;
  }

  void SortIfStale() {
    if (!mDataRefreshed) return;
    mDataRefreshed = false;
    ++mSorts;
    auto begin = mObjects.begin();
    auto end = mObjects.begin() + mCount;
    // Moves between queries are small: insertion sort runs in about one
    // pass then; a large disorder goes to the full sort.
    int32_t shifts = 0;
    const int32_t limit = 8 * mCount + 64;
    for (auto it = begin + (mCount > 0 ? 1 : 0); it < end; ++it) {
      CircleObjectImpl* value = *it;
      auto hole = it;
      while (hole > begin && Less(value, *(hole - 1))) {
        *hole = *(hole - 1);
        --hole;
        if (++shifts > limit) break;
      }
      *hole = value;
      if (shifts > limit) {
        std::sort(begin, end, &Less);
        return;
      }
    }
  }

  // The entries' circles in x order, copied out for nearest queries.
  void RefreshNear() {
    SortIfStale();
    if (!mNearStale) return;
    mNearStale = false;
    mNear.clear();
    mNearNaNs = 0;
    for (int32_t i = 0; i < mCount; ++i) {
      const CircleObjectImpl* entry = mObjects[size_t(i)];
      mNear.push_back(NearEntry{entry->CurPosition.x, entry->CurPosition.y, entry->CurCircle.r, entry->UserDataRef});
      if (std::isnan(entry->CurPosition.x)) ++mNearNaNs;
    }
  }

  void Resized(CircleObjectImpl* obj) {
    mNearStale = true;
    if (obj->Size() >= mMaxOjbectSize - 1e-5f) mMaxOjbectSize = std::max(mMaxOjbectSize, obj->Size());
    if (!(obj->Size() >= 0.0f)) mOddSizes = true;
  }

  template <class Exact>
  SelectionResult<TData>* Sweep(const Geom2d::Circle& region, bool excludeCorpse, Exact&& exact) {
    SelectionResult<TData>* result = Shared::ObjectPool<SelectionResult<TData>>::Allocate();
    mLastExamined = 0;
    const UnitClassValue mask = UnitClassValue::UnitMask;
    const float reach = region.r + mMaxOjbectSize;
    const int32_t start = FindLeftMostObjectId(region.x - reach);
    if (start < 0) return result;
    for (int32_t i = start; i < mCount; ++i) {
      CircleObjectImpl* entry = mObjects[size_t(i)];
      if (region.x + reach < entry->CurPosition.x) break;
      ++mLastExamined;
      TData unit = entry->UserDataRef;
      if (!mask.Matches(unit->ClassType(), excludeCorpse)) continue;
      if (!region.Intersect(entry->CurCircle)) continue;
      if (exact(unit->Shape(), unit->Position())) result->Add(unit);
    }
    return result;
  }

  std::vector<CircleObjectImpl*> mObjects;
  int32_t mCount = 0;
  float mMaxOjbectSize = 0.0f;
  bool mDataRefreshed = false;
  // Once a size was negative or NaN, a circle no longer bounds its body from
  // below, and nearest queries visit every entry.
  bool mOddSizes = false;
  struct NearEntry {
    float x;
    float y;
    float r;
    TData unit;
  };
  std::vector<NearEntry> mNear;
  // Entries at a NaN x, which lead the order.
  int32_t mNearNaNs = 0;
  bool mNearStale = true;
  int32_t mSorts = 0;
  int32_t mLastExamined = 0;
};

// From the point to the unit's body: through the world's geometry when it
// has one, else the unit's own shape; never below 0 (NaN stays NaN).
inline float UnitBodyDistance(const IGeometryManager* geometry, Geom2d::Vector position, const Battle::IUnit* unit) {
  if (geometry != nullptr) return geometry->DistanceToUnitBody(position, unit);
  return std::max(unit->Shape().Distance(unit->Position(), position), 0.0f);
}

class IObjectSelectorPredicate {
 public:
  virtual ~IObjectSelectorPredicate() = default;
  virtual bool Check(const Battle::IUnit* unit) const = 0;
};

namespace ObjectSelectors {

class RoleClassSideObjectSelectorPredicate final : public IObjectSelectorPredicate {
 public:
  RoleClassSideObjectSelectorPredicate(const Battle::IWorldView* world, const Battle::IUnit* player,
                                       UnitClassValue targetType, UnitSide side)
      : mWorld(world), mPlayer(player), mTargetTypeMask(targetType), mSide(side) {}

  const Battle::IWorldView* World() const { return mWorld; }

  bool Check(const Battle::IUnit* unit) const override {
    if (unit == nullptr) return false;
    if (mSide == UnitSide::Self && mPlayer != nullptr && unit->Id() == mPlayer->Id()) return true;
    if (!mTargetTypeMask.Matches(unit->ClassType(), true)) return false;
    if (mSide == UnitSide::All) return true;
    if (mPlayer == nullptr) return false;
    const bool enemy = BattleTopology::IsEnemy(mPlayer->Role(), unit->Role());
    return (enemy && mSide == UnitSide::Enemy) || (!enemy && mSide == UnitSide::Ally);
  }

 private:
  const Battle::IWorldView* mWorld;
  const Battle::IUnit* mPlayer;
  UnitClassValue mTargetTypeMask;
  UnitSide mSide;
};

}  // namespace ObjectSelectors

template <class TUnit>
class IObjectSelector {
 public:
  // The units that pass, in list order; enumerating allocates nothing.
  class TargetsSequence {
   public:
    class Iterator {
     public:
      Iterator(const TargetsSequence* owner, size_t index) : mOwner(owner), mIndex(index) { Skip(); }
      TUnit* operator*() const { return mOwner->mUnits[mIndex]; }
      Iterator& operator++() {
        ++mIndex;
        Skip();
        return *this;
      }
      bool operator==(const Iterator& other) const { return mIndex == other.mIndex; }

     private:
      void Skip() {
        while (mIndex < mOwner->mUnits.size() && !mOwner->Passes(mOwner->mUnits[mIndex])) ++mIndex;
      }
      const TargetsSequence* mOwner;
      size_t mIndex;
    };

    TargetsSequence(std::span<TUnit* const> units, PlayerRole player,
                    ObjectSelectors::RoleClassSideObjectSelectorPredicate predicate)
        : mUnits(units), mPlayer(player), mPredicate(predicate) {}
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, mUnits.size()); }

   private:
    bool Passes(const TUnit* unit) const { return unit->CanBeTargetFor(mPlayer) && mPredicate.Check(unit); }
    std::span<TUnit* const> mUnits;
    PlayerRole mPlayer;
    ObjectSelectors::RoleClassSideObjectSelectorPredicate mPredicate;
  };

  virtual ~IObjectSelector() = default;
  virtual std::span<TUnit* const> Units() const = 0;
  virtual SelectionResult<TUnit*>* SelectUnits(const std::function<bool(const TUnit*)>& pred) const = 0;
  virtual SelectionResult<TUnit*>* SelectUnits(UnitClassValue mask, bool absolute) const = 0;
  virtual TargetsSequence TargetsTemp(PlayerRole player,
                                      ObjectSelectors::RoleClassSideObjectSelectorPredicate pred) const = 0;
  // Of the units TargetsTemp gives, the one whose body distance from
  // `position` (UnitBodyDistance) is the least within [0, dist]; the first
  // in list order wins a tie, NaN never wins; nullptr when none.
  virtual TUnit* NearestTarget(PlayerRole player, ObjectSelectors::RoleClassSideObjectSelectorPredicate pred,
                               Geom2d::Vector position, float dist, const IGeometryManager* geometry) const = 0;
};

// NearestTarget by a walk over every passing unit.
template <class TUnit>
TUnit* NearestTargetOf(const typename IObjectSelector<TUnit>::TargetsSequence& targets, Geom2d::Vector position,
                       float dist, const IGeometryManager* geometry) {
  TUnit* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  for (TUnit* unit : targets) {
    const float distance = UnitBodyDistance(geometry, position, unit);
    // Strictly nearer: the first met wins a tie; NaN never wins.
    if (distance >= 0.0f && distance <= dist && distance < bestDistance) {
      best = unit;
      bestDistance = distance;
    }
  }
  return best;
}

template <class TUnitImpl>
class ObjectSelector final : public IObjectSelector<TUnitImpl> {
 public:
  using TargetsSequence = typename IObjectSelector<TUnitImpl>::TargetsSequence;

  // `bodies`, when given, holds a circle around every unit of `units` at
  // its current place (the world's geometry set): NearestTarget then visits
  // only the units near the point.
  explicit ObjectSelector(const IEntityEnumerator<TUnitImpl>& units, CircleObjectSortedSet<TUnitImpl*>* bodies = nullptr)
      : mUnits(units), mBodies(bodies) {}
  std::span<TUnitImpl* const> Units() const override { return mUnits.All(); }
  SelectionResult<TUnitImpl*>* SelectUnits(const std::function<bool(const TUnitImpl*)>& pred) const override {
    auto* result = Shared::ObjectPool<SelectionResult<TUnitImpl*>>::Allocate();
    if (!pred) return result;
    for (TUnitImpl* unit : mUnits.All()) {
      if (pred(unit)) result->Add(unit);
    }
    return result;
  }
  SelectionResult<TUnitImpl*>* SelectUnits(UnitClassValue mask, bool absolute) const override {
    auto* result = Shared::ObjectPool<SelectionResult<TUnitImpl*>>::Allocate();
    for (TUnitImpl* unit : mUnits.All()) {
      if (mask.Matches(unit->ClassType(), absolute)) result->Add(unit);
    }
    return result;
  }
  TargetsSequence TargetsTemp(PlayerRole player,
                              ObjectSelectors::RoleClassSideObjectSelectorPredicate pred) const override {
    return TargetsSequence(mUnits.All(), player, pred);
  }
  TUnitImpl* NearestTarget(PlayerRole player, ObjectSelectors::RoleClassSideObjectSelectorPredicate pred,
                           Geom2d::Vector position, float dist, const IGeometryManager* geometry) const override {
    const std::span<TUnitImpl* const> units = mUnits.All();
    // A set that misses units, or a range no distance fits, takes the walk.
    if (mBodies == nullptr || size_t(mBodies->Count()) != units.size() || !(dist >= 0.0f)) {
      return NearestTargetOf<TUnitImpl>(TargetsTemp(player, pred), position, dist, geometry);
    }
    TUnitImpl* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    // The units at the best distance, for the list order to decide.
    std::array<TUnitImpl*, 8> ties{};
    size_t tieCount = 0;
    bool tiesOverflow = false;
    const float limit = std::min(dist, std::numeric_limits<float>::max());
    mBodies->VisitNear(
        position, [&] { return best != nullptr ? bestDistance : limit; },
        [&](TUnitImpl* unit) {
          if (!unit->CanBeTargetFor(player) || !pred.Check(unit)) return;
          const float distance = UnitBodyDistance(geometry, position, unit);
          if (!(distance >= 0.0f && distance <= dist)) return;
          if (distance < bestDistance) {
            best = unit;
            bestDistance = distance;
            ties[0] = unit;
            tieCount = 1;
            tiesOverflow = false;
          } else if (best != nullptr && distance == bestDistance) {
            if (tieCount < ties.size()) {
              ties[tieCount++] = unit;
            } else {
              tiesOverflow = true;
            }
          }
        });
    if (tiesOverflow) return NearestTargetOf<TUnitImpl>(TargetsTemp(player, pred), position, dist, geometry);
    if (tieCount > 1) {
      for (TUnitImpl* unit : units) {
        for (size_t i = 0; i < tieCount; ++i) {
          if (ties[i] == unit) return unit;
        }
      }
    }
    return best;
  }

 private:
  const IEntityEnumerator<TUnitImpl>& mUnits;
  CircleObjectSortedSet<TUnitImpl*>* mBodies;
};

// The world's geometry service over its units (registered in the sorted
// set) and dispatches.
template <class TUnitImpl, class TDispatchImpl>
class GeometryManager final : public IGeometryManager {
 public:
  GeometryManager(const IEntityEnumerator<TUnitImpl>& units, const IEntityEnumerator<TDispatchImpl>& dispatches)
      : mUnits(units), mDispatches(dispatches) {}

  float MaxUnitSize() const { return mUnitsGeomSelector.MaxUnitSize(); }
  CircleObjectSortedSet<TUnitImpl*>& GeomSelector() { return mUnitsGeomSelector; }

  float DistanceToUnitBody(Geom2d::Vector position, const Battle::IUnit* unit) const override {
    DBG::Diagnostics::Assert(unit != nullptr, "Distance to a missing unit");
    if (unit == nullptr) return std::numeric_limits<float>::max();
    return std::max(unit->Shape().Distance(unit->Position(), position), 0.0f);
  }
  float DistanceToUnitBody(const Battle::IUnit* from, const Battle::IUnit* unit) const override {
    if (from == nullptr || unit == nullptr) {
      DBG::Diagnostics::Assert(false, "Distance between units of which one is missing");
      return 3.4028235e38f;
    }
    return DistanceToUnitBody(from->Position(), unit);
  }
  // NaN, with an assertion, when either id names no unit and no dispatch.
  float DistanceToUnitBody(EntityId u1, EntityId sizedUnit) const {
    const Battle::IEntity* e1 = FindEntity(u1);
    DBG::Diagnostics::Assert(e1 != nullptr, "No entity {0}", u1);
    if (e1 == nullptr) return std::numeric_limits<float>::quiet_NaN();
    const Battle::IEntity* e2 = FindEntity(sizedUnit);
    DBG::Diagnostics::Assert(e2 != nullptr, "No entity {0}", sizedUnit);
    if (e2 == nullptr) return std::numeric_limits<float>::quiet_NaN();
    if (const auto* unit = dynamic_cast<const Battle::IUnit*>(e2)) return DistanceToUnitBody(e1->Position(), unit);
    return (e1->Position() - e2->Position()).Magnitude();
  }

  SelectionResult<TUnitImpl*>* SelectUnitsInRegion(const Geom2d::Circle& region, const Geom2d::Circle& target,
                                                   bool excludeCorpse) {
    return mUnitsGeomSelector.Select(region, target, excludeCorpse);
  }
  SelectionResult<TUnitImpl*>* SelectUnitsInRegion(const Geom2d::Circle& region, const Geom2d::Quad& target,
                                                   bool excludeCorpse) {
    return mUnitsGeomSelector.Select(region, target, excludeCorpse);
  }
  SelectionResult<TUnitImpl*>* SelectUnitsInRegion(const Geom2d::Circle& region, const Geom2d::CircleSector& target,
                                                   bool excludeCorpse) {
    return mUnitsGeomSelector.Select(region, target, excludeCorpse);
  }
  SelectionResult<TUnitImpl*>* SelectUnitsInRegion(const Geom2d::Circle& region, const Geom2d::Circle& inner,
                                                   const Geom2d::Circle& outer, bool excludeCorpse) {
    return mUnitsGeomSelector.Select(region, inner, outer, excludeCorpse);
  }
  SelectionResult<TUnitImpl*>* SelectUnitsInRegion(const Geom2d::Circle& region, const Geom2d::Quad& inner,
                                                   const Geom2d::Quad& outer, bool excludeCorpse) {
    return mUnitsGeomSelector.Select(region, inner, outer, excludeCorpse);
  }
  SelectionResult<TUnitImpl*>* SelectUnitsInRegion(const Geom2d::Circle& region, const Geom2d::Circle& inner,
                                                   const Geom2d::CircleSector& outer, bool excludeCorpse) {
    return mUnitsGeomSelector.Select(region, inner, outer, excludeCorpse);
  }

 private:
  const Battle::IEntity* FindEntity(EntityId id) const {
    if (const TUnitImpl* unit = mUnits.Find(id)) return unit;
    if (const TDispatchImpl* dispatch = mDispatches.Find(id)) return dispatch;
    return nullptr;
  }

  const IEntityEnumerator<TUnitImpl>& mUnits;
  const IEntityEnumerator<TDispatchImpl>& mDispatches;
  CircleObjectSortedSet<TUnitImpl*> mUnitsGeomSelector;
};

class IPathFinder {
 public:
  virtual ~IPathFinder() = default;
  virtual bool HasCollision(Geom2d::Vector position) const = 0;
  virtual bool CollisionEnabled() const = 0;
  virtual void SetCollisionEnabled(bool enabled) = 0;
};

class PathFinder final : public IPathFinder {
 public:
  explicit PathFinder(ArenaColliders& colliders) : mColliders(colliders) {}
  bool HasCollision(Geom2d::Vector) const override { return false; }
  bool CollisionEnabled() const override { return mColliders.CollisionEnabled(); }
  void SetCollisionEnabled(bool enabled) override { mColliders.SetCollisionEnabled(enabled); }

 private:
  ArenaColliders& mColliders;
};

}  // namespace Shared::Battle::Common
