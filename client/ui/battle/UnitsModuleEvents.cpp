// The units module's side of what the battle does (BattleWatch's news):
// casts animate their casters and show their effects, landings their hit
// effects, statuses an effect on their unit while they last.

#include <algorithm>

#include "client/ui/battle/UnitsModule.h"
#include "client/ui/framework/MacroPool.h"
#include "log/Log.h"
#include "platform/loop/EngineLoop.h"

namespace Client::Battle::View {

// Keeps only the pointer, so the map must outlive its use here; null leaves casts, landings and
// statuses without a view. The first loop moves `next` past ids already in the table: with `next`
// at 10 and a highest id of 12, it becomes 13. A view whose animation the table already has gets
// no new id, and 255 is where handing out stops, so `next` never wraps round.
void UnitsModule::SetAbilityViews(const std::map<std::string, AbilityView, std::less<>>* views) {
  mAbilityViews = views;
  if (views == nullptr) return;
  // Ability sets take the ids after the built-in ones, in name order.
  uint8_t next = SpineController::FIRST_SHOT_ID;
  for (const auto& [id, name] : _animationData) {
    if (id >= next) next = static_cast<uint8_t>(std::min(id + 1, 255));
  }
  for (const auto& [ability, view] : *views) {
    if (AnimationIdOf(view.animation) != 0 || next == 255) continue;
    _animationData.Add(next++, view.animation);
  }
}

// A linear scan where the first match wins. 0 means no entry has that name, which SetAbilityViews
// relies on to tell which names are still to be added.
uint8_t UnitsModule::AnimationIdOf(std::string_view animation) const {
  for (const auto& [id, name] : _animationData) {
    if (name && *name == animation) return id;
  }
  return 0;
}

// Looks a path up in the pool once and remembers the answer, a negative one too, so a bad path
// logs a single error and not one per spawn. An empty path is simply no effect and logs nothing.
int32_t UnitsModule::FxPool(const std::string& path) {
  if (path.empty()) return -1;
  auto it = mFxPools.find(path);
  if (it == mFxPools.end()) {
    const int32_t id = mPool->GetPoolId(path);
    if (id < 0) Shared::Log::e("FX pool is invalid! Check fx with path {0}", path);
    it = mFxPools.emplace(path, id).first;
  }
  return it->second;
}

// An empty handle means nothing was spawned: no pool, no parent to hang under, or no instance. The
// instance is put under its parent and given its position and scale before OnRetain, and only then
// counted. A `facing` of -1 mirrors it along x.
FxHandle UnitsModule::SpawnFxAt(const std::string& path, Vector3 at, float facing) {
  const int32_t pool = FxPool(path);
  if (pool < 0 || FxBehavioursParentTransform == nullptr) return FxHandle();
  auto* fx = mPool->Get<ArvFxBehaviour>(pool);
  if (fx == nullptr) return FxHandle();
  fx->SetPool(mPool);
  fx->PlaceUnder(*FxBehavioursParentTransform, false);
  fx->node().SetPosition(at);
  fx->node().localScale = Vector3(facing, 1.0f, 1.0f);
  fx->OnRetain();
  ++mSpawnedCount[path];
  return FxHandle(fx);
}

// Without `follow` the effect stays where the anchor was at the spawn; with it, Init hands over
// the anchor's node. The handle is checked first because the spawn may have failed.
FxHandle UnitsModule::SpawnUnitFx(UnitBehaviour& unit, const std::string& path, AnchorType anchor, bool follow,
                                  bool turn) {
  const SceneNode& node = unit.anchorsManager().GetAnchor(anchor);
  FxHandle handle = SpawnFxAt(path, node.position(), turn ? unit.FacingSign() : 1.0f);
  if (ArvFxBehaviour* fx = handle.get(); fx != nullptr && follow) fx->Init(&node, true, false, false);
  return handle;
}

void UnitsModule::PlaySound(const std::string& name, Vector3 at) {
  if (mSounds != nullptr && !name.empty()) mSounds->Play(name, at);
}

// The animation and sound start at once even when the effect is delayed. An animation name missing
// from the table reaches PlayCast as id 0.
void UnitsModule::OnCast(EntityId caster, const std::string& ability, Shared::Time start) {
  UnitBehaviour* b = Find(caster);
  if (b == nullptr || b->IsDying() || mAbilityViews == nullptr) return;
  const auto it = mAbilityViews->find(ability);
  if (it == mAbilityViews->end()) return;
  const AbilityView& view = it->second;
  b->PlayCast(AnimationIdOf(view.animation), start);
  PlaySound(view.castSound, b->node().position());
  if (view.castFx.empty()) return;
  const AnchorType anchor = static_cast<AnchorType>(view.castAnchor);
  if (view.castDelay > 0.0f) {
    // The caster is queued by id, not by pointer, because it may be gone when the wait ends;
    // UpdatePendingFx looks it up again.
    mPendingFx.push_back(PendingFx{view.castDelay, caster, view.castFx, anchor, view.castFollow, view.turnToTarget});
    return;
  }
  SpawnUnitFx(*b, view.castFx, anchor, view.castFollow, view.turnToTarget);
}

// A target that is no longer found still gets its hit sound and effect, at the landing point `at`
// on z 0. A dying target is not skipped, unlike in OnCast and OnStatus.
void UnitsModule::OnLanding(EntityId target, const std::string& ability, Geom2d::Vector at) {
  if (mAbilityViews == nullptr) return;
  const auto it = mAbilityViews->find(ability);
  if (it == mAbilityViews->end()) return;
  const AbilityView& view = it->second;
  UnitBehaviour* b = Find(target);
  const Vector3 where = b != nullptr ? b->anchorsManager().GetAnchor(static_cast<AnchorType>(view.hitAnchor)).position()
                                     : Vector3(at.x, at.y, 0.0f);
  PlaySound(view.hitSound, where);
  if (!view.hitFx.empty()) SpawnFxAt(view.hitFx, where, 1.0f);
}

// The effect follows the unit's anchor and is never turned. Its handle is kept under `key`, which
// OnStatusEnd needs to find it again.
void UnitsModule::OnStatus(uint64_t key, EntityId target, const std::string& ability) {
  if (mAbilityViews == nullptr) return;
  const auto it = mAbilityViews->find(ability);
  UnitBehaviour* b = Find(target);
  if (it == mAbilityViews->end() || it->second.statusFx.empty() || b == nullptr || b->IsDying()) return;
  mStatusFx[key] = SpawnUnitFx(*b, it->second.statusFx, static_cast<AnchorType>(it->second.statusAnchor), true, false);
}

void UnitsModule::OnStatusEnd(uint64_t key) {
  const auto it = mStatusFx.find(key);
  if (it == mStatusFx.end()) return;
  // The handle is empty when the spawn failed, so there may be nothing to release; the entry goes
  // either way.
  if (ArvFxBehaviour* fx = it->second.get()) fx->ManageRelease();
  mStatusFx.erase(it);
}

void UnitsModule::UpdatePendingFx(float dt) {
  for (size_t i = 0; i < mPendingFx.size();) {
    PendingFx& p = mPendingFx[i];
    p.wait -= dt;
    if (p.wait > 0.0f) {
      ++i;
      continue;
    }
    if (UnitBehaviour* b = Find(p.unit); b != nullptr && !b->IsDying()) SpawnUnitFx(*b, p.path, p.anchor, p.follow, p.turn);
    // Erasing moves the next entry to index `i`, so `i` stays put. With waits of 0.1 and 0.5 and a
    // `dt` of 0.2, the first spawns and is erased, and the second, now at index 0, drops to 0.3 in
    // the same pass.
    mPendingFx.erase(mPendingFx.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace Client::Battle::View
