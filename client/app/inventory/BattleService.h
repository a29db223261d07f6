#pragma once

// The client's side of the meta server's match-maker for relay battles: the
// request to be queued, and the server's battle-found message turned into
// the start of a relay battle (the mission becomes a co-op mission of the
// message's event, and the battle-start hook gets the relay address and
// the per-battle session key, which stays in memory and has no text form).

#include <cstdint>
#include <functional>
#include <string>

#include "client/app/core/CoreLoopData.h"
#include "meta/models/ArenaModels.h"

namespace ArvMeta {

// What a found relay battle starts with. The key is never written to a log
// or a text; the hook takes it over.
struct RelayBattleStart {
  int64_t PlayerId = 0;
  std::string Address;
  std::string BattleSecretKey;
  Shared::ArvMeta::Items::ItemID GameEventItemId;
};

class BattleService final : public Client::CoreLoop::IDataRootService {
 public:
  using BattleStartHook = std::function<void(RelayBattleStart&)>;

  void Activate(MetaYalProtocol& protocol) override;
  // Forgets the protocol; the handler goes with the old declaration set.
  void Deactivate() override;
  void Clear() override {}
  bool IsActive() const { return _protocol != nullptr; }

  // Sends the queue request and calls onSuccess at once; inactive, only
  // onError runs.
  void EnqueueToMatchMaker(int16_t heroItemDescId, const std::string& mapId, int32_t botsCount, bool startBattle,
                           bool coop, int32_t power, std::function<void()> onSuccess, std::function<void()> onError);

  // The application loop's start of a relay battle (battle loading with a
  // sync battle context); unset, a found battle is logged and dropped.
  void SetBattleStartHook(BattleStartHook hook) { mBattleStart = std::move(hook); }

  // The battle-found message's handling (the protocol's handler).
  void OnBattleFound(Shared::Meta::Common::Pvp::BattleFoundRequest& message);

 private:
  MetaYalProtocol* _protocol = nullptr;
  BattleStartHook mBattleStart;
};

}  // namespace ArvMeta
