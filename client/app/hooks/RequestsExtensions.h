#pragma once

// The form player-triggered meta requests are sent in: the waiting spinner
// opens, the request leaves through its declaration, and the reply or the
// failure closes the spinner before the caller hears of it. A failure is
// logged as "Request to '{0}' failed with result '{1}'" and shown to nobody.

#include <functional>
#include <string>

#include "client/app/hooks/MetaScreens.h"
#include "log/Log.h"
#include "net/protocol/Declarations.h"

namespace Client::Hooks {

class RequestsExtensions {
 public:
  // The shared failure handler: closes the spinner and logs.
  static void OnErrorResponse(const NewProtocol::IRequestFail* fail) {
    MetaScreens().CloseSpinner();
    if (fail == nullptr) {
      Shared::Log::e("Request failed. r is null");
      return;
    }
    Shared::Log::e("Request to '{0}' failed with result '{1}'", fail->Name(), fail->Error());
  }

  // Success closes the spinner only.
  template <class TRequest, class TResponse>
  static void RequestWithSpinner(NewProtocol::IRequester<TRequest, TResponse>& decl, TRequest& request) {
    RequestWithSpinner(decl, request, std::function<void(NewProtocol::IRequestSuccess<TResponse>&)>());
  }

  // Success closes the spinner, then runs `response` with the record.
  template <class TRequest, class TResponse>
  static void RequestWithSpinner(NewProtocol::IRequester<TRequest, TResponse>& decl, TRequest& request,
                                 std::function<void(NewProtocol::IRequestSuccess<TResponse>&)> response,
                                 std::function<void()> onFail = {}) {
    MetaScreens().OpenSpinner();
    decl.Request(
        request,
        [response = std::move(response)](NewProtocol::IRequestSuccess<TResponse>& success) {
          MetaScreens().CloseSpinner();
          if (response) response(success);
        },
        [onFail = std::move(onFail)](NewProtocol::IRequestFail& fail) {
          OnErrorResponse(&fail);
          if (onFail) onFail();
        });
  }
};

}  // namespace Client::Hooks
