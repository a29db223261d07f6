#include "client/app/loop/ClientConstants.h"

#include "client/app/hooks/Texts.h"

namespace Client {

std::string Constants::GetLocalizedAlertMessage(std::string_view key) {
  // The client's languages all run left to right, so the fixing leaves the
  // text as it is.
  return Client::Hooks::Localize(key);
}

}  // namespace Client
