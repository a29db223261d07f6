#include "net/protocol/HashLists.h"

#include <algorithm>
#include <mutex>

#include "net/protocol/BattleYalProtocol.h"
#include "serializer/naming/ModelNames.h"

namespace NewProtocol {

using Serializer::ModelNames;

namespace {

struct Registry {
  std::mutex Lock;
  std::vector<HashListDescriptor> Lists;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

bool HashLists::Register(HashListDescriptor descriptor) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.Lock);
  for (HashListDescriptor& d : r.Lists) {
    if (d.Protocol != descriptor.Protocol) continue;
    // A list kept before its protocol class existed gives way to the class.
    if (d.Models && !d.Info && descriptor.Info) {
      d = std::move(descriptor);
      return true;
    }
    return false;
  }
  r.Lists.push_back(std::move(descriptor));
  return true;
}

std::vector<HashListDescriptor> HashLists::All() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.Lock);
  return r.Lists;
}

HashLists::Entries HashLists::Compute(const HashListDescriptor& descriptor) {
  ModelsHashDB db;
  if (descriptor.Models) {
    for (auto& [name, hash] : descriptor.Models()) db.Add(name, hash);
  } else {
    const ProtocolInfoPtr info = descriptor.Info(VoidHashDB::Instance());
    for (const TypeHandle& type : info->FactoryModels) HashDbBuilder::Append(db, type);
    for (const TypeHandle& type : info->NonFactoryModels) HashDbBuilder::Append(db, type);
  }
  Entries entries = db.Entries();
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return ModelNames::OrdinalLess(a.first, b.first); });
  return entries;
}

std::string HashLists::ProtocolHashOf(const HashListDescriptor& descriptor, const Entries& entries) {
  if (!descriptor.Info) return std::string();
  ModelsHashDB db;
  for (const auto& [name, hash] : entries) db.Add(name, hash);
  return descriptor.Info(db)->Hash;
}

std::string HashLists::Render(const HashListDescriptor& descriptor, const Entries& entries,
                              const std::string& protocolHash) {
  std::string text;
  text += "// Written by tools/modelhashes (model_hashes --write " + descriptor.Protocol + "): the\n";
  text += "// model hashes of the protocol and the protocol hash over them. Do not edit\n";
  text += "// by hand: a change of a model's serialization shows here as a new hash.\n";
  text += "MODEL_HASHES_PROTOCOL(\"" + protocolHash + "\")\n";
  for (const auto& [name, hash] : entries) text += "MODEL_HASH(\"" + name + "\", \"" + hash + "\")\n";
  return text;
}

std::vector<std::string> HashLists::Drift(const HashListDescriptor& descriptor) {
  std::vector<std::string> lines;
  const Entries now = Compute(descriptor);
  const ModelsHashDB& listed = descriptor.CheckedIn();
  std::string hash;
  for (const auto& [name, value] : now) {
    if (!listed.TryGetHash(std::string_view(name), hash)) {
      lines.push_back(name + ": not in the list");
    } else if (hash != value) {
      lines.push_back(name + ": listed " + hash + ", now " + value);
    }
  }
  for (const auto& entry : listed.Entries()) {
    const auto& name = entry.first;
    const bool known = std::any_of(now.begin(), now.end(), [&](const auto& e) { return e.first == name; });
    if (!known) lines.push_back(name + ": listed, but the protocol has no such model");
  }
  // Without the protocol class there is no protocol hash to compare.
  const std::string protocolHash = ProtocolHashOf(descriptor, now);
  if (descriptor.Info && protocolHash != descriptor.CheckedInProtocolHash) {
    lines.push_back("protocol hash: listed " + descriptor.CheckedInProtocolHash + ", now " + protocolHash);
  }
  return lines;
}

void RegisterNetHashLists() {
  static std::once_flag once;
  std::call_once(once, [] {
    using BattleRelayServer::Protocol::BattleYalProtocol;
    using BattleRelayServer::Protocol::BattleYalProtocolVersion;
    HashLists::Register(HashLists::Describe<BattleYalProtocol, BattleYalProtocolVersion>("BattleYalProtocol"));
  });
}

}  // namespace NewProtocol
