/*
 * Turns battle orders and lists of ended battles into bytes and back, for the two ends of the
 * control channel. Each encoder writes a count and then the entries, and its decoder reads the
 * same fields in the same order, so a change to one needs the same change in the other. The
 * decoders check the size first, then the count, then each entry, and at last that no bytes
 * remain. On failure they return nullopt with the reason in `error`, never a partial list.
 */
#include "servers/control/BattleOrders.h"

#include <exception>

#include "battle/common/descriptions/BattleStats.h"
#include "battle/common/protocol/BattleDescription.h"
#include "battle/common/protocol/BattleResults.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/factory/ModelTinyFactory.h"

namespace Servers::Control {

namespace {

// The result's nested models by their place in a table of their own.
Serializer::RegularModelFactory& ResultModels() {
  namespace Common = Shared::Battle::Common;
  // The order of this table is part of the wire format: both processes must list the same models
  // in the same places, or nested models are read as the wrong type. Encoder and decoder share
  // this one factory.
  static Serializer::RegularModelFactory factory({Serializer::TypeHandle::Of<Shared::Meta::BattlePlayerResult>(),
                                                  Serializer::TypeHandle::Of<Shared::Meta::BattleTeamResult>(),
                                                  Serializer::TypeHandle::Of<Common::BattlePlayerStats>(),
                                                  Serializer::TypeHandle::Of<Common::BattleTeamStats>()});
  return factory;
}

// A count read from the wire, within [low, high].
bool ReadCount(Serializer::IBinarySerializer& in, int32_t low, size_t high, int32_t& count) {
  in.Add(count);
  // `low` is 0 or 1 here, so a negative count fails the first test and is never cast. The count is
  // handed back even when refused, for the error text.
  return count >= low && size_t(count) <= high;
}

}  // namespace

std::vector<uint8_t> EncodeBattleOrder(const std::vector<Relay::RelayParticipant>& participants) {
  Serializer::ModelFactory factory;
  Serializer::DataWriter writer(factory);
  int32_t count = int32_t(participants.size());
  writer.Add(count);
  for (const Relay::RelayParticipant& p : participants) {
    std::string key = p.SessionKey;
    writer.Add(key);
    // The flag lets a missing description be written, but DecodeBattleOrder refuses such an order.
    bool present = p.Description != nullptr;
    writer.Add(present);
    if (present) const_cast<Shared::Protocol::BattleDescription&>(*p.Description).Serialize(writer);
  }
  return writer.ToArray();
}

std::optional<std::vector<Relay::RelayParticipant>> DecodeBattleOrder(std::span<const uint8_t> bytes,
                                                                     std::string& error) {
  // Checked before anything is read; it also keeps the casts to int32_t below in range, as the
  // limit is 262144.
  if (bytes.size() > MAX_ORDER_BYTES) {
    error = "a battle order of " + std::to_string(bytes.size()) + " bytes is larger than " +
            std::to_string(MAX_ORDER_BYTES);
    return std::nullopt;
  }
  try {
    Serializer::ModelFactory factory;
    Serializer::DataReader reader(factory, nullptr);
    reader.Reader.Reset(bytes.data(), int32_t(bytes.size()), 0, int32_t(bytes.size()));
    int32_t count = 0;
    if (!ReadCount(reader, 1, MAX_PARTICIPANTS, count)) {
      error = "a battle order names " + std::to_string(count) + " participants (1 to " +
              std::to_string(MAX_PARTICIPANTS) + ")";
      return std::nullopt;
    }
    // Allocated only after the count is known to be 1 to 5, so a forged count cannot ask for a
    // huge vector.
    std::vector<Relay::RelayParticipant> participants(static_cast<size_t>(count));
    for (Relay::RelayParticipant& p : participants) {
      reader.Add(p.SessionKey);
      if (p.SessionKey.empty() || p.SessionKey.size() > MAX_KEY_LENGTH) {
        error = "a battle order holds a session key of " + std::to_string(p.SessionKey.size()) + " bytes";
        return std::nullopt;
      }
      bool present = false;
      reader.Add(present);
      if (!present) {
        error = "a battle order holds a participant without a description";
        return std::nullopt;
      }
      p.Description = std::make_unique<Shared::Protocol::BattleDescription>();
      // The same Serialize that wrote the description reads it here. One that reads but yields no
      // topology is refused as well.
      if (!p.Description->Serialize(reader) || p.Description->Topology() == nullptr) {
        error = "a battle order holds a description that does not read";
        return std::nullopt;
      }
    }
    // Leftover bytes mean that the two sides disagree about the format, so the whole order is
    // refused.
    if (reader.Reader.Remaining() != 0) {
      error = "a battle order has " + std::to_string(reader.Reader.Remaining()) + " bytes after its end";
      return std::nullopt;
    }
    // Errors thrown while reading, as opposed to those checked above, end in the catch below and
    // become a refusal too.
    return participants;
  } catch (const std::exception& e) {
    error = std::string("a battle order does not read: ") + e.what();
    return std::nullopt;
  }
}

std::vector<uint8_t> EncodeEnded(const std::vector<EndedBattle>& ended) {
  Serializer::DataWriter writer(ResultModels());
  int32_t count = int32_t(ended.size());
  writer.Add(count);
  for (const EndedBattle& e : ended) {
    int64_t sequence = e.Sequence;
    int32_t battle = e.Battle;
    // Unlike in a battle order, a missing result is valid here and decodes to a null Result.
    bool present = e.Result != nullptr;
    writer.Add(sequence);
    writer.Add(battle);
    writer.Add(present);
    if (present) e.Result->Serialize(writer);
  }
  return writer.ToArray();
}

std::optional<std::vector<EndedBattle>> DecodeEnded(std::span<const uint8_t> bytes, std::string& error) {
  if (bytes.size() > MAX_ENDED_BYTES) {
    error = "the ended battles' " + std::to_string(bytes.size()) + " bytes are more than " +
            std::to_string(MAX_ENDED_BYTES);
    return std::nullopt;
  }
  try {
    Serializer::DataReader reader(ResultModels(), nullptr);
    reader.Reader.Reset(bytes.data(), int32_t(bytes.size()), 0, int32_t(bytes.size()));
    int32_t count = 0;
    // Zero is allowed: an answer with no ended battles is the usual reply to an early ask.
    if (!ReadCount(reader, 0, MAX_ENDED, count)) {
      error = "the relay names " + std::to_string(count) + " ended battles (0 to " + std::to_string(MAX_ENDED) + ")";
      return std::nullopt;
    }
    std::vector<EndedBattle> ended(static_cast<size_t>(count));
    int64_t last = 0;
    for (EndedBattle& e : ended) {
      bool present = false;
      reader.Add(e.Sequence);
      reader.Add(e.Battle);
      reader.Add(present);
      // Sequences must rise strictly from at least 1, so 4, 7, 7 is refused, and so is a first
      // entry of 0. RemoteRelay::Connect relies on this order when it takes the last entry's
      // sequence as the highest.
      if (e.Sequence <= last) {
        error = "the relay's ended battles are not in order";
        return std::nullopt;
      }
      last = e.Sequence;
      if (present) {
        auto result = std::make_shared<Shared::Meta::BattleResult>();
        if (!result->Serialize(reader)) {
          error = "an ended battle's result does not read";
          return std::nullopt;
        }
        e.Result = std::move(result);
      }
    }
    if (reader.Reader.Remaining() != 0) {
      error = "the ended battles have " + std::to_string(reader.Reader.Remaining()) + " bytes after their end";
      return std::nullopt;
    }
    return ended;
  } catch (const std::exception& e) {
    error = std::string("the ended battles do not read: ") + e.what();
    return std::nullopt;
  }
}

}  // namespace Servers::Control
