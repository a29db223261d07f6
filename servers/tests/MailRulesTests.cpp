// The mail of the offline meta server over the sample content: a new
// player finds one welcome mail (content/MailMessagesDb.xml: type 1,
// template 1, kept a week, gone once collected) with the welcome gift, and
// no second one on a second connection or in a later run; reading turns it
// read; collecting gives the gift once and deletes it, a second collect is
// refused; mail past its deletion time is gone at the next connection;
// requests naming no mail, unknown or repeated mail change nothing; a
// state kept before the mailbox existed reads, and its player gets the
// welcome mail.

#include <gtest/gtest.h>

#include "core/time/UnixTime.h"
#include "meta/models/MailModels.h"
#include "serializer/binary/DataWriter.h"
#include "servers/game/MailRules.h"
#include "servers/tests/GameRig.h"

namespace {

namespace MM = ::Meta::Common::Yal::MailMessages;
using Game = ServersTesting::GameRig;

// content/ItemsDb.xml: coins and gems.
constexpr int16_t COINS = 13;
constexpr int16_t GEMS = 51;
// The welcome template's time to live.
constexpr int32_t WEEK = 7 * 24 * 3600;

int64_t Now() { return Shared::UnixTime::DateTimeToUnixTime(Shared::DateTime::UtcNow()); }

std::optional<Servers::Meta::RuleReply> Collect(Game& g, std::vector<MM::MailMessageID> ids) {
  MM::MailMessageCollectRewardRequest request;
  request.MailMessageIds = std::move(ids);
  return g.Ask("MailMessages.CollectReward", request);
}

std::optional<Servers::Meta::RuleReply> Read(Game& g, std::vector<MM::MailMessageID> ids) {
  MM::MailMessageReadRequest request;
  request.MailMessageIds = std::move(ids);
  return g.Ask("MailMessages.Read", request);
}

TEST(MailRules, ANewPlayerFindsOneWelcomeMailWithTheGift) {
  Testing::TempFolder dir;
  MM::MailMessageID id;
  {
    Game g(dir);
    const int64_t now = Now();
    ASSERT_EQ(g.State().Mail.size(), 1u);
    const MM::MailMessageClient& mail = *g.State().Mail[0];
    id = mail.Id;
    EXPECT_TRUE(mail.Id.IsValid());
    EXPECT_EQ(mail.TypeId, 1);
    EXPECT_EQ(mail.TemplateId, 1);
    EXPECT_EQ(mail.Status, MM::MailMessageStatus::New);
    // The texts are the template's terms.
    EXPECT_TRUE(mail.UseTextFromTemplate());
    EXPECT_LE(mail.SendDate, now);
    EXPECT_GE(mail.SendDate, now - 60);
    ASSERT_TRUE(mail.DeleteTime.has_value());
    EXPECT_EQ(*mail.DeleteTime, mail.SendDate + WEEK);
    // The gift: 2000 coins and 100 gems.
    ASSERT_NE(mail.DropItems, nullptr);
    ASSERT_EQ(mail.DropItems->Items.size(), 2u);
    EXPECT_EQ(mail.DropItems->Items[0]->ItemDescId, COINS);
    EXPECT_EQ(mail.DropItems->Items[0]->Count, 2000);
    EXPECT_EQ(mail.DropItems->Items[1]->ItemDescId, GEMS);
    EXPECT_EQ(mail.DropItems->Items[1]->Count, 100);
    g.game.OnPlayerConnected(*g.session);
    EXPECT_EQ(g.State().Mail.size(), 1u);
  }
  // A later run over the same folder: the same one mail, still new.
  Game again(dir);
  ASSERT_EQ(again.State().Mail.size(), 1u);
  EXPECT_EQ(again.State().Mail[0]->Id, id);
  EXPECT_EQ(again.State().Mail[0]->Status, MM::MailMessageStatus::New);
}

TEST(MailRules, CollectingGivesTheGiftOnceAndDeletesTheMail) {
  Testing::TempFolder dir;
  Game g(dir);
  ASSERT_EQ(g.State().Mail.size(), 1u);
  const MM::MailMessageID id = g.State().Mail[0]->Id;
  const int64_t coins = g.Held(COINS);
  const int64_t gems = g.Held(GEMS);
  const auto reply = Collect(g, {id});
  ASSERT_TRUE(reply.has_value());
  ASSERT_TRUE(reply->Failure.empty()) << reply->Failure;
  EXPECT_EQ(g.Held(COINS), coins + 2000);
  EXPECT_EQ(g.Held(GEMS), gems + 100);
  const auto* drop = dynamic_cast<const Shared::ArvMeta::ItemsDropData*>(reply->Answer.get());
  ASSERT_NE(drop, nullptr);
  ASSERT_EQ(drop->Items.size(), 2u);
  EXPECT_EQ(drop->Items[0].Count, 2000);
  EXPECT_EQ(drop->Items[1].Count, 100);
  // The template deletes the mail once it is collected.
  EXPECT_TRUE(g.State().Mail.empty());
  const std::string before = g.Kept();
  const auto again = Collect(g, {id});
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(again->Failure.find("no mail " + id.ToString()), std::string::npos) << again->Failure;
  EXPECT_EQ(g.Held(COINS), coins + 2000);
  EXPECT_EQ(g.Kept(), before);
  // Nor does a later connection bring the welcome again.
  g.game.OnPlayerConnected(*g.session);
  EXPECT_TRUE(g.State().Mail.empty());
  EXPECT_EQ(g.Held(COINS), coins + 2000);
}

TEST(MailRules, ReadingTurnsNewMailRead) {
  Testing::TempFolder dir;
  Game g(dir);
  const MM::MailMessageID id = g.State().Mail[0]->Id;
  const auto reply = Read(g, {id});
  ASSERT_TRUE(reply.has_value());
  ASSERT_TRUE(reply->Failure.empty()) << reply->Failure;
  EXPECT_EQ(g.State().Mail[0]->Status, MM::MailMessageStatus::Read);
  // A read mail's gift is still to collect.
  const int64_t coins = g.Held(COINS);
  ASSERT_TRUE(Collect(g, {id})->Failure.empty());
  EXPECT_EQ(g.Held(COINS), coins + 2000);
}

TEST(MailRules, RequestsNamingNoMailOrUnknownOrRepeatedMailChangeNothing) {
  struct Case {
    const char* what;
    bool collect;
    std::vector<int32_t> ids;  // 0 stands for the welcome mail
    const char* failure;
  };
  const Case cases[] = {{"collect nothing", true, {}, "names no mail"},
                        {"collect unknown", true, {777}, "no mail 777"},
                        {"collect twice in one", true, {0, 0}, "named twice"},
                        {"collect with an unknown", true, {0, 777}, "no mail 777"},
                        {"read nothing", false, {}, "names no mail"},
                        {"read unknown", false, {0, 777}, "no mail 777"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Testing::TempFolder dir;
    Game g(dir);
    const MM::MailMessageID welcome = g.State().Mail[0]->Id;
    std::vector<MM::MailMessageID> ids;
    for (int32_t id : c.ids) ids.push_back(id == 0 ? welcome : MM::MailMessageID::DeserializeFrom(id));
    const std::string before = g.Kept();
    const int64_t coins = g.Held(COINS);
    const auto reply = c.collect ? Collect(g, ids) : Read(g, ids);
    ASSERT_TRUE(reply.has_value());
    EXPECT_NE(reply->Failure.find(c.failure), std::string::npos) << reply->Failure;
    EXPECT_EQ(g.Kept(), before);
    EXPECT_EQ(g.Held(COINS), coins);
    ASSERT_EQ(g.State().Mail.size(), 1u);
    EXPECT_EQ(g.State().Mail[0]->Status, MM::MailMessageStatus::New);
  }
}

TEST(MailRules, MailPastItsDeletionTimeIsGoneAtTheNextConnection) {
  Testing::TempFolder dir;
  Game g(dir);
  g.State().Mail[0]->DeleteTime = int32_t(Now() - 1);
  const MM::MailMessageID id = g.State().Mail[0]->Id;
  g.Keep();
  // Expired: no collecting it any more.
  const auto late = Collect(g, {id});
  ASSERT_TRUE(late.has_value());
  EXPECT_NE(late->Failure.find("expired"), std::string::npos) << late->Failure;
  g.game.OnPlayerConnected(*g.session);
  EXPECT_TRUE(g.State().Mail.empty());
}

TEST(MailRules, AStateKeptBeforeTheMailboxReadsAndItsPlayerGetsTheWelcome) {
  Testing::TempFolder dir;
  std::string kept;
  size_t items = 0;
  {
    Game g(dir);
    g.State().Mail.clear();
    g.State().NextMailId = 1;
    g.State().WelcomeMailSent = false;
    g.Keep();
    kept = g.Kept();
    items = g.State().Items.size();
  }
  // The mailbox's part and the expedition's after it end the kept bytes:
  // the next id, the flag and an empty list, then no expedition started
  // (point -1, hero 0, round 0); without them the state is as an earlier
  // version kept it.
  std::vector<std::unique_ptr<MM::MailMessageClient>> none;
  int32_t next = 1;
  bool sent = false;
  int32_t point = -1;
  int32_t hero = 0;
  int32_t round = 0;
  Serializer::DataWriter tail(Serializer::TrivialFactory::Instance());
  tail.Add(next);
  tail.Add(sent);
  tail.Add(none);
  tail.Add(point);
  tail.Add(hero);
  tail.Add(round);
  const size_t cut = tail.ToArray().size();
  ASSERT_GT(kept.size(), cut);
  std::string error;
  ASSERT_TRUE(Servers::Store::StateFolder(dir.Root() / "servers")
                  .Write("meta-player-" + std::to_string(Game::PLAYER), "meta-player",
                         std::string_view(kept).substr(0, kept.size() - cut), error))
      << error;
  Game later(dir);
  EXPECT_EQ(later.State().Items.size(), items);
  ASSERT_EQ(later.State().Mail.size(), 1u);
  EXPECT_EQ(later.State().Mail[0]->TemplateId, 1);
}

}  // namespace
