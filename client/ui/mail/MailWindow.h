#pragma once

// The mail window (137): the mail types as tabs, the messages of the
// selected type (newest first), the selected message's texts, rewards and
// collect button. Selecting a message marks it read; collecting warns
// first when a currency would overflow its maximum. Each pushed batch
// rebuilds the window and keeps the selection where it can.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/ForwardingMetaWindows.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/ValueWidgets.h"
#include "client/ui/mail/PlayerMail.h"
#include "client/ui/rewards/RewardWindows.h"
#include "core/time/DateTime.h"


namespace Client::CoreLoop {
class CoreLoopData;
}

namespace Client::UI {

class MailWindow;

class MailMessageTypeScrollItem final : public ArvAbstractScrollItem {
 public:
  MailMessageTypeScrollItem(UIElement& content, const std::string& name);
  UIElement* selectedMark = nullptr;
  UIElement* indicator = nullptr;
  UIElement* iconImage = nullptr;
  void Init(MailWindow& window, const Shared::CommonData::Yal::MailMessages::MailMessageTypeDescription& type,
            bool isSelected);
  void OnItemClick(PointerEventData& e) override;
  void OnRelease() override;

 private:
  MailWindow* _mailWindow = nullptr;
  const Shared::CommonData::Yal::MailMessages::MailMessageTypeDescription* _mailMessageTypeDescription = nullptr;
};

class MailMessageScrollItem final : public ArvAbstractScrollItem, public IUIUpdate {
 public:
  // The states of the cell's look.
  static constexpr int32_t STATE_SELECTED = 27;
  static constexpr int32_t STATE_DONE = 23;
  static constexpr int32_t STATE_DEFAULT = 20;
  MailMessageScrollItem(UIElement& content, const std::string& name);
  ~MailMessageScrollItem() override;
  UIElement* titleLabel = nullptr;
  UIElement* timerText = nullptr;
  TimerLabel timerLabel{nullptr};
  UIElement* checkGraphic = nullptr;
  UIElement* rewardGraphic = nullptr;
  UIElement* unreadMark = nullptr;
  int32_t lookState = STATE_DEFAULT;
  void Init(MailWindow& window, const MailMessageClient& message, bool isSelected);
  MailMessageID MessageId() const { return _mailMessageId; }
  void UIUpdate() override;
  void OnItemClick(PointerEventData& e) override;
  void OnRelease() override;

 private:
  MailWindow* _mailWindow = nullptr;
  MailMessageID _mailMessageId = MailMessageID::Invalid;
  int32_t _deleteTime = 0;
  int32_t _receivedTime = 0;
  // The age text written in place, so that a warm cell allocates nothing.
  std::string mAgeText;
};

class MailWindow final : public ArvBaseWindow {
 public:
  using TypeDescription = Shared::CommonData::Yal::MailMessages::MailMessageTypeDescription;
  static constexpr int32_t MAX_REWARDS = 6;

  struct MailMessageTypesComparer {
    bool operator()(const TypeDescription* a, const TypeDescription* b) const;
  };
  struct MailMessagesComparer {
    bool operator()(const MailMessageClient* a, const MailMessageClient* b) const;
  };

  // The localized age texts ("{0}" in the days one is the count).
  struct AgeTexts {
    std::string today;
    std::string yesterday;
    std::string daysAgo;
    static AgeTexts Localized();
  };
  // The age of a message sent at `sent` as seen at `now` (both local).
  static std::string AgeText(Shared::DateTime now, Shared::DateTime sent);
  // The same into `out` from texts localized before (no allocation once
  // `out` has grown to the longest text).
  static void WriteAgeText(const AgeTexts& texts, Shared::DateTime now, Shared::DateTime sent, std::string& out);
  // The texts the window's cells use, read again each time it is taken.
  const AgeTexts& LocalizedAgeTexts() const { return mAgeTexts; }
  // The device clock of the age texts (tests set their own; null: local now).
  static std::function<Shared::DateTime()>& Clock();

  MailWindow();
  ~MailWindow() override;

  ArvVerticalScroll* mailMessageTypeScroll = nullptr;
  UIElement* noMessagesGroup = nullptr;
  UIElement* messagesGroup = nullptr;
  ArvVerticalScroll* mailMessagesScroll = nullptr;
  UIElement* messageTitleLabel = nullptr;
  UIElement* messageTextLabel = nullptr;
  UIElement* rewardGroup = nullptr;
  RewardList* rewardScroll = nullptr;
  ArvButton* collectButton = nullptr;
  ArvButton* closeButton = nullptr;

  void Init(const TypeDescription* selectedType, bool resetMailMessageTypeScroll, MailMessageID selectedMailMessageId,
            bool resetMailMessagesScroll);
  const TypeDescription* SelectedMailMessageTypeDescription() const { return _selectedMailMessageTypeDescription; }
  MailMessageID SelectedMailMessageId() const { return _selectedMailMessageId; }
  const std::vector<const MailMessageClient*>& MailMessages() const { return _mailMessages; }
  const std::vector<const Shared::CommonData::Yal::DropItem*>& Reward() const { return _reward; }
  const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>& MaxCountDelta() const { return _maxCountDelta; }
  MailMessageScrollItem* FindCell(MailMessageID id);
  void OnCollectClick();

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void Hide(bool close, bool force) override;
  void OnRelease() override;

 private:
  class TypeSource;
  class MessageSource;
  void OnMailMessagesWasUpdated(const PlayerMail::Batch& batch);
  void Unsubscribe();
  AgeTexts mAgeTexts;
  const TypeDescription* TypeById(int16_t id) const;

  std::vector<const TypeDescription*> _mailMessageTypes;
  const TypeDescription* _selectedMailMessageTypeDescription = nullptr;
  std::vector<const MailMessageClient*> _mailMessages;
  // Ids of the list as last shown, for keeping the selection.
  std::vector<MailMessageID> mShownIds;
  MailMessageID _selectedMailMessageId = MailMessageID::Invalid;
  std::vector<const Shared::CommonData::Yal::DropItem*> _reward;
  std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>> _maxCountDelta;
  std::unique_ptr<TypeSource> mTypes;
  std::unique_ptr<MessageSource> mMessages;
  PlayerMail* mMail = nullptr;
  Shared::Event<const PlayerMail::Batch&>::Subscription mUpdates = 0;
};

// The mailbox of the run and the mail window in the catalogue. The mailbox
// follows the current data root's meta connection.
class MailScreens {
 public:
  static void RegisterTemplates();
  static void Install();
  static void Uninstall();
  // The mailbox of the run.
  static PlayerMail& Mail();
  // Binds the mailbox to a data root: activated with its connection now
  // and whenever it connects, deactivated when it goes (null: unbound).
  static void Bind(Client::CoreLoop::CoreLoopData* data);
};

}  // namespace Client::UI
