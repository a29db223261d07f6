// The mailbox mirrored from pushes, its rules, and the mail window against
// the meta-server double: three mails pushed, one read, one whose soft
// currency would overflow collected after the warning. The sample mail
// database has the type 1 and the template 1.

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/mail/MailWindow.h"
#include "client/ui/mail/PlayerMail.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"

using namespace MetaWalkNames;
using namespace ArvMeta::Inventory;
namespace MM = Meta::Common::Yal::MailMessages;
using UpdateType = Meta::Common::Yal::Updates::UpdateType;
using Change = UpdatedMailMessageNanoPoolObject::Status;

namespace {

// Builds one message for the tests. The pairs in reward are item description id and count, so
// {{13, 50}} means 50 of item 13. The template id is fixed at 1 and the text at "text"; the other
// defaults matter to the tests, above all the title "t", which shows up again as an old title.
std::unique_ptr<MailMessageClient> Mail(int32_t id, MailMessageStatus status, std::vector<std::pair<int16_t, int32_t>> reward = {},
                                        int32_t sendDate = 1000, int16_t type = 1, std::string title = "t") {
  std::unique_ptr<Yal::DropItems> drop;
  // Without a reward the drop stays a null pointer instead of becoming an empty list, so the plain
  // messages in these tests carry no drop object.
  if (!reward.empty()) {
    drop = std::make_unique<Yal::DropItems>();
    for (auto [d, c] : reward) drop->Items.push_back(std::make_unique<Yal::DropItem>(d, c));
  }
  return std::make_unique<MailMessageClient>(MailMessageID(id), type, int16_t(1), status, title, std::string("text"), sendDate,
                                             std::nullopt, std::move(drop));
}

// Takes the entries by value because the messages are move-only: ownership passes from the
// caller's vector into the returned update. The order of the entries is kept, and the batch checks
// depend on it.
MM::MailMessagesUpdates Push(std::vector<std::pair<UpdateType, std::unique_ptr<MailMessageClient>>> entries) {
  MM::MailMessagesUpdates u;
  for (auto& [type, message] : entries) u.List.emplace_back(type, std::move(message));
  return u;
}

// A flat copy of one batch entry. It records whether the old and new messages were present instead
// of keeping their pointers, since the old one must not be used after the handler returns. The
// defaulted equality lets whole batches be compared at once.
struct Seen {
  int32_t id;
  Change status;
  bool hadOld;
  bool hasNew;
  bool operator==(const Seen&) const = default;
};

// Compares whole lines, not parts of them, so a change in the wording of a log message makes the
// expectations that use this fail.
bool HasLine(const Testing::LogCapture& log, const std::string& line) {
  for (const std::string& l : log.Texts()) {
    if (l == line) return true;
  }
  return false;
}

}  // namespace

