#pragma once

// The bases of the messages the trusted world sends to its clients: pooled
// single-owner records with one symmetric Serialize. A blueprint message is
// a visible event about one entity (its target); an entity-id message
// carries the state of one entity.

#include "battle/common/data/EntityIds.h"
#include "core/pools/Collectable.h"
#include "serializer/binary/IDataStruct.h"

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle::Common {

// The marker of logic messages that trusted tick records carry.
class ILogicMessage {
 public:
  virtual ~ILogicMessage() = default;
};

class LogicMessage : public Shared::Collectable, public ILogicMessage, public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer& saver) override = 0;

 protected:
  LogicMessage() = default;
  void Collect() override {}
};

class BlueprintMessage : public LogicMessage {
 public:
  EntityId Target() const { return mTarget; }
  void SetTarget(EntityId target) { mTarget = target; }
  // The target.
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  BlueprintMessage() = default;
  explicit BlueprintMessage(EntityId target) : mTarget(target) {}
  void Collect() override {
    mTarget = EntityId::Invalid;
    LogicMessage::Collect();
  }

  EntityId mTarget = EntityId::Invalid;
};

class EntityIdMessage : public LogicMessage {
 public:
  EntityId Id() const { return mId; }
  void SetId(EntityId id) { mId = id; }
  // The id.
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  EntityIdMessage() = default;
  explicit EntityIdMessage(EntityId id) : mId(id) {}
  void Collect() override {
    mId = EntityId::Invalid;
    LogicMessage::Collect();
  }

  EntityId mId = EntityId::Invalid;
};

}  // namespace Shared::Battle::Common
