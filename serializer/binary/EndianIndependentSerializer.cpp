/*
 * Works out how this host stores multi-byte values and keeps one writer and one reader for each of
 * six primitive types. The first call to Holder runs ProbeHost, which turns the stored bytes of
 * known values into digit strings, and Select, which maps each string to a codec pair. The
 * accessors and debugLog then share that one table. A digit string of neither order raises
 * std::runtime_error, so no partly filled table is kept.
 */
#include "serializer/binary/EndianIndependentSerializer.h"

#include <stdexcept>

#include "core/TypeName.h"

namespace Serializer::BinarySerializer {

namespace {

// Descriptor "01" means the least significant byte is stored first, so a plain copy already gives
// the wire order; "10" needs the reversed pair. Writer and reader are set in the same branch and
// so agree on the order.
template <class TMemoryWriter, class TMemoryReader, class TReversedWriter, class TReversedReader, class W, class R>
void Choose(const std::string& descriptor, std::string_view memoryOrder, std::string_view reversedOrder,
            std::string_view typeName, std::unique_ptr<W>& writer, std::unique_ptr<R>& reader) {
  if (descriptor == memoryOrder) {
    writer = std::make_unique<TMemoryWriter>();
    reader = std::make_unique<TMemoryReader>();
  } else if (descriptor == reversedOrder) {
    writer = std::make_unique<TReversedWriter>();
    reader = std::make_unique<TReversedReader>();
  } else {
    EndianIndependentSerializer::_errorUnexpectedBytesOrder(typeName, descriptor);
  }
}

template <class T>
void AppendLine(std::string& out, const T& codec) {
  // typeid on a reference to a polymorphic object yields its dynamic type, so the line names the
  // chosen codec, not its interface.
  out += Shared::TypeNameOf(typeid(codec));
  out += '\n';
}

}  // namespace

// Bytes {3, 2, 1, 0} give "3210". A value not below the byte count matches no index and raises, as
// 4 does in {0, 4}. Duplicates pass here: {0, 0} gives "00", which Choose then rejects.
std::string EndianIndependentSerializer::_determineBytesString(const std::vector<uint8_t>& bytes) {
  std::string text;
  text.reserve(7);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bool found = false;
    for (size_t j = 0; j < bytes.size(); ++j) {
      if (bytes[i] == j) {
        text += std::to_string(j);
        found = true;
        break;
      }
    }
    if (!found) throw std::runtime_error("Can't determine bytes order");
  }
  return text;
}

void EndianIndependentSerializer::_errorUnexpectedBytesOrder(std::string_view typeName, std::string_view bytesOrder) {
  throw std::runtime_error("Unexpected bytes order of type '" + std::string(typeName) + "' - '" +
                           std::string(bytesOrder) + "'");
}

EndianIndependentSerializer::Descriptors EndianIndependentSerializer::ProbeHost() {
  // In each probe value the byte of significance k holds k.
  ManagedUnions2 u2;
  u2.SetCharValue(char16_t(0x0100));
  ManagedUnions8 u8;
  u8.SetLongValue(0x0706050403020100LL);
  ManagedUnions4 u4;
  u4.SetIntValue(0x03020100);
  Descriptors d;
  // Types of equal width share a probe, so Double takes the order found for a 64-bit integer and
  // Float that of a 32-bit one.
  d.Char = _determineBytesString(u2.Bytes());
  d.Double = _determineBytesString(u8.Bytes());
  d.Float = _determineBytesString(u4.Bytes());
  d.Int = _determineBytesString(u4.Bytes());
  d.Long = _determineBytesString(u8.Bytes());
  d.Short = _determineBytesString(u2.Bytes());
  return d;
}

EndianIndependentSerializer::Codecs EndianIndependentSerializer::Select(const Descriptors& d) {
  Codecs c;
  // The memory-order pair comes before the reversed pair; both fit the same interfaces, so
  // swapping them would compile and reverse the wire bytes.
  Choose<CharWriter_01, CharReader_01, CharWriter_10, CharReader_10>(d.Char, "01", "10", "char16_t", c.CharWriter,
                                                                     c.CharReader);
  Choose<DoubleWriter_01234567, DoubleReader_01234567, DoubleWriter_76543210, DoubleReader_76543210>(
      d.Double, "01234567", "76543210", "double", c.DoubleWriter, c.DoubleReader);
  Choose<FloatWriter_0123, FloatReader_0123, FloatWriter_3210, FloatReader_3210>(d.Float, "0123", "3210", "float",
                                                                                 c.FloatWriter, c.FloatReader);
  Choose<IntWriter_0123, IntReader_0123, IntWriter_3210, IntReader_3210>(d.Int, "0123", "3210", "int32_t",
                                                                         c.IntWriter, c.IntReader);
  Choose<LongWriter_01234567, LongReader_01234567, LongWriter_76543210, LongReader_76543210>(
      d.Long, "01234567", "76543210", "int64_t", c.LongWriter, c.LongReader);
  Choose<ShortWriter_01, ShortReader_01, ShortWriter_10, ShortReader_10>(d.Short, "01", "10", "int16_t",
                                                                         c.ShortWriter, c.ShortReader);
  return c;
}

const EndianIndependentSerializer::Codecs& EndianIndependentSerializer::Holder() {
  // Initialisation of a local static is thread-safe, and if it raises, the next call tries again.
  static const Codecs codecs = Select(ProbeHost());
  return codecs;
}

std::string EndianIndependentSerializer::debugLog() {
  const Codecs& c = Holder();
  std::string text = "Using readers/writers of type:\n";
  // Select has filled every pointer or raised, so these dereferences need no null check.
  AppendLine(text, *c.CharWriter);
  AppendLine(text, *c.CharReader);
  AppendLine(text, *c.DoubleWriter);
  AppendLine(text, *c.DoubleReader);
  AppendLine(text, *c.FloatWriter);
  AppendLine(text, *c.FloatReader);
  AppendLine(text, *c.IntWriter);
  AppendLine(text, *c.IntReader);
  AppendLine(text, *c.LongWriter);
  AppendLine(text, *c.LongReader);
  AppendLine(text, *c.ShortWriter);
  AppendLine(text, *c.ShortReader);
  return text;
}

}  // namespace Serializer::BinarySerializer
