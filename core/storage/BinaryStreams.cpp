/*
 * Turns numbers and texts into little-endian bytes and back. On the writing side everything ends
 * in Put, which hands the bytes to the owned stream; on the reading side the methods share one
 * position in the byte buffer. Values carry no type tag, so they have to be read back in the order
 * and widths in which they were written.
 */
#include "core/storage/BinaryStreams.h"

#include <bit>

#include "core/Exceptions.h"
#include "core/text/Utf16.h"

namespace Shared::Storage {

// The width may be at most 8, the size of the local buffer. Shifting instead of copying memory
// keeps the byte order the same on any host: 0x1234 with width 2 gives 34 12.
void BinaryWriter::WriteLittle(uint64_t v, int width) {
  uint8_t bytes[8];
  for (int i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
  Put(bytes, static_cast<size_t>(width));
}

void BinaryWriter::WriteSingle(float v) { WriteLittle(std::bit_cast<uint32_t>(v), 4); }
void BinaryWriter::WriteDouble(double v) { WriteLittle(std::bit_cast<uint64_t>(v), 8); }

// The unsigned copy makes the shift fill with zeros, so a negative value ends after five bytes
// instead of looping forever. 300 becomes AC 02.
void BinaryWriter::Write7BitEncodedInt(int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  while (v >= 0x80) {
    WriteByte(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  WriteByte(static_cast<uint8_t>(v));
}

// The prefix counts the converted bytes, not the UTF-8 ones, so the whole text is converted before
// anything is written.
void BinaryWriter::WriteString(std::string_view text) {
  std::vector<uint8_t> latin1;
  latin1.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = Utf16::DecodeNext(text, pos);
    latin1.push_back(cp <= 0xFF ? static_cast<uint8_t>(cp) : uint8_t('?'));
  }
  // A text too long for a 32-bit count cannot be read back; no storage item
  // comes near that size.
  if (latin1.size() > static_cast<size_t>(INT32_MAX)) throw ArgumentOutOfRangeException("text");
  Write7BitEncodedInt(static_cast<int32_t>(latin1.size()));
  Put(latin1.data(), latin1.size());
}

uint8_t BinaryReader::ReadByte() {
  if (mPosition >= mBytes.size()) throw EndOfStreamException();
  return mBytes[mPosition++];
}

uint64_t BinaryReader::ReadLittle(int width) {
  if (Remaining() < static_cast<size_t>(width)) throw EndOfStreamException();
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= uint64_t(mBytes[mPosition + size_t(i)]) << (8 * i);
  mPosition += static_cast<size_t>(width);
  return v;
}

float BinaryReader::ReadSingle() { return std::bit_cast<float>(static_cast<uint32_t>(ReadLittle(4))); }
double BinaryReader::ReadDouble() { return std::bit_cast<double>(ReadLittle(8)); }

int32_t BinaryReader::Read7BitEncodedInt() {
  const size_t start = mPosition;
  uint32_t value = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (mPosition >= mBytes.size()) {
      mPosition = start;
      throw EndOfStreamException();
    }
    const uint8_t b = mBytes[mPosition++];
    // The fifth group lands at shift 28, where just its low four bits fit into the word.
    value |= uint32_t(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return static_cast<int32_t>(value);
  }
  mPosition = start;
  throw FormatException("Too many bytes in what should have been a 7-bit encoded Int32.");
}

std::string BinaryReader::ReadString() {
  // Kept so that a failure after the length was read puts the position back in front of the
  // length.
  const size_t start = mPosition;
  const int32_t length = Read7BitEncodedInt();
  if (length < 0) {
    mPosition = start;
    throw IOException("BinaryReader encountered an invalid string length of " + std::to_string(length) +
                      " characters.");
  }
  if (static_cast<size_t>(length) > Remaining()) {
    mPosition = start;
    throw EndOfStreamException();
  }
  std::string text;
  text.reserve(static_cast<size_t>(length));
  // Bytes from 0x80 up take two bytes in UTF-8, so the text can outgrow the reserved size.
  for (int32_t i = 0; i < length; ++i) Utf16::AppendUtf8(text, char32_t(mBytes[mPosition + size_t(i)]));
  mPosition += static_cast<size_t>(length);
  return text;
}

std::vector<uint8_t> BinaryReader::ReadBytes(int32_t count) {
  if (count < 0) throw ArgumentOutOfRangeException("count");
  const size_t n = static_cast<size_t>(count) < Remaining() ? static_cast<size_t>(count) : Remaining();
  std::vector<uint8_t> out(mBytes.begin() + static_cast<ptrdiff_t>(mPosition),
                           mBytes.begin() + static_cast<ptrdiff_t>(mPosition + n));
  mPosition += n;
  return out;
}

}  // namespace Shared::Storage
