#pragma once

// Where the match-maker forms its battles: a relay that takes a battle's
// participants and tells when the battle ended, in this process
// (LocalRelay over a RelayServer) or in another one (the relay's control
// channel, servers/control).

#include <optional>
#include <string>
#include <vector>

#include "servers/relay/RelayServer.h"

namespace Servers::Relay {

class IBattleRelay {
 public:
  virtual ~IBattleRelay() = default;
  // The battle's id on the relay, or nullopt when it was not taken (an
  // empty or known key, a relay out of reach). `ended` may come on any
  // thread, once.
  virtual std::optional<BattleId> AddBattle(std::vector<RelayParticipant> participants, BattleEnded ended) = 0;
  // The address the battle's peers connect to.
  virtual std::string ClientAddress() const = 0;
};

class LocalRelay final : public IBattleRelay {
 public:
  explicit LocalRelay(RelayServer& relay) : mRelay(relay) {}
  std::optional<BattleId> AddBattle(std::vector<RelayParticipant> participants, BattleEnded ended) override {
    return mRelay.AddBattle(std::move(participants), {}, nullptr, std::move(ended));
  }
  std::string ClientAddress() const override { return mRelay.ClientAddress(); }

 private:
  RelayServer& mRelay;
};

}  // namespace Servers::Relay
