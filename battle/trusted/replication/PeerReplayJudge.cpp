/*
 * Checks the role of the applying frame's sender against the unit's role by the world's rules.
 * Without a world every check passes; with one, an unknown sender fails both Admits and
 * SenderOwnsUnit.
 */
#include "battle/trusted/replication/PeerReplayJudge.h"

#include "battle/common/sync/Synchronizer.h"
#include "battle/trusted/entities/TrustedEntities.h"

namespace Shared::Battle::Trusted {

// Dereferences mWorld, so callers test it for null first.
std::optional<PlayerRole> PeerReplayJudge::Sender() const {
  const auto* sync = mWorld->Synchronizer();
  if (sync == nullptr) return std::nullopt;
  return sync->ApplyingRole();
}

bool PeerReplayJudge::Admits(PlayerRole modifier) const {
  if (mWorld == nullptr) return true;
  const std::optional<PlayerRole> sender = Sender();
  return sender.has_value() && mWorld->IsModificationAllowedFor(*sender, modifier, mUnitRole);
}

bool PeerReplayJudge::SenderOwnsUnit() const {
  if (mWorld == nullptr) return true;
  const std::optional<PlayerRole> sender = Sender();
  return sender.has_value() && mWorld->IsObjectOwnerFor(*sender, mUnitRole);
}

bool PeerReplayJudge::AdmitsCaster(Common::EntityId casterId) const {
  if (mWorld == nullptr) return true;
  // An invalid id skips the lookup and is judged like an unknown caster.
  const IUnitImpl* caster = casterId.IsValid() ? mWorld->FindUnitImpl(casterId) : nullptr;
  return Admits(caster != nullptr ? caster->Role() : mUnitRole);
}

bool PeerReplayJudge::AdmitsStriker(Common::EntityId strikerId) const {
  if (mWorld == nullptr) return true;
  const IUnitImpl* striker = strikerId.IsValid() ? mWorld->FindUnitImpl(strikerId) : nullptr;
  // The null test comes first, so an unknown striker passes even without a known sender.
  return striker == nullptr || Admits(striker->Role());
}

}  // namespace Shared::Battle::Trusted