// Adds, updates and deletes by id, one batch per push; an unknown type is
// logged and the rest still applies; the old message lives for the call.
TEST(Mailbox, PushesApplyAndAnnounceOneBatch) {
  Testing::LogCapture log;
  PlayerMail mail;
  std::vector<std::vector<Seen>> batches;
  std::vector<std::string> oldTitles;
  mail.MailMessagesWasUpdated.Add([&](const PlayerMail::Batch& batch) {
    std::vector<Seen> seen;
    for (const auto* r : batch) {
      seen.push_back({r->id.mId, r->status, r->oldMailMessage != nullptr, r->newMailMessage != nullptr});
      // The title is copied into a string here, while the old message still exists.
      if (r->oldMailMessage != nullptr) oldTitles.push_back(r->oldMailMessage->Title.value_or(""));
    }
    batches.push_back(seen);
  });
  std::vector<std::pair<UpdateType, std::unique_ptr<MailMessageClient>>> first;
  first.emplace_back(UpdateType::Add, Mail(1, MailMessageStatus::New));
  first.emplace_back(UpdateType::Add, Mail(2, MailMessageStatus::New));
  // Mail 3 was not added before. An update for an unknown id stores the message, yet it is
  // announced as Updated with no old message.
  first.emplace_back(UpdateType::Update, Mail(3, MailMessageStatus::Read));
  // Mail 9 is not in the mailbox. Its removal is still announced, with neither an old nor a new
  // message.
  first.emplace_back(UpdateType::Delete, Mail(9, MailMessageStatus::Deleted));
  first.emplace_back(UpdateType(7), Mail(4, MailMessageStatus::New));
  auto p1 = Push(std::move(first));
  mail.OnMailMessagesUpdate(p1);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0], (std::vector<Seen>{{1, Change::Added, false, true},
                                           {2, Change::Added, false, true},
                                           {3, Change::Updated, false, true},
                                           {9, Change::Removed, false, false}}));
  EXPECT_TRUE(HasLine(log, "PlayerMail: mail 4 has the unknown update type 7; left out"));
  // Mails 1 and 2 came from adds and 3 from the update; 9 was not there to remove and 4 was left
  // out.
  EXPECT_EQ(mail.MailMessages.Count(), 3);
  EXPECT_EQ(mail.MailMessages.TryGet(MailMessageID(4)), nullptr);

  std::vector<std::pair<UpdateType, std::unique_ptr<MailMessageClient>>> second;
  second.emplace_back(UpdateType::Update, Mail(1, MailMessageStatus::Read, {}, 1000, 1, "renamed"));
  second.emplace_back(UpdateType::Delete, Mail(2, MailMessageStatus::Deleted));
  auto p2 = Push(std::move(second));
  mail.OnMailMessagesUpdate(p2);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[1], (std::vector<Seen>{{1, Change::Updated, true, true}, {2, Change::Removed, true, false}}));
  // The first batch adds nothing here because none of its entries had an old message. In the
  // second, mail 1 gives "t" and not "renamed", which shows that the handler gets the message as
  // it was before the update.
  EXPECT_EQ(oldTitles, (std::vector<std::string>{"t", "t"}));
  EXPECT_EQ((*mail.MailMessages.TryGet(MailMessageID(1)))->Title, "renamed");
  EXPECT_EQ(mail.MailMessages.Count(), 2);
}

