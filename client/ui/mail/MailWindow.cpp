/*
 * Draws the player's mail as kind tabs, a message list and one opened message with its rewards,
 * and ties the mail store to the meta connection. Tab clicks, row clicks, showing the window and
 * incoming mail batches all end in MailWindow::Init, which rebuilds the borrowed pointer lists
 * from PlayerMail, settles the selection and then refreshes the cells. The cells read those lists
 * through two pooled scroll sources, so the lists must be filled before a scroll is refreshed.
 * MailScreens owns the single PlayerMail; Install has to make it current and bind it before the
 * window can find any messages.
 */
#include "client/ui/mail/MailWindow.h"

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/LayoutWidgets.h"
#include "client/ui/framework/WindowLayouts.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "client/app/core/CoreLoopData.h"
#include "client/app/core/ServerTimeWatcher.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LobbyWindows.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/TopPanelWindow.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/CurrencyDescriptions.h"

namespace Client::UI {

namespace Yal = Shared::CommonData::Yal;
using Shared::CommonData::ItemType;

namespace {

// Null while there is no core loop data, so callers must test the result before using the tables.
const Yal::MailMessages::MailMessagesDescriptions* MailDb() {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->MailMessagesDescriptions() : nullptr;
}

// TryGet yields a pointer to the stored pointer, so both levels are tested: the id may be unknown,
// or known with a null entry. Both cases are logged and give null, which callers turn into blank
// text.
const Yal::MailMessages::MailMessageTemplateDescription* TemplateOf(const MailMessageClient& message) {
  const auto* db = MailDb();
  const auto* const* t = db != nullptr ? db->Templates().TryGet(message.TemplateId) : nullptr;
  if (t == nullptr || *t == nullptr) {
    Shared::Log::e("MailWindow.Init() Template#{0} not found!", message.TemplateId);
    return nullptr;
  }
  return *t;
}

// A message either names a template, whose key is localized here, or carries its own title. A
// missing title or template gives an empty string.
std::string TitleOf(const MailMessageClient& message) {
  if (!message.UseTextFromTemplate()) return message.Title.value_or(std::string());
  const auto* t = TemplateOf(message);
  return t != nullptr ? HelperExtension::Localize(t->TitleKey) : std::string();
}

// Time from the server's now to the given server time in seconds; a moment already past comes out
// negative, which the age text relies on. Without core loop data it is zero, so a received time
// then reads as today.
Shared::SystemTimeSpan RemainingTo(int64_t seconds) {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->ServerTime().GetRemainingTime(seconds) : Shared::SystemTimeSpan::Zero();
}

}  // namespace

// ---- sources of the two lists

class MailWindow::TypeSource final : public IArvScrollDataSource<MailMessageTypeScrollItem> {
 public:
  explicit TypeSource(MailWindow& w)
      : mWindow(w),
        mPool([this] {
          // The scroll pointer is read when a cell is made, not when the source is built, because
          // the window's constructor creates the sources before it binds the scrolls. The counter
          // gives each new cell its own name: type0, type1 and so on.
          return std::make_unique<MailMessageTypeScrollItem>(mWindow.mailMessageTypeScroll->content(),
                                                             "type" + std::to_string(mMade++));
        }),
        mProvider(this) {}
  int32_t GetCount() override { return int32_t(mWindow._mailMessageTypes.size()); }
  MailMessageTypeScrollItem* Retain() override { return mPool.Retain(); }
  void Release(MailMessageTypeScrollItem* item) override { mPool.Release(item); }
  void Refresh(MailMessageTypeScrollItem& item, int32_t index) override {
    // An index outside the current list leaves the cell untouched rather than reading past the
    // end.
    if (index < 0 || size_t(index) >= mWindow._mailMessageTypes.size()) return;
    const TypeDescription* type = mWindow._mailMessageTypes[size_t(index)];
    // Compares ids and not pointers; with no type selected, no tab is marked.
    const bool selected =
        mWindow._selectedMailMessageTypeDescription != nullptr && mWindow._selectedMailMessageTypeDescription->Id == type->Id;
    item.Init(mWindow, *type, selected);
  }
  ArvScrollDataProvider<MailMessageTypeScrollItem>& Provider() { return mProvider; }

