/*
 * Ties a wrapping layer to the connect and disconnect events of the transport below for the
 * layer's own lifetime, so each of them re-enters through the virtual FireConnect or
 * FireDisconnect, where a derived layer can act before its own subscribers hear of it.
 */
#include "battle/common/tick/TrustedSideTransport.h"

namespace Shared::Battle::Common {

TrustedSideTransportWrapped::TrustedSideTransportWrapped(ITrustedSideTransport& transport) : mTransport(transport) {
  mConnectSubscription = mTransport.SubscribeOnConnect([this](PlayerRole role) { FireConnect(role); });
  mDisconnectSubscription = mTransport.SubscribeOnDisconnect([this](PlayerRole role) { FireDisconnect(role); });
}

TrustedSideTransportWrapped::~TrustedSideTransportWrapped() {
  mTransport.UnsubscribeOnConnect(mConnectSubscription);
  mTransport.UnsubscribeOnDisconnect(mDisconnectSubscription);
}

void* TrustedSideTransportWrapped::QueryImplementator(std::type_index type) {
  if (type == typeid(TrustedSideTransportWrapped)) return this;
  // The cast comes before the conversion to void*, since a base subobject may lie at another
  // address than the wrapper.
  if (type == typeid(ITrustedSideTransport)) return static_cast<ITrustedSideTransport*>(this);
  if (type == typeid(IBaseUnknown)) return static_cast<IBaseUnknown*>(this);
  return nullptr;
}

}  // namespace Shared::Battle::Common
