// The protocol serializer: models to bytes with their model id and back,
// the packed form (plain, escaped 9D 00, compressed 9D 9D), failure reports,
// the bound on inflated bytes, and the pooled stream serializers.

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/text/Base64.h"
#include "net/models/ProtocolSerializer.h"
#include "net/models/ValueWrappers.h"
#include "net/transport/layers/ZipLayer.h"
#include "serializer/factory/ModelFactory.h"
#include "testing/LogCapture.h"
#include "testing/WtfCounter.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/Deadline.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ProtocolTesting::Concat;
using namespace Shared::Protocol;

// A model whose id's low byte is the packed mark: its plain bytes start 9D.
class EscapedModel final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(value);
    return true;
  }
  int32_t value = 0;
};
// A model whose writing fails.
class ThrowingModel final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer&) override { throw std::runtime_error("boom"); }
};

constexpr uint16_t ESCAPED_ID = 0x039D;
constexpr uint16_t THROWING_ID = 0x039E;

void EnsureModels() {
  ProtocolTesting::EnsureProtocolModels();
  static const bool added = [] {
    Serializer::ModelFactory::Append(ESCAPED_ID, std::make_unique<Serializer::TypedModelConstructor<EscapedModel>>());
    Serializer::ModelFactory::Append(THROWING_ID, std::make_unique<Serializer::TypedModelConstructor<ThrowingModel>>());
    return true;
  }();
  (void)added;
}

Bytes Compressible(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t('a' + i % 3);
  return b;
}

Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& v : b) v = uint8_t(gen());
  return b;
}

std::unique_ptr<ObjectValueString> LongString(size_t chars) {
  return std::make_unique<ObjectValueString>(std::string(chars, 'q'));
}

TEST(ProtocolSerializerPacking, ChoosesPlainEscapedOrCompressed) {
  EnsureModels();
  // Below 1024 bytes nothing is compressed, however well it would pack.
  const Bytes small = Compressible(1023);
  EXPECT_EQ(ProtocolSerializer::packData(small), small);
  // Plain bytes starting with the mark are escaped.
  Bytes marked = small;
  marked[0] = 0x9D;
  const Bytes escaped = ProtocolSerializer::packData(marked);
  ASSERT_EQ(escaped.size(), marked.size() + 2);
  EXPECT_EQ(escaped[0], 0x9D);
  EXPECT_EQ(escaped[1], 0x00);
  EXPECT_TRUE(std::equal(marked.begin(), marked.end(), escaped.begin() + 2));
  // From 1024 bytes on, what packs smaller is compressed.
  const Bytes big = Compressible(4096);
  const Bytes packed = ProtocolSerializer::packData(big);
  ASSERT_GT(packed.size(), 2u);
  EXPECT_LT(packed.size(), big.size());
  EXPECT_EQ(packed[0], 0x9D);
  EXPECT_EQ(packed[1], 0x9D);
  // What does not pack smaller stays plain, or escaped.
  Bytes noise = Random(2048, 1);
  noise[0] = 0x11;
  EXPECT_EQ(ProtocolSerializer::packData(noise), noise);
  noise[0] = 0x9D;
  const Bytes escapedNoise = ProtocolSerializer::packData(noise);
  EXPECT_EQ(escapedNoise.size(), noise.size() + 2);
  EXPECT_EQ(escapedNoise[1], 0x00);
}

