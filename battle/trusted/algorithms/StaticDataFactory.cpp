/*
 * Turns an AlgorithmID into a record read from the algorithms data, with one cache per thread.
 * Instance first runs TryReinit, which drops the cache and opens the data again when another
 * provider was installed. Record requests go through GetSDataInternal, which calls BuildInternal
 * on a miss. A failed build is reported and cached as null, so it is not tried again until the
 * cache is cleared. The ability look-ups ask the opened data directly and give a default when
 * there is none.
 */
#include "battle/trusted/algorithms/StaticDataFactory.h"

#include <exception>

#include "battle/common/abilitydata/StaticDataTypes.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using Common::StaticDataType;
using Common::StaticDataTypes;
using Serializer::IBinarySerializer;

StaticDataFactory::~StaticDataFactory() = default;

StaticDataFactory& StaticDataFactory::Instance() {
  StaticDataFactory& factory = ThreadSingleton<StaticDataFactory>::Instance();
  factory.TryReinit();
  return factory;
}

void StaticDataFactory::SetDataProvider(Provider dataProvider) {
  // The provider is stored before the stamp moves, so a thread that sees the new stamp also loads
  // this provider or a later one. In the other order it could note the new stamp, load the old
  // provider and not look again.
  mGlobalDataProvider.store(std::move(dataProvider), std::memory_order_release);
  sGlobalStamp.fetch_add(1, std::memory_order_acq_rel);
}

void StaticDataFactory::TryReinit() {
  // The stamp spares the shared provider's load while nothing was installed.
  const uint64_t stamp = sGlobalStamp.load(std::memory_order_acquire);
  // Both stamps start at 0, so until the first SetDataProvider this returns here and the factory
  // stays without data.
  if (stamp == mSeenStamp) return;
  mSeenStamp = stamp;
  Provider provider = mGlobalDataProvider.load(std::memory_order_acquire);
  // An install between the two loads ends here on the next call: stamp 1 was noted but the second
  // provider loaded, so stamp 2 finds the same provider and the cache stays.
  if (provider == mDataProvider) return;
  FreeData();
  mDataProvider = std::move(provider);
  // Each thread reads its own copy of the provider's bytes.
  Shared::ByteArray* bytes = mDataProvider ? Shared::ByteArray::AssumeControl(mDataProvider->GetData()) : nullptr;
  try {
    mDataConstructor = std::make_unique<Common::AlgorythmDataConstructor>(bytes);
  } catch (const std::exception& e) {
    Log::e("Algorithms data can't be opened: {0}", e.what());
    mDataConstructor.reset();
  }
  // Set after a failed open too, so it does not tell whether records can be read.
  mIsInited = true;
}

void StaticDataFactory::FreeData() {
  // A record still held elsewhere is disposed when its last holder lets go.
  mCachedStaticDatas.clear();
  if (mDataConstructor) mDataConstructor->Dispose();
  mDataConstructor.reset();
  mIsInited = false;
}

// The reference points into the map: adding other records leaves it valid, clearing the cache ends
// it.
const std::shared_ptr<const StaticData>& StaticDataFactory::GetSDataInternal(AlgorithmID id) {
  auto it = mCachedStaticDatas.find(id);
  if (it != mCachedStaticDatas.end()) return it->second;
  return mCachedStaticDatas.emplace(id, BuildInternal(id)).first->second;
}

std::shared_ptr<const StaticData> StaticDataFactory::BuildInternal(AlgorithmID id) {
  if (id.TypeId() < StaticDataTypes::MIN_TYPE_ID || id.TypeId() > StaticDataTypes::MAX_TYPE_ID) {
    DBG::Diagnostics::Assert(false, "Unknown static data type {0}", id.ToString());
    return nullptr;
  }
  const StaticDataType* row = StaticDataTypes::Instance().Find(id.TypeId());
  if (row == nullptr) {
    Log::e("Static data {0} has no record class", id.ToString());
    return nullptr;
  }
  IBinarySerializer* stream = mDataConstructor ? mDataConstructor->GetDataStream(row->DataTypeId, id.DataId()) : nullptr;
  if (stream == nullptr) {
    Log::e("Static data {0} is not in the algorithms data", id.ToString());
    return nullptr;
  }
  // A throwing record becomes null here, so one bad record does not stop LoadAllStaticData.
  try {
    std::shared_ptr<const StaticData> record = row->Read(*stream);
    if (!record) Log::e("Static data {0} ({1}) can't be read", id.ToString(), *row->ClassName);
    return record;
  } catch (const std::exception& e) {
    Log::e("Static data {0} ({1}) can't be read: {2}", id.ToString(), *row->ClassName, e.what());
    return nullptr;
  }
}

const std::optional<std::vector<AlgorithmID>>& StaticDataFactory::AllAlgorithms() const {
  // The result is a reference, so the empty answer needs storage that outlives the call.
  static const std::optional<std::vector<AlgorithmID>> none;
  return mDataConstructor ? mDataConstructor->AllAlgorithms() : none;
}

void StaticDataFactory::LoadAllStaticData() {
  const std::optional<std::vector<AlgorithmID>>& all = AllAlgorithms();
  if (!all) return;
  for (AlgorithmID id : *all) GetSDataInternal(id);
}

// Without data both outputs are still overwritten, so the caller's earlier values do not remain.
bool StaticDataFactory::GetAbilityAlgorithmId(int32_t id, AlgorithmID& abilityId, AlgorithmID& abilityContexId) const {
  if (mDataConstructor) return mDataConstructor->GetAbilityAlgorithmId(id, abilityId, abilityContexId);
  abilityId = AlgorithmID::Invalid;
  abilityContexId = AlgorithmID::Invalid;
  return false;
}
int32_t StaticDataFactory::GetAbilityId(std::string_view name) const {
  return mDataConstructor ? mDataConstructor->GetAbilityId(name) : -1;
}
int32_t StaticDataFactory::GetAbilityId(uint16_t nameId) const {
  return mDataConstructor ? mDataConstructor->GetAbilityId(nameId) : -1;
}
std::string StaticDataFactory::GetAbilityName(int32_t id) const {
  return mDataConstructor ? mDataConstructor->GetAbilityName(id) : std::string();
}
std::vector<int32_t> StaticDataFactory::AbilityIds() const {
  std::vector<int32_t> ids;
  if (!mDataConstructor) return ids;
  const auto& abilities = mDataConstructor->Data().Abilities;
  if (abilities) {
    for (const auto& ability : *abilities) ids.push_back(ability.Id);
  }
  return ids;
}

bool StaticDataFactory::GetAbilityFlags(int32_t id, uint32_t& flags) const {
  if (mDataConstructor) return mDataConstructor->GetAbilityFlags(id, flags);
  flags = 0;
  return false;
}

}  // namespace Shared::Battle::Trusted
