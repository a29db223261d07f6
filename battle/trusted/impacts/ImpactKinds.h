#pragma once

// The rows of the algorithm factory and of the peer-sync model table that
// statuses and impacts fill, and the maker of the impact builder's rows.
// The world registers them once, before its first build.

#include <cstdint>
#include <memory>

#include "battle/trusted/algorithms/AlgoFactory.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Trusted {

namespace AlgoRows {

// An impact builder's row: a node of the pool initialised with its record,
// the status's context, the status info, affector and target.
template <class TNode, class TRecord, class TInit = TNode>
Algorithm* MakeImpactNode(StaticDataFactory& factory, AlgorithmID id, const AlgoBuildData& data) {
  TNode* node = Shared::ObjectPool<TNode>::Allocate();
  std::shared_ptr<const TRecord> record = factory.GetSData<TRecord>(id);
  static_cast<TInit*>(node)->InitConstruct(std::move(record), *data.ContextProvider, data.Status, data.Affector,
                                           data.Target);
  return node;
}

template <class TNode, class TRecord, class TInit = TNode>
const AlgoKindMaker* ImpactMaker() {
  static const AlgoKindMaker maker{&MakeImpactNode<TNode, TRecord, TInit>, &PrecacheNode<TNode>,
                                   &FreeCountOf<TNode>, &typeid(Shared::ObjectPool<TNode>)};
  return &maker;
}

}  // namespace AlgoRows

// Holders and impacts into the algorithm factory (kept by its test reset).
void RegisterImpactKinds();
// The replicated logic impacts into the peer-sync model table.
void RegisterImpactModels();

}  // namespace Shared::Battle::Trusted