// The rules of one message by status and reward.
TEST(Mailbox, RulesByStatusAndReward) {
  Testing::LogCapture log;
  struct Case {
    MailMessageStatus status;
    bool reward;
    bool hasReward, canCollect, indicator, done;
  };
  // The reward makes the difference for a read message: without one it is done, with one it can
  // still be collected and keeps its indicator. Collected and deleted messages still have their
  // reward but can't be collected again. The unknown status 7 answers false throughout.
  const Case cases[] = {
      {MailMessageStatus::New, false, false, false, true, false},
      {MailMessageStatus::New, true, true, true, true, false},
      {MailMessageStatus::Read, false, false, false, false, true},
      {MailMessageStatus::Read, true, true, true, true, false},
      {MailMessageStatus::Collected, true, true, false, false, true},
      {MailMessageStatus::Deleted, true, true, false, false, true},
      {MailMessageStatus(7), false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // Puts the case into one number for failure output: status times ten, plus one with a reward.
    // The unknown status without a reward reads 70.
    SCOPED_TRACE(int32_t(c.status) * 10 + int32_t(c.reward));
    auto m = Mail(5, c.status, c.reward ? std::vector<std::pair<int16_t, int32_t>>{{13, 5}} : std::vector<std::pair<int16_t, int32_t>>{});
    EXPECT_EQ(MailMessageExtensions::HasReward(*m), c.hasReward);
    EXPECT_EQ(MailMessageExtensions::CanCollect(*m), c.canCollect);
    EXPECT_EQ(MailMessageExtensions::IsNeedToShowIndicator(*m), c.indicator);
    EXPECT_EQ(MailMessageExtensions::IsDone(*m), c.done);
  }
  EXPECT_TRUE(HasLine(log, "MailMessageExtensions.IsDone: mail 5 has the unknown status 7"));
  // By type: a message of another type does not count.
  PlayerMail mail;
  // The only message is of type 2, so type 1 must show no indicator while type 2 and the mailbox
  // as a whole do.
  mail.MailMessages.Set(MailMessageID(1), Mail(1, MailMessageStatus::New, {}, 1000, 2));
  Yal::MailMessages::MailMessageTypeDescription one;
  one.Id = 1;
  Yal::MailMessages::MailMessageTypeDescription two;
  two.Id = 2;
  EXPECT_FALSE(MailMessageExtensions::IsNeedToShowIndicatorByType(mail.MailMessages, one));
  EXPECT_TRUE(MailMessageExtensions::IsNeedToShowIndicatorByType(mail.MailMessages, two));
  EXPECT_TRUE(MailMessageExtensions::IsNeedToShowIndicator(mail.MailMessages));
}

// Calendar days between the two moments decide the age text.
TEST(MailWindowRules, AgeTextsAndOrder) {
  UiRig::Options o;
  // The expected texts come from these terms, with {0} replaced by the number of days.
  o.terms = {{"time/today", "today"}, {"time/yesterday", "yesterday"}, {"time/days_ago", "{0} days ago"}};
  UiRig ui(o);
  // Day 0 is a whole number of days after the Unix epoch, so it starts at midnight and hour and
  // minute are the time of day.
  auto at = [](int32_t day, int32_t hour, int32_t minute) {
    return Shared::DateTime(Shared::DateTime::UnixEpochTicks + Shared::SystemTimeSpan::TicksPerDay * (20000 + day) +
                            Shared::SystemTimeSpan::TicksPerHour * hour + Shared::SystemTimeSpan::TicksPerMinute * minute);
  };
  struct Case {
    Shared::DateTime now, sent;
    const char* text;
  };
  // Elapsed time would give other answers. The first pair is two minutes apart but crosses
  // midnight, so it is one day. The third is two days and one hour apart, yet its dates differ by
  // three.
  const Case cases[] = {
      {at(1, 0, 1), at(0, 23, 59), "yesterday"},
      {at(1, 23, 59), at(1, 0, 0), "today"},
      {at(4, 0, 0), at(1, 23, 0), "3 days ago"},
      {at(2, 12, 0), at(0, 12, 0), "2 days ago"},
  };
  for (const Case& c : cases) EXPECT_EQ(MailWindow::AgeText(c.now, c.sent), c.text);
  // Newest first; equal dates by the higher id.
  auto a = Mail(1, MailMessageStatus::New, {}, 500);
  auto b = Mail(2, MailMessageStatus::New, {}, 500);
  auto c = Mail(3, MailMessageStatus::New, {}, 700);
  std::vector<const MailMessageClient*> list{a.get(), b.get(), c.get()};
  // Mail 1 stands before mail 2 in the input and both have the date 500. A stable sort would leave
  // them so if the comparer ignored the id, so the result 3, 2, 1 also proves the tie rule.
  std::stable_sort(list.begin(), list.end(), MailWindow::MailMessagesComparer{});
  EXPECT_EQ(list[0]->Id.mId, 3);
  EXPECT_EQ(list[1]->Id.mId, 2);
  EXPECT_EQ(list[2]->Id.mId, 1);
}

namespace {

// Joins a client, a server double and a UI rig for a walk through the mail window. Each test
// starts connected, with 980 of currency 13 and a cap of 1000, which leaves room for 20 more.
class MailWalk : public ::testing::Test {
 protected:
  // The steps build on each other: sample data, server, connection, then the pushed currency. A
  // fatal failure here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(meta.LoadSample());
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(meta.ConnectTo(server));
    ASSERT_TRUE(MailScreens::Mail().IsActive());
    std::vector<std::unique_ptr<ItemUpdateContainer>> e;
    e.push_back(ItemUpdateContainer::Update(std::make_unique<CurrencyItem>(ItemID(113), int16_t(13), 980, int16_t(1))));
    ASSERT_TRUE(server.PushItems(0, std::move(e), 1));
    // The push arrives asynchronously. The item has to be in the inventory before its stage is
    // replaced below, as the lookup result is dereferenced without a check.
    ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().GetItemsCount(13, 0) == 980; }));
    // Soft is capped at 1000 here.
    mStage.MaxCount = 1000;
    (*meta.Inventory().Currencies.TryGet(ItemID(113)))->currentStageDescription = &mStage;
  }
  // Returns once the push is sent, not once the client has applied it, so callers pump until the
  // mailbox shows the change. A failed assertion leaves only this helper, not the calling test.
  void SendMail(std::vector<std::pair<UpdateType, std::unique_ptr<MailMessageClient>>> entries) {
    auto u = Push(std::move(entries));
    ASSERT_TRUE(server.WithSession(0, [&](MetaYalProtocol& p) { p.MailMessages.MailMessagesUpdate.Send(u); }));
  }
  size_t CountOf(const std::string& declaration) {
    return server.RequestCount(declaration);
  }
  // Runs a UI frame before each check, so windows keep reacting while the network is pumped.
  bool Pump(const std::function<bool()>& done) {
    return meta.PumpUntil([&] {
      ui.Frame();
      return done();
    });
  }
  static UiRig::Options Terms() {
    UiRig::Options o;
    o.terms = {{"window/max_count_warning_title", "Too much"}, {"button/collect", "Collect"}};
    return o;
  }

  Testing::LogCapture log;
  MetaRig meta;
  MetaServerDouble server;
  UiRig ui{Terms()};
  // The currency item is given this object's address in SetUp, so it has to be a member and not a
  // local there.
  Yal::CurrencyStageDescription mStage;
};

}  // namespace

