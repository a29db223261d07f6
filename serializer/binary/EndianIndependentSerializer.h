#pragma once

// Byte order of the wire: every multi-byte primitive travels least
// significant byte first on every host. The per-type codecs copy storage
// bytes in memory order or reversed; the holder probes the host once and
// keeps the pair that yields the wire order.
//
// The byte back ends do not call through the codec interfaces on their hot
// path: they use Wire::Put/Get, chosen at build time from std::endian, which
// copy the same bytes the probed codecs copy (a test checks that the two
// agree). The interfaces serve the verifier and diagnostics.

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Exceptions.h"

namespace Serializer::BinarySerializer {

class ICharWriter {
 public:
  virtual ~ICharWriter() = default;
  // Stores the value's bytes from startPos; returns startPos + its width.
  virtual int32_t Write(std::vector<uint8_t>& buffer, int32_t startPos, char16_t value) const = 0;
};
class IShortWriter {
 public:
  virtual ~IShortWriter() = default;
  virtual int32_t Write(std::vector<uint8_t>& buffer, int32_t startPos, int16_t value) const = 0;
};
class IIntWriter {
 public:
  virtual ~IIntWriter() = default;
  virtual int32_t Write(std::vector<uint8_t>& buffer, int32_t startPos, int32_t value) const = 0;
};
class ILongWriter {
 public:
  virtual ~ILongWriter() = default;
  virtual int32_t Write(std::vector<uint8_t>& buffer, int32_t startPos, int64_t value) const = 0;
};
class IFloatWriter {
 public:
  virtual ~IFloatWriter() = default;
  virtual int32_t Write(std::vector<uint8_t>& buffer, int32_t startPos, float value) const = 0;
};
class IDoubleWriter {
 public:
  virtual ~IDoubleWriter() = default;
  virtual int32_t Write(std::vector<uint8_t>& buffer, int32_t startPos, double value) const = 0;
};

class ICharReader {
 public:
  virtual ~ICharReader() = default;
  // Takes the value's bytes from bufferPos, advancing it past them.
  virtual char16_t Read(const std::vector<uint8_t>& buffer, int32_t& bufferPos) const = 0;
};
class IShortReader {
 public:
  virtual ~IShortReader() = default;
  virtual int16_t Read(const std::vector<uint8_t>& buffer, int32_t& bufferPos) const = 0;
};
class IIntReader {
 public:
  virtual ~IIntReader() = default;
  virtual int32_t Read(const std::vector<uint8_t>& buffer, int32_t& bufferPos) const = 0;
};
class ILongReader {
 public:
  virtual ~ILongReader() = default;
  virtual int64_t Read(const std::vector<uint8_t>& buffer, int32_t& bufferPos) const = 0;
};
class IFloatReader {
 public:
  virtual ~IFloatReader() = default;
  virtual float Read(const std::vector<uint8_t>& buffer, int32_t& bufferPos) const = 0;
};
class IDoubleReader {
 public:
  virtual ~IDoubleReader() = default;
  virtual double Read(const std::vector<uint8_t>& buffer, int32_t& bufferPos) const = 0;
};

// Unchecked copies for the back ends, which check their bounds first.
namespace Wire {

template <class T>
inline void StoreMemoryOrder(uint8_t* dst, T v) {
  std::memcpy(dst, &v, sizeof(T));
}
template <class T>
inline void StoreReversed(uint8_t* dst, T v) {
  uint8_t b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  for (size_t k = 0; k < sizeof(T); ++k) dst[k] = b[sizeof(T) - 1 - k];
}
template <class T>
inline T LoadMemoryOrder(const uint8_t* src) {
  T v;
  std::memcpy(&v, src, sizeof(T));
  return v;
}
template <class T>
inline T LoadReversed(const uint8_t* src) {
  uint8_t b[sizeof(T)];
  for (size_t k = 0; k < sizeof(T); ++k) b[sizeof(T) - 1 - k] = src[k];
  T v;
  std::memcpy(&v, b, sizeof(T));
  return v;
}

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "mixed-endian hosts are not supported");

// The wire order on this host.
template <class T>
inline void Put(uint8_t* dst, T v) {
  if constexpr (std::endian::native == std::endian::little) StoreMemoryOrder(dst, v);
  else StoreReversed(dst, v);
}
template <class T>
inline T Get(const uint8_t* src) {
  if constexpr (std::endian::native == std::endian::little) return LoadMemoryOrder<T>(src);
  else return LoadReversed<T>(src);
}

}  // namespace Wire

