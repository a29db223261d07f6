/*
 * Sends debug shape records to the presenter in batches. Between pushes, setters only raise a
 * record's changed flag and FreeLogicInfo only lowers its alive flag. PushCollectedData turns
 * those flags into add, update and remove calls and destroys the finished records, so pointers to
 * them end there.
 */
#include "battle/trusted/world/LogicInfoCollector.h"

#include <algorithm>

#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "core/diag/PositionalFormat.h"

namespace Shared::Battle::Trusted {

namespace {

// A null context or owner gives an empty name, so a name can come out as ": Owner".
std::string OwnerName(const FatAlgorithmContext* context) {
  const FatAlgorithm* owner = context != nullptr ? context->GetOwner() : nullptr;
  return owner != nullptr ? owner->Name() : std::string();
}

}  // namespace

void TrustedLogicInfoData::SetNameInternal(const std::string& name) {
  if (Name() == name) return;
  SetName(name);
  MarkChanged();
}

void TrustedLogicGeometry::SetContext(const FatAlgorithmContext& context) {
  SetNameInternal(Shared::FormatWith("{0}: {1}", OwnerName(context.Root()), OwnerName(&context)));
}

void TrustedLogicGeometry::UpdateOrigin(Geom2d::Vector center, Geom2d::Vector direction) {
  const auto same = [](const Geom2d::Vector& a, const Geom2d::Vector& b) { return a == b; };
  Change(mCenter, center, same);
  Change(mDirection, direction, same);
}

void TrustedLogicInfoCollector::FreeLogicInfo(LogicInfoId id) {
  for (auto& record : mInfo) {
    if (record->Id() == id) {
      record->ReadyToDie();
      return;
    }
  }
}

void TrustedLogicInfoCollector::PushCollectedData() {
  for (auto& record : mNew) {
    mLIP_Proxy.Presenter().AddLogicVisualizer(record->GetData());
    // The add already carried the current state; clearing the flag keeps the next push from
    // sending it again.
    record->ClearChanged();
  }
  for (auto& record : mInfo) {
    if (!record->IsChanged()) continue;
    mLIP_Proxy.Presenter().UpdateLogicVisualizer(*record);
    record->ClearChanged();
  }
  for (auto& record : mNew) mInfo.push_back(std::move(record));
  mNew.clear();
  // Closes gaps while keeping order: of records 5, 6, 7 with 6 finished, 7 moves from slot 2 to
  // slot 1 and kept ends at 2, so the resize drops only an empty pointer.
  size_t kept = 0;
  for (size_t i = 0; i < mInfo.size(); ++i) {
    if (!mInfo[i]->IsAlive()) {
      mLIP_Proxy.Presenter().RemoveLogicVisualizer(mInfo[i]->Id());
      mInfo[i].reset();
      continue;
    }
    if (kept != i) mInfo[kept] = std::move(mInfo[i]);
    ++kept;
  }
  mInfo.resize(kept);
}

LogicInfoCollectorStub& LogicInfoCollectorStub::Instance() {
  static LogicInfoCollectorStub instance;
  return instance;
}

}  // namespace Shared::Battle::Trusted
