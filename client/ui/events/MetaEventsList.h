#pragma once

// The entries of the meta events window's list: every event item the
// player holds, then the announced (pending) events, in the window's order
// (active first, then the description's Order, then its id).

#include <cstdint>
#include <vector>

#include "client/app/inventory/GameEventsExtensions.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/models/GameEventModels.h"

namespace Client::UI {

struct MetaEventScrollItemData {
  const Shared::Meta::Common::GameEventClientItem* clientData = nullptr;
  const Shared::Meta::Common::PendingGameEvent* pendingGameEvent = nullptr;
  const Shared::CommonData::Yal::GameEventDescription* description = nullptr;
  bool hasEvent = false;
};

struct MetaEventScrollItemDataComparer {
  // A strict weak order whatever the data: an Order that is NaN sorts after
  // every number.
  bool operator()(const MetaEventScrollItemData& a, const MetaEventScrollItemData& b) const;
};

struct MetaEventsList {
  // Rebuilds `entries`; the index of the entry whose description id is the
  // selected one (a pending match wins over an active one), -1 for none.
  // Entries whose description is unknown (an event the database lacks) are
  // left out: there is nothing to show for them.
  static int32_t Build(std::vector<MetaEventScrollItemData>& entries, const ArvMeta::GameEventsExtensions::Table& gameEvents,
                       const Shared::Meta::Common::PendingGameEvents* pendingGameEvents,
                       const Shared::CommonData::Yal::ItemsDescriptions* itemsDescriptions, int16_t selectedDescriptionId);
};

}  // namespace Client::UI