 private:
  MailWindow& mWindow;
  MicroPool<MailMessageTypeScrollItem> mPool;
  ArvScrollDataProvider<MailMessageTypeScrollItem> mProvider;
  int32_t mMade = 0;
};

class MailWindow::MessageSource final : public IArvScrollDataSource<MailMessageScrollItem> {
 public:
  explicit MessageSource(MailWindow& w)
      : mWindow(w),
        mPool([this] {
          return std::make_unique<MailMessageScrollItem>(mWindow.mailMessagesScroll->content(),
                                                         "message" + std::to_string(mMade++));
        }),
        mProvider(this) {}
  // Counts the list that Init has filtered and sorted, so an index here is a row position on
  // screen and not a position in PlayerMail.
  int32_t GetCount() override { return int32_t(mWindow._mailMessages.size()); }
  MailMessageScrollItem* Retain() override { return mPool.Retain(); }
  void Release(MailMessageScrollItem* item) override { mPool.Release(item); }
  void Refresh(MailMessageScrollItem& item, int32_t index) override {
    if (index < 0 || size_t(index) >= mWindow._mailMessages.size()) return;
    const MailMessageClient* m = mWindow._mailMessages[size_t(index)];
    // The selection is read from the window at refresh time, which is why Init settles
    // _selectedMailMessageId before it refreshes or refills this list.
    item.Init(mWindow, *m, m->Id == mWindow._selectedMailMessageId);
  }
  ArvScrollDataProvider<MailMessageScrollItem>& Provider() { return mProvider; }

 private:
  MailWindow& mWindow;
  MicroPool<MailMessageScrollItem> mPool;
  ArvScrollDataProvider<MailMessageScrollItem> mProvider;
  int32_t mMade = 0;
};

// ---- MailMessageTypeScrollItem

MailMessageTypeScrollItem::MailMessageTypeScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{160.0f, 140.0f}) {
  UIElement& cell = RectTransform();
  // The row's elements must be built before the binder can look them up by name.
  WindowLayouts::BuildRow("MailWindow", "types", cell);
  LayoutBinder layout(cell, "MailWindow");
  selectedMark = &layout.Element("selected");
  iconImage = &layout.Element("icon");
  indicator = &layout.Element("indicator");
}

void MailMessageTypeScrollItem::Init(MailWindow& window, const Yal::MailMessages::MailMessageTypeDescription& type,
                                     bool isSelected) {
  // Both pointers are borrowed. OnRelease clears them, and OnItemClick checks them, so a cell back
  // in the pool does not act on an old window or type.
  _mailWindow = &window;
  _mailMessageTypeDescription = &type;
  WindowResourceHelperExtensions::LoadSprite(*iconImage, type.Icon);
  HelperExtension::SetVisible(*selectedMark, isSelected);
  const PlayerMail* mail = PlayerMail::Current();
  HelperExtension::SetVisible(*indicator,
                              mail != nullptr && MailMessageExtensions::IsNeedToShowIndicatorByType(mail->MailMessages, type));
}

void MailMessageTypeScrollItem::OnItemClick(PointerEventData& e) {
  ArvAbstractScrollItem::OnItemClick(e);
  if (_mailWindow != nullptr && _mailMessageTypeDescription != nullptr) {
    // Leaves the tab column where it is, passes no message so that Init picks the newest one of
    // this kind, and refills the message list.
    _mailWindow->Init(_mailMessageTypeDescription, false, MailMessageID::Invalid, true);
  }
}

void MailMessageTypeScrollItem::OnRelease() {
  _mailWindow = nullptr;
  _mailMessageTypeDescription = nullptr;
  // The cell goes back to the pool, so a load still under way must not put the old type's icon on
  // it after reuse.
  WindowResourceHelperExtensions::CancelLoading(*iconImage);
  ArvAbstractScrollItem::OnRelease();
}

// ---- MailMessageScrollItem

MailMessageScrollItem::MailMessageScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{700.0f, 120.0f}) {
  UIElement& cell = RectTransform();
  WindowLayouts::BuildRow("MailWindow", "messages/list", cell);
  LayoutBinder layout(cell, "MailWindow");
  titleLabel = &layout.Element("title");
  timerText = &layout.Element("time");
  timerLabel = TimerLabel(timerText);
  checkGraphic = &layout.Element("check");
  rewardGraphic = &layout.Element("reward");
  unreadMark = &layout.Element("unread");
}

// The updater was given a raw pointer to this cell, so the cell has to leave it before it dies.
MailMessageScrollItem::~MailMessageScrollItem() { UIUpdater::Remove(this); }

