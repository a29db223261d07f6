/*
 * Puts one screens object in over the installed one and later takes it out; layers leave in
 * reverse order, because Uninstall relinks only while this one is installed.
 */
#include "client/ui/framework/ForwardingMetaWindows.h"

namespace Client::UI {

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
