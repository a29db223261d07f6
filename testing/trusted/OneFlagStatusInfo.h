#pragma once

// A status description with one flag and nothing else, counted by references:
// what event, trigger and scenario tests hand around where a real status
// would be. A test derives its own (pooled ones need a default constructor)
// and adds what it needs: a stack state, its own bytes.

#include <cstdint>

#include "battle/trusted/events/BattleEvents.h"
#include "core/pools/Collectable.h"

namespace Testing::Trusted {

class OneFlagStatusInfo : public Shared::MultyRefCollectable, public Shared::Battle::Trusted::IStatusInfo {
 public:
  using StatusFlags = Shared::Battle::Common::StatusFlags;
  using Algorithm = Shared::Battle::Trusted::Algorithm;

  explicit OneFlagStatusInfo(StatusFlags tag) : Tag(tag), mFirstTag(tag) {}

  Shared::ID<Algorithm> StatusId() const override { return Shared::ID<Algorithm>::Invalid; }
  Shared::Battle::Common::AlgorithmID AlgorithmId() const override { return {}; }
  int32_t SharedStatusId() const override { return 0; }
  uint16_t NameId() const override { return 0; }
  Shared::DeltaTime LifeTime() const override { return Shared::DeltaTime::Zero(); }
  Shared::Battle::Trusted::IStatusStackableState* StackableState() const override { return nullptr; }
  bool HasTags(uint32_t flags) const override { return (flags & (1u << uint32_t(Tag))) != 0; }
  bool HasTag(StatusFlags flag) const override { return flag == Tag; }
  bool Serialize(Serializer::IBinarySerializer&) override { return true; }

  StatusFlags Tag;

 protected:
  // A pooled one goes back with its first flag.
  void Collect() override { Tag = mFirstTag; }

 private:
  StatusFlags mFirstTag;
};

}  // namespace Testing::Trusted
