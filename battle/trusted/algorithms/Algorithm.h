#pragma once

// The pooled, reference-counted node of every algorithm tree: abilities,
// statuses, dispatches, triggers, their actions, predicates, data sources
// and contexts. A node taken from its pool carries one reference; the last
// Release hands it back to the pool of its thread, which runs Collect.

#include <cstdint>

#include "core/ids/ID.h"
#include "core/pools/Collectable.h"

namespace Shared::Battle::Trusted {

class IAlgorithmId;
class StaticDataFactory;

class Algorithm : public Shared::MultyRefCollectable {
 public:
  // The class-wide counter the use-case numbers continue from.
  static constexpr int32_t UseCaseNumber = 0;

  // Publishes a debug view of the node's shape (geometric predicates).
  virtual void CreateLogicInformer(ID<IAlgorithmId> ownerId) { (void)ownerId; }
  virtual void CLearLogicInformer() {}

 protected:
  Algorithm() = default;
  void Collect() override {}
};

}  // namespace Shared::Battle::Trusted