// Fills the row for one message. A delete time of at least 1 gives a running countdown driven by
// the updater; otherwise the row shows a fixed age from the send date, or no time text when that
// is below 1 too.
void MailMessageScrollItem::Init(MailWindow& window, const MailMessageClient& message, bool isSelected) {
  _mailWindow = &window;
  _mailMessageId = message.Id;
  HelperExtension::SetText(titleLabel, TitleOf(message));
  _deleteTime = message.DeleteTime.value_or(0);
  _receivedTime = message.SendDate;
  if (_deleteTime >= 1) {
    UIUpdater::Add(this);
    // Forgets the span written for the cell's previous message, so that the UIUpdate() call below
    // does not compare the new countdown with it.
    timerLabel.previousTimeSpan = Shared::SystemTimeSpan::MinValue();
    UIUpdate();
  } else {
    // A cell can be refreshed with another message without being released first, so a countdown
    // left from the earlier one is stopped here.
    UIUpdater::Remove(this);
    if (_receivedTime < 1) {
      timerLabel.Clear();
    } else {
      auto& clock = MailWindow::Clock();
      const Shared::DateTime now = clock ? clock() : Shared::DateTime::Now();
      // The remaining time to the send date is negative, so adding it to now moves the send moment
      // onto the local clock. With now at 01:00 and a message sent three hours ago, the sum is
      // 22:00 of the day before, and the row says yesterday.
      MailWindow::WriteAgeText(window.LocalizedAgeTexts(), now, now.Add(RemainingTo(_receivedTime)), mAgeText);
      timerLabel.SetTextWithoutTest(mAgeText);
    }
  }
  // The check mark and the reward mark exclude each other: a done message shows the check even if
  // CanCollect would still hold. For the look, selection outranks done.
  const bool done = MailMessageExtensions::IsDone(message);
  HelperExtension::SetVisible(*checkGraphic, done);
  HelperExtension::SetVisible(*rewardGraphic, !done && MailMessageExtensions::CanCollect(message));
  HelperExtension::SetVisible(*unreadMark, message.Status == MailMessageStatus::New);
  lookState = isSelected ? STATE_SELECTED : done ? STATE_DONE : STATE_DEFAULT;
  RectTransform().color = isSelected ? UIColors::darkA : UIColors::darkBlue;
  if (animationMachine != nullptr) animationMachine->PlayByTag(lookState, 0.0f);
}

// Runs once from Init and then from the updater. Overdue messages are held at zero instead of
// counting into negative time, and the text is rebuilt only when the timer label asks for it.
void MailMessageScrollItem::UIUpdate() {
  if (_deleteTime < 1) return;
  Shared::SystemTimeSpan left = RemainingTo(_deleteTime);
  if (left < Shared::SystemTimeSpan::Zero()) left = Shared::SystemTimeSpan::Zero();
  if (!timerLabel.IsNeedToUpdate(left, true)) return;
  // The builder is borrowed from a shared pool, so the early returns stand before Retain, and the
  // text is taken out before Release.
  Arv::StringBuilder* b = Arv::StringBuildersPool::Retain();
  b->Append(HelperExtension::Localize("window/mail_will_delete_in"));
  Arv::StringBuilderExtensions::ReplaceArgument(*b, left, true, 0);
  timerLabel.SetTextWithoutTest(b->ToString(), left);
  Arv::StringBuildersPool::Release(b);
}

void MailMessageScrollItem::OnItemClick(PointerEventData& e) {
  ArvAbstractScrollItem::OnItemClick(e);
  if (_mailWindow != nullptr && _mailMessageId.IsValid()) {
    // Keeps the current type and both scroll positions, and changes only which message is open.
    _mailWindow->Init(_mailWindow->SelectedMailMessageTypeDescription(), false, _mailMessageId, false);
  }
}

void MailMessageScrollItem::OnRelease() {
  // Leaves the updater first, so that a pooled cell is no longer ticked; the zeroed delete time
  // would also make UIUpdate return at once.
  UIUpdater::Remove(this);
  _mailWindow = nullptr;
  _mailMessageId = MailMessageID::Invalid;
  _deleteTime = 0;
  _receivedTime = 0;
  timerLabel.Clear();
  ArvAbstractScrollItem::OnRelease();
}

// ---- MailWindow

bool MailWindow::MailMessageTypesComparer::operator()(const TypeDescription* a, const TypeDescription* b) const {
  // Lower Order comes first.
  if (a->Order != b->Order) return a->Order < b->Order;
  return a->Id < b->Id;
}

bool MailWindow::MailMessagesComparer::operator()(const MailMessageClient* a, const MailMessageClient* b) const {
  // Newest first; at the same send date the higher id leads, so ids 7 and 9 sent together are
  // listed as 9, 7.
  if (a->SendDate != b->SendDate) return a->SendDate > b->SendDate;
  return a->Id.mId > b->Id.mId;
}

