/*
 * Reads arbitrary bytes as one of several sample models or as a data blob, and aborts when two
 * ways of reading the same bytes disagree or when what was read does not survive being written and
 * read again. ReadShape takes the shape and the factory from the first byte and hands the rest to
 * RoundTrip or ReadBlob. Bytes that merely fail to read are a normal result and give false. The
 * seeds are made with the same models and writers, so the selector numbering in SeedInputs and
 * ReadShape must change together.
 */
#include "fuzz/bodies/ReaderFuzzEntry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <optional>

#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/ByteArray.h"
#include "core/time/DateTime.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/extensions/BufferSerializers.h"
#include "serializer/extensions/DataReaderWithPool.h"
#include "serializer/extensions/DateTimeExtensions.h"
#include "serializer/extensions/DictionaryExtensions.h"
#include "serializer/extensions/GuidTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"
#include "serializer/factory/ModelTinyFactory.h"
#include "serializer/tools/CommonDataFactory.h"
#include "serializer/tools/DataConstructor.h"
#include "serializer/tools/ZlibInflate.h"

namespace Serializer::Fuzz {

namespace {

using Extensions::DateTimeExtensions;
using Extensions::DictionaryExtensions;
using Extensions::GuidTypesExtensions;
using Extensions::NullableTypesExtensions;

// The fields take 45 bytes when written, the record size that SeedInputs puts into its blob
// directory. SeedInputs also fills the struct by position, so adding or moving a field means
// changing both places.
struct Flat {
  uint8_t b = 0;
  int8_t sb = 0;
  bool flag = false;
  char16_t ch = 0;
  int16_t s = 0;
  uint16_t us = 0;
  int32_t i = 0;
  uint32_t ui = 0;
  int64_t l = 0;
  uint64_t ul = 0;
  float f = 0;
  double d = 0;
  bool Serialize(IBinarySerializer& x) {
    x.Add(b);
    x.Add(sb);
    x.Add(flag);
    x.Add(ch);
    x.Add(s);
    x.Add(us);
    x.Add(i);
    x.Add(ui);
    x.Add(l);
    x.Add(ul);
    x.Add(f);
    x.Add(d);
    return true;
  }
};

// Sets null against empty: maybe, ints and nullable can be absent, and nullable can also hold
// absent strings, while the other members can only be empty.
struct Strings {
  std::string text;
  std::optional<std::string> maybe;
  std::vector<std::string> list;
  std::optional<std::vector<std::optional<std::string>>> nullable;
  std::vector<uint8_t> bytes;
  std::optional<std::vector<int32_t>> ints;
  std::vector<float> floats;
  bool Serialize(IBinarySerializer& x) {
    x.Add(text);
    x.Add(maybe);
    x.Add(list);
    x.Add(nullable);
    x.Add(bytes);
    x.Add(ints);
    x.Add(floats);
    return true;
  }
};

// A value model nested through lists of itself.
struct Node {
  int16_t value = 0;
  // A vector of the still incomplete Node is allowed as a member since C++17. The input decides
  // how deep the nesting goes.
  std::vector<Node> children;
  bool Serialize(IBinarySerializer& x) {
    x.Add(value);
    return x.Add(children);
  }
};

class Shape : public IDataStruct {
 public:
  int32_t id = 0;
  bool Serialize(IBinarySerializer& x) override {
    x.Add(id);
    return true;
  }
};
class Circle final : public Shape {
 public:
  float radius = 0;
  bool Serialize(IBinarySerializer& x) override {
    // The base part goes first, so id precedes radius in the bytes; reading and writing share this
    // order because they share the method.
    Shape::Serialize(x);
    x.Add(radius);
    return true;
  }
};
// main and parts are declared as Shape and may hold a derived object, so reading them depends on
// what the factory can tell apart; child and circles name final classes. SeedInputs fills main and
// parts only for the index factory.
class Group final : public Shape {
 public:
  std::unique_ptr<Shape> main;
  std::unique_ptr<Group> child;
  std::optional<std::vector<std::unique_ptr<Shape>>> parts;
  std::vector<std::unique_ptr<Circle>> circles;
  bool Serialize(IBinarySerializer& x) override {
    Shape::Serialize(x);
    bool ok = x.Add(main);
    // The Add stands left of && so that it runs even after an earlier failure. The other way
    // round, a false ok would skip the member and shift the ones behind it.
    ok = x.Add(child) && ok;
    ok = x.Add(parts) && ok;
    return x.Add(circles) && ok;
  }
};

struct Frags {
  std::map<int16_t, int32_t> data;
  bool Serialize(IBinarySerializer& x) {
    DictionaryExtensions::AddDictionary(x, data);
    return true;
  }
};

// The maps keep their keys sorted, so entries may be written in another order than the input had
// them. Written forms can therefore be compared with each other, but not with the input.
struct Extras {
  std::map<std::string, std::string> names;
  std::optional<std::map<int16_t, Frags>> frags;
  std::map<std::string, std::unique_ptr<Circle>> circles;
  std::optional<int32_t> maybeInt;
  std::optional<bool> maybeBool;
  std::optional<Frags> maybeFrags;
  Shared::DateTime when;
  Guid guid;
  bool Serialize(IBinarySerializer& x) {
    DictionaryExtensions::AddDictionary(x, names);
    DictionaryExtensions::AddDictionary(x, frags);
    DictionaryExtensions::AddDictionary(x, circles);
    NullableTypesExtensions::AddNullable(x, maybeInt);
    NullableTypesExtensions::AddNullable(x, maybeBool);
    const bool ok = NullableTypesExtensions::AddNullable(x, maybeFrags);
    DateTimeExtensions::AddDateTime(x, when);
    GuidTypesExtensions::AddGuid(x, guid);
    return ok;
  }
};

// The container of the fuzzed blob.
class BlobContainer final : public IDataStruct {
 public:
  std::vector<int32_t> values;
  std::unique_ptr<Shape> first;
  bool Serialize(IBinarySerializer& x) override {
    x.Add(values);
    return x.Add(first);
  }
};

// ReadBlob gives this type to the loader and BlobExpectation holds one of its own, so both resolve
// the ids 1 to 3 alike. Group has no id here.
class BlobFactory final : public CommonDataFactory {
 public:
  BlobFactory() {
    Append(1, std::make_unique<TypedDataConstructor<BlobContainer>>());
    Append(2, std::make_unique<TypedDataConstructor<Shape>>());
    Append(3, std::make_unique<TypedDataConstructor<Circle>>());
  }
};

// The factory is built on the first call and lives as long as the process, so readers and writers
// may keep the reference.
IDataStructFactory& IndexFactory() {
  static ModelTinyFactory factory(
      {TypeHandle::Of<Shape>(), TypeHandle::Of<Circle>(), TypeHandle::Of<Group>()});
  return factory;
}

// Aborts instead of throwing because ReadShape catches std::exception and would turn a thrown
// report into a plain false.
[[noreturn]] void Inconsistent(const char* what, const char* detail = nullptr) {
  if (detail != nullptr) {
    std::fprintf(stderr, "serializer fuzz: %s: %s\n", what, detail);
  } else {
    std::fprintf(stderr, "serializer fuzz: %s\n", what);
  }
  std::abort();
}

// Writing back what was read never fails, nor raises.
template <class M>
std::vector<uint8_t> WriteModel(M& model, IDataStructFactory& factory) {
  // The model is not const because the same Serialize method serves reading and writing.
  DataWriter writer(factory);
  bool written = false;
  try {
    written = writer.Add(model);
  } catch (const std::exception& e) {
    Inconsistent("writing a model that was read raised", e.what());
  }
  if (!written) Inconsistent("a model that was read could not be written");
  return writer.ToArray();
}

// May return false or raise. Callers accept both for fuzzed bytes, through TryRead, but treat both
// as an inconsistency for bytes that WriteModel made.
template <class M>
bool ReadModel(const uint8_t* data, size_t size, IDataStructFactory& factory, M& model) {
  DataReader reader(factory, nullptr);
  reader.Reader.Reset(data, int32_t(size), 0, -1);
  return reader.Add(model);
}

// Failed means the read returned false, Raised that it threw. They are kept apart because compared
// readers must fail in the same way: one raising where the other returns false is a mismatch.
enum class Outcome { Read, Failed, Raised };

// The exception itself is dropped, so two reads that raise with different messages still agree.
template <class F>
Outcome TryRead(F&& read) {
  try {
    return read() ? Outcome::Read : Outcome::Failed;
  } catch (const std::exception&) {
    return Outcome::Raised;
  }
}

// The same bytes through the pooled reader, from a pooled array whose
// storage goes on behind them with stale bytes the read must never reach.
template <class M>
bool ReadPooled(const uint8_t* data, size_t size, IDataStructFactory& factory, M& model) {
  Extensions::Pool::PoolBytesAllocator allocator;
  Extensions::Pool::DataReaderWithPool reader(factory, &allocator);
  Shared::ByteArray* bytes = Shared::ByteArray::AllocateNoLess(int32_t(size));
  std::vector<uint8_t>& storage = bytes->Data();
  if (size > 0) std::memcpy(storage.data(), data, size);
  // With three input bytes in an array of 16, bytes 3 to 15 become 1. A reader that went by the
  // array's length would take in ones instead of stopping, and RoundTrip would notice the
  // different outcome or values.
  std::fill(storage.begin() + std::ptrdiff_t(size), storage.end(), uint8_t(0x01));
  reader.Reset(bytes);
  return reader.Add(model);
}

// The element buffer's byte form after writing `model` into a new buffer,
// and that buffer read back into `again`.
template <class M>
std::vector<uint8_t> WriteAndReadElements(M& model, IDataStructFactory& factory, M& again) {
  using namespace Shared::Buffer;
  BufferDataWriter writer(BufferWriter(MemoryBufferPoolExt::Allocate(ConcurrentUsageMemoryBufferPool::Instance())),
                          factory);
  bool written = false;
  try {
    written = writer.Add(model);
  } catch (const std::exception& e) {
    Inconsistent("writing a model read from elements raised", e.what());
  }
  if (!written) Inconsistent("a model read from elements could not be written");
  std::optional<std::vector<uint8_t>> form = Ext_IMemoryBuffer::ToArray(*writer.Writer.Buffer());
  BufferDataReader reader(factory, nullptr);
  // The reader gets the writer's own buffer, not the byte form. The writer is declared first and
  // so outlives the reader.
  reader.Reader.SetBuffer(writer.Writer.Buffer());
  bool readBack = false;
  try {
    readBack = reader.Add(again);
  } catch (const std::exception&) {
    Inconsistent("elements written raised when read back");
  }
  // Reading back must also use up the buffer: elements left over mean that the model wrote more
  // than it reads.
  if (!readBack || !reader.IsEndOfBuffer()) Inconsistent("elements written did not read back");
  return form ? std::move(*form) : std::vector<uint8_t>();
}

// The input decoded as an element buffer and read as the shape; what reads
// must write and read back to the same elements.
template <class M>
bool ElementRoundTrip(const uint8_t* data, size_t size, IDataStructFactory& factory) {
  using namespace Shared::Buffer;
  // The segment takes a pointer to a mutable vector, while the fuzzer's data is const, hence the
  // copy. It lives until the function returns.
  std::vector<uint8_t> copy(data, data + size);
  IMemoryBufferHolder* holder = nullptr;
  if (!MemoryBufferPoolExt::AllocateAndDeserialize(ConcurrentUsageMemoryBufferPool::Instance(),
                                                   Shared::ByteArraySegment(&copy, 0, int32_t(size)), holder)) {
    // Most arbitrary bytes may end here; it only means that they are no element buffer, and the
    // plain read is judged separately.
    return false;
  }
  M model{};
  BufferDataReader reader(factory, nullptr);
  reader.Reader.SetBuffer(holder->ShowBufferUnsafe());
  const Outcome read = TryRead([&] { return reader.Add(model); });
  // The reader lets go of the buffer before the holder releases it. TryRead has already caught
  // what the read raised, so the release is reached after a failed read too.
  reader.Reader.SetBuffer(nullptr);
  holder->Release();
  if (read != Outcome::Read) return false;
  M again{};
  const std::vector<uint8_t> first = WriteAndReadElements(model, factory, again);
  M third{};
  // The second write starts from the model that was read back, so a value lost on the way shows up
  // as different bytes. The contents of third are not needed; that second read is checked inside
  // the call.
  if (WriteAndReadElements(again, factory, third) != first) Inconsistent("elements written changed on a second round trip");
  return true;
}

// Reads the shape with the plain and the pooled reader, which must agree;
// on success checks write(read(write(x))) == write(x). The same input is
// also decoded as an element buffer and read through the buffer reader.
// True when any of them read it.
template <class M>
bool RoundTrip(const uint8_t* data, size_t size, IDataStructFactory& factory) {
  M model{};
  const Outcome plain = TryRead([&] { return ReadModel(data, size, factory, model); });
  M pooled{};
  const Outcome viaPool = TryRead([&] { return ReadPooled(data, size, factory, pooled); });
  if (plain != viaPool) Inconsistent("the pooled reader and the plain reader disagree");
  // Runs before the plain outcome is looked at, because bytes that make no sense to the plain
  // reader can still be a valid element buffer.
  const bool elements = ElementRoundTrip<M>(data, size, factory);
  if (plain != Outcome::Read) return elements;
  const std::vector<uint8_t> first = WriteModel(model, factory);
  // The models have no equality operator, so the two readers' results are compared by what they
  // write.
  if (WriteModel(pooled, factory) != first) Inconsistent("the pooled reader read other values");
  M again{};
  bool readBack = false;
  try {
    readBack = ReadModel(first.data(), first.size(), factory, again);
  } catch (const std::exception&) {
    Inconsistent("bytes written raised when read back");
  }
  if (!readBack) Inconsistent("bytes written did not read back");
  if (WriteModel(again, factory) != first) Inconsistent("bytes written changed on a second round trip");
  return true;
}

// The header and the records of a blob as a plain reader sees them, with
// the records located from the directory by the rules of the format, all
// without the loader.
class BlobExpectation {
 public:
  BlobExpectation(const uint8_t* data, size_t size, bool useResourceFactory)
      : mFactory(useResourceFactory ? static_cast<IDataStructFactory&>(mBlobFactory)
                                    : static_cast<IDataStructFactory&>(TrivialFactory::Instance())) {
    try {
      // 78 DA is the zlib header of a stream made at the highest compression level. Any other
      // start, 78 9C included, is taken as plain bytes. The size limit is the loader's own
      // constant.
      if (size >= 2 && data[0] == 0x78 && data[1] == 0xDA) {
        mBytes = Tools::ZlibInflate(data, size, DataConstructor::MaxInflatedSize);
      } else {
        mBytes.assign(data, data + size);
      }
      DataReader reader(mFactory, nullptr);
      reader.Reader.Reset(mBytes, 0, -1);
      mHeaderRead = mHeader.Serialize(reader) ? Outcome::Read : Outcome::Failed;
    } catch (const std::exception&) {
      // A failed inflation ends here as well as a header read that throws, so the loader has to
      // raise for both.
      mHeaderRead = Outcome::Raised;
    }
  }