// Codecs with their bounds checked per byte: a write stores the bytes before
// the first one outside and then raises; a read moves the position before it
// takes each byte, so a failed read leaves it one past the failing byte.
template <class Iface, class T, bool Reversed>
class CodecWriter : public Iface {
 public:
  int32_t Write(std::vector<uint8_t>& buffer, int32_t startPos, T value) const final {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    for (size_t k = 0; k < sizeof(T); ++k) {
      const int64_t pos = int64_t(startPos) + int64_t(k);
      if (pos < 0 || pos >= int64_t(buffer.size())) throw Shared::IndexOutOfRangeException();
      buffer[size_t(pos)] = Reversed ? b[sizeof(T) - 1 - k] : b[k];
    }
    return startPos + int32_t(sizeof(T));
  }
};

template <class Iface, class T, bool Reversed>
class CodecReader : public Iface {
 public:
  T Read(const std::vector<uint8_t>& buffer, int32_t& bufferPos) const final {
    uint8_t b[sizeof(T)];
    for (size_t k = 0; k < sizeof(T); ++k) {
      const int64_t pos = bufferPos;
      ++bufferPos;
      if (pos < 0 || pos >= int64_t(buffer.size())) throw Shared::IndexOutOfRangeException();
      b[Reversed ? sizeof(T) - 1 - k : k] = buffer[size_t(pos)];
    }
    T v;
    std::memcpy(&v, b, sizeof(T));
    return v;
  }
};

// The suffix lists the storage bytes in wire order.
class CharWriter_01 final : public CodecWriter<ICharWriter, char16_t, false> {};
class CharWriter_10 final : public CodecWriter<ICharWriter, char16_t, true> {};
class CharReader_01 final : public CodecReader<ICharReader, char16_t, false> {};
class CharReader_10 final : public CodecReader<ICharReader, char16_t, true> {};
class ShortWriter_01 final : public CodecWriter<IShortWriter, int16_t, false> {};
class ShortWriter_10 final : public CodecWriter<IShortWriter, int16_t, true> {};
class ShortReader_01 final : public CodecReader<IShortReader, int16_t, false> {};
class ShortReader_10 final : public CodecReader<IShortReader, int16_t, true> {};
class IntWriter_0123 final : public CodecWriter<IIntWriter, int32_t, false> {};
class IntWriter_3210 final : public CodecWriter<IIntWriter, int32_t, true> {};
class IntReader_0123 final : public CodecReader<IIntReader, int32_t, false> {};
class IntReader_3210 final : public CodecReader<IIntReader, int32_t, true> {};
class FloatWriter_0123 final : public CodecWriter<IFloatWriter, float, false> {};
class FloatWriter_3210 final : public CodecWriter<IFloatWriter, float, true> {};
class FloatReader_0123 final : public CodecReader<IFloatReader, float, false> {};
class FloatReader_3210 final : public CodecReader<IFloatReader, float, true> {};
class LongWriter_01234567 final : public CodecWriter<ILongWriter, int64_t, false> {};
class LongWriter_76543210 final : public CodecWriter<ILongWriter, int64_t, true> {};
class LongReader_01234567 final : public CodecReader<ILongReader, int64_t, false> {};
class LongReader_76543210 final : public CodecReader<ILongReader, int64_t, true> {};
class DoubleWriter_01234567 final : public CodecWriter<IDoubleWriter, double, false> {};
class DoubleWriter_76543210 final : public CodecWriter<IDoubleWriter, double, true> {};
class DoubleReader_01234567 final : public CodecReader<IDoubleReader, double, false> {};
class DoubleReader_76543210 final : public CodecReader<IDoubleReader, double, true> {};