// Returned by reference so that a caller can set its own clock. While it is empty, rows take the
// system's current time.
std::function<Shared::DateTime()>& MailWindow::Clock() {
  static std::function<Shared::DateTime()> clock;
  return clock;
}

MailWindow::AgeTexts MailWindow::AgeTexts::Localized() {
  return AgeTexts{HelperExtension::Localize("time/today"), HelperExtension::Localize("time/yesterday"),
                  HelperExtension::Localize("time/days_ago")};
}

std::string MailWindow::AgeText(Shared::DateTime now, Shared::DateTime sent) {
  std::string out;
  WriteAgeText(AgeTexts::Localized(), now, sent, out);
  return out;
}

// Counts calendar days, not spans of 24 hours: sent at 23:50 and read at 00:10 gives a difference
// of 1 and therefore yesterday. The result goes into the caller's string, so a row can reuse one
// buffer.
void MailWindow::WriteAgeText(const AgeTexts& texts, Shared::DateTime now, Shared::DateTime sent, std::string& out) {
  const int64_t days = (now.Date().Ticks() - sent.Date().Ticks()) / Shared::SystemTimeSpan::TicksPerDay;
  if (days == 0) {
    out.assign(texts.today);
    return;
  }
  if (days == 1) {
    out.assign(texts.yesterday);
    return;
  }
  // 24 characters hold any 64-bit number with its sign. to_chars writes no terminator, so the
  // length comes from the returned end pointer.
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof(digits), days);
  const std::string_view count(digits, size_t(written.ptr - digits));
  const std::string_view pattern = texts.daysAgo;
  out.clear();
  size_t from = 0;
  // Copies the text before each {0}, then the number, and goes on behind the three characters of
  // the mark. With 3 days, "{0} days ago" becomes "3 days ago"; a pattern without the mark is
  // copied whole by the append after the loop.
  for (size_t at = pattern.find("{0}"); at != std::string_view::npos; at = pattern.find("{0}", from)) {
    out.append(pattern.substr(from, at - from));
    out.append(count);
    from = at + 3;
  }
  out.append(pattern.substr(from));
}

MailWindow::MailWindow() : ArvBaseWindow("MailWindow") {
  LayoutBinder layout(*this, "MailWindow");
  // The sources come first because the scrolls below take raw pointers to the providers inside
  // them. The sources must therefore live as long as the scrolls use those providers.
  mTypes = std::make_unique<TypeSource>(*this);
  mMessages = std::make_unique<MessageSource>(*this);
  mailMessageTypeScroll = &layout.VerticalList("types");
  mailMessageTypeScroll->dataProvider = &mTypes->Provider();
  noMessagesGroup = &layout.Element("noMessages");
  messagesGroup = &layout.Element("messages");
  mailMessagesScroll = &layout.VerticalList("messages/list");
  mailMessagesScroll->dataProvider = &mMessages->Provider();
  messageTitleLabel = &layout.Element("messages/title");
  messageTextLabel = &layout.Element("messages/text");
  rewardGroup = &layout.Element("messages/rewards");
  rewardScroll = &Own<RewardList>(*this, layout, "messages/rewards/list");
  // Both callbacks read _reward at the time of the call, so it has to be filled before
  // rewardScroll is refilled.
  rewardScroll->count = [this] { return int32_t(_reward.size()); };
  rewardScroll->refresh = [this](RewardElement& cell, int32_t index) {
    if (index >= 0 && size_t(index) < _reward.size()) cell.Init(*_reward[size_t(index)]);
  };
  collectButton = &layout.Button("messages/rewards/collect");
  closeButton = &layout.Button("close");
  LayoutWidgets::TopPanel(*this, layout, "top");
}

// The mail handler captures this window, so it must not outlive it.
MailWindow::~MailWindow() { Unsubscribe(); }

