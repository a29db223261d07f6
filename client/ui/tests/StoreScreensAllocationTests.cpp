// Warm updates of the mail window and the bank allocate nothing per
// message or entry: change records, rows and cells are pooled, the cells'
// texts are localized once per opening and written in place. A warm mail
// push allocates nothing at all, nor does a switch of a tab of 200
// entries: the sprite loads of the cells in view reuse the path buffers of
// the loads they replace. The benchmark's work, counted here under the
// sanitizers.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/mail/MailWindow.h"
#include "client/ui/mail/PlayerMail.h"
#include "client/ui/store/BankWindow.h"
#include "core/tests/AllocationProbe.h"
#include "meta/models/MailModels.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/StoreScreensWork.h"
#include "testing/ui/UiRig.h"

namespace store_screens_allocation_test {

using namespace Client::UI;
namespace MM = Meta::Common::Yal::MailMessages;
using UpdateType = Meta::Common::Yal::Updates::UpdateType;

using Testing::Ui::MailPush;

TEST(StoreScreensAllocations, AWarmMailPushAllocatesNothingPerMessage) {
  Testing::LogCapture log;
  Testing::App::MetaRig meta;
  ASSERT_TRUE(meta.LoadSample());
  Testing::Ui::UiRig ui;
  PlayerMail& mail = MailScreens::Mail();
  auto first = MailPush(UpdateType::Add, 0, 1000);
  mail.OnMailMessagesUpdate(first);
  ui.Manager().Open(WindowList::MailWindow);
  ui.Run(0.5f);
  auto* w = ui.Manager().SearchWindow<MailWindow>(WindowList::MailWindow);
  ASSERT_NE(w, nullptr);
  for (int32_t round = 1; round <= 2; ++round) {
    auto warm = MailPush(UpdateType::Update, round, 1000);
    mail.OnMailMessagesUpdate(warm);
  }
  ASSERT_EQ(w->MailMessages().size(), 1000u);
  // Newest first, equal dates by the higher id.
  EXPECT_EQ(w->MailMessages().front()->Id, MailMessageID(1000));
  auto count = [&](int32_t updated) {
    auto push = MailPush(UpdateType::Update, 3, updated);
    AllocationProbe::Scope probe;
    mail.OnMailMessagesUpdate(push);
    return probe.Count();
  };
  const uint64_t all = count(1000);
  EXPECT_EQ(count(500), all);
  EXPECT_EQ(count(1000), all);
  EXPECT_LT(all, 100u);
  EXPECT_EQ(all, 0u);
  auto gone = MailPush(UpdateType::Delete, 0, 1000);
  mail.OnMailMessagesUpdate(gone);
}

TEST(StoreScreensAllocations, AWarmBankTabSwitchAllocatesNothing) {
  Testing::LogCapture log;
  Testing::App::MetaRig meta;
  ASSERT_TRUE(meta.LoadSample());
  ASSERT_TRUE(meta.UseStore(Testing::Ui::BankStore(200)));
  Testing::Ui::UiRig ui;
  ui.Manager().Open(WindowList::BankWindow);
  ui.Run(0.5f);
  auto* bank = ui.Manager().SearchWindow<BankWindow>(WindowList::BankWindow);
  ASSERT_NE(bank, nullptr);
  bank->ForceSelectTab(1);
  ASSERT_EQ(bank->ShelfItems().size(), 200u);
  for (int32_t i = 0; i < 2; ++i) {
    bank->ForceSelectTab(2);
    bank->ForceSelectTab(1);
  }
  uint64_t count = 0;
  {
    AllocationProbe::Scope probe;
    bank->ForceSelectTab(2);
    bank->ForceSelectTab(1);
    count = probe.Count();
  }
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(bank->ShelfItems().size(), 200u);
  // The switches queue loads for the cells in view only; loads replaced
  // before they started do not pile up.
  ArvWindowResourceHelper* helper = ArvWindowResourceHelper::Instance();
  ASSERT_NE(helper, nullptr);
  const size_t queued = helper->QueueSize();
  for (int32_t i = 0; i < 5; ++i) {
    bank->ForceSelectTab(2);
    bank->ForceSelectTab(1);
  }
  EXPECT_EQ(helper->QueueSize(), queued);
  // A frame runs the queued loads and the cells show their icons.
  ui.Frame();
  ui.Frame();
  EXPECT_EQ(helper->QueueSize(), 0u);
}

}  // namespace store_screens_allocation_test
