#pragma once

// What the local notifications read of the running client: the facts of
// the current data root's inventory (buildings and their grade-ups, boxes,
// hero tasks, the gold mine, daily missions, the tower, the craft, the
// arena and its season, the account's tutorial reminder, the meta events)
// and the server clock's remaining time. Without a data root or an
// inventory there are no facts. Main thread.

#include "client/services/notifications/LocalPush.h"

namespace Services::Notifications {

class InventoryPushSources final : public ILocalPushSources {
 public:
  LocalPushFacts Facts() const override;
  int64_t RemainingSeconds(int64_t serverUnixSeconds) const override;
};

}  // namespace Services::Notifications