void MailWindow::Awake() {
  ArvBaseWindow::Awake();
  collectButton->onClick = [this] { OnCollectClick(); };
  // Init disables the button when the reward cannot be collected; a click then explains itself
  // instead of doing nothing.
  collectButton->onClickDisabled = [] { InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/already_collected")); };
  closeButton->onClick = [this] { OnCloseClick(); };
}

// Null when there are no tables, the id is unknown or its entry is null.
const MailWindow::TypeDescription* MailWindow::TypeById(int16_t id) const {
  const auto* db = MailDb();
  const auto* const* t = db != nullptr ? db->Types().TryGet(id) : nullptr;
  return t != nullptr ? *t : nullptr;
}

// Searches only the cells the list holds at the moment, so null can also mean that the message has
// no cell, not that it does not exist.
MailMessageScrollItem* MailWindow::FindCell(MailMessageID id) {
  for (MailMessageScrollItem* cell : mMessages->Provider().Data()) {
    if (cell->MessageId() == id) return cell;
  }
  return nullptr;
}

// Rebuilds the whole window for a type and a message. The reset flags choose between refilling a
// list and refreshing its present cells in place. A null type leads to the empty state, and an
// invalid or unlisted message id falls back to the newest message.
void MailWindow::Init(const TypeDescription* selectedType, bool resetMailMessageTypeScroll,
                      MailMessageID selectedMailMessageId, bool resetMailMessagesScroll) {
  _selectedMailMessageTypeDescription = selectedType;
  _selectedMailMessageId = selectedMailMessageId;
  _mailMessageTypes.clear();
  if (const auto* db = MailDb()) {
    for (const auto& t : db->Types()) {
      if (t.second != nullptr) _mailMessageTypes.push_back(t.second);
    }
  }
  // Both orders are total (ids break ties): an unstable sort gives the same
  // order without a scratch buffer.
  std::sort(_mailMessageTypes.begin(), _mailMessageTypes.end(), MailMessageTypesComparer{});
  // One kind of mail is no choice: no tab column (a lone gift tile beside
  // "No messages" reads as a message of its own).
  HelperExtension::SetVisible(mailMessageTypeScroll->viewRect(), _mailMessageTypes.size() > 1);
  if (resetMailMessageTypeScroll) {
    mailMessageTypeScroll->RefillCells(0, true);
  } else {
    mailMessageTypeScroll->RefreshVisible(false);
    // Refreshing touches only cells that exist, so a list that has none yet still needs a refill.
    if (mTypes->Provider().Data().empty()) mailMessageTypeScroll->RefillCells(0, false);
  }

  _mailMessages.clear();
  if (const PlayerMail* mail = PlayerMail::Current()) {
    for (const auto& m : mail->MailMessages) {
      if (m.second != nullptr) _mailMessages.push_back(m.second.get());
    }
  }
  // Walks backwards so that erasing an entry does not shift those still to be checked.
  for (size_t i = _mailMessages.size(); i-- > 0;) {
    const MailMessageClient* m = _mailMessages[i];
    if (selectedType == nullptr || m->TypeId != selectedType->Id || m->Status == MailMessageStatus::Deleted) {
      _mailMessages.erase(_mailMessages.begin() + std::ptrdiff_t(i));
    }
  }
  const bool none = _mailMessages.empty();
  HelperExtension::SetVisible(*noMessagesGroup, none);
  HelperExtension::SetVisible(*messagesGroup, !none);
  if (none) {
    // With nothing to show, rows and rewards left from an earlier selection are dropped, and the
    // return skips the code below, which needs at least one message.
    mShownIds.clear();
    mailMessagesScroll->ClearCells();
    _reward.clear();
    rewardScroll->scroll->ClearCells();
    return;
  }
  std::sort(_mailMessages.begin(), _mailMessages.end(), MailMessagesComparer{});
  int32_t selectedIndex = -1;
  if (_selectedMailMessageId.IsValid()) {
    for (size_t i = 0; i < _mailMessages.size(); ++i) {
      if (_mailMessages[i]->Id == _selectedMailMessageId) selectedIndex = int32_t(i);
    }
  }
  // The list is sorted by now, so index 0 is the newest message. The id is stored before the cells
  // are refreshed, so that the right row is drawn as selected.
  if (selectedIndex < 0) {
    selectedIndex = 0;
    _selectedMailMessageId = _mailMessages[0]->Id;
  }
  // Remembers the order on screen as ids, not pointers, so that OnMailMessagesWasUpdated can still
  // find the neighbours of a message that has since been removed.
  mShownIds.clear();
  for (const MailMessageClient* m : _mailMessages) mShownIds.push_back(m->Id);
  if (resetMailMessagesScroll) {
    mailMessagesScroll->RefillCells(selectedIndex, true);
  } else {
    mailMessagesScroll->RefreshVisible(false);
    if (mMessages->Provider().Data().empty()) mailMessagesScroll->RefillCells(0, false);
  }

  const MailMessageClient& selected = *_mailMessages[size_t(selectedIndex)];
  if (selected.UseTextFromTemplate()) {
    const auto* t = TemplateOf(selected);
    HelperExtension::SetText(messageTitleLabel, t != nullptr ? HelperExtension::Localize(t->TitleKey) : std::string());
    HelperExtension::SetText(messageTextLabel, t != nullptr ? HelperExtension::Localize(t->TextKey) : std::string());
  } else {
    HelperExtension::SetText(messageTitleLabel, selected.Title.value_or(std::string()));
    HelperExtension::SetText(messageTextLabel, selected.Text.value_or(std::string()));
  }

  _reward.clear();
  // Converts at most MAX_REWARDS drops for display. OnCollectClick works from the message itself,
  // so this limit does not shorten what is checked there.
  if (selected.DropItems != nullptr) ArvMeta::ItemWithCountExtensions::ToList(*selected.DropItems, _reward, MAX_REWARDS);
  if (_reward.empty()) {
    HelperExtension::SetVisible(*rewardGroup, false);
    // The hidden group is also taken out of the layout; the other branch puts it back before
    // showing it.
    rewardGroup->ignoreLayout = true;
    rewardScroll->scroll->ClearCells();
  } else {
    rewardGroup->ignoreLayout = false;
    HelperExtension::SetVisible(*rewardGroup, true);
    rewardScroll->scroll->RefillCells(0, true);
    const bool collectable = MailMessageExtensions::CanCollect(selected);
    collectButton->SetEnable(collectable);
    rewardGroup->canvasGroup.alpha = collectable ? 1.0f : 0.5f;
  }
  // Comes last, once text and rewards are set, and touches only the opened message, not the others
  // in the list.
  MailMessageExtensions::MarkAsRead(selected);
}

// Collects at once unless a currency in the reward would pass its maximum; then a popup first
// lists the amounts over the limit, and collecting waits for its callback. The message is looked
// up again by id, since it may have gone after the last Init.
void MailWindow::OnCollectClick() {
  const MailMessageClient* message = MailMessageExtensions::TryGetMailMessage(_selectedMailMessageId);
  if (message == nullptr) return;
  _maxCountDelta.clear();
  if (message->DropItems != nullptr) {
    for (const auto& drop : message->DropItems->Items) {
      if (drop == nullptr) continue;
      const auto* description = ArvMeta::ItemsExtensions::TryGetDescription(drop->ItemDescId);
      const auto* currency = dynamic_cast<const Yal::CurrencyItemDescription*>(description);
      if (currency == nullptr || uint8_t(currency->ItemDescType2()) != ItemType::CurrencyId) continue;
      int32_t current = 0;
      int32_t maximum = 0;
      ArvMeta::CurrenciesExtensions::GetCurrentCounts(*currency, current, maximum);
      // An amount already above the maximum counts as full, so the excess is never more than the
      // drop itself: 120 of 100 with a drop of 25 gives an excess of 25, not 45.
      if (current > maximum) current = maximum;
      // Added in 64 bits so that a large drop cannot overflow. With 90 of 100 and a drop of 25 the
      // total is 115, and 15 goes into the warning. A maximum below 1 is treated as no limit.
      const int64_t total = int64_t(current) + drop->Count;
      if (maximum < 1 || total <= maximum) continue;
      bool ignore = false;
      // The first count parameter found decides; a drop that ignores the maximum causes no
      // warning.
      for (const auto& p : drop->ItemParams) {
        if (const auto* countParams = dynamic_cast<const Yal::DropItemWithCountParams*>(p.get())) {
          ignore = countParams->IgnoreMaxCount;
          break;
        }
      }
      if (ignore) continue;
      _maxCountDelta.push_back(std::make_unique<Yal::DropItem>(drop->ItemDescId, int32_t(total - maximum)));
    }
  }
  if (_maxCountDelta.empty()) {
    MailMessageExtensions::CollectReward(*message);
    return;
  }
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* popup = m != nullptr ? m->Get<RewardsPopup>(WindowList::RewardsPopup) : nullptr;
  if (popup == nullptr) {
    // Without the warning the player still gets the reward.
    MailMessageExtensions::CollectReward(*message);
    return;
  }
  // These pointers lead into _maxCountDelta, a member, so they stay valid after this method
  // returns, until the next collect click or OnRelease clears it.
  std::vector<const Yal::DropItem*> excess;
  for (const auto& d : _maxCountDelta) excess.push_back(d.get());
  // The callback captures the id and not the message, because the message may be removed while the
  // popup is open; in that case confirming does nothing.
  const MailMessageID id = message->Id;
  popup->InitWithFadeDropItems(HelperExtension::Localize("window/max_count_warning_title"),
                               HelperExtension::Localize("window/max_count_warning_text"), excess, [id] {
                                 if (const auto* now = MailMessageExtensions::TryGetMailMessage(id)) {
                                   MailMessageExtensions::CollectReward(*now);
                                 }
                               });
  m->ProcessOpen(popup);
}

// Sets the captions and chooses what OnShow will open. One message of type 1 that needs an
// indicator is enough to open that type; otherwise type 2 is taken.
void MailWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  mAgeTexts = AgeTexts::Localized();
  HelperExtension::SetText(noMessagesGroup, HelperExtension::Localize("window/mail_no_messages"));
  collectButton->SetCaption(HelperExtension::Localize("button/collect"));
  if (topPanel != nullptr) HelperExtension::SetText(topPanel->headerLabel, HelperExtension::Localize("window/mail_screen_header"));
  _selectedMailMessageTypeDescription = nullptr;
  _selectedMailMessageId = MailMessageID::Invalid;
  const PlayerMail* mail = PlayerMail::Current();
  if (mail != nullptr) {
    for (const auto& m : mail->MailMessages) {
      if (m.second != nullptr && m.second->Id.IsValid() && m.second->TypeId == 1 &&
          MailMessageExtensions::IsNeedToShowIndicator(*m.second)) {
        _selectedMailMessageTypeDescription = TypeById(1);
        break;
      }
    }
  }
  if (_selectedMailMessageTypeDescription == nullptr) _selectedMailMessageTypeDescription = TypeById(2);
  if (mail != nullptr && _selectedMailMessageTypeDescription != nullptr) {
    std::vector<const MailMessageClient*> all;
    for (const auto& m : mail->MailMessages) {
      if (m.second != nullptr) all.push_back(m.second.get());
    }
    // Scans from the back, so the last message of the chosen type that needs an indicator, in the
    // collection's own order, is selected. If none does, the id stays invalid and Init takes the
    // newest.
    for (size_t i = all.size(); i-- > 0;) {
      const MailMessageClient* m = all[i];
      if (m->TypeId == _selectedMailMessageTypeDescription->Id && m->Status != MailMessageStatus::Deleted &&
          MailMessageExtensions::IsNeedToShowIndicator(*m)) {
        _selectedMailMessageId = m->Id;
        break;
      }
    }
  }
}

