#pragma once

// A stand-in for the transports' typed element buffer: every value is one
// typed element, and primitives are packed (length prefixes are one 32-bit
// element). Lets the tests run the model writer and reader over a back end
// that packs primitives.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "serializer/binary/IBinaryReader.h"
#include "serializer/binary/IBinaryWriter.h"

namespace SerializerTest {

using Element = std::variant<uint8_t, int8_t, bool, char16_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t,
                             float, double, std::vector<uint8_t>>;

class ElementWriter final : public Serializer::BinarySerializer::IManagedWriter {
 public:
  std::vector<Element> Elements;

  void AddByte(uint8_t v) override { Elements.emplace_back(v); }
  void AddSByte(int8_t v) override { Elements.emplace_back(v); }
  void AddBoolean(bool v) override { Elements.emplace_back(v); }
  void AddChar(char16_t v) override { Elements.emplace_back(v); }
  void AddInt16(int16_t v) override { Elements.emplace_back(v); }
  void AddUInt16(uint16_t v) override { Elements.emplace_back(v); }
  void AddInt32(int32_t v) override { Elements.emplace_back(v); }
  void AddUInt32(uint32_t v) override { Elements.emplace_back(v); }
  void AddInt64(int64_t v) override { Elements.emplace_back(v); }
  void AddUInt64(uint64_t v) override { Elements.emplace_back(v); }
  void AddSingle(float v) override { Elements.emplace_back(v); }
  void AddDouble(double v) override { Elements.emplace_back(v); }
  void AddBytes(const std::vector<uint8_t>& bytes) override { Elements.emplace_back(bytes); }
  void AddBytes(const std::vector<uint8_t>& bytes, int32_t from, int32_t count) override {
    Elements.emplace_back(std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + from + count));
  }
  void AddBytes(const uint8_t* bytes, int32_t count) override {
    Elements.emplace_back(std::vector<uint8_t>(bytes, bytes + count));
  }
  int32_t ByteSize() const override { return int32_t(Elements.size()); }
  void Clear() override { Elements.clear(); }
  void WriteTo(std::vector<uint8_t>&, int32_t) const override {}
  bool CanPackPrimitives() const override { return true; }
};

class ElementReader final : public Serializer::BinarySerializer::IManagedReader {
 public:
  std::vector<Element> Elements;
  size_t Position = 0;

  uint8_t ReadByte() override { return Take<uint8_t>(); }
  int8_t ReadSByte() override { return Take<int8_t>(); }
  bool ReadBoolean() override { return Take<bool>(); }
  char16_t ReadChar() override { return Take<char16_t>(); }
  int16_t ReadInt16() override {
    // The element buffer keeps 16-bit values unsigned.
    if (Position < Elements.size() && std::holds_alternative<uint16_t>(Elements[Position]))
      return int16_t(Take<uint16_t>());
    return Take<int16_t>();
  }
  uint16_t ReadUInt16() override { return Take<uint16_t>(); }
  int32_t ReadInt32() override { return Take<int32_t>(); }
  uint32_t ReadUInt32() override { return Take<uint32_t>(); }
  int64_t ReadInt64() override { return Take<int64_t>(); }
  uint64_t ReadUInt64() override { return Take<uint64_t>(); }
  float ReadSingle() override { return Take<float>(); }
  double ReadDouble() override { return Take<double>(); }
  void ReadBytes(std::vector<uint8_t>& out) override {
    std::vector<uint8_t> bytes = Take<std::vector<uint8_t>>();
    if (bytes.size() < out.size()) throw std::runtime_error("Failed to read array element");
    std::copy(bytes.begin(), bytes.begin() + long(out.size()), out.begin());
  }
  void ReadBytes(uint8_t* out, int32_t count) override {
    std::vector<uint8_t> bytes = Take<std::vector<uint8_t>>();
    if (bytes.size() < size_t(count)) throw std::runtime_error("Failed to read array element");
    std::copy(bytes.begin(), bytes.begin() + count, out);
  }
  bool IsEndOfBuffer() const override { return Position >= Elements.size(); }
  bool CanRead(int64_t count, int32_t) const override {
    return count >= 0 && uint64_t(count) <= Elements.size() - Position;
  }
  bool CanReadBytes(int32_t count) const override {
    return Position < Elements.size() && std::holds_alternative<std::vector<uint8_t>>(Elements[Position]) &&
           std::get<std::vector<uint8_t>>(Elements[Position]).size() >= size_t(count);
  }
  bool CanPackPrimitives() const override { return true; }

 private:
  template <class T>
  T Take() {
    if (Position >= Elements.size() || !std::holds_alternative<T>(Elements[Position]))
      throw std::logic_error("Wrong element type");
    return std::get<T>(Elements[Position++]);
  }
};

}  // namespace SerializerTest
