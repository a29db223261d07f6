/*
 * Sends the purchase over the activated protocol and passes the reply or failure on to the
 * caller's handlers.
 */
#include "client/app/inventory/StoreService.h"

#include "client/app/network/MetaYalProtocol.h"

namespace ArvMeta::Store {

void StoreService::Purchase(int16_t storeItemId, int32_t count,
                            std::function<void(const Shared::ArvMeta::ItemsDropData&)> onSuccess,
                            std::function<void(const NewProtocol::IRequestFail&)> onError) {
  if (_protocol == nullptr) {
    // This failure is a local object, so a handler must not keep its address after returning.
    NewProtocol::RequestFail fail("StoreService is not active");
    if (onError) onError(fail);
    return;
  }
  Shared::ArvMeta::Store::PurchaseItemInStoreRequest request(storeItemId, count);
  _protocol->PurchaseItemInStore.Request(
      request,
      [onSuccess = std::move(onSuccess)](NewProtocol::IRequestSuccess<Shared::ArvMeta::ItemsDropData>& success) {
        // A successful reply may carry no drop. The handler then gets an empty one, so the caller
        // still learns that the purchase went through.
        const Shared::ArvMeta::ItemsDropData* drop = success.Response();
        if (!onSuccess) return;
        if (drop != nullptr) {
          onSuccess(*drop);
        } else {
          onSuccess(Shared::ArvMeta::ItemsDropData());
        }
      },
      [onError = std::move(onError)](NewProtocol::IRequestFail& fail) {
        if (onError) onError(fail);
      });
}

}  // namespace ArvMeta::Store
