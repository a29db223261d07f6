#pragma once

// The file item of the storage tree: a byte sequence, which may be absent,
// written in XML as upper-case hexadecimal. Objects that keep their state in
// such bytes (CRawStorageDataUser) read and write them through the binary
// reader and writer of BinaryStreams.h.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/storage/BinaryStreams.h"
#include "core/storage/StorageValues.h"

namespace Shared::Storage {

class StorageBinary;

// An object whose state lives in the raw bytes of a file item.
class CRawStorageDataUser {
 public:
  virtual ~CRawStorageDataUser() = default;
  // Writes the state into the item (usually through GetRawWriter and SetRawData).
  virtual void Serialize(StorageBinary& outFile) = 0;
  // Reads it back (usually through GetRawReader).
  virtual void Deserialize(StorageBinary& inFile) = 0;

 protected:
  CRawStorageDataUser() = default;
  // For the constructors of derived classes that take a file item: a base
  // constructor cannot reach the derived Deserialize, so they call this
  // last, once the object is complete.
  void ReadFrom(StorageBinary& inFile);
};

class StorageBinary final : public StorageValue<std::optional<std::vector<uint8_t>>> {
 public:
  using Bytes = std::optional<std::vector<uint8_t>>;
  static constexpr std::string_view StorageTag = "file";

  StorageBinary() : StorageValue(eStags::eSTAG_FILE) {}
  explicit StorageBinary(std::string name) : StorageValue(std::move(name), eStags::eSTAG_FILE) {}
  explicit StorageBinary(std::vector<uint8_t> value) : StorageValue(eStags::eSTAG_FILE, std::move(value)) {}
  StorageBinary(std::string name, std::vector<uint8_t> value)
      : StorageValue(std::move(name), eStags::eSTAG_FILE, std::move(value)) {}
  // A named item filled by the data user's Serialize.
  StorageBinary(std::string name, CRawStorageDataUser& dataUser);

  std::string_view Datatag() const override { return StorageTag; }
  StorageItemPtr Clone() const override { return std::make_shared<StorageBinary>(*this); }
  // Hexadecimal digit pairs in either letter case. The empty text gives an
  // absent sequence; an odd length logs "Wrong raw data size: {0}" and gives
  // an absent sequence; a character that is not a hex digit raises FormatException.
  Bytes FromString(std::string_view text) const override;
  // Same length and bytes; two absent sequences are equal, an absent one
  // differs from any present one (even an empty one).
  bool IsEqualValues(const Bytes& a, const Bytes& b) const override { return a == b; }

  // Upper-case hexadecimal, two digits per byte; empty when absent.
  std::string asString() const override;
  int32_t asInt() const override { return 0; }
  uint32_t asUInt() const override { return 0; }
  double asDouble() const override { return 0; }
  float asFloat() const override { return 0; }
  bool asBool() const override { return false; }
  // 0 for an absent sequence; a present one raises InvalidCastException.
  uint8_t asByte() const override;
  int64_t asInt64() const override;
  uint64_t asUInt64() const override;

  // Byte count, 0 when absent.
  int32_t Size() const { return mValue ? static_cast<int32_t>(mValue->size()) : 0; }

  // A reader over a copy of the bytes; none when the sequence is absent.
  std::unique_ptr<BinaryReader> GetRawReader() const;
  // A writer over a new, empty memory buffer.
  static std::unique_ptr<BinaryWriter> GetRawWriter();
  // The value becomes a copy of every byte written to the writer's memory
  // buffer. No writer: "BinaryWriter is null"; a writer over anything but a
  // memory buffer: "Wrong conversion from BinaryWriter to MemoryStream"; in
  // both cases the value stays.
  void SetRawData(const BinaryWriter* bw);

  void SerializeFromDataUser(CRawStorageDataUser& dataUser) { dataUser.Serialize(*this); }
  void DeserializeToDataUser(CRawStorageDataUser& dataUser) { dataUser.Deserialize(*this); }
};

}  // namespace Shared::Storage
