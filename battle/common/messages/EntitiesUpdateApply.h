#pragma once

// How a receiving (client) world applies what the trusted world sends:
// the full states of an update message first, then its change events in
// order, each entity's listeners told once per run of consecutive records;
// and the full state of a creation message.
//
// Bad input never leaves an entity half-applied: a full-state block that
// does not read to its end, names an entity the world does not have, or
// fails in the middle restores every entity it touched and the message is
// refused before any of its events is applied.

#include <cstdint>

#include "battle/common/data/EntityIds.h"
#include "battle/common/entities/IEntityModel.h"

namespace Shared {
class ByteArray;
}

namespace Shared::Battle::Common {

class EntitiesUpdateMessage;

// What the applying world offers.
class IEntityUpdateTarget {
 public:
  virtual ~IEntityUpdateTarget() = default;
  // The component table of the entity with the id (dispatches first, then
  // units); null when there is none.
  virtual IChangeableComponentManagerEx* FindEntityComponents(EntityId id) = 0;
  // The entity's data was updated (after its change processing).
  virtual void OnEntityDataUpdated(EntityId id) = 0;
};

class EntitiesUpdateApply {
 public:
  // Applies the message. False when its block was refused (nothing applied)
  // or an event could not be applied (the others were); the message's
  // events are taken out of it as they are applied, so that each is
  // released exactly once.
  static bool Apply(EntitiesUpdateMessage& message, IEntityUpdateTarget& target);

  // Reads a complete entity state into the table (a creation message's
  // block): false, with an error line, when the block does not hold exactly
  // one state of this entity.
  static bool ReadFullState(IChangeableComponentManagerEx& components, const Shared::ByteArray* block);
};

}  // namespace Shared::Battle::Common
