/*
 * Builds static data blobs by hand or through BlobWriter, loads them back through
 * CommonDataConstructor and checks what comes out. A blob is a version, a directory of data types
 * with their record tables, one container object and then the raw record bytes. The loader hands
 * out the container through Data() and a record as a stream looked up by type id and one-based
 * number. ExampleBlob supplies reference bytes that several tests compress, cut or patch at fixed
 * offsets, so a layout change shifts those offsets too. The last two tests cover factory
 * registration and loading a data set from a file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "serializer/tools/BlobWriter.h"
#include "serializer/tools/CommonDataContainer.h"
#include "serializer/tools/CommonDataFactory.h"
#include "serializer/tools/DataConstructor.h"
#include "serializer/tools/ZlibInflate.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "testing/serializer/TestModels.h"
#include "testing/TempFolder.h"

using namespace Serializer;
using namespace SerializerTest;

namespace {

// A class container whose fields take k = 4 bytes.
class Container : public IDataStruct {
 public:
  int32_t value = 0;
  bool Serialize(IBinarySerializer& s) override {
    s.Add(value);
    return true;
  }
};

// Has the same Serialize shape as Container but no IDataStruct base, so the blob templates must
// also accept a container that is held by value instead of through a unique_ptr.
struct ValueContainer {
  int16_t a = 0;
  bool Serialize(IBinarySerializer& s) {
    s.Add(a);
    return true;
  }
};

// Gives Container the model id 1 and Item the id 2. The using declaration makes Append callable
// from the tests, which register further ids on an instance.
class GameFactory : public CommonDataFactory {
 public:
  GameFactory() {
    Append(1, std::make_unique<TypedDataConstructor<Container>>());
    Append(2, std::make_unique<TypedDataConstructor<Item>>());
  }
  using CommonDataFactory::Append;
};

// The blob of the layout example: one data type of id 3 with one 8-byte
// record right behind the header.
std::vector<uint8_t> ExampleBlob(IDataStructFactory& factory = TrivialFactory::Instance(), int32_t version = 1) {
  BlobData<Container> blob;
  blob.Container = std::make_unique<Container>();
  blob.Container->value = 0x11223344;
  DataTypeDesc type;
  type.DataTypeId = 3;
  type.DataCount = 1;
  type.DataSize = 8;
  type.refDataPos = std::vector<DataRecord>{{0, 8}};
  blob.DataDesc = std::vector<DataTypeDesc>{type};
  // The first pass only measures the header, 35 bytes with the trivial factory. AppendHeaderSize
  // then moves the start of the record area from 0 to 35 and the second pass writes the final
  // header. The position is a fixed four-byte field, so the corrected value cannot change the
  // measured size.
  DataWriter header(factory);
  blob.Serialize(header);
  blob.AppendHeaderSize(header.ByteSize());
  DataWriter writer(factory);
  blob.Serialize(writer);
  int64_t record = 0x0807060504030201;
  writer.Add(record);
  std::vector<uint8_t> bytes = writer.ToArray();
  // The version is a little-endian int32 at offset 0, so replacing its low byte is enough for
  // small version numbers.
  bytes[0] = uint8_t(version);
  return bytes;
}

using Loader = CommonDataConstructor<Container, GameFactory>;

}  // namespace

TEST(StaticDataBlobTest, LayoutOfTheExample) {
  const auto bytes = ExampleBlob();
  // Read in order: version 1; 02 for a directory of one entry; id 3, count 1, size 8 and start
  // 0x23 = 35 as int32 values; 02 for a table of one record, then its offset 0 and size 8; at
  // offset 30 the marker 01 and the container's value; at offset 35 the eight record bytes.
  EXPECT_EQ(Hex(bytes), "01 00 00 00 02 03 00 00 00 01 00 00 00 08 00 00 00 23 00 00 00 02 00 00 00 00 08 00 00 00 "
                        "01 44 33 22 11 01 02 03 04 05 06 07 08");
  Loader loader(bytes, false);
  ASSERT_TRUE(loader.IsInited());
  ASSERT_NE(loader.Data(), nullptr);
  EXPECT_EQ(loader.Data()->value, 0x11223344);
  IBinarySerializer* stream = loader.GetDataStream(3, 1);
  ASSERT_NE(stream, nullptr);
  int64_t record = 0;
  stream->Add(record);
  EXPECT_EQ(record, 0x0807060504030201);
  // Record numbers start at 1, so with a single record both 2 and 0 miss, as does an unknown type
  // id. A miss gives null and no exception.
  EXPECT_EQ(loader.GetDataStream(3, 2), nullptr);
  EXPECT_EQ(loader.GetDataStream(3, 0), nullptr);
  EXPECT_EQ(loader.GetDataStream(4, 1), nullptr);
  EXPECT_EQ(loader.GetDataStreamRecords(loader.DataDesc(), 3), 1);
  EXPECT_EQ(loader.GetDataStreamRecords(loader.DataDesc(), 4), 0);
}

TEST(StaticDataBlobTest, TheBlobWriterLaysOutTheExample) {
  BlobWriter writer;
  EXPECT_EQ(writer.AddRecordBytes(3, {1, 2, 3, 4, 5, 6, 7, 8}), 1);
  std::unique_ptr<Container> container = std::make_unique<Container>();
  container->value = 0x11223344;
  EXPECT_EQ(writer.Write<Container>(container), ExampleBlob());
  // Write takes the caller's unique_ptr, and the container must still be there afterwards. The
  // next test relies on this when it writes the same container twice.
  ASSERT_NE(container, nullptr);
}

TEST(StaticDataBlobTest, ARecordStreamEndsWithItsRecord) {
  BlobWriter writer;
  writer.AddRecordBytes(9, {1, 2});
  writer.AddRecordBytes(9, {3, 4, 5, 6});
  writer.AddRecordBytes(2, {7});
  std::unique_ptr<Container> container = std::make_unique<Container>();
  // One writer serves both rounds, so Write must leave the collected records in place, and the
  // deflated form must load exactly like the plain one.
  for (bool deflate : {false, true}) {
    Loader loader(writer.Write<Container>(container, deflate), false);
    ASSERT_TRUE(loader.IsInited());
    EXPECT_EQ(loader.GetDataStreamRecords(loader.DataDesc(), 9), 2);
    // Types are laid out by id: the one-byte record of type 2 comes first.
    uint8_t b = 0;
    loader.GetDataStream(2, 1)->Add(b);
    EXPECT_EQ(b, 7);
    IBinarySerializer* first = loader.GetDataStream(9, 1);
    int16_t two = 0;
    first->Add(two);
    EXPECT_EQ(two, 0x0201);
    // The next record's bytes follow, but the stream stops at its own end.
    EXPECT_THROW(first->Add(b), Shared::IndexOutOfRangeException);
    int32_t four = 0;
    loader.GetDataStream(9, 2)->Add(four);
    EXPECT_EQ(four, 0x06050403);
  }
}

TEST(StaticDataBlobTest, WrappedBlobsLoadTheSame) {
  const auto plain = ExampleBlob();
  const auto wrapped = Tools::ZlibDeflate(plain, 9);
  ASSERT_EQ(wrapped[0], 0x78);
  ASSERT_EQ(wrapped[1], 0xDA);
  Loader loader(wrapped, false);
  ASSERT_TRUE(loader.IsInited());
  EXPECT_EQ(loader.Data()->value, 0x11223344);
  int64_t record = 0;
  loader.GetDataStream(3, 1)->Add(record);
  EXPECT_EQ(record, 0x0807060504030201);

  // Another zlib header is not taken for a wrapped blob.
  LogCapture log;
  // Level 9 gives the header 78 DA and level 6 gives 78 9C. Only the first is recognised, so these
  // bytes are read as a plain blob, whose leading version field then cannot be 1.
  const auto other = Tools::ZlibDeflate(plain, 6);
  ASSERT_EQ(other[1], 0x9C);
  Loader notInflated(other, false);
  EXPECT_FALSE(notInflated.IsInited());
}

TEST(StaticDataBlobTest, ModelIdsThroughTheGameFactory) {
  GameFactory factory;
  const auto bytes = ExampleBlob(factory);
  // With a real factory the one-byte marker at offset 30 becomes a two-byte model id. The header
  // grows by one byte, and the loader must be told through its second argument to expect ids.
  EXPECT_EQ(bytes[30], 0x01);  // the container's id 1 as 16 bits
  EXPECT_EQ(bytes[31], 0x00);
  Loader loader(bytes, true);
  ASSERT_TRUE(loader.IsInited());
  EXPECT_EQ(loader.Data()->value, 0x11223344);
  // The static shortcut goes from bytes to the container alone, without leaving a loader to ask
  // for record streams.
  auto container = Loader::CreateFromBytes(bytes, true);
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->value, 0x11223344);
}

TEST(StaticDataBlobTest, OtherVersionIsRefused) {
  LogCapture log;
  Loader loader(ExampleBlob(TrivialFactory::Instance(), 2), false);
  EXPECT_FALSE(loader.IsInited());
  EXPECT_EQ(loader.Data(), nullptr);
  EXPECT_EQ(loader.GetDataStream(3, 1), nullptr);
  // A wrong version is a soft failure: the constructor returns normally, the reason is logged, and
  // the accessors give null. Truncated or corrupt bytes throw instead, as the next test shows.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Resources data blob version is incorrect! Blob - 2, Exporter - 1",
                                                   "Wrong data. Read = False."}));
}

TEST(StaticDataBlobTest, DamagedAndTruncatedBlobsFailWithAClearError) {
  LogCapture log;
  const std::string failed = "Failed to set blob data, maybe you forgot to export all resources (KEB->Export All)";
  // A single byte cannot fill the four-byte version. The exception reaches the caller, but the
  // general hint is logged first.
  EXPECT_THROW(Loader(std::vector<uint8_t>{0x01}, false), Shared::IndexOutOfRangeException);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{failed});

  log.Clear();
  auto truncated = ExampleBlob();
  // Twenty bytes end inside the start position of the only directory entry, which occupies offsets
  // 17 to 20.
  truncated.resize(20);
  EXPECT_THROW(Loader(truncated, false), Shared::IndexOutOfRangeException);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{failed});

  log.Clear();
  auto wrapped = Tools::ZlibDeflate(ExampleBlob(), 9);
  wrapped.resize(wrapped.size() / 2);
  EXPECT_THROW(Loader(wrapped, false), Shared::InvalidDataException);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{failed});

  log.Clear();
  auto damaged = Tools::ZlibDeflate(ExampleBlob(), 9);
  // The first two bytes stay intact so that the data is still taken for a wrapped blob and the
  // failure comes from inflating it.
  for (size_t i = 2; i < damaged.size(); ++i) damaged[i] ^= 0x5A;
  EXPECT_THROW(Loader(damaged, false), Shared::InvalidDataException);

  // A directory announcing more entries than the blob holds.
  log.Clear();
  auto bloated = ExampleBlob();
  // Offset 4 holds the directory count, where 02 stands for one entry. With 7F the reader runs off
  // the end of the blob while reading entries.
  bloated[4] = 0x7F;
  EXPECT_THROW(Loader(bloated, false), Shared::IndexOutOfRangeException);
}

TEST(StaticDataBlobTest, AContainerThatCannotBeReadFailsTheLoad) {
  LogCapture log;
  GameFactory factory;
  auto bytes = ExampleBlob(factory);
  // Offset 30 is the low byte of the model id, so the factory is asked for id 9. Unlike a
  // truncated blob, this ends in a failed load and not in an exception.
  bytes[30] = 0x09;  // an id the factory does not know
  Loader loader(bytes, true);
  EXPECT_FALSE(loader.IsInited());
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Can not find type for model index 9, target type - Container",
                                                   "Wrong data. Read = False."}));
}

TEST(StaticDataBlobTest, RecordsMustLieInsideTheirArea) {
  BlobData<ValueContainer> blob;
  DataTypeDesc a;
  a.DataTypeId = 7;
  a.DataCount = 3;
  a.DataSize = 10;
  // Offsets count from the start of the type's area, which is 10 bytes long: 0 + 10 = 10 just
  // fits, 2 + 9 = 11 is one too many, and -1 lies before the area.
  a.refDataPos = std::vector<DataRecord>{{0, 10}, {2, 9}, {-1, 1}};
  DataTypeDesc dup = a;
  // Repeats id 7 with four records. If the lookup merged entries or took the last one, record 4
  // would be found.
  dup.refDataPos = std::vector<DataRecord>{{0, 1}, {0, 1}, {0, 1}, {0, 1}};
  DataTypeDesc noTable;
  // Claims five records but has no record table. The number of records must come from the table,
  // not from DataCount.
  noTable.DataTypeId = 8;
  noTable.DataCount = 5;
  DataTypeDesc outside;
  outside.DataTypeId = 9;
  outside.DataSize = 100;
  outside.StartDataPos = 1000;
  outside.refDataPos = std::vector<DataRecord>{{0, 1}};
  blob.DataDesc = std::vector<DataTypeDesc>{a, dup, noTable, outside};
  // AppendHeaderSize is not called here, so the area of type 7 starts at byte 0 and overlaps the
  // header. That does no harm, as only the bounds are checked and no record is read.
  DataWriter writer(TrivialFactory::Instance());
  blob.Serialize(writer);
  auto bytes = writer.ToArray();
  bytes.resize(bytes.size() + 16, 0);
  CommonDataConstructor<ValueContainer, GameFactory> loader(bytes, false);
  ASSERT_TRUE(loader.IsInited());
  EXPECT_NE(loader.GetDataStream(7, 1), nullptr);  // ends exactly at DataSize
  EXPECT_EQ(loader.GetDataStream(7, 2), nullptr);  // one byte past
  EXPECT_EQ(loader.GetDataStream(7, 3), nullptr);  // before the area
  EXPECT_EQ(loader.GetDataStream(7, 4), nullptr);  // only the first entry of an id counts
  EXPECT_EQ(loader.GetDataStream(8, 1), nullptr);
  EXPECT_EQ(loader.GetDataStreamRecords(loader.DataDesc(), 8), 0);
  EXPECT_EQ(loader.GetDataStream(9, 1), nullptr);  // past the blob
  // Lookups on a disposed loader must still be answerable, with null and 0 as for unknown ids.
  loader.Dispose();
  EXPECT_FALSE(loader.IsInited());
  EXPECT_EQ(loader.GetDataStream(7, 1), nullptr);
  EXPECT_EQ(loader.GetDataStreamRecords(loader.DataDesc(), 7), 0);
}

TEST(StaticDataBlobTest, FactoryRegistration) {
  LogCapture log;
  GameFactory factory;
  // 0x8000 is 32768, the first id above the accepted range. It is logged and dropped, so Circle
  // stays unregistered and its index is -1.
  factory.Append(0x8000, std::make_unique<TypedDataConstructor<Circle>>());
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Data model Id 32768 must be smoller than 32768"});
  EXPECT_EQ(factory.GetIndexForModel(typeid(Circle)), -1);
  log.Clear();
  // Registering the same type again under its own id is silently accepted. A different type under
  // a taken id is logged and the first registration stays, so id 2 still creates an Item.
  factory.Append(2, std::make_unique<TypedDataConstructor<Item>>());
  EXPECT_TRUE(log.Lines().empty());
  factory.Append(2, std::make_unique<TypedDataConstructor<Circle>>());
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Resource model id 2 duplicates Circle -> Item"});
  EXPECT_NE(dynamic_cast<Item*>(factory.CreateDataStruct(2).get()), nullptr);
  // A type can have only one id, since GetIndexForModel maps the type back to it. The second id is
  // rejected with an exception and remains unknown.
  EXPECT_THROW(factory.Append(5, std::make_unique<TypedDataConstructor<Item>>()), Shared::ArgumentException);
  EXPECT_EQ(factory.CreateDataStruct(5), nullptr);
  EXPECT_EQ(factory.GetIndexForModel(typeid(Item)), 2);
  EXPECT_TRUE(factory.SerializeModelIndex());
}

TEST(StaticDataBlobTest, DataSetsLoadThemselvesFromFiles) {
  class ItemsDb : public TolvaneDataDescriptions {
   public:
    void InitFromRawData(std::vector<uint8_t> bytes) override {
      ++calls;
      loader = std::make_unique<Loader>(std::move(bytes), false);
    }
    std::string FileName() const override { return TolvaneFileDataConstants::ITEMS; }
    int calls = 0;
    std::unique_ptr<Loader> loader;
  };
  ItemsDb db;
  EXPECT_EQ(db.BlobPath(), "Assets/LogicResources/Runtime/Data/ItemsDb.bytes");
  EXPECT_EQ(db.GetBlobPath("/data"), "/data/Assets/LogicResources/Runtime/Data/ItemsDb.bytes");
  // Empty data never reaches InitFromRawData. The vector is spelled out because Init also accepts
  // a root folder as a string.
  db.Init(std::vector<uint8_t>{});
  EXPECT_EQ(db.calls, 0);

  Testing::TempFolder folder("serializer-blob");
  const std::filesystem::path& root = folder.Root();
  std::filesystem::create_directories(root / "Assets/LogicResources/Runtime/Data");
  {
    // The inner scope closes the stream, which flushes the file before Init reads it.
    std::ofstream out(db.GetBlobPath(root.string()), std::ios::binary);
    const auto bytes = ExampleBlob();
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  db.Init(root.string());
  EXPECT_EQ(db.calls, 1);
  ASSERT_NE(db.loader, nullptr);
  EXPECT_TRUE(db.loader->IsInited());
  EXPECT_THROW(db.Init((root / "missing").string()), std::runtime_error);
}
