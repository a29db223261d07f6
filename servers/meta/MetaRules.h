#pragma once

// What a meta service plays by beyond its plain answers: the game's rules
// over the players' kept state. The service asks them when a player's
// session comes up, for every request before it answers plainly, and for
// every one-way message; they answer on the session's own thread and push
// what changed through the session. A service without rules answers every
// request with its plain reply and keeps nothing.

#include <memory>
#include <optional>
#include <string>

#include "serializer/binary/IDataStruct.h"

namespace Servers::Meta {

class MetaSession;

// A rule's answer: the reply model (of the declaration's reply type), or a
// failure text the client gets as the request's error.
struct RuleReply {
  std::unique_ptr<Serializer::IDataStruct> Answer;
  std::string Failure;
};

class IMetaRules {
 public:
  virtual ~IMetaRules() = default;
  // The player's session is up: what the player starts with (the items,
  // then the entry into the game).
  virtual void OnPlayerConnected(MetaSession& session) = 0;
  // The answer to request `declaration`, or none for the plain reply.
  virtual std::optional<RuleReply> Answer(MetaSession& session, const std::string& declaration,
                                          const Serializer::IDataStruct& request) = 0;
  virtual void OnMessage(MetaSession& session, const std::string& declaration,
                         const Serializer::IDataStruct& message) = 0;
};

}  // namespace Servers::Meta