TEST(ProtocolSerializerPacking, ReadsEachFormBack) {
  EnsureModels();
  auto text = LongString(3000);
  const Bytes plain = ProtocolSerializer::toArray(text.get());
  const Bytes packed = ProtocolSerializer::packData(plain);
  ASSERT_EQ(packed[1], 0x9D);
  bool ok = false;
  auto fromPacked = ProtocolSerializer::fromArray<ObjectValueString>(packed, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(fromPacked->value, text->value);
  auto fromPlain = ProtocolSerializer::fromArray<ObjectValueString>(plain, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(fromPlain->value, text->value);

  // A model whose plain bytes start with the mark travels escaped.
  EscapedModel model;
  model.value = 0x01020304;
  const Bytes modelPlain = ProtocolSerializer::toArray(&model);
  ASSERT_EQ(modelPlain, (Bytes{0x9D, 0x03, 0x04, 0x03, 0x02, 0x01}));
  const Bytes modelPacked = ProtocolSerializer::packData(modelPlain);
  EXPECT_EQ(modelPacked, (Bytes{0x9D, 0x00, 0x9D, 0x03, 0x04, 0x03, 0x02, 0x01}));
  auto escaped = ProtocolSerializer::fromArray<EscapedModel>(modelPacked, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(escaped->value, 0x01020304);
  // Behind 9D x (x not 9D) the plain bytes start at offset 2, whatever x is.
  Bytes other = modelPacked;
  other[1] = 0x42;
  EXPECT_EQ(ProtocolSerializer::fromArray<EscapedModel>(other, ok)->value, 0x01020304);

  // Two compressed messages in a row, the second inflating to fewer bytes.
  auto shorter = LongString(1500);
  const Bytes second = ProtocolSerializer::packData(ProtocolSerializer::toArray(shorter.get()));
  ASSERT_EQ(second[1], 0x9D);
  EXPECT_EQ(ProtocolSerializer::fromArray<ObjectValueString>(packed, ok)->value, text->value);
  EXPECT_EQ(ProtocolSerializer::fromArray<ObjectValueString>(second, ok)->value, shorter->value);

  // The segment form reads plain bytes only.
  Bytes framed = Concat({Bytes{0xAA}, plain, Bytes{0xBB}});
  auto fromSegment = ProtocolSerializer::fromArray<ObjectValueString>(
      Shared::ByteArraySegment(&framed, 1, int32_t(plain.size())), ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(fromSegment->value, text->value);
}

TEST(ProtocolSerializerFailures, EmptyInputIsNoFailureGarbageIsReportedOnce) {
  EnsureModels();
  bool ok = false;
  EXPECT_EQ(ProtocolSerializer::fromArray<ObjectValueString>(Bytes{}, ok), nullptr);
  EXPECT_TRUE(ok);
  Bytes none;
  EXPECT_EQ(ProtocolSerializer::fromArray<ObjectValueString>(Shared::ByteArraySegment(none), ok), nullptr);
  EXPECT_TRUE(ok);

  const std::vector<Bytes> bad = {
      {0x9D},                    // a mark with nothing behind it
      {0x01, 0x02},              // an id no model has
      {0xF0, 0x03, 0x05, 0x41},  // a string cut short
      {0x9D, 0x9D, 0xFF, 0xFF},  // damaged compressed data
  };
  for (const Bytes& input : bad) {
    WtfCounter wtf;
    EXPECT_EQ(ProtocolSerializer::fromArray<ObjectValueString>(input, ok), nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(wtf.Count(), 1u);
  }
}

TEST(ProtocolSerializerFailures, ReportShowsAtMostSixtyFourInputBytes) {
  EnsureModels();
  Testing::LogCapture log;
  Bytes garbage(1000, 0x7A);
  garbage[0] = 0x01;
  bool ok = true;
  ProtocolSerializer::fromArray<ObjectValueString>(garbage, ok);
  EXPECT_FALSE(ok);
  const std::string shown = Shared::Text::Base64::Encode(garbage.data(), 64);
  const std::string whole = Shared::Text::Base64::Encode(garbage);
  bool found = false;
  for (const std::string& text : log.Texts()) {
    if (text.find("Failed to deserialize struct of type") == std::string::npos) continue;
    found = true;
    EXPECT_NE(text.find(shown + "... (1000 bytes)"), std::string::npos) << text;
    EXPECT_EQ(text.find(whole), std::string::npos);
    EXPECT_NE(text.find("Encoder: "), std::string::npos);
  }
  EXPECT_TRUE(found);
}

TEST(ProtocolSerializerFailures, InflationIsBoundedAndTheInflaterRecovers) {
  const Testing::Deadline deadline("the inflation bound of a protocol message");
  EnsureModels();
  using Transport::Transports::Zip::ZipInfo;
  const size_t previous = ZipInfo::MaxInflatedSize();
  auto huge = LongString(20000);
  const Bytes packedHuge = ProtocolSerializer::packData(ProtocolSerializer::toArray(huge.get()));
  auto fine = LongString(1200);
  const Bytes packedFine = ProtocolSerializer::packData(ProtocolSerializer::toArray(fine.get()));
  ZipInfo::SetMaxInflatedSize(8192);
  bool ok = true;
  {
    WtfCounter wtf;
    EXPECT_EQ(ProtocolSerializer::fromArray<ObjectValueString>(packedHuge, ok), nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(wtf.Count(), 1u);
  }
  // The thread's inflater was reset: the next message reads.
  EXPECT_EQ(ProtocolSerializer::fromArray<ObjectValueString>(packedFine, ok)->value, fine->value);
  EXPECT_TRUE(ok);
  // So after damaged data, and after a message cut in the middle of a block.
  ProtocolSerializer::fromArray<ObjectValueString>(Bytes{0x9D, 0x9D, 0x00, 0x01}, ok);
  Bytes cut(packedFine.begin(), packedFine.begin() + std::ptrdiff_t(packedFine.size() / 2));
  ProtocolSerializer::fromArray<ObjectValueString>(cut, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(ProtocolSerializer::fromArray<ObjectValueString>(packedFine, ok)->value, fine->value);
  ZipInfo::SetMaxInflatedSize(previous);
}

TEST(ProtocolSerializerFailures, WritingFailuresGiveTheEmptyArray) {
  EnsureModels();
  Testing::LogCapture log;
  ThrowingModel throwing;
  WtfCounter wtf;
  EXPECT_TRUE(ProtocolSerializer::toArray(&throwing).empty());
  EXPECT_EQ(wtf.Count(), 1u);
  bool logged = false;
  for (const std::string& text : log.Texts()) logged = logged || text.find("Exeption during Serializtion: ") != std::string::npos;
  EXPECT_TRUE(logged);
  // The thread's writer is usable afterwards.
  Shared::Protocol::ObjectValueByte byte(uint8_t(3));
  EXPECT_EQ(ProtocolSerializer::toArray(&byte), (Bytes{0xEC, 0x03, 0x03}));
}

TEST(BattleProtocolStreams, CompressedStreamReadsInOrderOnly) {
  EnsureModels();
  auto serializer = BattleProtocol::GetSerializer(true);
  auto deserializer = BattleProtocol::GetDeserializer(true);
  std::vector<Bytes> pieces;
  for (int i = 0; i < 3; ++i) {
    auto text = LongString(size_t(200 + i));
    Shared::ByteArray* piece = serializer->ToArray(text.get());
    pieces.emplace_back(piece->Data().begin(), piece->Data().begin() + piece->Length());
    piece->Release();
  }
  // Later pieces refer to earlier ones: much shorter than the first.
  EXPECT_LT(pieces[2].size(), pieces[0].size());
  for (int i = 0; i < 3; ++i) {
    auto read = deserializer->FromArray<ObjectValueString>(pieces[size_t(i)]);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->value->size(), size_t(200 + i));
  }
  // A fresh deserializer that missed the first pieces fails.
  auto late = std::make_unique<BattleProtocol::Deserializer>();
  late->Setup(true);
  {
    WtfCounter wtf;
    EXPECT_EQ(late->FromArray<ObjectValueString>(pieces[2]), nullptr);
    EXPECT_GE(wtf.Count(), 1u);
  }
  BattleProtocol::ReturnSerializer(serializer);
  EXPECT_EQ(serializer, nullptr);
  BattleProtocol::ReturnDeserializer(deserializer);
  std::unique_ptr<BattleProtocol::Serializer> none;
  BattleProtocol::ReturnSerializer(none);
  EXPECT_EQ(none, nullptr);
  // Taken again, a serializer primes anew: its first piece stands alone.
  auto again = BattleProtocol::GetSerializer(true);
  auto text = LongString(50);
  Shared::ByteArray* piece = again->ToArray(text.get());
  Bytes first(piece->Data().begin(), piece->Data().begin() + piece->Length());
  piece->Release();
  BattleProtocol::Deserializer fresh;
  fresh.Setup(true);
  auto read = fresh.FromArray<ObjectValueString>(first);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->value->size(), 50u);
  BattleProtocol::ReturnSerializer(again);

  // Without compression the pieces are the plain bytes.
  auto plain = BattleProtocol::GetSerializer(false);
  Shared::ByteArray* plainPiece = plain->ToArray(text.get());
  EXPECT_EQ(Bytes(plainPiece->Data().begin(), plainPiece->Data().begin() + plainPiece->Length()),
            ProtocolSerializer::toArray(text.get()));
  plainPiece->Release();
  BattleProtocol::ReturnSerializer(plain);
}

}  // namespace
