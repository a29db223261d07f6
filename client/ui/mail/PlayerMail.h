#pragma once

// The player's mail as the server pushes it: messages added, updated and
// deleted by id, each push announced once as one batch of change records;
// the rules over one message (reward, collectable, done, unread mark) and
// the two requests the client sends (read, collect).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/app/collections/NanoPool.h"
#include "core/Event.h"
#include "core/collections/HashDictionary.h"
#include "meta/items/MailDescriptions.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/MailModels.h"

class MetaYalProtocol;

namespace Client::UI {

using MailMessageClient = Meta::Common::Yal::MailMessages::MailMessageClient;
using MailMessageID = Meta::Common::Yal::MailMessages::MailMessageID;
using MailMessageStatus = Meta::Common::Yal::MailMessages::MailMessageStatus;

// One change of a batch; the messages are valid during the announcement.
class UpdatedMailMessageNanoPoolObject final : public Client::Collections::NanoPoolObject {
 public:
  enum class Status : uint8_t { None = 0, Added = 1, Updated = 2, Removed = 3 };
  MailMessageID id = MailMessageID::Invalid;
  const MailMessageClient* oldMailMessage = nullptr;
  const MailMessageClient* newMailMessage = nullptr;
  Status status = Status::None;

  UpdatedMailMessageNanoPoolObject& Init(MailMessageID messageId, Status changeStatus, const MailMessageClient* oldMessage,
                                         const MailMessageClient* newMessage);
  void Reset();
  void OnRelease() override { Reset(); }
  static Client::Collections::NanoPool<UpdatedMailMessageNanoPoolObject>& Pool();
};

class PlayerMail {
 public:
  using Batch = std::vector<UpdatedMailMessageNanoPoolObject*>;
  using Messages = Shared::HashDictionary<MailMessageID, std::unique_ptr<MailMessageClient>>;

  PlayerMail();
  PlayerMail(const PlayerMail&) = delete;
  PlayerMail& operator=(const PlayerMail&) = delete;
  ~PlayerMail();

  // The mailbox the screens use (null: none).
  static PlayerMail* Current();
  static void SetCurrent(PlayerMail* mail);

  Messages MailMessages;
  // Once per pushed batch; the list and its records live for the call.
  Shared::Event<const Batch&> MailMessagesWasUpdated;

  void Activate(MetaYalProtocol& protocol);
  void Deactivate();
  bool IsActive() const { return _activated; }
  MetaYalProtocol* Protocol() const { return _protocol; }

  // One push applied and announced (the protocol's handler).
  void OnMailMessagesUpdate(Meta::Common::Yal::MailMessages::MailMessagesUpdates& update);

 private:
  Batch _updatedMailMessages;
  // What a batch replaced or removed, kept until it is announced.
  std::vector<std::unique_ptr<MailMessageClient>> mGone;
  bool _activated = false;
  MetaYalProtocol* _protocol = nullptr;
};

class MailMessageExtensions {
 public:
  using Types = Shared::CommonData::Yal::MailMessages::MailMessageTypeDescription;
  static const MailMessageClient* TryGetMailMessage(MailMessageID id);
  static bool HasReward(const MailMessageClient& message);
  static bool CanCollect(const MailMessageClient& message);
  static bool IsNeedToShowIndicator(const MailMessageClient& message);
  static bool IsNeedToShowIndicator(const PlayerMail::Messages& messages);
  static bool IsNeedToShowIndicatorByType(const PlayerMail::Messages& messages, const Types& type);
  static bool IsDone(const MailMessageClient& message);
  static void MarkAsRead(const MailMessageClient& message);
  static void CollectReward(const MailMessageClient& message);
  static void OnCollectResponse(const Shared::ArvMeta::ItemsDropData& drop);

 private:
  static std::vector<MailMessageID> _oneMailMessageIdArray;
};

}  // namespace Client::UI
