/*
 * Registers a handler for the connection and one for each of two mail requests, all working on the
 * mailbox in the player's state. A request's ids are first resolved by MailNamed into pointers to
 * the player's own messages, and each refusal is returned before any message is touched. What a
 * handler changes is noted as copies in a MailChanges batch, which the context pushes to the
 * session afterwards. The order of status change, note and removal matters, because a note shows
 * the message as it stood at that moment.
 */
#include "servers/game/MailRules.h"

#include <algorithm>
#include <memory>

#include "core/time/UnixTime.h"
#include "log/Log.h"
#include "net/models/EmptyModels.h"
#include "servers/game/Grants.h"
#include "servers/meta/MetaSession.h"

namespace Servers::Game {

namespace {

namespace Yal = Shared::CommonData::Yal;
namespace MM = ::Meta::Common::Yal::MailMessages;
using MailDatabase = Yal::MailMessages::MailMessagesDescriptions;
using UpdateType = ::Meta::Common::Yal::Updates::UpdateType;

// A reply with a null model and a text is how every refusal here is told from an answer.
Meta::RuleReply RefuseMail(std::string text) { return Meta::RuleReply{nullptr, std::move(text)}; }

// Mail times are 32-bit seconds, so a clock before 1970 gives 0 and one past the 32-bit range
// gives INT32_MAX instead of wrapping to a negative time.
int32_t MailNowSeconds() {
  return int32_t(std::clamp<int64_t>(Shared::UnixTime::DateTimeToUnixTime(Shared::DateTime::UtcNow()), 0, INT32_MAX));
}

// The mailbox owns its messages, so an update needs a copy that outlives a change or removal of
// the original. The reward is rebuilt item by item from id and count; null entries are left out,
// and a message without a reward stays without one.
std::unique_ptr<MM::MailMessageClient> MailCopyOf(const MM::MailMessageClient& message) {
  std::unique_ptr<Yal::DropItems> drop;
  if (message.DropItems != nullptr) {
    drop = std::make_unique<Yal::DropItems>();
    for (const auto& item : message.DropItems->Items) {
      if (item != nullptr) drop->Items.push_back(std::make_unique<Yal::DropItem>(item->ItemDescId, item->Count));
    }
  }
  return std::make_unique<MM::MailMessageClient>(message.Id, message.TypeId, message.TemplateId, message.Status,
                                                 message.Title, message.Text, message.SendDate, message.DeleteTime,
                                                 std::move(drop));
}

// The changes of one rule, pushed as one batch once the state is kept.
class MailChanges {
 public:
  // Copies at once: set the new status before calling this, and remove the message only after it.
  void Note(UpdateType type, const MM::MailMessageClient& message) {
    mUpdate->List.emplace_back(type, MailCopyOf(message));
  }
  // The callback shares ownership of the batch, so it can run after this object has gone out of
  // scope. With nothing noted, no push is scheduled.
  void PushAfter(RuleContext& context) {
    if (mUpdate->List.empty()) return;
    context.After([update = mUpdate](Meta::MetaSession& session) { session.PushMail(*update); });
  }

