/*
 * Compares the battle world with what it saw at the last read and turns the differences into
 * lists: casts begun, flights begun, ended and landed, statuses put on and taken off. Read does
 * this for each logic step, clearing the previous lists first, while Advance only adds time
 * between reads so that flights move smoothly. Running things are recognised by a key of object
 * address, start time and ability id, as an address alone may be reused. Views of finished flights
 * go to a spare list and are used again.
 */
#include "client/ui/battle/BattleWatch.h"

#include <algorithm>
#include <cmath>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/Dispatches.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/impacts/BaseStatus.h"
#include "battle/trusted/world/TrustedLogic.h"

namespace Client::Battle::View {

namespace Common = Shared::Battle::Common;
namespace Trusted = Shared::Battle::Trusted;
using Geom2d::Vector;

namespace {

Vector Lerp(Vector a, Vector b, float t) { return Vector(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t); }
float Length(Vector v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The ability an algorithm of the tree belongs to, and its caster.
const Trusted::Ability* RootAbility(const Trusted::FatAlgorithm& node) {
  // Null when the node has no context, the context has no root, or the root's owner is no Ability;
  // callers must check.
  Trusted::FatAlgorithmContext* context = node.Context();
  Trusted::FatAlgorithmContext* root = context != nullptr ? context->Root() : nullptr;
  return root != nullptr ? dynamic_cast<const Trusted::Ability*>(root->GetOwner()) : nullptr;
}

std::string NameOf(int32_t ability) {
  // A negative id stands for no ability and gives an empty name, which RecordOf answers with null.
  return ability >= 0 ? Common::ResourceFactory::Instance().GetAbilityName(ability) : std::string();
}

// The flag tells a missing unit from one that really stands at zero.
Vector UnitAt(Trusted::TrustedLogic& world, EntityId id, bool& found) {
  const Trusted::IUnitImpl* unit = id.IsValid() ? world.FindUnitImpl(id) : nullptr;
  found = unit != nullptr;
  return unit != nullptr ? unit->Position() : Vector::Zero;
}

}  // namespace

// --- WatchedFlight -------------------------------------------------------------------

Vector WatchedFlight::Position() const {
  // The flight is carried on at its last velocity, but for one step at most. With a velocity of
  // 10, a step of 0.1 and 0.25 seconds since the read, it moves 1 unit and waits there for the
  // next read.
  const float carried = std::min(mSince, mStep);
  return Vector(mPosition.x + mVelocity.x * carried, mPosition.y + mVelocity.y * carried);
}

void WatchedFlight::GetPositionDirection(Vector& position, Geom2d::Rotation& direction) const {
  position = Position();
  direction = mDirection;
}

Common::UniversalTarget WatchedFlight::From() const {
  // A known caster is given as an entity; otherwise the fixed start point stands in for it.
  return mCaster.IsValid() ? Common::UniversalTarget::CreateEntity(mCaster) : Common::UniversalTarget::CreatePosition(mStart);
}

Common::UniversalTarget WatchedFlight::To() const {
  return mTarget.IsValid() ? Common::UniversalTarget::CreateEntity(mTarget)
                           : Common::UniversalTarget::CreatePosition(mTargetPosition);
}

// --- BattleWatch ---------------------------------------------------------------------

BattleWatch::BattleWatch() = default;
BattleWatch::~BattleWatch() = default;

// Finds the dispatch data of an ability by name, or null if the name is empty, the link table is
// missing or no link matches.
const Common::IDispatchResData* BattleWatch::RecordOf(const std::string& abilityName) {
  if (abilityName.empty()) return nullptr;
  Common::ResourceFactory& factory = Common::ResourceFactory::Instance();
  const std::optional<Common::AbilityLinkSkinNameTable> links = factory.GetResourceIdByAbilityLinkSkinNameMap();
  if (!links) return nullptr;
  // The smallest id among the ability's links: the same record on every run.
  int32_t best = -1;
  for (const auto& [key, id] : *links) {
    if (key.AbilityName && *key.AbilityName == abilityName && (best < 0 || id < best)) best = id;
  }
  if (best < 0) return nullptr;
  // The id packs two numbers, the lower 11 bits being the second: 4099 splits into 2 and 3, since
  // 2 * 2048 + 3 = 4099.
  return factory.Peek<Common::DispatchResData>(Common::ResourceID(best >> 11, best & 2047));
}

// Adds a flight with an empty key, which the caller must fill in. A spare view is reset before
// reuse so nothing of its former flight shows.
WatchedFlight* BattleWatch::TakeFlight() {
  if (!mSpareFlights.empty()) {
    std::unique_ptr<WatchedFlight> f = std::move(mSpareFlights.back());
    mSpareFlights.pop_back();
    *f = WatchedFlight();
    mFlights.push_back(Flight{Seen{}, std::move(f), true});
  } else {
    mFlights.push_back(Flight{Seen{}, std::make_unique<WatchedFlight>(), true});
  }
  return mFlights.back().view.get();
}

const WatchedFlight* BattleWatch::FindFlight(EntityId id) const {
  for (const Flight& f : mFlights) {
    if (f.view->Id() == id) return f.view.get();
  }
  return nullptr;
}

void BattleWatch::Advance(float seconds) {
  // A negative time counts as zero, so a flight never runs backwards here.
  for (Flight& f : mFlights) f.view->mSince += std::max(seconds, 0.0f);
}

// Reports no endings for what it drops, and whatever still runs in the world shows up as new at
// the next Read. The id counters go on, so ids are not handed out again at once.
void BattleWatch::Clear() {
  for (Flight& f : mFlights) mSpareFlights.push_back(std::move(f.view));
  mFlights.clear();
  mAbilities.clear();
  mStatuses.clear();
}

void BattleWatch::Read(Trusted::TrustedLogic& world, float seconds) {
  mNewCasts.clear();
  mNewFlights.clear();
  mEndedFlights.clear();
  mLandings.clear();
  mNewStatuses.clear();
  mEndedStatuses.clear();
  Trusted::ServerOnlyData& server = world.ServerData();

  // Casts: abilities that were not running at the last read.
  mNowAbilities.clear();
  for (Trusted::IListedAbility* listed : server.mAbilities) {
    const auto* a = dynamic_cast<const Trusted::Ability*>(listed);
    if (a == nullptr || a->IsPassive() || a->IsDead()) continue;
    mNowAbilities.push_back(Seen{a, a->StartTime().MilliSeconds(), a->AbilityId()});
  }
  // Sorted for the binary search, which needs the last read's list in order too; that one was
  // sorted here before the swap.
  std::sort(mNowAbilities.begin(), mNowAbilities.end());
  for (const Seen& s : mNowAbilities) {
    if (std::binary_search(mAbilities.begin(), mAbilities.end(), s)) continue;
    // Reading through the pointer is fine because the key was gathered in this very call; keys of
    // the last read are only compared, as their objects may be gone.
    const auto* a = static_cast<const Trusted::Ability*>(s.object);
    Cast cast;
    cast.caster = a->CasterId();
    cast.ability = a->AbilityId();
    cast.abilityName = NameOf(cast.ability);
    cast.start = a->StartTime();
    mNewCasts.push_back(std::move(cast));
  }
  mAbilities.swap(mNowAbilities);
  // In the order they began (the world's order for casts of one moment).
  std::stable_sort(mNewCasts.begin(), mNewCasts.end(),
                   [](const Cast& x, const Cast& y) { return x.start.MilliSeconds() < y.start.MilliSeconds(); });

  // Flights: every target dispatch on its way.
  for (Flight& f : mFlights) f.seen = false;
  // A dead dispatch is skipped like one no longer listed, so its flight stays unseen and ends
  // below.
  for (Trusted::IListedTDispatch* listed : server.mTDispatches) {
    auto* d = dynamic_cast<Trusted::TDispatch*>(listed);
    if (d == nullptr || d->IsDead()) continue;
    const Trusted::Ability* root = RootAbility(*d);
    const int32_t ability = d->Context() != nullptr ? d->Context()->AbilityId() : -1;
    const Seen key{d, d->StartTime().MilliSeconds(), ability};
    auto it = std::find_if(mFlights.begin(), mFlights.end(), [&](const Flight& f) { return f.key == key; });
    WatchedFlight* view = nullptr;
    if (it == mFlights.end()) {
      view = TakeFlight();
      mFlights.back().key = key;
      view->mId = EntityId(mNextFlight++);
      // Ids run through a range of 2^29 values from FLIGHT_IDS and then start over.
      if (mNextFlight >= FLIGHT_IDS + (1 << 29)) mNextFlight = FLIGHT_IDS;
      view->mAbility = ability;
      view->mCaster = root != nullptr ? root->CasterId() : EntityId::Invalid;
      if (const auto* fixed = dynamic_cast<const Trusted::TDispatches::FixedTargetTDispatch*>(d)) {
        view->mTarget = fixed->TargetId();
      }
      bool found = false;
      // The start is where the caster stands when the flight is first seen, and it stays fixed
      // even if the caster walks on.
      view->mStart = UnitAt(world, view->mCaster, found);
      view->mPosition = view->mStart;
      view->mRecord = RecordOf(NameOf(ability));
      mNewFlights.push_back(view);
    } else {
      it->seen = true;
      view = it->view.get();
    }
    if (it == mFlights.end()) mFlights.back().seen = true;
    bool hasTarget = false;
    const Vector target = UnitAt(world, view->mTarget, hasTarget);
    // When the target is gone, its last known position stays the end of the path.
    if (hasTarget) view->mTargetPosition = target;
    const Vector path(view->mTargetPosition.x - view->mStart.x, view->mTargetPosition.y - view->mStart.y);
    const float total = Length(path);
    float progress = 0.0f;
    // A chase says how far it came (a plain value of its last step); any
    // other trajectory goes by its dispatch's age over its life.
    const auto* chase = dynamic_cast<const Trusted::MoveToTargetTrajectory*>(d->GetTrajectory());
    // With 3 units covered of a path of 12 the progress is 0.25. The path is measured to the
    // target's present place, so it can grow or shrink between reads. A path of almost no length
    // would divide by about zero and goes by age instead: 200 ms of an 800 ms life is also 0.25.
    if (chase != nullptr && total > 1e-4f) {
      progress = std::clamp(chase->Distance() / total, 0.0f, 1.0f);
    } else if (d->LifeTime().MilliSeconds() > 0) {
      progress = std::clamp(float(d->Age().MilliSeconds()) / float(d->LifeTime().MilliSeconds()), 0.0f, 1.0f);
    }
    const Vector before = view->mPosition;
    view->mPosition = Lerp(view->mStart, view->mTargetPosition, progress);
    view->mProgress = progress;
    // The floor of a millisecond keeps the velocity finite when no time has passed.
    const float dt = std::max(seconds, 1e-3f);
    view->mVelocity = Vector((view->mPosition.x - before.x) / dt, (view->mPosition.y - before.y) / dt);
    view->mStep = dt;
    view->mSince = 0.0f;
    // On a path too short to have a direction the last one is kept.
    if (total > 1e-4f) view->mDirection = Geom2d::Rotation(std::atan2(path.y, path.x));
  }
  // Flights no longer on their way have landed (or were lost).
  for (size_t i = 0; i < mFlights.size();) {
    if (mFlights[i].seen) {
      ++i;
      continue;
    }
    // The reference stays good after the move below, since only the ownership of the view changes
    // hands.
    WatchedFlight& f = *mFlights[i].view;
    mEndedFlights.push_back(f.mId);
    mLandings.push_back(Landing{f.mCaster, f.mTarget, f.mAbility, NameOf(f.mAbility), f.mTargetPosition});
    mSpareFlights.push_back(std::move(mFlights[i].view));
    // The next flight slides into this index, so it is not advanced here.
    mFlights.erase(mFlights.begin() + static_cast<std::ptrdiff_t>(i));
  }

  // Statuses: on for as long as they are listed.
  mStatusSeen.assign(mStatuses.size(), 0);
  // Built afresh from the listed statuses: a known key keeps its id, a new one gets the next
  // number, and so an id stays with a status for as long as it lasts.
  std::map<Seen, uint64_t> now;
  for (Trusted::IListedStatus* listed : server.mStatuses) {
    const auto* st = dynamic_cast<const Trusted::BaseStatus*>(listed);
    if (st == nullptr || st->IsDead()) continue;
    const int32_t ability = st->Context() != nullptr ? st->Context()->AbilityId() : -1;
    const Seen key{st, st->StartTime().MilliSeconds(), ability};
    const auto known = mStatuses.find(key);
    if (known != mStatuses.end()) {
      now.emplace(key, known->second);
      continue;
    }
    const uint64_t id = mNextStatus++;
    now.emplace(key, id);
    mNewStatuses.push_back(Status{id, st->Target(), ability, NameOf(ability)});
  }
  for (const auto& [key, id] : mStatuses) {
    // A status known from the last read but absent now has ended; only its id is reported.
    if (now.find(key) == now.end()) mEndedStatuses.push_back(id);
  }
  mStatuses.swap(now);
}

}  // namespace Client::Battle::View
