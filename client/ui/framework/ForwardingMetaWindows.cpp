#include "client/ui/framework/ForwardingMetaWindows.h"

namespace Client::UI {

void ForwardingMetaWindows::Install() {
  if (mNext != nullptr) return;
  mNext = &Client::Hooks::MetaWindows();
  Client::Hooks::SetMetaWindows(this);
}

void ForwardingMetaWindows::Uninstall() {
  if (mNext == nullptr) return;
  if (&Client::Hooks::MetaWindows() == this) Client::Hooks::SetMetaWindows(mNext);
  mNext = nullptr;
}

Client::Hooks::IMetaWindows& ForwardingMetaWindows::Next() {
  return mNext != nullptr ? *mNext : Client::Hooks::MetaWindows();
}

void ForwardingMetaScreens::Install() {
  if (mNext != nullptr) return;
  mNext = &Client::Hooks::MetaScreens();
  Client::Hooks::SetMetaScreens(this);
}

void ForwardingMetaScreens::Uninstall() {
  if (mNext == nullptr) return;
  if (&Client::Hooks::MetaScreens() == this) Client::Hooks::SetMetaScreens(mNext);
  mNext = nullptr;
}

Client::Hooks::IMetaScreens& ForwardingMetaScreens::Next() {
  return mNext != nullptr ? *mNext : Client::Hooks::MetaScreens();
}

}  // namespace Client::UI
