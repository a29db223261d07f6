/*
 * Keeps one counted reference to a shared StatusInfo and writes stack changes straight into that
 * info's stacking state, so every holder of the same info sees them.
 */
#include "battle/trusted/entities/StatusDecoy.h"

namespace Shared::Battle::Trusted {

StatusDecoy::StatusDecoy(Common::EntityId affectorId, PlayerRole affectorRole, StatusInfo* statusInfo)
    : mAffectorId(affectorId), mAffectorRole(affectorRole), mStatusInfo(statusInfo) {
  if (mStatusInfo != nullptr) mStatusInfo->AddRef();
}

StatusId StatusDecoy::GetStatusId() const {
  return mStatusInfo != nullptr ? StatusId(mStatusInfo->StatusId().SerializeTo()) : StatusId::Invalid;
}

void StatusDecoy::Prolongate() {
  if (StatusStackableState* stack = Stack()) stack->TryIncreaseStack();
}

void StatusDecoy::DecreaseStackCount(int32_t count) {
  bool isDecreased = false;
  if (StatusStackableState* stack = Stack()) stack->TryDecreaseStack(count, isDecreased);
}

void StatusDecoy::Destroy() {
  // The field is cleared before the release, so the destructor's repeat call finds null and
  // releases nothing twice.
  StatusInfo* info = mStatusInfo;
  mStatusInfo = nullptr;
  if (info != nullptr) info->Release();
}

}  // namespace Shared::Battle::Trusted
