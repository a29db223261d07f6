#pragma once

// The meta protocol's model table: the hash of every model it can carry
// (TypeHashes, built from the checked-in list that tools/modelhashes
// writes), the factory models the protocol adds beyond its declarations
// (FactoryTypes) and the protocol hash the list was written with. The
// checked-in name list is the table as the server knows it; a build that
// lacks some of its models lists the hashes of those it has.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/protocol/ModelHashes.h"
#include "serializer/binary/StaticTypeInfo.h"
#include "serializer/factory/ModelTinyFactory.h"

namespace Network::Core {

class MetaYalProtocolVersion {
 public:
  // Over the declaration set of the application layer (MetaYalProtocol).
  static const char* const PROTOCOL_HASH;
  // Relative to the repository root.
  static const char* const LIST_PATH;
  static const char* const NAMES_PATH;

  static const NewProtocol::ModelsHashDB& TypeHashes();
  // The generic answer stands here as its two closed forms.
  static const std::vector<Serializer::TypeHandle>& FactoryTypes();
  // Every name of the table, as checked in.
  static const std::vector<std::string>& TableNames();

  // Each model of the table this build has, under its table name (the
  // generic answer once, by one closed form), with its hash as it is now.
  static std::vector<std::pair<std::string, std::string>> ComputeHashes();
  // A factory over FactoryTypes in the ordinal order of their names: a
  // model's index is its position.
  static std::unique_ptr<Serializer::RegularModelFactory> CreateModelFactory();
  static std::vector<Serializer::TypeHandle> SortedFactoryTypes();
  // The item database's records the table may hold, by data-file id.
  static std::vector<std::pair<uint16_t, Serializer::TypeHandle>> RecordTypes();
};

// Registers the meta table with the model-hash tool; idempotent.
void RegisterMetaHashLists();

}  // namespace Network::Core
