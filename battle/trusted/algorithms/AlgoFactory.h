#pragma once

// The one builder of algorithm nodes of a world. An algorithm id's type id
// (1 to 160) alone picks the node class, its builder and its record class:
// the table of kinds is part of the data format and kept here as data.
// Each layer registers the rows it implements (the engine its own when the
// first factory is made); a row nobody registered answers as an unknown id.
//
// A build takes the node from the calling thread's pool, fetches its record
// from the static data factory and runs the row's initializer with the
// caller's dynamic data; fat nodes are then registered with the context
// they were built in, their context loads its current-context providers,
// and their late construction runs.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <typeinfo>

#include "battle/common/data/AlgorithmID.h"
#include "battle/trusted/algorithms/Algorithm.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Trusted {

class FatAlgorithm;
class FatAlgorithmContext;
class IAbilityDData;
class IStatusInfo;
namespace Actions {
class IUnitResourceController;
class IDispatchResourceActionController;
}  // namespace Actions

// Which builder knows a type id.
enum class AlgoBuilder : uint8_t { Ability, Node, UnitResource, DispatchResource, Impact, Fat };

struct AlgoKindRow {
  int32_t TypeId;
  const char* Class;
  AlgoBuilder Builder;
  const char* Record;
};

// The dynamic data a builder hands to an initializer.
struct AlgoBuildData {
  IFatAlgorithmContextProvider* ContextProvider = nullptr;
  IAbilityDData* AbilityData = nullptr;
  Actions::IUnitResourceController* UnitResources = nullptr;
  Actions::IDispatchResourceActionController* DispatchResources = nullptr;
  IStatusInfo* Status = nullptr;
  IUnitProviderDData* Affector = nullptr;
  IUnitProviderDData* Target = nullptr;
};

// How one row's node is made: taken from its pool and initialised with the
// record of the id; and the pool filled ahead.
struct AlgoKindMaker {
  Algorithm* (*Make)(StaticDataFactory& factory, AlgorithmID id, const AlgoBuildData& data) = nullptr;
  void (*Precache)(int32_t count) = nullptr;
  int32_t (*FreeCount)() = nullptr;
  // The pool the nodes come from, as the pools' statistics name it.
  const std::type_info* Pool = nullptr;
};

class AlgoFactory {
 public:
  static constexpr int32_t MAX_ALGORITHM_TYPE_ID = 160;

  // The table of kinds, row i for type id i + 1.
  static const std::array<AlgoKindRow, MAX_ALGORITHM_TYPE_ID>& Kinds();
  // Fills a row; false (with an error) for a type id out of range or a
  // class other than the row's.
  static bool Register(int32_t typeId, const char* className, const AlgoKindMaker* maker);
  static bool IsRegistered(int32_t typeId);
  // How the row's nodes are made, or null while nobody registered it.
  static const AlgoKindMaker* MakerOf(int32_t typeId);
  // Runs a higher layer's registration of its rows as the engine's own, so
  // that ResetTestRows keeps them.
  static void RegisterOwnRows(void (*registrar)());
  // Empties the rows that tests registered; the engine's own rows get the
  // engine's kinds back.
  static void ResetTestRows();

  explicit AlgoFactory(StaticDataFactory& factory);

  // The node builder.
  template <class T>
  T* Build(AlgorithmID id, IFatAlgorithmContextProvider& dData0, bool suppressAssert = false) {
    AlgoBuildData data;
    data.ContextProvider = &dData0;
    return As<T>(BuildNode(AlgoBuilder::Node, id, data, suppressAssert, "Build"));
  }
  // The unit resource builder.
  template <class T>
  T* Build(AlgorithmID id, IFatAlgorithmContextProvider& dData0, Actions::IUnitResourceController* dData1,
           bool suppressAssert = false) {
    AlgoBuildData data;
    data.ContextProvider = &dData0;
    data.UnitResources = dData1;
    return As<T>(BuildNode(AlgoBuilder::UnitResource, id, data, suppressAssert, "Build"));
  }
  // The dispatch resource builder.
  template <class T>
  T* Build(AlgorithmID id, IFatAlgorithmContextProvider& dData0, Actions::IDispatchResourceActionController* dData1,
           bool suppressAssert = false) {
    AlgoBuildData data;
    data.ContextProvider = &dData0;
    data.DispatchResources = dData1;
    return As<T>(BuildNode(AlgoBuilder::DispatchResource, id, data, suppressAssert, "Build"));
  }
  // The impact builder.
  template <class T>
  T* Build(AlgorithmID id, IFatAlgorithmContextProvider& dData0, IStatusInfo* status, IUnitProviderDData* affector,
           IUnitProviderDData* target, bool suppressAssert = false) {
    AlgoBuildData data;
    data.ContextProvider = &dData0;
    data.Status = status;
    data.Affector = affector;
    data.Target = target;
    return As<T>(BuildNode(AlgoBuilder::Impact, id, data, suppressAssert, "Build"));
  }
  // The ability builder.
  template <class T>
  T* BuildFat(FatAlgorithmContext& context, AlgorithmID id, IFatAlgorithmContextProvider& dData0,
              IAbilityDData* dData1, bool suppressAssert = false) {
    AlgoBuildData data;
    data.ContextProvider = &dData0;
    data.AbilityData = dData1;
    return As<T>(BuildFatNode(AlgoBuilder::Ability, context, id, data, suppressAssert));
  }
  // The fat builder.
  template <class T>
  T* BuildFat(FatAlgorithmContext& context, AlgorithmID id, IFatAlgorithmContextProvider& dData0,
              bool suppressAssert = false) {
    AlgoBuildData data;
    data.ContextProvider = &dData0;
    return As<T>(BuildFatNode(AlgoBuilder::Fat, context, id, data, suppressAssert));
  }