void MailWindow::OnShow() {
  ArvBaseWindow::OnShow();
  // Drops an earlier subscription first, so that showing the window twice does not leave two
  // handlers.
  Unsubscribe();
  mMail = PlayerMail::Current();
  if (mMail != nullptr) {
    mUpdates = mMail->MailMessagesWasUpdated.Add([this](const PlayerMail::Batch& batch) { OnMailMessagesWasUpdated(batch); });
  }
  // Falls back to type 1 when OnRetain found no description, which happens when type 2 is not in
  // the tables.
  const TypeDescription* type =
      _selectedMailMessageTypeDescription != nullptr ? _selectedMailMessageTypeDescription : TypeById(1);
  Init(type, true, _selectedMailMessageId, true);
  rewardScroll->scroll->movementType = ArvAbstractScroll::MovementType::Clamped;
  rewardScroll->scroll->content().raycastTarget = false;
}

// Keeps the open message if it still exists. Otherwise the nearest surviving one below it on
// screen is taken, then the nearest above: with 9, 7, 5, 3 shown and 5 gone, it tries 3, then 7,
// then 9. If none is left, the invalid id makes Init choose the newest.
void MailWindow::OnMailMessagesWasUpdated(const PlayerMail::Batch&) {
  MailMessageID keep = MailMessageID::Invalid;
  if (_selectedMailMessageId.IsValid()) {
    if (MailMessageExtensions::TryGetMailMessage(_selectedMailMessageId) != nullptr) {
      keep = _selectedMailMessageId;
    } else {
      const auto at = std::find(mShownIds.begin(), mShownIds.end(), _selectedMailMessageId);
      if (at != mShownIds.end()) {
        for (auto next = at + 1; next != mShownIds.end() && !keep.IsValid(); ++next) {
          if (MailMessageExtensions::TryGetMailMessage(*next) != nullptr) keep = *next;
        }
        // Steps back before reading, so the removed entry is skipped and the loop ends after the
        // first element.
        for (auto prev = at; prev != mShownIds.begin() && !keep.IsValid();) {
          --prev;
          if (MailMessageExtensions::TryGetMailMessage(*prev) != nullptr) keep = *prev;
        }
      }
    }
  }
  Init(_selectedMailMessageTypeDescription, false, keep, false);
}

