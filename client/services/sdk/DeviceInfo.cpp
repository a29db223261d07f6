/*
 * Connects the game to the SDK's help desk and passes its new-ticket signal on to subscribed
 * handlers. Init must run before tickets can be reported, as it registers the delegate that
 * RaiseOnNewTicket is reached through.
 */
#include "client/services/sdk/DeviceInfo.h"

namespace Services::Support {

using Platform::Sdk::HalvoTovraSupport;

TovraSupport::TovraSupport() : mOnNewTicket(std::make_shared<const std::vector<std::pair<HandlerId, Handler>>>()) {}

TovraSupport::~TovraSupport() {
  // Clears only its own registration, so a delegate set later by someone else stays in place.
  if (HalvoTovraSupport::getInstance().Delegate() == this) HalvoTovraSupport::getInstance().SetDelegate(nullptr);
}

void TovraSupport::Init() {
  HalvoTovraSupport::getInstance().SetDelegate(this);
  CheckTickets();
}

void TovraSupport::CheckTickets() { HalvoTovraSupport::getInstance().checkTickets(); }

void TovraSupport::Show() { HalvoTovraSupport::getInstance().show(); }

TovraSupport::HandlerId TovraSupport::AddOnNewTicket(Handler handler) {
  std::lock_guard<std::mutex> lock(mLock);
  auto next = std::make_shared<std::vector<std::pair<HandlerId, Handler>>>(*mOnNewTicket);
  const HandlerId id = mNextId++;
  next->emplace_back(id, std::move(handler));
  mOnNewTicket = std::move(next);
  return id;
}

void TovraSupport::RemoveOnNewTicket(HandlerId id) {
  std::lock_guard<std::mutex> lock(mLock);
  auto next = std::make_shared<std::vector<std::pair<HandlerId, Handler>>>();
  for (const auto& h : *mOnNewTicket) {
    if (h.first != id) next->push_back(h);
  }
  mOnNewTicket = std::move(next);
}

void TovraSupport::RaiseOnNewTicket() {
  std::shared_ptr<const std::vector<std::pair<HandlerId, Handler>>> snapshot;
  {
    std::lock_guard<std::mutex> lock(mLock);
    snapshot = mOnNewTicket;
  }
  // The lock is released by now, so a handler may add or remove handlers without deadlock; one
  // removed after the snapshot can still run in this raise.
  for (const auto& h : *snapshot) {
    if (h.second) h.second();
  }
}

}  // namespace Services::Support
