#pragma once

// The checked-in model-hash lists: each protocol's table is a list of
// MODEL_HASH(name, hash) lines behind MODEL_HASHES_PROTOCOL(hash), written by
// tools/modelhashes from the protocol class and read by the protocol's
// version class at build time. A layer that adds a protocol registers its
// list here (and links its layer into the tool).

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "net/protocol/ModelHashes.h"
#include "net/protocol/Protocol.h"

namespace NewProtocol {

struct HashListDescriptor {
  // The protocol class's short name, as the tool is asked for it.
  std::string Protocol;
  // Relative to the repository root.
  std::string ListPath;
  // The protocol's info over a table.
  std::function<ProtocolInfoPtr(const IModelsHashDB&)> Info;
  // The table built from the checked-in list and the hash written with it.
  std::function<const ModelsHashDB&()> CheckedIn;
  std::string CheckedInProtocolHash;
  // A table kept before its protocol class exists: the (name, hash) of its
  // models as they are now, in any order, instead of Info; its protocol
  // hash stays empty.
  std::function<std::vector<std::pair<std::string, std::string>>()> Models;
};

class HashLists {
 public:
  using Entries = std::vector<std::pair<std::string, std::string>>;

  // A descriptor for a protocol class and its version class.
  template <class TProtocol, class TVersion>
  static HashListDescriptor Describe(std::string protocolName) {
    return HashListDescriptor{std::move(protocolName), TVersion::LIST_PATH,
                              [](const IModelsHashDB& table) { return Protocol::GetProtocolInfo<TProtocol>(table); },
                              [] { return std::cref(TVersion::TypeHashes()); }, TVersion::PROTOCOL_HASH, {}};
  }

  // Refused (false) for a protocol name registered already, except that a
  // descriptor with Info replaces one of the same name kept with Models.
  static bool Register(HashListDescriptor descriptor);
  static std::vector<HashListDescriptor> All();

  // Every factory and non-factory model of the protocol with its hash as
  // computed now, ordinal by name, each once.
  static Entries Compute(const HashListDescriptor& descriptor);
  // The protocol hash over those entries.
  static std::string ProtocolHashOf(const HashListDescriptor& descriptor, const Entries& entries);
  // The list file's text.
  static std::string Render(const HashListDescriptor& descriptor, const Entries& entries,
                            const std::string& protocolHash);
  // One line per difference between the checked-in list and the models as
  // they are: a model whose hash drifted, one missing from the list, one
  // the protocol no longer has, and a protocol hash that differs (with Info).
  static std::vector<std::string> Drift(const HashListDescriptor& descriptor);
};

// The network stack's lists (the relay battle protocol); idempotent.
void RegisterNetHashLists();

}  // namespace NewProtocol
