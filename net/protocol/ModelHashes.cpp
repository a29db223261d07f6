/*
 * Keeps tables of model names and hashes, and derives a model's hash from the way the model
 * serializes itself. A default-made model runs its own Serialize against a reader that has no
 * input and writes down each operation as a line of text; the MD5 of that text is the hash.
 * HashDbBuilder joins the two halves, filling a table with one type at a time. The reader's labels
 * and line order are therefore the hash input, so altering either changes the hashes of the models
 * that use them.
 */
#include "net/protocol/ModelHashes.h"

#include "core/Exceptions.h"
#include "core/MD5Helper.h"
#include "serializer/naming/ModelNames.h"

namespace NewProtocol {

using Serializer::IBinarySerializer;
using Serializer::ModelNames;
using Serializer::ModelRef;
using Serializer::RawBlock;
using Serializer::TypeHandle;

// The body runs before the members are destroyed, so the table is still whole while the infos tied
// to it are dropped.
ModelsHashDB::~ModelsHashDB() { Detail::ForgetProtocolInfos(this); }

// The first hash for a name wins. After Add("A", "1"), Add("A", "2") returns false, the lookup
// still gives "1", and neither the insertion order nor the protocol infos are touched.
bool ModelsHashDB::Add(std::string typeName, std::string typeHash) {
  if (mHashes.find(typeName) != mHashes.end()) return false;
  // This copies the strings because the next statement moves them; in the other order the map
  // would receive moved-from values.
  mHashes.emplace(typeName, typeHash);
  mOrder.emplace_back(std::move(typeName), std::move(typeHash));
  // A table changed after a protocol used it: that protocol's info is stale.
  Detail::ForgetProtocolInfos(this);
  return true;
}

bool ModelsHashDB::TryGetHash(std::type_index type, std::string& hash) const {
  const std::optional<ModelNames::Entry> entry = ModelNames::Find(type);
  if (!entry) return false;
  return TryGetHash(std::string_view(entry->Name), hash);
}

// The output is written only on a hit, so after false it still holds whatever the caller had in
// it.
bool ModelsHashDB::TryGetHash(std::string_view typeName, std::string& hash) const {
  const auto it = mHashes.find(std::string(typeName));
  if (it == mHashes.end()) return false;
  hash = it->second;
  return true;
}

VoidHashDB& VoidHashDB::Instance() {
  static VoidHashDB instance;
  return instance;
}

namespace {

// A reader that reads nothing: it answers every read with the zero value,
// says every optional value is present and every collection holds one
// element, and writes down each operation asked of it.
class RecordingReader final : public Serializer::IDataReader {
 public:
  // One operation per line, in the order the model asks for them.
  std::string Text;

  bool isReader() const override { return true; }

  void Add(char16_t& v) override { Put("char", v); }
  void Add(bool& v) override {
    Text += "bool\n";
    v = false;
  }
  void Add(uint8_t& v) override { Put("byte", v); }
  void Add(int8_t& v) override { Put("sbyte", v); }
  void Add(int16_t& v) override { Put("short", v); }
  void Add(uint16_t& v) override { Put("ushort", v); }
  void Add(int32_t& v) override { Put("int", v); }
  void Add(uint32_t& v) override { Put("uint", v); }
  void Add(int64_t& v) override { Put("long", v); }
  void Add(uint64_t& v) override { Put("ulong", v); }
  void Add(float& v) override { Put("float", v); }
  void Add(double& v) override { Put("double", v); }

  // A non-null flag pointer marks a nullable field, recorded as "string?" instead of "string", so
  // making a field nullable changes the hash.
  void AddString(std::string& v, bool* present) override {
    Text += present ? "string?\n" : "string\n";
    v.clear();
    if (present) *present = true;
  }
  void AddArray(std::vector<uint8_t>& v, bool* present) override {
    PutArray("byte[]", v, present);
    // Sixteen bytes: a GUID is read from a byte array of exactly that many.
    v.assign(16, uint8_t(0));
  }
  void AddArray(std::vector<bool>& v, bool* present) override { PutArray("bool[]", v, present); }
  void AddArray(std::vector<int16_t>& v, bool* present) override { PutArray("short[]", v, present); }
  void AddArray(std::vector<uint16_t>& v, bool* present) override { PutArray("ushort[]", v, present); }
  void AddArray(std::vector<int32_t>& v, bool* present) override { PutArray("int[]", v, present); }
  void AddArray(std::vector<uint32_t>& v, bool* present) override { PutArray("uint[]", v, present); }
  void AddArray(std::vector<int64_t>& v, bool* present) override { PutArray("long[]", v, present); }
  void AddArray(std::vector<float>& v, bool* present) override { PutArray("float[]", v, present); }
  void AddArray(std::vector<std::string>& v, bool* present) override { PutArray("string[]", v, present); }
  void AddArray(std::vector<std::optional<std::string>>& v, bool* present) override {
    PutArray("string?[]", v, present);
    // A present element: dictionaries refuse a null key.
    v.front() = std::string();
  }
  // The request is recorded but refused, and the block's memory is left unfilled.
  bool AddRawBlock(const RawBlock&) override {
    Text += "block\n";
    return false;
  }

