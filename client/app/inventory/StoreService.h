#pragma once

// Buys store items for game currency with one request. The price check and
// the waiting spinner are the store rules' (they call Purchase); the bought
// items arrive as an item update, never from here.

#include <cstdint>
#include <functional>

#include "meta/models/ItemUpdates.h"
#include "net/protocol/Declarations.h"

class MetaYalProtocol;

namespace ArvMeta::Store {

class StoreService {
 public:
  StoreService() = default;
  StoreService(const StoreService&) = delete;
  StoreService& operator=(const StoreService&) = delete;

  void Activate(MetaYalProtocol& protocol) { _protocol = &protocol; }
  void Deactivate() { _protocol = nullptr; }
  bool IsActive() const { return _protocol != nullptr; }

  // onSuccess gets the reply's drop; onError the failure. Without an active
  // protocol onError runs at once.
  void Purchase(int16_t storeItemId, int32_t count, std::function<void(const Shared::ArvMeta::ItemsDropData&)> onSuccess,
                std::function<void(const NewProtocol::IRequestFail&)> onError);

 private:
  MetaYalProtocol* _protocol = nullptr;
};

}  // namespace ArvMeta::Store