// May be called repeatedly: an id of 0 means no subscription. It removes the handler from the
// remembered store, not from PlayerMail::Current(), which may have changed since OnShow.
void MailWindow::Unsubscribe() {
  if (mMail != nullptr && mUpdates != 0) mMail->MailMessagesWasUpdated.Remove(mUpdates);
  mUpdates = 0;
  mMail = nullptr;
}

void MailWindow::Hide(bool close, bool force) {
  // Done before the base hides the window, so that later mail batches no longer rebuild it.
  Unsubscribe();
  ArvBaseWindow::Hide(close, force);
}

void MailWindow::OnRelease() {
  // Types and messages are borrowed from the tables and PlayerMail, so a released window lets go
  // of these pointers before it empties its scrolls.
  _selectedMailMessageTypeDescription = nullptr;
  _selectedMailMessageId = MailMessageID::Invalid;
  _mailMessageTypes.clear();
  _mailMessages.clear();
  mShownIds.clear();
  _reward.clear();
  _maxCountDelta.clear();
  mailMessageTypeScroll->ClearCells();
  mailMessagesScroll->ClearCells();
  rewardScroll->scroll->ClearCells();
  ArvBaseWindow::OnRelease();
}

// ---- MailScreens

namespace {
// Keeps the data object together with the subscription id, because the handler has to be removed
// from the same object it was added to.
struct MailBinding {
  Client::CoreLoop::CoreLoopData* data = nullptr;
  Shared::Event<MetaYalProtocol*>::Subscription id = 0;
};
MailBinding& Binding() {
  static MailBinding binding;
  return binding;
}
}  // namespace

