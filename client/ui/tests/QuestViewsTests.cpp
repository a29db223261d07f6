// The quest cell of a meta event's quest list: the first counter's
// progress, the rewards in the fixed cells, the buttons by state and what
// they send.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/quests/QuestsScrollItem.h"
#include "client/ui/rewards/RewardWindows.h"
#include "meta/events/QuestDescriptions.h"
#include "meta/models/QuestModels.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"

namespace quest_views_test {

using namespace Client::UI;
namespace Yal = Shared::CommonData::Yal;
using QuestDescription = Yal::QuestListItemDataDescription::Quest;
using QuestsList = ::Meta::Common::Yal::Quests::QuestsListItemClient;
using State = ::Meta::Common::Yal::Quests::QuestState;
using ItemID = Shared::ArvMeta::Items::ItemID;

// The defaults describe a plain active quest, so a test sets only the parts it is about. An empty
// target differs from a target of 0.0: the first builds a quest without any accumulator, the
// second an accumulator whose count is zero.
struct QuestSetup {
  std::optional<double> target = 100.0;
  double current = 0.0;
  int32_t rewards = 1;
  bool video = false;
  int32_t goTo = 0;
  int32_t price = 0;
  State state = State::Active;
};

// Member order matters here. The cell is declared last, so its initializer can use the list and
// the host, and it is destroyed first, while the quests and descriptions it was given still exist.
class QuestCell : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(meta.LoadSample()); }

  // A quest of the list item 77 with the given parts.
  QuestClient& Quest(const QuestSetup& s) {
    auto d = std::make_unique<QuestDescription>();
    d->Visual = std::make_unique<QuestDescription::QuestVisualDescription>();
    d->Visual->Title = "quest/title";
    d->Visual->IconBackColor = 0x11223344u;
    for (int32_t i = 0; i < s.goTo; ++i) d->Visual->GoTo.push_back(std::make_unique<Yal::WhereToFindItem>());
    d->DropItems = std::make_unique<Yal::DropItems>();
    // Counts grow by ten per reward (10, 20, 30 and so on), so a count read from a cell tells
    // which reward landed in it.
    for (int32_t i = 0; i < s.rewards; ++i) d->DropItems->Items.push_back(std::make_unique<Yal::DropItem>(13, 10 * (i + 1)));
    d->IsAdvertisementQuest = s.video;
    d->ForceCompletePrice = std::make_unique<Yal::Price>();
    // A free quest still has a price object, only with no entry in it; the pointer is never null
    // here.
    if (s.price > 0) d->ForceCompletePrice->Add(51, s.price);
    auto q = std::make_unique<QuestClient>();
    q->Guid = "5f0c-quest";
    q->State = s.state;
    if (s.target) {
      QuestClient::AccumulatorClient a;
      auto r = std::make_unique<Yal::CraftCountAccumulatorRequirement>();
      r->Count = *s.target;
      a.Requirement = std::move(r);
      a.CurrentValue = s.current;
      q->Accumulators.push_back(std::move(a));
    }
    // The quest keeps a raw pointer into the description. Moving the unique_ptr into the vector
    // below leaves the object at the same address, so the pointer holds, even when the vector
    // grows.
    q->description = d.get();
    q->questsListItem = &list;
    descriptions.push_back(std::move(d));
    quests.push_back(std::move(q));
    // Earlier quests stay in the vector until the test ends, so a cell can be given a new quest
    // without the last one dying under it.
    return *quests.back();
  }
  bool Shown(ArvButton* b) { return HelperExtension::IsVisible(b->element()); }

  Testing::LogCapture log;
  Testing::App::MetaRig meta;
  Testing::Ui::UiRig ui;
  ArvBaseWindow host{"QuestHost"};
  QuestsList list;
  std::vector<std::unique_ptr<QuestDescription>> descriptions;
  std::vector<std::unique_ptr<QuestClient>> quests;
  // This runs while the fixture is constructed, so before SetUp loads the sample. The list gets
  // its id first, and the cell is retained once before any test calls Init.
  std::unique_ptr<QuestsScrollItem> cell = [this] {
    list.ItemId = ItemID(77);
    auto c = std::make_unique<QuestsScrollItem>(host.root(), "quest", host, 3);
    c->OnRetain();
    return c;
  }();
};

