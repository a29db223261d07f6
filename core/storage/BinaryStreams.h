#pragma once

// The raw bytes of a storage file item: fixed-width numbers least significant
// byte first, texts as their byte count in 7-bit groups (low group first, the
// high bit set on every byte but the last) and then their ISO-8859-1 bytes.
// Texts are UTF-8 on our side: characters above U+00FF are written as "?".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Shared::Storage {

// Where a BinaryWriter puts its bytes.
class Stream {
 public:
  virtual ~Stream() = default;
  virtual void Write(const uint8_t* data, size_t count) = 0;
};

// A growable memory buffer.
class MemoryStream final : public Stream {
 public:
  void Write(const uint8_t* data, size_t count) override { mBytes.insert(mBytes.end(), data, data + count); }
  // Every byte written so far.
  const std::vector<uint8_t>& ToArray() const { return mBytes; }

 private:
  std::vector<uint8_t> mBytes;
};

class BinaryWriter {
 public:
  explicit BinaryWriter(std::unique_ptr<Stream> output) : mOutput(std::move(output)) {}
  // The stream written to; never null.
  Stream* BaseStream() const { return mOutput.get(); }

  void WriteByte(uint8_t v) { Put(&v, 1); }
  void WriteSByte(int8_t v) { WriteByte(static_cast<uint8_t>(v)); }
  void WriteBoolean(bool v) { WriteByte(v ? 1 : 0); }
  // One ISO-8859-1 byte; "?" above U+00FF.
  void WriteChar(char16_t v) { WriteByte(v <= 0xFF ? static_cast<uint8_t>(v) : uint8_t('?')); }
  void WriteInt16(int16_t v) { WriteLittle(static_cast<uint16_t>(v), 2); }
  void WriteUInt16(uint16_t v) { WriteLittle(v, 2); }
  void WriteInt32(int32_t v) { WriteLittle(static_cast<uint32_t>(v), 4); }
  void WriteUInt32(uint32_t v) { WriteLittle(v, 4); }
  void WriteInt64(int64_t v) { WriteLittle(static_cast<uint64_t>(v), 8); }
  void WriteUInt64(uint64_t v) { WriteLittle(v, 8); }
  void WriteSingle(float v);
  void WriteDouble(double v);
  // The 7-bit length, then the ISO-8859-1 bytes of the UTF-8 text.
  void WriteString(std::string_view text);
  void WriteBytes(const uint8_t* data, size_t count) { Put(data, count); }
  void WriteBytes(const std::vector<uint8_t>& bytes) { Put(bytes.data(), bytes.size()); }
  // The value's two's-complement bits in 7-bit groups, low group first.
  void Write7BitEncodedInt(int32_t value);

 private:
  void Put(const uint8_t* data, size_t count) { mOutput->Write(data, count); }
  void WriteLittle(uint64_t v, int width);

  std::unique_ptr<Stream> mOutput;
};

// Reads a copy of the bytes it is given. Every read checks what is left:
// reading past the end raises EndOfStreamException and moves nothing.
class BinaryReader {
 public:
  explicit BinaryReader(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}

  size_t Position() const { return mPosition; }
  size_t Remaining() const { return mBytes.size() - mPosition; }
  size_t Length() const { return mBytes.size(); }

  uint8_t ReadByte();
  int8_t ReadSByte() { return static_cast<int8_t>(ReadByte()); }
  bool ReadBoolean() { return ReadByte() != 0; }
  char16_t ReadChar() { return static_cast<char16_t>(ReadByte()); }
  int16_t ReadInt16() { return static_cast<int16_t>(ReadLittle(2)); }
  uint16_t ReadUInt16() { return static_cast<uint16_t>(ReadLittle(2)); }
  int32_t ReadInt32() { return static_cast<int32_t>(ReadLittle(4)); }
  uint32_t ReadUInt32() { return static_cast<uint32_t>(ReadLittle(4)); }
  int64_t ReadInt64() { return static_cast<int64_t>(ReadLittle(8)); }
  uint64_t ReadUInt64() { return ReadLittle(8); }
  float ReadSingle();
  double ReadDouble();
  // A 7-bit length and that many ISO-8859-1 bytes, as UTF-8. A length of
  // more than five groups raises FormatException, a negative one
  // IOException, one beyond the bytes left EndOfStreamException.
  std::string ReadString();
  // Up to `count` bytes: fewer when fewer are left. A negative count raises
  // ArgumentOutOfRangeException.
  std::vector<uint8_t> ReadBytes(int32_t count);
  int32_t Read7BitEncodedInt();

 private:
  uint64_t ReadLittle(int width);

  std::vector<uint8_t> mBytes;
  size_t mPosition = 0;
};

}  // namespace Shared::Storage