 private:
  std::shared_ptr<MM::MailMessagesUpdates> mUpdate = std::make_shared<MM::MailMessagesUpdates>();
};

// The pointer stays good while other mail is added or erased, since the list holds owning
// pointers, but it dangles once this message itself is removed.
MM::MailMessageClient* MailById(PlayerState& state, MM::MailMessageID id) {
  for (auto& message : state.Mail) {
    if (message != nullptr && message->Id == id) return message.get();
  }
  return nullptr;
}

// Mail without a deletion time, or with one of zero or less, never expires. The bound is
// inclusive: a time of 1000 is still good at 999 and expired at 1000.
bool MailExpired(const MM::MailMessageClient& message, int32_t now) {
  return message.DeleteTime && *message.DeleteTime > 0 && *message.DeleteTime <= now;
}

// Destroys the message, so pointers to it from MailById are dead afterwards. Null entries are
// swept out along the way.
void MailRemove(PlayerState& state, MM::MailMessageID id) {
  std::erase_if(state.Mail, [id](const auto& message) { return message == nullptr || message->Id == id; });
}

// The sent flag is set only after the mail is in the box, so a missing database, type or template
// leaves the player eligible on a later connection.
void MailSendWelcome(const MailDatabase* db, RuleContext& context, int32_t now) {
  if (context.State.WelcomeMailSent) return;
  const Yal::MailMessages::MailMessageTemplateDescription* form = nullptr;
  const Yal::MailMessages::MailMessageTypeDescription* type = nullptr;
  if (db == nullptr || !db->Templates().TryGetValue(WELCOME_MAIL_TEMPLATE, form) || form == nullptr ||
      !db->Types().TryGetValue(WELCOME_MAIL_TYPE, type) || type == nullptr) {
    Shared::Log::w("MetaGame: the mail database has no welcome mail (type {0}, template {1}): none sent",
                   WELCOME_MAIL_TYPE, WELCOME_MAIL_TEMPLATE);
    return;
  }
  auto gift = std::make_unique<Yal::DropItems>();
  for (const MailGift& item : WELCOME_GIFT) gift->Items.push_back(std::make_unique<Yal::DropItem>(item.ItemDescId, item.Count));
  std::optional<int32_t> deleteTime;
  // Added in 64 bits and capped, so a long lifetime cannot overflow into a past date: 2147483000
  // plus 1000 becomes 2147483647. A lifetime of zero or less sets no deletion time.
  if (form->TimeToLiveSeconds > 0) deleteTime = int32_t(std::min<int64_t>(int64_t(now) + form->TimeToLiveSeconds, INT32_MAX));
  context.State.Mail.push_back(std::make_unique<MM::MailMessageClient>(
      MM::MailMessageID::DeserializeFrom(context.State.NextMailId++), WELCOME_MAIL_TYPE, WELCOME_MAIL_TEMPLATE,
      MM::MailMessageStatus::New, std::nullopt, std::nullopt, now, deleteTime, std::move(gift)));
  context.State.WelcomeMailSent = true;
}

// The session is up: expired mail goes, the welcome mail comes once, and
// the whole mailbox is pushed.
void MailOnConnect(const MailDatabase* db, RuleContext& context) {
  // One clock reading serves both passes below; with two, a mail expiring in between would be
  // erased without its Delete being noted.
  const int32_t now = MailNowSeconds();
  MailChanges changes;
  for (const auto& message : context.State.Mail) {
    if (message != nullptr && MailExpired(*message, now)) changes.Note(UpdateType::Delete, *message);
  }
  // Null entries go here as well, which lets the last loop dereference every message unchecked.
  std::erase_if(context.State.Mail, [now](const auto& message) { return message == nullptr || MailExpired(*message, now); });
  // Comes before the Add loop so that a fresh welcome mail is pushed with the rest of the box.
  MailSendWelcome(db, context, now);
  for (const auto& message : context.State.Mail) changes.Note(UpdateType::Add, *message);
  changes.PushAfter(context);
}

// The mail the request names, each once and all of them the player's.
template <class TRequest>
std::optional<std::string> MailNamed(RuleContext& context, const TRequest& request, std::vector<MM::MailMessageClient*>& found) {
  if (request.MailMessageIds.empty()) return "the request names no mail";
  for (const MM::MailMessageID& id : request.MailMessageIds) {
    MM::MailMessageClient* message = MailById(context.State, id);
    if (message == nullptr) return "the player has no mail " + id.ToString();
    // A repeated id would pass the collect checks twice, as they all run before any status
    // changes, and its reward would be given twice.
    if (std::find(found.begin(), found.end(), message) != found.end()) return "mail " + id.ToString() + " is named twice";
    found.push_back(message);
  }
  return std::nullopt;
}

// Only new mail changes. Mail already read or collected is passed over without an error, so
// reading a collected mail cannot turn it back to Read and make its reward collectable again. The
// answer is the same empty one even when nothing changed.
std::optional<Meta::RuleReply> MailRead(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto* request = dynamic_cast<const MM::MailMessageReadRequest*>(&model);
  if (request == nullptr) return RefuseMail("a mail read without its request");
  std::vector<MM::MailMessageClient*> found;
  if (std::optional<std::string> failure = MailNamed(context, *request, found)) return RefuseMail(*failure);
  MailChanges changes;
  for (MM::MailMessageClient* message : found) {
    if (message->Status != MM::MailMessageStatus::New) continue;
    message->Status = MM::MailMessageStatus::Read;
    changes.Note(UpdateType::Update, *message);
  }
  changes.PushAfter(context);
  return Meta::RuleReply{std::make_unique<Shared::ArvMeta::EmptyResponse>(), {}};
}

// Works in two passes: the first checks every named mail, the second gives and marks. If the third
// of three mails is refused, the first two are therefore still uncollected.
std::optional<Meta::RuleReply> MailCollect(const MailDatabase* db, RuleContext& context, const Serializer::IDataStruct& model) {
  const auto* request = dynamic_cast<const MM::MailMessageCollectRewardRequest*>(&model);
  if (request == nullptr) return RefuseMail("a mail collection without its request");
  std::vector<MM::MailMessageClient*> found;
  if (std::optional<std::string> failure = MailNamed(context, *request, found)) return RefuseMail(*failure);
  const int32_t now = MailNowSeconds();
  std::string failure;
  for (const MM::MailMessageClient* message : found) {
    const std::string name = "mail " + message->Id.ToString();
    if (message->Status == MM::MailMessageStatus::Collected || message->Status == MM::MailMessageStatus::Deleted) {
      return RefuseMail(name + " is collected already");
    }
    if (message->DropItems == nullptr || message->DropItems->Empty()) return RefuseMail(name + " carries no reward");
    if (MailExpired(*message, now)) return RefuseMail(name + " has expired");
    if (message->DropItems->HasLootTables() || message->DropItems->HasActions()) {
      return RefuseMail(name + " holds a loot the offline server does not roll");
    }
    if (!CanGiveDrop(context, message->DropItems->Items, 1, failure)) return RefuseMail(failure);
  }
  // The drops of all the named mails are gathered into this one answer.
  auto given = std::make_unique<Shared::ArvMeta::ItemsDropData>();
  MailChanges changes;
  for (MM::MailMessageClient* message : found) {
    GiveDrop(context, message->DropItems->Items, 1, *given);
    message->Status = MM::MailMessageStatus::Collected;
    const Yal::MailMessages::MailMessageTemplateDescription* form = nullptr;
    // Without a database or a matching template the mail stays in the box as Collected, and that
    // status is what refuses a second collection.
    const bool goes = db != nullptr && db->Templates().TryGetValue(message->TemplateId, form) && form != nullptr &&
                      form->DeleteOnCollectReward;
    // Noted before the removal, which frees the message. The other pointers in the found list
    // survive it, because erasing moves the owning pointers and not the messages.
    changes.Note(goes ? UpdateType::Delete : UpdateType::Update, *message);
    if (goes) MailRemove(context.State, message->Id);
  }
  changes.PushAfter(context);
  return Meta::RuleReply{std::move(given), {}};
}

}  // namespace

// The handlers keep the bare database pointer, so the database must outlive the rule table.
void RegisterMailRules(RuleTable& rules, const MailDatabase* mail) {
  rules.OnConnect("mail", [mail](RuleContext& context) { MailOnConnect(mail, context); });
  rules.OnRequest("MailMessages.Read", MailRead);
  rules.OnRequest("MailMessages.CollectReward", [mail](RuleContext& context, const Serializer::IDataStruct& request) {
    return MailCollect(mail, context, request);
  });
}

}  // namespace Servers::Game