  uint8_t ReadByte() override { return Raw<uint8_t>("raw byte"); }
  int8_t ReadSByte() override { return Raw<int8_t>("raw sbyte"); }
  bool ReadBoolean() override { return Raw<bool>("raw bool"); }
  char16_t ReadChar() override { return Raw<char16_t>("raw char"); }
  int16_t ReadInt16() override { return Raw<int16_t>("raw short"); }
  uint16_t ReadUInt16() override { return Raw<uint16_t>("raw ushort"); }
  int32_t ReadInt32() override { return Raw<int32_t>("raw int"); }
  uint32_t ReadUInt32() override { return Raw<uint32_t>("raw uint"); }
  int64_t ReadInt64() override { return Raw<int64_t>("raw long"); }
  uint64_t ReadUInt64() override { return Raw<uint64_t>("raw ulong"); }
  float ReadSingle() override { return Raw<float>("raw float"); }
  double ReadDouble() override { return Raw<double>("raw double"); }
  // The length stays out of the text: reads of 4 and of 16 bytes both record "raw bytes".
  void ReadBytes(std::vector<uint8_t>& outData) override {
    Text += "raw bytes\n";
    std::fill(outData.begin(), outData.end(), uint8_t(0));
  }
  void ReadBytes(uint8_t* outData, int32_t count) override {
    Text += "raw bytes\n";
    for (int32_t i = 0; i < count; ++i) outData[i] = 0;
  }
  bool CanPackPrimitives() const override { return false; }
  bool CanRead(int64_t, int32_t) const override { return true; }

 protected:
  // The mark carries the reference flag to LeaveModel (1 for a reference, 0 otherwise), so an
  // opening brace is written only where a closing one will follow.
  ModelEntry EnterModel(int32_t& mark, bool reference) override {
    mark = reference ? 1 : 0;
    if (!reference) Text += "{\n";
    return ModelEntry::Read;
  }
  bool LeaveModel(int32_t mark, bool ok) noexcept override {
    if (mark == 0) Text += "}\n";
    return ok;
  }
  ModelPrefix WriteModelPrefix(Serializer::IDataStruct*) override { return ModelPrefix::Failed; }
  // A reference model is its declared type's name: what it holds at run
  // time has a hash of its own.
  ModelPrefix ReadModelPrefix(const TypeHandle& declared, ModelRef<Serializer::IDataStruct>&, bool) override {
    // Renaming the declared type changes this line; changing its fields does not.
    Text += "model " + ModelNames::NameOf(declared.Index()) + "\n";
    return ModelPrefix::Absent;
  }
  bool WriteCollectionPrefix(int32_t) override { return false; }
  bool ReadCollectionCount(ElementKind kind, int32_t& count) override {
    Text += kind == ElementKind::Primitive ? "count\n" : "models\n";
    // With a count of zero a loop over the elements would record nothing about them; one element
    // shows their form once.
    count = 1;
    return true;
  }

 private:
  template <class T>
  void Put(const char* name, T& v) {
    Text += name;
    Text += '\n';
    v = T{};
  }
  template <class T>
  void PutArray(const char* name, std::vector<T>& v, bool* present) {
    Text += name;
    if (present) Text += '?';
    Text += '\n';
    v.assign(1, T{});
    if (present) *present = true;
  }
  // The labels passed here start with "raw", so ReadInt32 ("raw int") and Add of an int32_t
  // ("int") give different hashes.
  template <class T>
  T Raw(const char* name) {
    Text += name;
    Text += '\n';
    return T{};
  }
};

}  // namespace

// A model that adds an int32_t and then a nullable string lists as "int", "string?", each ended by
// a newline. The model's own type name is not added.
std::string ModelHashRecorder::Listing(const TypeHandle& type) {
  std::unique_ptr<Serializer::IDataStruct> model = type.Construct();
  if (!model) {
    throw Shared::InvalidOperationException("Model type " + type.FullName() + " cannot be made for its hash");
  }
  RecordingReader reader;
  // Lines recorded before the throw are kept: an int followed by the exception gives "int",
  // "NotImplemented". Other exceptions pass through to the caller.
  try {
    model->Serialize(reader);
  } catch (const Shared::NotImplementedException&) {
    // A model kept in memory only raises on the wire: that is its form.
    reader.Text += "NotImplemented\n";
  }
  // Text is a member of a local, which return would copy without the explicit move.
  return std::move(reader.Text);
}

// Two types with the same sequence of operations share a hash; only the name in the table tells
// them apart.
std::string ModelHashRecorder::Hash(const TypeHandle& type) {
  const std::string text = Listing(type);
  return Shared::MD5Helper::GetMd5Hash(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Value types and types without a default constructor are skipped, since Listing has to construct
// the model. True means the type was hashed, not that a row was added: a name already in the table
// keeps its first hash.
bool HashDbBuilder::Append(ModelsHashDB& db, const TypeHandle& type) {
  if (type.IsValueType() || !type.HasDefaultConstructor()) return false;
  db.Add(ModelNames::NameOf(type.Index()), ModelHashRecorder::Hash(type));
  return true;
}

}  // namespace NewProtocol