  Outcome HeaderRead() const { return mHeaderRead; }
  IDataStructFactory& Factory() { return mFactory; }
  BlobData<BlobContainer>& Header() { return mHeader; }

  // The first directory entry of the type: the only one that counts.
  const DataTypeDesc* TypeOf(int32_t typeId) const {
    if (!mHeader.DataDesc) return nullptr;
    for (const DataTypeDesc& d : *mHeader.DataDesc) {
      if (d.DataTypeId == typeId) return &d;
    }
    return nullptr;
  }
  // This is the count the directory claims, not the number of positions it lists. With a DataCount
  // of 5 and two positions, records 3 to 5 are counted, but RecordStart gives -1 for them.
  int32_t Records(int32_t typeId) const {
    const DataTypeDesc* type = TypeOf(typeId);
    return type != nullptr && type->refDataPos ? type->DataCount : 0;
  }
  // Where record `id` (from 1) starts in the blob; -1 when it is not inside
  // its type's area and the blob.
  int64_t RecordStart(int32_t typeId, int32_t id) const {
    const DataTypeDesc* type = TypeOf(typeId);
    if (type == nullptr || !type->refDataPos || id < 1 || size_t(id) > type->refDataPos->size()) return -1;
    const DataRecord& record = (*type->refDataPos)[size_t(id) - 1];
    // The sum is made in 64 bits, as a pos of 2147483647 and a size of 1 would overflow 32. In the
    // seed blob the second record has pos 45 and size 45 in an area of 90, so it just fits.
    if (record.pos < 0 || record.size < 0 || int64_t(record.pos) + record.size > type->DataSize) return -1;
    const int64_t start = int64_t(type->StartDataPos) + record.pos;
    if (start < 0 || start + record.size > int64_t(mBytes.size())) return -1;
    return start;
  }
  // The end of a record that RecordStart found.
  int64_t RecordEnd(int32_t typeId, int32_t id) const {
    return RecordStart(typeId, id) + (*TypeOf(typeId)->refDataPos)[size_t(id) - 1].size;
  }
  // A record read by a plain reader from `start` to `end`, the record's own
  // bytes.
  Outcome ReadRecord(int64_t start, int64_t end, Flat& record) {
    DataReader reader;
    reader.Reader.Reset(mBytes, int32_t(start), int32_t(end));
    return TryRead([&] { return reader.Add(record); });
  }