TEST_F(MailWalk, ReadOneAndCollectOneThatOverflows) {
  const int32_t now = int32_t(std::time(nullptr));
  // Three different states: new without a reward, new with a reward that exceeds the cap, and read
  // with a reward still to collect. The send dates put them in the order 1, 2, 3, newest first.
  std::vector<std::pair<UpdateType, std::unique_ptr<MailMessageClient>>> three;
  three.emplace_back(UpdateType::Add, Mail(1, MailMessageStatus::New, {}, now - 100, 1, "Hello"));
  three.emplace_back(UpdateType::Add, Mail(2, MailMessageStatus::New, {{13, 50}}, now - 200, 1, "Coins"));
  three.emplace_back(UpdateType::Add, Mail(3, MailMessageStatus::Read, {{51, 5}}, now - 300, 1, "Gems"));
  SendMail(std::move(three));
  ASSERT_TRUE(Pump([] { return MailScreens::Mail().MailMessages.Count() == 3; }));
  EXPECT_TRUE(MailMessageExtensions::IsNeedToShowIndicator(MailScreens::Mail().MailMessages));

  ui.Manager().Open(WindowList::MailWindow);
  ui.Run(0.5f);
  auto* w = ui.Manager().SearchWindow<MailWindow>(WindowList::MailWindow);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->MailMessages().size(), 3u);
  // The sample has one kind of mail: no tab column to choose from.
  EXPECT_FALSE(ui.Visible("MailWindow/types"));
  EXPECT_EQ(w->MailMessages()[0]->Id.mId, 1) << "newest first";
  // The last message that wants attention is chosen: the uncollected gems.
  EXPECT_EQ(w->SelectedMailMessageId().mId, 3);
  EXPECT_EQ(ui.Text("MailWindow/messages/title"), "Gems");
  // Mail 3 was pushed as already read, so selecting it on opening sends no read request.
  EXPECT_EQ(CountOf("MailMessages.Read"), 0u);

  // Reading the plain message asks the server once.
  ASSERT_TRUE(ui.Tap("MailWindow/messages/list/content/" + w->FindCell(MailMessageID(1))->RectTransform().name()));
  ASSERT_TRUE(Pump([&] { return CountOf("MailMessages.Read") == 1; }));
  EXPECT_EQ(ui.Text("MailWindow/messages/title"), "Hello");
  EXPECT_FALSE(ui.Visible("MailWindow/messages/rewards"));
  // The read request must be finished and its spinner closed before the next tap goes to the list.
  ASSERT_TRUE(Pump([&] { return !ui.Manager().IsOpened(WindowList::WaitingSpinnerWindow); }));

  // 980 + 50 over a cap of 1000: the warning lists 30 first.
  ASSERT_TRUE(ui.Tap("MailWindow/messages/list/content/" + w->FindCell(MailMessageID(2))->RectTransform().name()));
  ui.Run(0.3f);
  EXPECT_EQ(w->SelectedMailMessageId().mId, 2);
  EXPECT_EQ(CountOf("MailMessages.Read"), 1u) << "a message with a reward stays new";
  ASSERT_TRUE(ui.Tap("MailWindow/messages/rewards/collect"));
  ui.Run(0.3f);
  ASSERT_TRUE(ui.Manager().IsOpened(WindowList::RewardsPopup));
  EXPECT_EQ(ui.Text("RewardsPopup/panel/title"), "Too much");
  ASSERT_EQ(w->MaxCountDelta().size(), 1u);
  EXPECT_EQ(w->MaxCountDelta()[0]->ItemDescId, 13);
  // The popup's amount is the excess, not the reward of 50 or the 20 that still fit.
  EXPECT_EQ(w->MaxCountDelta()[0]->Count, 30);
  // The first tap on collect opens the warning and sends nothing; the request follows from the
  // popup's own button.
  EXPECT_EQ(CountOf("MailMessages.CollectReward"), 0u);
  // Scripted before the tap that causes the request. The answer names the inventory item 113,
  // while the mail's reward names its description 13.
  server.ScriptAnswer<Shared::ArvMeta::ItemsDropData>("MailMessages.CollectReward", [] {
    auto drop = std::make_unique<Shared::ArvMeta::ItemsDropData>();
    drop->Items.push_back(Shared::ArvMeta::ItemIdWithCount(ItemID(113), 50));
    return drop;
  });
  ASSERT_TRUE(ui.Tap("RewardsPopup/panel/simple/button"));
  ASSERT_TRUE(Pump([&] { return CountOf("MailMessages.CollectReward") == 1; }));
  // A separate wait, because the server having counted the request does not mean that the client
  // has handled the answer.
  ASSERT_TRUE(Pump([&] { return ui.Manager().IsOpened(WindowList::RewardsWindow); }));
  ui.Manager().Close(WindowList::RewardsWindow, false);
  ui.Run(0.5f);
  // No push has changed mail 2 yet, so it is still in the mailbox and can stay selected.
  EXPECT_EQ(w->SelectedMailMessageId().mId, 2) << "shown again with its selection";

  // The server deletes the selected message: the next older one is chosen.
  std::vector<std::pair<UpdateType, std::unique_ptr<MailMessageClient>>> gone;
  gone.emplace_back(UpdateType::Delete, Mail(2, MailMessageStatus::Deleted));
  SendMail(std::move(gone));
  ASSERT_TRUE(Pump([] { return MailScreens::Mail().MailMessages.Count() == 2; }));
  // Mail 1 is newer than the deleted message and mail 3 is older, so the selection moves down the
  // list.
  EXPECT_EQ(w->SelectedMailMessageId().mId, 3);
  EXPECT_TRUE(Pump([&] { return !ui.Manager().IsOpened(WindowList::WaitingSpinnerWindow); }));
}
