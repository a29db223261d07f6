// The store and mail screens' updates.
//
// MailPush1000: a push of 1,000 updated messages applied to the mailbox and
// the open mail window rebuilt (newest first, equal dates by higher id).
// The peer: a hand-written std::unordered_map update of the same messages
// and the same order built into a reserved vector. The messages themselves
// are made outside the timed part (the protocol reader makes them); the
// allocations counted are those of applying and rebuilding: for ours none
// (change records and rows are pooled, the cells' age texts written in
// place from texts localized when the window opened).
//
// BankTab200: the bank's tab of 200 store entries switched away and back
// and its list refreshed; no peer (floor); no allocation at all (the
// entries' texts are localized once per opening, sorted without a scratch
// buffer; the sprite loads of the cells in view reuse the path buffers of
// the loads they replace).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "bench/BenchSupport.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/mail/MailWindow.h"
#include "client/ui/mail/PlayerMail.h"
#include "client/ui/store/BankWindow.h"
#include "meta/models/MailModels.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/StoreScreensWork.h"
#include "testing/ui/UiRig.h"

namespace {

using namespace Client::UI;
namespace MM = Meta::Common::Yal::MailMessages;
using UpdateType = Meta::Common::Yal::Updates::UpdateType;

constexpr int32_t MESSAGES = 1000;

MM::MailMessagesUpdates Push(UpdateType type, int32_t round) { return Testing::Ui::MailPush(type, round, MESSAGES); }

// ---- the peer

struct PeerMail {
  std::unordered_map<int32_t, std::unique_ptr<MailMessageClient>> byId;
  std::vector<const MailMessageClient*> rows;
  PeerMail() {
    byId.reserve(2 * MESSAGES);
    rows.reserve(MESSAGES);
  }
  void Apply(MM::MailMessagesUpdates& push) {
    for (auto& entry : push.List) {
      std::unique_ptr<MailMessageClient>& message = entry.Value;
      const int32_t id = message->Id.mId;
      if (entry.UpdateType == UpdateType::Delete) {
        byId.erase(id);
      } else {
        byId[id] = std::move(message);
      }
    }
    rows.clear();
    for (const auto& [id, message] : byId) rows.push_back(message.get());
    std::sort(rows.begin(), rows.end(), [](const MailMessageClient* a, const MailMessageClient* b) {
      return a->SendDate != b->SendDate ? a->SendDate > b->SendDate : a->Id.mId > b->Id.mId;
    });
  }
};

// ---- ours

struct OurMail {
  Testing::App::MetaRig meta;
  Testing::Ui::UiRig ui;
  MailWindow* window = nullptr;
  bool ready = false;
  OurMail() {
    ready = meta.LoadSample();
    MailScreens::Mail().Deactivate();
    auto first = Push(UpdateType::Add, 0);
    MailScreens::Mail().OnMailMessagesUpdate(first);
    ui.Manager().Open(WindowList::MailWindow);
    ui.Run(0.5f);
    window = ui.Manager().SearchWindow<MailWindow>(WindowList::MailWindow);
  }
  ~OurMail() {
    MM::MailMessagesUpdates gone;
    for (int32_t i = 1; i <= MESSAGES; ++i) gone.List.emplace_back(UpdateType::Delete, Testing::Ui::MailMessage(i, 0));
    MailScreens::Mail().OnMailMessagesUpdate(gone);
  }
};

bool SameOrder(const std::vector<const MailMessageClient*>& ours, const std::vector<const MailMessageClient*>& peer) {
  if (ours.size() != peer.size()) return false;
  for (size_t i = 0; i < ours.size(); ++i) {
    if (ours[i]->Id != peer[i]->Id || ours[i]->SendDate != peer[i]->SendDate) return false;
  }
  return true;
}

void MailOurs(benchmark::State& state) {
  OurMail our;
  PeerMail peer;
  auto a = Push(UpdateType::Add, 0);
  peer.Apply(a);
  auto u = Push(UpdateType::Update, 1);
  MailScreens::Mail().OnMailMessagesUpdate(u);
  auto b = Push(UpdateType::Update, 1);
  peer.Apply(b);
  const bool same = our.ready && our.window != nullptr && SameOrder(our.window->MailMessages(), peer.rows);
  if (!BenchSupport::Check(state, same, "both sides order the same messages")) return;
  uint64_t allocations = 0;
  int32_t round = 2;
  for (auto _ : state) {
    state.PauseTiming();
    auto push = Push(UpdateType::Update, round++ % 2);
    state.ResumeTiming();
    const uint64_t before = BenchSupport::ThreadAllocations();
    MailScreens::Mail().OnMailMessagesUpdate(push);
    allocations += BenchSupport::ThreadAllocations() - before;
    benchmark::DoNotOptimize(our.window->MailMessages().data());
    state.PauseTiming();
    // The replaced messages go with the push, outside the timed part.
    { MM::MailMessagesUpdates done = std::move(push); }
    state.ResumeTiming();
  }
  state.counters["allocs/op"] = benchmark::Counter(double(allocations) / double(std::max<int64_t>(state.iterations(), 1)));
}

void MailPeer(benchmark::State& state) {
  PeerMail peer;
  auto a = Push(UpdateType::Add, 0);
  peer.Apply(a);
  uint64_t allocations = 0;
  int32_t round = 2;
  for (auto _ : state) {
    state.PauseTiming();
    auto push = Push(UpdateType::Update, round++ % 2);
    state.ResumeTiming();
    const uint64_t before = BenchSupport::ThreadAllocations();
    peer.Apply(push);
    allocations += BenchSupport::ThreadAllocations() - before;
    benchmark::DoNotOptimize(peer.rows.data());
    state.PauseTiming();
    { MM::MailMessagesUpdates done = std::move(push); }
    state.ResumeTiming();
  }
  state.counters["allocs/op"] = benchmark::Counter(double(allocations) / double(std::max<int64_t>(state.iterations(), 1)));
}

// ---- the bank

void BankTab(benchmark::State& state) {
  Testing::App::MetaRig meta;
  const bool loaded = meta.LoadSample() && meta.UseStore(Testing::Ui::BankStore(200));
  Testing::Ui::UiRig ui;
  ui.Manager().Open(WindowList::BankWindow);
  ui.Run(0.5f);
  auto* bank = ui.Manager().SearchWindow<BankWindow>(WindowList::BankWindow);
  if (bank != nullptr) {
    bank->ForceSelectTab(1);
    ui.Frame();
  }
  const bool ready = loaded && bank != nullptr && bank->ShelfItems().size() == 200;
  if (!BenchSupport::Check(state, ready, "the tab lists its 200 entries")) return;
  // Warm: both tabs once.
  bank->ForceSelectTab(2);
  bank->ForceSelectTab(1);
  BenchSupport::Floor(state);
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    bank->ForceSelectTab(2);
    bank->ForceSelectTab(1);
    benchmark::DoNotOptimize(bank->ShelfItems().data());
  }
}

}  // namespace

BENCHMARK(MailOurs)->Name("MailPush1000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(MailPeer)->Name("MailPush1000/hand")->Unit(benchmark::kMicrosecond);
BENCHMARK(BankTab)->Name("BankTab200/ours")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Store and mail screens against hand-written updates",
                                     {{"MailPush1000/ours", "MailPush1000/hand", 1.5}});
}