 private:
  BlobFactory mBlobFactory;
  // May refer to mBlobFactory in this same object, so a copied or moved object would still point
  // into the old one.
  IDataStructFactory& mFactory;
  std::vector<uint8_t> mBytes;
  BlobData<BlobContainer> mHeader;
  Outcome mHeaderRead = Outcome::Failed;
};

// The loader must find what the plain reading finds: the same header, the
// same record counts, a stream exactly for the records inside the blob, and
// the same values read from it.
bool ReadBlob(const uint8_t* data, size_t size, bool useResourceFactory) {
  BlobExpectation expected(data, size, useResourceFactory);
  // The optional lets the constructor run inside the try while the loader stays usable after it.
  std::optional<CommonDataConstructor<BlobContainer, BlobFactory>> blob;
  Outcome loaded = Outcome::Failed;
  try {
    blob.emplace(std::vector<uint8_t>(data, data + size), useResourceFactory);
    loaded = blob->IsInited() ? Outcome::Read : Outcome::Failed;
  } catch (const std::exception&) {
    loaded = Outcome::Raised;
  }
  if (loaded != expected.HeaderRead()) Inconsistent("the blob loader and a plain read of its header disagree");
  if (loaded != Outcome::Read) return false;

  std::optional<std::vector<DataTypeDesc>> directory = blob->DataDesc();
  // Comparing the written forms covers each field of the directory, and an absent directory as
  // well.
  if (WriteModel(directory, expected.Factory()) != WriteModel(expected.Header().DataDesc, expected.Factory())) {
    Inconsistent("the blob loader read another directory");
  }
  std::unique_ptr<BlobContainer> container = blob->TakeData();
  if (WriteModel(container, expected.Factory()) != WriteModel(expected.Header().Container, expected.Factory())) {
    Inconsistent("the blob loader read another container");
  }

  // Without a directory the loop runs over an empty temporary. If a type id occurs twice, both
  // rounds ask for the same id, and the expectation answers from the first entry each time.
  for (const DataTypeDesc& type : directory ? *directory : std::vector<DataTypeDesc>{}) {
    const int32_t records = blob->GetDataStreamRecords(blob->DataDesc(), type.DataTypeId);
    if (records != expected.Records(type.DataTypeId)) Inconsistent("the blob loader counts other records");
    // Record ids start at 1. The count comes from the input and may be in the billions, so at most
    // eight records of a type are tried; a negative count gives none.
    for (int32_t id = 1; id <= records && id <= 8; ++id) {
      IBinarySerializer* stream = blob->GetDataStream(type.DataTypeId, id);
      const int64_t start = expected.RecordStart(type.DataTypeId, id);
      if ((stream != nullptr) != (start >= 0)) Inconsistent("the blob loader hands out other record streams");
      // Past this line start is not negative, since the check above ties it to the stream.
      // RecordEnd relies on that, because it dereferences the type and the position without
      // testing them.
      if (stream == nullptr) continue;
      Flat record;
      const Outcome viaLoader = TryRead([&] { return stream->Add(record); });
      Flat plain;
      if (expected.ReadRecord(start, expected.RecordEnd(type.DataTypeId, id), plain) != viaLoader) Inconsistent("a record read through the loader differs");
      // Values are compared only after a successful read, as a failed one may leave the records
      // partly filled.
      if (viaLoader == Outcome::Read &&
          WriteModel(record, TrivialFactory::Instance()) != WriteModel(plain, TrivialFactory::Instance())) {
        Inconsistent("a record read through the loader holds other values");
      }
    }
  }
  return true;
}

// The selector byte goes in front because ReadShape strips it before reading the body. A model
// that cannot be written aborts here, so a broken seed is noticed at once.
template <class M>
std::vector<uint8_t> Seed(uint8_t selector, M& model, IDataStructFactory& factory) {
  std::vector<uint8_t> bytes = {selector};
  const std::vector<uint8_t> body = WriteModel(model, factory);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// The same with the model's element buffer form as the body.
template <class M>
std::vector<uint8_t> ElementSeed(uint8_t selector, M& model, IDataStructFactory& factory) {
  std::vector<uint8_t> bytes = {selector};
  M again{};
  // Also checks that the seed reads back; the model read into again is then dropped.
  const std::vector<uint8_t> body = WriteAndReadElements(model, factory, again);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

}  // namespace

bool ReadShape(const uint8_t* data, size_t size) {
  if (size == 0) return false;
  // The lowest bit picks the factory and the rest the shape: a selector of 7 gives the trivial
  // factory and 7 / 2 = 3, the Group pointer. Even values use the index factory.
  const int32_t selector = data[0] % ShapeCount;
  const bool indexed = selector % 2 == 0;
  IDataStructFactory& factory = indexed ? IndexFactory() : static_cast<IDataStructFactory&>(TrivialFactory::Instance());
  ++data;
  --size;
  try {
    switch (selector / 2) {
      case 0:
        return RoundTrip<Flat>(data, size, factory);
      case 1:
        return RoundTrip<Strings>(data, size, factory);
      case 2:
        return RoundTrip<Node>(data, size, factory);
      case 3:
        return RoundTrip<std::unique_ptr<Group>>(data, size, factory);
      case 4:
        return RoundTrip<Extras>(data, size, factory);
      default:
        // The blob does not use the factory chosen above; the flag tells the loader and the
        // expectation which one to take.
        return ReadBlob(data, size, indexed);
    }
  } catch (const std::exception&) {
    // Catches what is raised outside TryRead, for instance while an element buffer is being
    // decoded, and counts it as bytes that did not read.
    return false;
  }
}

std::vector<std::vector<uint8_t>> SeedInputs() {
  std::vector<std::vector<uint8_t>> seeds;
  for (int32_t mode = 0; mode < 2; ++mode) {
    IDataStructFactory& factory = mode == 0 ? IndexFactory() : static_cast<IDataStructFactory&>(TrivialFactory::Instance());
    // The reverse of the split in ReadShape: shape 3 in mode 1 gives 7. The result must stay below
    // ShapeCount, or the remainder there would pick another shape.
    const auto selector = [mode](int32_t shape) { return uint8_t(shape * 2 + mode); };

    Flat flat{1, -2, true, u'\u00e9', -3, 4, -5, 6, -7, 8, 1.5f, -2.25};
    seeds.push_back(Seed(selector(0), flat, factory));
    seeds.push_back(ElementSeed(selector(0), flat, factory));

    Strings strings;
    // Holds a two-byte and a four-byte UTF-8 sequence; the latter needs a surrogate pair in
    // UTF-16.
    strings.text = "caf\xC3\xA9 \xF0\x9F\x98\x80";
    // Present but empty, while ints stays absent, so the seed holds both cases.
    strings.maybe = std::string();
    strings.list = {"a", "", "bc"};
    strings.nullable = std::vector<std::optional<std::string>>{std::string("x"), std::nullopt};
    strings.bytes = {1, 2, 3};
    strings.floats = {0.5f};
    seeds.push_back(Seed(selector(1), strings, factory));
    seeds.push_back(ElementSeed(selector(1), strings, factory));

    Node root;
    root.value = 1;
    root.children.resize(2);
    root.children[0].value = 2;
    root.children[0].children.resize(1);
    root.children[1].value = 3;
    seeds.push_back(Seed(selector(2), root, factory));
    seeds.push_back(ElementSeed(selector(2), root, factory));

    auto group = std::make_unique<Group>();
    group->id = 10;
    group->child = std::make_unique<Group>();
    group->circles.push_back(std::make_unique<Circle>());
    // A null entry in a list, next to a real one.
    group->circles.push_back(nullptr);
    if (mode == 0) {
      auto circle = std::make_unique<Circle>();
      circle->radius = 2;
      group->main = std::move(circle);
      group->parts.emplace();
      group->parts->push_back(std::make_unique<Shape>());
      group->parts->push_back(nullptr);
    }
    seeds.push_back(Seed(selector(3), group, factory));
    seeds.push_back(ElementSeed(selector(3), group, factory));

    Extras extras;
    extras.names = {{"k", "v"}};
    extras.frags.emplace();
    (*extras.frags)[5].data[7] = 1;
    extras.circles["c"] = std::make_unique<Circle>();
    extras.maybeInt = 5;
    extras.maybeFrags = Frags();
    extras.when = Shared::DateTime(630822816000000000, Shared::DateTimeKind::Utc);
    extras.guid = *Guid::TryParse("00112233-4455-6677-8899-aabbccddeeff");
    seeds.push_back(Seed(selector(4), extras, factory));
    seeds.push_back(ElementSeed(selector(4), extras, factory));

    // A blob with one data type of two records, plain and deflated.
    BlobData<BlobContainer> blob;
    blob.Container = std::make_unique<BlobContainer>();
    blob.Container->values = {1, 2, 3};
    DataTypeDesc type;
    type.DataTypeId = 3;
    type.DataCount = 2;
    type.DataSize = 2 * 45;
    // Positions count from the start of the type's data area, not of the blob: 0 to 45 and 45 to
    // 90, which fills the DataSize of 90.
    type.refDataPos = std::vector<DataRecord>{{0, 45}, {45, 45}};
    blob.DataDesc = std::vector<DataTypeDesc>{type};
    BlobFactory blobFactory;
    // In mode 0 the blob needs BlobFactory's ids, not those of IndexFactory, because ReadBlob
    // reads the header with a BlobFactory when its flag is set.
    IDataStructFactory& headerFactory =
        mode == 0 ? static_cast<IDataStructFactory&>(blobFactory) : static_cast<IDataStructFactory&>(TrivialFactory::Instance());
    // The header is written twice: first to measure it, then with StartDataPos set to that length.
    // This holds only as long as the value of StartDataPos does not change the header's size. The
    // records follow the header directly, so its length is where they start.
    DataWriter header(headerFactory);
    blob.Serialize(header);
    (*blob.DataDesc)[0].StartDataPos = header.ByteSize();
    DataWriter full(headerFactory);
    blob.Serialize(full);
    Flat record{};
    full.Add(record);
    full.Add(record);
    std::vector<uint8_t> plain = full.ToArray();
    std::vector<uint8_t> bytes = {selector(5)};
    bytes.insert(bytes.end(), plain.begin(), plain.end());
    seeds.push_back(bytes);
    std::vector<uint8_t> wrapped = {selector(5)};
    // Level 9 gives the 78 DA start that BlobExpectation looks for; with another level the bytes
    // would be taken as an uncompressed blob.
    const std::vector<uint8_t> deflated = Tools::ZlibDeflate(plain, 9);
    wrapped.insert(wrapped.end(), deflated.begin(), deflated.end());
    seeds.push_back(wrapped);
  }
  return seeds;
}

}  // namespace Serializer::Fuzz