  // Algorithms nested in one build at most: deeper data (or a cycle) is
  // refused with an error line, its innermost node built as null.
  static constexpr int32_t MaxBuildDepth = 32;

  // Fills the calling thread's pool of every class up to `count` objects.
  void InstantiateAllAlgoTypes(int32_t count);
  void Precache(AlgorithmID id, int32_t count);
  StaticDataFactory& DataFactory() const { return mFactory; }

 private:
  // The node, or null: unknown to the builder (reported unless suppressed).
  Algorithm* BuildNode(AlgoBuilder builder, AlgorithmID id, const AlgoBuildData& data, bool suppressAssert,
                       const char* operation);
  Algorithm* BuildFatNode(AlgoBuilder builder, FatAlgorithmContext& context, AlgorithmID id,
                          const AlgoBuildData& data, bool suppressAssert);
  static void LateConstruct(Algorithm* node, IFatAlgorithmContextProvider& dData0);

  // Not of the asked kind: given back at once.
  template <class T>
  static T* As(Algorithm* node) {
    if (node == nullptr) return nullptr;
    if (T* typed = dynamic_cast<T*>(node)) return typed;
    node->Release();
    return nullptr;
  }

  StaticDataFactory& mFactory;
};

// Registration helpers: the row's node class, its record class and the
// class whose initializer runs (the node class itself unless a base's).
namespace AlgoRows {

template <class TNode, class TRecord, class TInit = TNode>
Algorithm* MakeNode(StaticDataFactory& factory, AlgorithmID id, const AlgoBuildData& data) {
  TNode* node = Shared::ObjectPool<TNode>::Allocate();
  std::shared_ptr<const TRecord> record = factory.GetSData<TRecord>(id);
  static_cast<TInit*>(node)->InitConstruct(std::move(record), *data.ContextProvider);
  return node;
}

template <class TNode, class TRecord, class TInit = TNode>
Algorithm* MakeAbility(StaticDataFactory& factory, AlgorithmID id, const AlgoBuildData& data) {
  TNode* node = Shared::ObjectPool<TNode>::Allocate();
  std::shared_ptr<const TRecord> record = factory.GetSData<TRecord>(id);
  static_cast<TInit*>(node)->InitConstruct(std::move(record), *data.ContextProvider, data.AbilityData);
  return node;
}

template <class TNode>
void PrecacheNode(int32_t count) {
  Shared::ObjectPool<TNode>::Precache(count);
}

template <class TNode>
int32_t FreeCountOf() {
  return Shared::ObjectPool<TNode>::Current().FreeObjectsCount();
}

template <class TNode, class TRecord, class TInit = TNode>
const AlgoKindMaker* NodeMaker() {
  static const AlgoKindMaker maker{&MakeNode<TNode, TRecord, TInit>, &PrecacheNode<TNode>, &FreeCountOf<TNode>,
                                   &typeid(Shared::ObjectPool<TNode>)};
  return &maker;
}

template <class TNode, class TRecord, class TInit = TNode>
const AlgoKindMaker* AbilityMaker() {
  static const AlgoKindMaker maker{&MakeAbility<TNode, TRecord, TInit>, &PrecacheNode<TNode>, &FreeCountOf<TNode>,
                                   &typeid(Shared::ObjectPool<TNode>)};
  return &maker;
}

}  // namespace AlgoRows

}  // namespace Shared::Battle::Trusted
