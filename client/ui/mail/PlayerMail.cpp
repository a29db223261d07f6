/*
 * Applies server pushes to a dictionary of messages and tells listeners what changed through
 * pooled records. While the mailbox is activated, the protocol's handler passes each push to
 * OnMailMessagesUpdate, which changes the dictionary first and announces the batch afterwards. The
 * helpers in the second half judge a message by its status and drop items, and send read and
 * collect requests over the current mailbox's protocol. They leave the status of the held message
 * as it is, and without a current, activated mailbox they send nothing.
 */
#include "client/ui/mail/PlayerMail.h"

#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/RequestsExtensions.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/network/MetaYalProtocol.h"
#include "log/Log.h"

namespace Client::UI {

namespace MM = Meta::Common::Yal::MailMessages;
using UpdateType = Meta::Common::Yal::Updates::UpdateType;

// ---- UpdatedMailMessageNanoPoolObject

UpdatedMailMessageNanoPoolObject& UpdatedMailMessageNanoPoolObject::Init(MailMessageID messageId, Status changeStatus,
                                                                         const MailMessageClient* oldMessage,
                                                                         const MailMessageClient* newMessage) {
  id = messageId;
  status = changeStatus;
  oldMailMessage = oldMessage;
  newMailMessage = newMessage;
  return *this;
}

// Runs through OnRelease when a record goes back to the pool, so that no pointer to a message
// freed after the batch stays in it.
void UpdatedMailMessageNanoPoolObject::Reset() {
  status = Status::None;
  oldMailMessage = nullptr;
  newMailMessage = nullptr;
  id = MailMessageID::Invalid;
}

Client::Collections::NanoPool<UpdatedMailMessageNanoPoolObject>& UpdatedMailMessageNanoPoolObject::Pool() {
  static Client::Collections::NanoPool<UpdatedMailMessageNanoPoolObject> pool;
  return pool;
}

// ---- PlayerMail

namespace {
PlayerMail*& CurrentMail() {
  static PlayerMail* mail = nullptr;
  return mail;
}
}  // namespace

PlayerMail* PlayerMail::Current() { return CurrentMail(); }
void PlayerMail::SetCurrent(PlayerMail* mail) { CurrentMail() = mail; }

PlayerMail::PlayerMail() {
  // Raising never finds the event without a listener.
  MailMessagesWasUpdated.Add([](const Batch&) {});
}

PlayerMail::~PlayerMail() {
  Deactivate();
  // Clears the shared pointer only while it still names this mailbox, so destroying an old one
  // leaves a newer current mailbox in place.
  if (CurrentMail() == this) CurrentMail() = nullptr;
}

void PlayerMail::Activate(MetaYalProtocol& protocol) {
  // A second call is ignored even with another protocol; to change connections, Deactivate has to
  // come first.
  if (_activated) return;
  _activated = true;
  _protocol = &protocol;
  protocol.MailMessages.MailMessagesUpdate.SetProcessor(
      [this](std::unique_ptr<MM::MailMessagesUpdates> update) {
        if (update != nullptr) OnMailMessagesUpdate(*update);
      });
}

void PlayerMail::Deactivate() {
  if (!_activated) return;
  // The handler captured this mailbox, so it is taken off before the protocol pointer is dropped;
  // the destructor relies on that. Messages already held stay in the dictionary.
  if (_protocol != nullptr) _protocol->MailMessages.MailMessagesUpdate.SetProcessor(nullptr);
  _protocol = nullptr;
  _activated = false;
}

void PlayerMail::OnMailMessagesUpdate(MM::MailMessagesUpdates& update) {
  using Status = UpdatedMailMessageNanoPoolObject::Status;
  _updatedMailMessages.reserve(update.List.size());
  for (auto& pair : update.List) {
    if (pair.Value == nullptr) {
      Shared::Log::e("PlayerMail: a mail update without its message is left out");
      continue;
    }
    const MailMessageID id = pair.Value->Id;
    std::unique_ptr<MailMessageClient>* held = MailMessages.TryGet(id);
    // Stays usable after the entry is replaced or removed below, because only the owning pointer
    // moves to mGone and the message keeps its address.
    const MailMessageClient* old = held != nullptr ? held->get() : nullptr;
    UpdatedMailMessageNanoPoolObject* record = nullptr;
    switch (pair.UpdateType) {
      case UpdateType::Delete: {
        std::unique_ptr<MailMessageClient> removed;
        MailMessages.Remove(id, removed);
        if (removed) mGone.push_back(std::move(removed));
        // Deleting an id that is not held still makes a Removed record, with both message pointers
        // null, so listeners have to test oldMailMessage.
        record = &UpdatedMailMessageNanoPoolObject::Pool().Retain()->Init(id, Status::Removed, old, nullptr);
        break;
      }
      case UpdateType::Update:
      case UpdateType::Add: {
        // Taken before the move empties pair.Value; the record needs the address once the
        // dictionary owns the message.
        const MailMessageClient* fresh = pair.Value.get();
        if (held != nullptr) {
          // The message replaced here may have come earlier in the same batch. With Add and then
          // Update of one id, the first record's newMailMessage points to the message now in
          // mGone, and the second record's to the fresh one.
          mGone.push_back(std::move(*held));
          *held = std::move(pair.Value);
        } else {
          MailMessages.Set(id, std::move(pair.Value));
        }
        // The status follows the server's word and not whether the id was held: an Add for a held
        // id replaces the message but reports Added with a null old message.
        const bool added = pair.UpdateType == UpdateType::Add;
        record = &UpdatedMailMessageNanoPoolObject::Pool().Retain()->Init(id, added ? Status::Added : Status::Updated,
                                                                          added ? nullptr : old, fresh);
        break;
      }
      default:
        // One bad entry must not cost the player the rest of the batch.
        Shared::Log::e("PlayerMail: mail {0} has the unknown update type {1}; left out", id.ToString(),
                       int32_t(pair.UpdateType));
        break;
    }
    if (record != nullptr) _updatedMailMessages.push_back(record);
  }
  // Listeners run before any cleanup, since the records point to messages in mGone and in the
  // dictionary. The records are then reset and released, and only after that are the replaced
  // messages destroyed.
  MailMessagesWasUpdated.Invoke(_updatedMailMessages);
  for (UpdatedMailMessageNanoPoolObject* record : _updatedMailMessages) UpdatedMailMessageNanoPoolObject::Pool().Release(record);
  _updatedMailMessages.clear();
  mGone.clear();
}

// ---- MailMessageExtensions

std::vector<MailMessageID> MailMessageExtensions::_oneMailMessageIdArray(1);

const MailMessageClient* MailMessageExtensions::TryGetMailMessage(MailMessageID id) {
  PlayerMail* mail = PlayerMail::Current();
  if (!id.IsValid() || mail == nullptr) return nullptr;
  const std::unique_ptr<MailMessageClient>* held = mail->MailMessages.TryGet(id);
  return held != nullptr ? held->get() : nullptr;
}

bool MailMessageExtensions::HasReward(const MailMessageClient& message) {
  return message.DropItems != nullptr && !message.DropItems->Empty();
}

// New and Read messages with drop items can be collected; without drop items no status makes a
// message collectable.
bool MailMessageExtensions::CanCollect(const MailMessageClient& message) {
  return HasReward(message) && message.Status != MailMessageStatus::Collected &&
         message.Status != MailMessageStatus::Deleted;
}

// A reward keeps the mark on after reading: Read with drop items gives true, Read without gives
// false, and Collected gives false either way.
bool MailMessageExtensions::IsNeedToShowIndicator(const MailMessageClient& message) {
  return message.Status == MailMessageStatus::New || CanCollect(message);
}

bool MailMessageExtensions::IsNeedToShowIndicator(const PlayerMail::Messages& messages) {
  for (const auto& entry : messages) {
    if (entry.second != nullptr && IsNeedToShowIndicator(*entry.second)) return true;
  }
  return false;
}

bool MailMessageExtensions::IsNeedToShowIndicatorByType(const PlayerMail::Messages& messages, const Types& type) {
  for (const auto& entry : messages) {
    if (entry.second != nullptr && entry.second->TypeId == type.Id && IsNeedToShowIndicator(*entry.second)) return true;
  }
  return false;
}

bool MailMessageExtensions::IsDone(const MailMessageClient& message) {
  switch (message.Status) {
    case MailMessageStatus::New:
      return false;
    case MailMessageStatus::Read:
      // Reading finishes a message without a reward; one with a reward stays open until it is
      // Collected or Deleted.
      return !CanCollect(message);
    case MailMessageStatus::Collected:
    case MailMessageStatus::Deleted:
      return true;
  }
  // A status the client does not know leaves the message open.
  Shared::Log::e("MailMessageExtensions.IsDone: mail {0} has the unknown status {1}", message.Id.ToString(),
                 int32_t(message.Status));
  return false;
}

void MailMessageExtensions::MarkAsRead(const MailMessageClient& message) {
  // A New message with a reward sends no read request, so opening it leaves its status at New.
  if (message.Status != MailMessageStatus::New || HasReward(message)) return;
  PlayerMail* mail = PlayerMail::Current();
  MetaYalProtocol* protocol = mail != nullptr ? mail->Protocol() : nullptr;
  if (protocol == nullptr) return;
  _oneMailMessageIdArray[0] = message.Id;
  MM::MailMessageReadRequest request;
  request.MailMessageIds = _oneMailMessageIdArray;
  Client::Hooks::RequestsExtensions::RequestWithSpinner(protocol->MailMessages.Read, request);
}

void MailMessageExtensions::CollectReward(const MailMessageClient& message) {
  if (!CanCollect(message)) return;
  PlayerMail* mail = PlayerMail::Current();
  MetaYalProtocol* protocol = mail != nullptr ? mail->Protocol() : nullptr;
  if (protocol == nullptr) {
    Shared::Log::e("MailMessageExtensions.CollectReward: mail {0} without a meta connection", message.Id.ToString());
    return;
  }
  MM::MailMessageCollectRewardRequest request;
  request.MailMessageIds = {message.Id};
  Client::Hooks::RequestsExtensions::RequestWithSpinner(
      protocol->MailMessages.CollectReward, request,
      std::function<void(NewProtocol::IRequestSuccess<Shared::ArvMeta::ItemsDropData>&)>(
          [](NewProtocol::IRequestSuccess<Shared::ArvMeta::ItemsDropData>& success) {
            if (const Shared::ArvMeta::ItemsDropData* drop = success.Response()) OnCollectResponse(*drop);
          }));
}

// Extra drops get a popup of their own, opened before the regular rewards are shown. When there
// are none, or they count as empty, only the regular rewards show.
void MailMessageExtensions::OnCollectResponse(const Shared::ArvMeta::ItemsDropData& drop) {
  // The server granted everything: the extra drops show with the rest.
  if (drop.AdditionalDropItems != nullptr && drop.AdditionalDropItems->DropItems &&
      !drop.AdditionalDropItems->DropItems->empty()) {
    std::vector<const Shared::CommonData::Yal::DropItem*> extra;
    for (const auto& d : *drop.AdditionalDropItems->DropItems) extra.push_back(d.get());
    if (!ArvMeta::ItemWithCountExtensions::IsEmpty(&extra, true)) {
      const Shared::ArvMeta::ItemsDropData* shown = &drop;
      Client::Hooks::RewardWindows().OpenRewardsPopupWithButton(std::string(), std::string(),
                                                              *drop.AdditionalDropItems->DropItems, {});
      ArvMeta::ItemWithCountExtensions::ShowRewards(shown, {});
      return;
    }
  }
  ArvMeta::ItemWithCountExtensions::ShowRewards(&drop, {});
}

}  // namespace Client::UI