// Byte overlays of the probe: byte k is storage byte k of the value.
struct ManagedUnions2 {
  uint8_t byte0 = 0, byte1 = 0;
  void SetCharValue(char16_t v) { std::memcpy(&byte0, &v, 2); }
  void SetShortValue(int16_t v) { std::memcpy(&byte0, &v, 2); }
  void SetUShortValue(uint16_t v) { std::memcpy(&byte0, &v, 2); }
  std::vector<uint8_t> Bytes() const { return {byte0, byte1}; }
};
struct ManagedUnions4 {
  uint8_t bytes[4] = {};
  void SetIntValue(int32_t v) { std::memcpy(bytes, &v, 4); }
  void SetUIntValue(uint32_t v) { std::memcpy(bytes, &v, 4); }
  void SetFloatValue(float v) { std::memcpy(bytes, &v, 4); }
  std::vector<uint8_t> Bytes() const { return {bytes, bytes + 4}; }
};
struct ManagedUnions8 {
  uint8_t bytes[8] = {};
  void SetLongValue(int64_t v) { std::memcpy(bytes, &v, 8); }
  void SetULongValue(uint64_t v) { std::memcpy(bytes, &v, 8); }
  void SetDoubleValue(double v) { std::memcpy(bytes, &v, 8); }
  std::vector<uint8_t> Bytes() const { return {bytes, bytes + 8}; }
};

class EndianIndependentSerializer {
 public:
  // The twelve codecs, in field order.
  struct Codecs {
    std::unique_ptr<ICharWriter> CharWriter;
    std::unique_ptr<ICharReader> CharReader;
    std::unique_ptr<IDoubleWriter> DoubleWriter;
    std::unique_ptr<IDoubleReader> DoubleReader;
    std::unique_ptr<IFloatWriter> FloatWriter;
    std::unique_ptr<IFloatReader> FloatReader;
    std::unique_ptr<IIntWriter> IntWriter;
    std::unique_ptr<IIntReader> IntReader;
    std::unique_ptr<ILongWriter> LongWriter;
    std::unique_ptr<ILongReader> LongReader;
    std::unique_ptr<IShortWriter> ShortWriter;
    std::unique_ptr<IShortReader> ShortReader;
  };
  // The byte-order descriptors of the six types, in selection order.
  struct Descriptors {
    std::string Char, Double, Float, Int, Long, Short;
  };

  static const ICharWriter& CharWriter() { return *Holder().CharWriter; }
  static const ICharReader& CharReader() { return *Holder().CharReader; }
  static const IDoubleWriter& DoubleWriter() { return *Holder().DoubleWriter; }
  static const IDoubleReader& DoubleReader() { return *Holder().DoubleReader; }
  static const IFloatWriter& FloatWriter() { return *Holder().FloatWriter; }
  static const IFloatReader& FloatReader() { return *Holder().FloatReader; }
  static const IIntWriter& IntWriter() { return *Holder().IntWriter; }
  static const IIntReader& IntReader() { return *Holder().IntReader; }
  static const ILongWriter& LongWriter() { return *Holder().LongWriter; }
  static const ILongReader& LongReader() { return *Holder().LongReader; }
  static const IShortWriter& ShortWriter() { return *Holder().ShortWriter; }
  static const IShortReader& ShortReader() { return *Holder().ShortReader; }

  // "Using readers/writers of type:\n" and one line per codec in field order.
  static std::string debugLog();

  // The probe of this host.
  static Descriptors ProbeHost();
  // Chooses the codecs for the descriptors, type by type in selection order;
  // raises on a descriptor of neither order.
  static Codecs Select(const Descriptors& descriptors);
  // For each byte, the significance of the first index holding its value.
  static std::string _determineBytesString(const std::vector<uint8_t>& bytes);
  [[noreturn]] static void _errorUnexpectedBytesOrder(std::string_view typeName, std::string_view bytesOrder);

 private:
  static const Codecs& Holder();
};

}  // namespace Serializer::BinarySerializer
