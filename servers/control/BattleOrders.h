#pragma once

// What the relay's control channel carries, in the serializer's binary
// form: a battle order (the participants of one battle, each with its
// session key and its battle description) from the match-maker to a relay
// of another process, and the battles that ended since a sequence number
// (each with the result the relay finished it with, or none), back. The
// decoders take bytes from the network: bounded counts and sizes, every
// byte read, a clear error for anything else.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "servers/relay/RelayServer.h"

namespace Servers::Control {

// God and at most four players.
constexpr size_t MAX_PARTICIPANTS = 5;
constexpr size_t MAX_KEY_LENGTH = 128;
constexpr size_t MAX_ORDER_BYTES = 256 * 1024;
// Ends in one answer; the rest comes with the next ask.
constexpr size_t MAX_ENDED = 256;
constexpr size_t MAX_ENDED_BYTES = 4 * 1024 * 1024;

std::vector<uint8_t> EncodeBattleOrder(const std::vector<Relay::RelayParticipant>& participants);
std::optional<std::vector<Relay::RelayParticipant>> DecodeBattleOrder(std::span<const uint8_t> bytes,
                                                                     std::string& error);

struct EndedBattle {
  // Counts up from 1 on the relay; the asker keeps the last it saw.
  int64_t Sequence = 0;
  Relay::BattleId Battle = 0;
  // Null for a battle that failed or that everyone left.
  std::shared_ptr<Shared::Meta::BattleResult> Result;
};

std::vector<uint8_t> EncodeEnded(const std::vector<EndedBattle>& ended);
std::optional<std::vector<EndedBattle>> DecodeEnded(std::span<const uint8_t> bytes, std::string& error);

}  // namespace Servers::Control
