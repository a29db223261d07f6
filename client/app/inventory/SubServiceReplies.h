#pragma once

// What the sub-services' requests share: the check that a protocol is there
// to send on, and the success handler that shows a reply's drop.

#include <functional>

#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemsService.h"
#include "client/app/network/MetaYalProtocol.h"
#include "log/Log.h"
#include "meta/models/ItemUpdates.h"

namespace ArvMeta::Items {

// Without a protocol nothing can be sent (logged); the caller's screen
// stays as it is.
inline bool HasProtocol(const ItemsService::SubService& service, const char* operation) {
  if (service.Protocol() != nullptr) return true;
  Shared::Log::e("{0}: no meta protocol", operation);
  return false;
}

// Shows the drop a reply is.
template <class TResponse>
std::function<void(NewProtocol::IRequestSuccess<TResponse>&)> ShowDrop() {
  return [](NewProtocol::IRequestSuccess<TResponse>& success) {
    ArvMeta::ItemWithCountExtensions::ShowRewards(success.Response(), nullptr);
  };
}

}  // namespace ArvMeta::Items
