#include "battle/trusted/algorithms/DataSources.h"

#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "core/TypeName.h"

namespace Shared::Battle::Trusted {

void DDataCopy::InitConstruct(std::shared_ptr<const Common::DDataCopySData> staticData,
                              IFatAlgorithmContextProvider& contextProvider) {
  FatAlgorithmContext* context = contextProvider.DDataContext();
  FatAlgorithmContext* parent = context != nullptr ? context->Parent() : nullptr;
  if (!staticData || parent == nullptr) return;
  IDynamicData* provider = parent->GetDData<IDynamicData>(staticData->DataStreamId);
  if (provider == nullptr) return;
  if (staticData->NeedClone) {
    mDataStream = provider->Clone();
    if (mDataStream == nullptr && parent->GetOwner() != nullptr) {
      parent->GetOwner()->ContextInfo(
          "Cloned DData is null for dataSource " + Shared::TypeNameOf(typeid(*provider)), true);
    }
    return;
  }
  provider->AddRef();
  mDataStream = provider;
}

void DDataCopy::Collect() {
  if (mDataStream != nullptr) {
    IDynamicData* held = mDataStream;
    mDataStream = nullptr;
    held->Release();
  }
}

void UniversalTargetDDataSource::InitConstruct(std::shared_ptr<const Common::UniversalTargetDDataSourceSData> staticData,
                                               IFatAlgorithmContextProvider& contextProvider) {
  FatAlgorithmContext* context = contextProvider.DDataContext();
  const int32_t index = staticData ? staticData->UnitProviderDDataId : -1;
  IUnitProvider* provider = context != nullptr ? context->GetDData<IUnitProvider>(index) : nullptr;
  IUnitImpl* unit = provider != nullptr ? provider->Unit() : nullptr;
  if (unit != nullptr) {
    mTarget = UniversalTarget::CreateEntity(unit->Id());
    return;
  }
  if (context != nullptr && context->GetOwner() != nullptr) {
    context->GetOwner()->ContextInfo("UT: Unit is null, provider " + std::to_string(index), true);
  }
}

}  // namespace Shared::Battle::Trusted
