#include "battle/trusted/impacts/ImpactKinds.h"

#include <mutex>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/impacts/ImpactHolder.h"
#include "serializer/factory/TypedModelConstructorWithPool.h"

namespace Shared::Battle::Trusted {

namespace {

void RegisterRows() {
  using namespace AlgoRows;
  namespace C = Common;
  AlgoFactory::Register(76, "ContinuousImpactHolder", ImpactMaker<ContinuousImpactHolder, C::ContinuousImplactHolderSData>());
  AlgoFactory::Register(77, "InstantaneousImpactHolder",
                        ImpactMaker<InstantaneousImpactHolder, C::InstantaneousImpactHolderSData>());
}

template <class T>
void RegisterModel(int32_t index, const char* name) {
  if (!P2PSyncModels::IsRegistered(index)) {
    P2PSyncModels::Register(index, name, std::make_unique<Serializer::TypedModelConstructorWithPool<T>>());
  }
}

}  // namespace

void RegisterImpactKinds() {
  static std::once_flag once;
  std::call_once(once, [] { AlgoFactory::RegisterOwnRows(&RegisterRows); });
}

void RegisterImpactModels() {}

}  // namespace Shared::Battle::Trusted