// Both ends are capped and the label drops the fraction while the bar keeps it: 42.9 of 100 reads
// "42/100" with the bar at 0.429. A zero target counts as full, and a quest with no accumulator
// hides the group.
TEST_F(QuestCell, ProgressIsCappedAtTheTarget) {
  struct Case {
    std::optional<double> target;
    double current;
    const char* label;
    float bar;
    bool shown;
  };
  const Case cases[] = {
      {100.0, 150.7, "100/100", 1.0f, true}, {100.0, 42.9, "42/100", 0.429f, true}, {100.0, -3.0, "0/100", 0.0f, true},
      {0.0, 5.0, "0/0", 1.0f, true},          {std::nullopt, 5.0, "", 0.0f, false},
  };
  // One cell serves all the cases, so each Init must also overwrite what the previous case left
  // behind.
  for (const Case& c : cases) {
    QuestSetup s;
    s.target = c.target;
    s.current = c.current;
    cell->Init(Quest(s));
    EXPECT_EQ(HelperExtension::IsVisible(*cell->progressGroup), c.shown) << c.label;
    if (!c.shown) continue;
    EXPECT_EQ(cell->progressBarLabel->text, c.label);
    EXPECT_NEAR(cell->progressBarWidget->Progress(), std::clamp(c.bar, 0.0f, 1.0f), 0.001f) << c.label;
  }
}

// State wins over the other parts: once completed or collected, neither price, place nor video
// shows its button. While active, a video quest shows the video button alone, even with a price
// and a place.
TEST_F(QuestCell, ButtonsByStateAndPrice) {
  struct Case {
    const char* what;
    QuestSetup setup;
    bool goTo, goToEnabled, skip, video, collect, collected;
  };
  auto setup = [](bool video, int32_t goTo, int32_t price, State state) {
    QuestSetup s;
    s.video = video;
    s.goTo = goTo;
    s.price = price;
    s.state = state;
    return s;
  };
  const Case cases[] = {
      {"free, nowhere to go", setup(false, 0, 0, State::Active), false, false, false, false, false, false},
      {"priced, nowhere to go", setup(false, 0, 20, State::Active), true, false, true, false, false, false},
      {"free with a place", setup(false, 1, 0, State::Active), true, true, false, false, false, false},
      {"a video quest", setup(true, 1, 20, State::Active), false, false, false, true, false, false},
      {"completed", setup(false, 1, 20, State::Completed), false, false, false, false, true, false},
      {"collected", setup(true, 1, 20, State::Collected), false, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    cell->Init(Quest(c.setup));
    EXPECT_EQ(Shown(cell->goToButton), c.goTo) << c.what;
    // Whether the button is enabled is compared only when it should be visible; the table's value
    // for a hidden one means nothing.
    if (c.goTo) {
      EXPECT_EQ(cell->goToButton->Enable(), c.goToEnabled) << c.what;
    }
    EXPECT_EQ(Shown(cell->skipButton), c.skip) << c.what;
    EXPECT_EQ(Shown(cell->rewardedVideoButton), c.video) << c.what;
    EXPECT_EQ(Shown(cell->completeButton), c.collect) << c.what;
    EXPECT_EQ(HelperExtension::IsVisible(*cell->collectedGroup), c.collected) << c.what;
  }
}

TEST_F(QuestCell, RewardsFillTheFixedCells) {
  QuestSetup five;
  five.rewards = 5;
  cell->Init(Quest(five));
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(cell->RewardShown(i)) << i;
  // The third cell holds the third reward, 10 * (2 + 1) = 30; the fourth and fifth have no cell.
  EXPECT_EQ(cell->rewardElements[2]->_itemWithCount->count, 30);
  // Going from five rewards to one proves that Init hides the cells the new quest does not fill.
  QuestSetup one;
  cell->Init(Quest(one));
  EXPECT_TRUE(cell->RewardShown(0));
  EXPECT_FALSE(cell->RewardShown(1));
  EXPECT_FALSE(cell->RewardShown(2));
  QuestSetup none;
  none.rewards = 0;
  cell->Init(Quest(none));
  EXPECT_FALSE(HelperExtension::IsVisible(*cell->rewardGroup));
  cell->OnRelease();
  EXPECT_FALSE(cell->RewardShown(0));
}

// The video button asks for placement 8 with the list and the quest's id.
TEST_F(QuestCell, TheVideoNamesTheListAndTheQuest) {
  std::vector<Client::Hooks::RewardedVideoContext> asked;
  // The handler is reached through a shared reference, and the replacement captures a local
  // vector, so the old one is kept to be put back.
  auto previous = RewardsPopup::RewardedVideo();
  RewardsPopup::RewardedVideo() = [&](const Client::Hooks::RewardedVideoContext& c, std::function<void()> done) {
    EXPECT_FALSE(done);
    asked.push_back(c);
  };
  QuestSetup s;
  s.video = true;
  cell->Init(Quest(s));
  cell->OnVideoClick();
  // Restored ahead of the ASSERT, which returns from the test on failure and would otherwise leave
  // a handler pointing at a dead local.
  RewardsPopup::RewardedVideo() = previous;
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].PlacementIndex, 8);
  // The quest list's item id travels in the building field, while the hero task id stays invalid.
  EXPECT_EQ(asked[0].BuildingItemId, ItemID(77));
  EXPECT_FALSE(asked[0].HeroTaskId.IsValid());
  EXPECT_EQ(asked[0].QuestId, std::optional<std::string>("5f0c-quest"));
}

}  // namespace quest_views_test
