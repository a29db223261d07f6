#pragma once

// Model hashes: a 32-digit MD5 per model type that changes whenever the
// type's serialization changes. Each protocol has a table of them; from the
// table and the protocol class both ends compute the protocol hash, and the
// handshake refuses a peer whose hash differs.
//
// A model's hash is ours: the model is read once by a recording serializer
// (every presence flag set, every count 1, reference models by their printed
// name only, value models inline), and the serializer operations it calls,
// in order, are the text whose MD5 is the hash. The tables are checked-in
// lists written by tools/modelhashes; a test recomputes them.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "serializer/binary/IBinarySerializer.h"
#include "serializer/binary/StaticTypeInfo.h"

namespace NewProtocol {

class IModelsHashDB {
 public:
  virtual ~IModelsHashDB() = default;
  virtual bool TryGetHash(std::type_index type, std::string& hash) const = 0;
};

class ModelsHashDB final : public IModelsHashDB {
 public:
  ModelsHashDB() = default;
  ModelsHashDB(const ModelsHashDB&) = delete;
  ModelsHashDB& operator=(const ModelsHashDB&) = delete;
  // Protocol infos computed over this table are forgotten with it.
  ~ModelsHashDB() override;

  // False, changing nothing, when the name is present (the first entry wins).
  bool Add(std::string typeName, std::string typeHash);
  int32_t Count() const { return int32_t(mOrder.size()); }
  // By the type's printed name (a generic instance: its definition's name);
  // false for a type nobody named.
  bool TryGetHash(std::type_index type, std::string& hash) const override;
  bool TryGetHash(std::string_view typeName, std::string& hash) const;
  // Every (name, hash) in the order added.
  const std::vector<std::pair<std::string, std::string>>& Entries() const { return mOrder; }

 private:
  std::unordered_map<std::string, std::string> mHashes;
  std::vector<std::pair<std::string, std::string>> mOrder;
};

// Every lookup succeeds with the empty text.
class VoidHashDB final : public IModelsHashDB {
 public:
  static VoidHashDB& Instance();
  bool TryGetHash(std::type_index, std::string& hash) const override {
    hash.clear();
    return true;
  }
};

// The canonical listing of a model's serialization and its hash.
class ModelHashRecorder {
 public:
  // The serializer operations `type`'s Serialize calls on one reading pass,
  // one per line (a Serialize that raises Shared::NotImplementedException,
  // a model without wire form, ends with the line "NotImplemented"). Raises Shared::InvalidOperationException for a type that
  // cannot be made or whose reference fields have no printed name.
  static std::string Listing(const Serializer::TypeHandle& type);
  // The MD5 of the listing's UTF-8 bytes, 32 lower-case hexadecimal digits.
  static std::string Hash(const Serializer::TypeHandle& type);
};

class HashDbBuilder {
 public:
  // Adds the type's hash under its printed name (an existing entry stays).
  // Value models and types that cannot be made are skipped (false).
  static bool Append(ModelsHashDB& db, const Serializer::TypeHandle& type);
  // Every factory model, then every non-factory model of the protocol
  // (its info computed over the void table).
  template <class TProtocol>
  static void Append(ModelsHashDB& db);
};

namespace Detail {
// Drops the protocol infos computed over `table` (defined with Protocol).
void ForgetProtocolInfos(const IModelsHashDB* table);
}  // namespace Detail

}  // namespace NewProtocol