// Created on first use and kept until the program ends, so the handlers below can reach it through
// this call instead of capturing it.
PlayerMail& MailScreens::Mail() {
  static PlayerMail mail;
  return mail;
}

void MailScreens::RegisterTemplates() {
  WindowTemplates::Register("MailWindow", [] { return std::unique_ptr<ArvBaseWindow>(new MailWindow()); });
}

// Moves the mail to another data object, or with null only detaches it. The old object is still
// used here to remove the handler, so it must be alive when the next Bind runs.
void MailScreens::Bind(Client::CoreLoop::CoreLoopData* data) {
  MailBinding& b = Binding();
  if (b.data != nullptr && b.id != 0) b.data->MetaConnectionChanged.Remove(b.id);
  b.data = data;
  b.id = 0;
  PlayerMail& mail = Mail();
  mail.Deactivate();
  if (data == nullptr) return;
  b.id = data->MetaConnectionChanged.Add([](MetaYalProtocol* protocol) {
    if (protocol != nullptr) {
      Mail().Activate(*protocol);
    } else {
      Mail().Deactivate();
    }
  });
  // The event reports changes, so a connection that was already up before the handler was added
  // has to be picked up here.
  if (Client::Network::MetaProtocol::IsConnected()) {
    if (MetaYalProtocol* protocol = Client::Network::MetaProtocol::Protocol()) mail.Activate(*protocol);
  }
}

void MailScreens::Install() {
  PlayerMail::SetCurrent(&Mail());
  Bind(Client::CoreLoop::CoreLoopData::Current());
  MainMenuWindow::Hooks& menu = MainMenuWindow::Installed();
  menu.mailIndicator = [] { return MailMessageExtensions::IsNeedToShowIndicator(Mail().MailMessages); };
  // The caller gets back a function that ends the subscription and must call it once changed may
  // no longer run. It captures only the id and finds the store through Mail().
  menu.subscribeMail = [](std::function<void()> changed) -> std::function<void()> {
    const auto id = Mail().MailMessagesWasUpdated.Add([changed = std::move(changed)](const PlayerMail::Batch&) { changed(); });
    return [id] { Mail().MailMessagesWasUpdated.Remove(id); };
  };
}

// Undoes Install: the menu hooks go first, then the connection handler, then the messages. The
// current store is reset only if it is still this one, so a store set by someone else in the
// meantime stays.
void MailScreens::Uninstall() {
  MainMenuWindow::Installed().mailIndicator = nullptr;
  MainMenuWindow::Installed().subscribeMail = nullptr;
  Bind(nullptr);
  Mail().MailMessages.Clear();
  if (PlayerMail::Current() == &Mail()) PlayerMail::SetCurrent(nullptr);
}

}  // namespace Client::UI
