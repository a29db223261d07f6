#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/diag/LogArg.h"
#include "log/json/TextWriter.h"

// A small JSON document model made for logging: pooled objects and arrays,
// elements held by value, texts copied into the owning object's own storage so
// that a tree never refers to its builder's memory.
namespace JsonFactory {

class JsonObject;
class JsonArray;
class IJsonObject;
class IJsonArray;

enum class ElementType : uint8_t {
  Unknown = 0,
  String = 1,
  StringFormat = 2,
  Number = 3,
  Bool = 4,
  Long = 5,
  Json = 6,
  Object = 7,
  Array = 8,
};

// A JSON value that writes itself.
class IExternalJson {
 public:
  virtual ~IExternalJson() = default;
  // The value as JSON.
  virtual void WriteTo(TextWriter& output) = 0;
  // The value as it should appear inside a JSON string.
  virtual void WriteToAsText(TextWriter& output) = 0;
  // Gives up the value's pooled resources; a tree calls it once when freed.
  virtual void Release() = 0;
};

// One value. Texts and argument lists are views: an element built by a caller
// refers to the caller's data, an element read from an object refers to the
// object's storage and lives as long as the tree.
class JsonElement {
 public:
  constexpr JsonElement() = default;
  // A text; a view without data (a default string_view, a null pointer) is an
  // element that holds no text.
  constexpr explicit JsonElement(std::string_view text) : mLength(text.size()), mType(ElementType::String) {
    mRef.text = text.data();
  }
  constexpr explicit JsonElement(const char* text) : JsonElement(text ? std::string_view(text) : std::string_view()) {}
  constexpr JsonElement(std::string_view format, Shared::LogArgs args)
      : mLength(format.size()),
        mArgs(args.data()),
        mArgCount(static_cast<uint32_t>(args.size())),
        mType(ElementType::StringFormat) {
    mRef.text = format.data();
  }
  constexpr explicit JsonElement(double value) : mType(ElementType::Number) { mRef.d = value; }
  constexpr explicit JsonElement(bool value) : mType(ElementType::Bool) { mRef.b = value; }
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  constexpr explicit JsonElement(T value) : mType(ElementType::Long) {
    mRef.l = static_cast<int64_t>(value);
  }
  constexpr explicit JsonElement(IExternalJson* value) : mType(ElementType::Json) { mRef.json = value; }
  constexpr explicit JsonElement(JsonObject* value) : mType(ElementType::Object) { mRef.object = value; }
  constexpr explicit JsonElement(JsonArray* value) : mType(ElementType::Array) { mRef.array = value; }

  constexpr ElementType Type() const { return mType; }

  // The text of a String element and the format text of a StringFormat one;
  // none for other kinds and for an element without text.
  std::optional<std::string_view> StringValue() const {
    if (IsText() && mRef.text) return std::string_view(mRef.text, mLength);
    return std::nullopt;
  }
  IExternalJson* SubJson() const { return mType == ElementType::Json ? mRef.json : nullptr; }
  JsonObject* ObjectValue() const { return mType == ElementType::Object ? mRef.object : nullptr; }
  JsonArray* ArrayValue() const { return mType == ElementType::Array ? mRef.array : nullptr; }
  // The value of the element's own kind; false or 0 for other kinds.
  bool BoolValue() const { return mType == ElementType::Bool && mRef.b; }
  int64_t LongValue() const { return mType == ElementType::Long ? mRef.l : 0; }
  double DoubleValue() const { return mType == ElementType::Number ? mRef.d : 0.0; }
  // The arguments of a StringFormat element, else empty.
  Shared::LogArgs Substrings() const {
    return mType == ElementType::StringFormat ? Shared::LogArgs(mArgs, mArgCount) : Shared::LogArgs();
  }
  // The text view whatever it holds (empty without text).
  std::string_view TextView() const {
    return IsText() && mRef.text ? std::string_view(mRef.text, mLength) : std::string_view();
  }

  // Succeed only for exactly the element's kind.
  bool TryGet(std::string_view& value) const;
  bool TryGet(std::string_view& format, Shared::LogArgs& args) const;
  bool TryGet(double& value) const;
  bool TryGet(bool& value) const;
  bool TryGet(int64_t& value) const;
  bool TryGet(IExternalJson*& value) const;
  bool TryGet(JsonObject*& value) const;
  bool TryGet(JsonArray*& value) const;

 private:
  constexpr bool IsText() const { return mType == ElementType::String || mType == ElementType::StringFormat; }

  // Elements are copied a lot while messages are built: one word of payload,
  // the text length and the argument list, 32 bytes in all.
  union Ref {
    const char* text;
    IExternalJson* json;
    JsonObject* object;
    JsonArray* array;
    bool b;
    int64_t l;
    double d;
  } mRef{nullptr};
  size_t mLength = 0;
  const Shared::LogArg* mArgs = nullptr;
  uint32_t mArgCount = 0;
  ElementType mType = ElementType::Unknown;
};

struct JsonPair {
  std::string_view Name;
  JsonElement Element;
};

class IJsonObject {
 public:
  virtual ~IJsonObject() = default;
  // Each adder appends a pair and returns true; it refuses (false, nothing
  // added) a name that contains a double quote or is already present.
  virtual bool AddElement(std::string_view name, std::string_view text) = 0;
  virtual bool AddElement(std::string_view name, std::string_view format, Shared::LogArgs args) = 0;
  virtual bool AddElement(std::string_view name, double value) = 0;
  virtual bool AddElement(std::string_view name, bool value) = 0;
  virtual bool AddElement(std::string_view name, int64_t value) = 0;
  virtual bool AddElement(std::string_view name, IExternalJson* value) = 0;
  // A new pooled object or array appended under the name; null when refused.
  virtual IJsonObject* AddObject(std::string_view name) = 0;
  virtual IJsonArray* AddArray(std::string_view name) = 0;
  // Frees every element, empties the object and returns it to the calling
  // thread's pool.
  virtual void Free() = 0;
  virtual int32_t Count() const = 0;
  virtual const JsonPair& Item(int32_t index) const = 0;
  // A copy of the element under the name; the Unknown element when absent.
  virtual JsonElement Get(std::string_view name) const = 0;

  // Overloads that keep literals and plain integers off the bool adder.
  bool AddElement(std::string_view name, const char* text) {
    return AddElement(name, text ? std::string_view(text) : std::string_view());
  }
  bool AddElement(std::string_view name, const std::string& text) { return AddElement(name, std::string_view(text)); }
  bool AddElement(std::string_view name, float value) { return AddElement(name, static_cast<double>(value)); }
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, int64_t>)
  bool AddElement(std::string_view name, T value) {
    return AddElement(name, static_cast<int64_t>(value));
  }
};

class IJsonArray {
 public:
  virtual ~IJsonArray() = default;
  virtual bool AddElement(std::string_view text) = 0;
  virtual bool AddElement(double value) = 0;
  virtual bool AddElement(bool value) = 0;
  virtual bool AddElement(int64_t value) = 0;
  virtual IJsonObject* AddObject() = 0;
  virtual IJsonArray* AddArray() = 0;
  virtual void Free() = 0;
  virtual int32_t Count() const = 0;
  virtual JsonElement Item(int32_t index) const = 0;

  bool AddElement(const char* text) { return AddElement(text ? std::string_view(text) : std::string_view()); }
  bool AddElement(const std::string& text) { return AddElement(std::string_view(text)); }
  bool AddElement(float value) { return AddElement(static_cast<double>(value)); }
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, int64_t>)
  bool AddElement(T value) {
    return AddElement(static_cast<int64_t>(value));
  }
};

// Storage of a tree node: blocks that never move, kept (with their capacity)
// while the node sits in its pool, so that warm logging allocates nothing.
class JsonArena {
 public:
  JsonArena() = default;
  JsonArena(const JsonArena&) = delete;
  JsonArena& operator=(const JsonArena&) = delete;

  // `align` at most 16 (blocks start at the default new alignment).
  void* Allocate(size_t size, size_t align) {
    if (mBlock < mBlocks.size()) {
      const Block& block = mBlocks[mBlock];
      const size_t offset = (mUsed + align - 1) & ~(align - 1);
      if (offset + size <= block.mSize) {
        mUsed = offset + size;
        return block.mData.get() + offset;
      }
    }
    return AllocateSlow(size, align);
  }
  // A copy of the text in the arena; a view without data stays one.
  std::string_view Copy(std::string_view text) {
    if (!text.data() || text.empty()) return CopyEmpty(text);
    char* p = static_cast<char*>(Allocate(text.size(), 1));
    CopyBytes(p, text.data(), text.size());
    return std::string_view(p, text.size());
  }
  // Short texts (keys, names, numbers) in two overlapping moves each way
  // instead of a library call.
  static void CopyBytes(char* dst, const char* src, size_t n) {
    if (n > 32) {
      std::memcpy(dst, src, n);
    } else if (n >= 16) {
      std::memcpy(dst, src, 16);
      std::memcpy(dst + n - 16, src + n - 16, 16);
    } else if (n >= 8) {
      std::memcpy(dst, src, 8);
      std::memcpy(dst + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(dst, src, 4);
      std::memcpy(dst + n - 4, src + n - 4, 4);
    } else if (n > 0) {
      dst[0] = src[0];
      dst[n - 1] = src[n - 1];
      if (n > 2) dst[1] = src[1];
    }
  }
  void Reset() {
    mBlock = 0;
    mUsed = 0;
  }
  size_t Capacity() const;

 private:
  void* AllocateSlow(size_t size, size_t align);
  static std::string_view CopyEmpty(std::string_view text);

  struct Block {
    std::unique_ptr<char[]> mData;
    size_t mSize;
  };
  std::vector<Block> mBlocks;
  size_t mBlock = 0;
  size_t mUsed = 0;
};

class JsonObject final : public IJsonObject {
 public:
  JsonObject() = default;
  ~JsonObject() override;
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;

  // A pooled, empty object: how every log message starts.
  static IJsonObject* Construct();
  static JsonObject* New();

  using IJsonObject::AddElement;
  bool AddElement(std::string_view name, std::string_view text) override;
  bool AddElement(std::string_view name, std::string_view format, Shared::LogArgs args) override;
  bool AddElement(std::string_view name, double value) override;
  bool AddElement(std::string_view name, bool value) override;
  bool AddElement(std::string_view name, int64_t value) override;
  bool AddElement(std::string_view name, IExternalJson* value) override;
  IJsonObject* AddObject(std::string_view name) override;
  IJsonArray* AddArray(std::string_view name) override;
  void Free() override;
  int32_t Count() const override { return static_cast<int32_t>(mElements.size()); }
  const JsonPair& Item(int32_t index) const override { return mElements[static_cast<size_t>(index)]; }
  JsonElement Get(std::string_view name) const override;

  // Index of the first pair with an equal name, -1 when none.
  int32_t TryFind(std::string_view name) const { return TryFind(name, NameBit(name)); }
  static bool CheckName(std::string_view name) {
    for (char c : name) {
      if (c == '"') return false;
    }
    return true;
  }

  // Appends the element, copying its texts and arguments into this object
  // (Object-kind arguments are rendered to their text now). The object takes
  // over sub-objects, sub-arrays and external values it is given.
  bool Add(std::string_view name, const JsonElement& element);
  JsonObject* AddJsonObject(std::string_view name);
  JsonArray* AddJsonArray(std::string_view name);

  // Builds a formatted message element and its placeholder elements (see
  // JsonUtils::AddMultiElement); placeholder keys and texts refer to the
  // object's copy of the format and the arguments instead of being copied again.
  bool AddMultiElement(std::string_view name, std::string_view format, Shared::LogArgs args) {
    return AddFormatted(name, 0, format, args, true);
  }
  // The same under a name that is a literal and not yet present (the builder's "msg").
  bool AddMultiElementUnique(std::string_view literalName, std::string_view format, Shared::LogArgs args) {
    return AddFormatted(literalName, NameBit(literalName), format, args, false);
  }

  // Appends without checks or copies. The caller guarantees a valid name not
  // yet present, and that the name and the element's texts live as long as
  // the tree: literals, or texts of this object's storage (CopyText).
  void AppendUnique(std::string_view name, const JsonElement& element) { AppendUnique(name, NameBit(name), element); }
  std::string_view CopyText(std::string_view text) { return mArena.Copy(text); }

  // Makes a value in the object's storage. It lives until the object is freed
  // and is never destroyed: it must hold nothing that needs a destructor.
  template <class T, class... A>
  T* Emplace(A&&... args) {
    static_assert(alignof(T) <= 16, "the storage aligns to at most 16 bytes");
    void* p = mArena.Allocate(sizeof(T), alignof(T));
    return new (p) T(std::forward<A>(args)...);
  }

  // Frees the elements and empties the object without returning it to a pool.
  void Reset();
  JsonArena& Arena() { return mArena; }

 private:
  // One bit per name hash: most lookups of absent names end without a scan.
  static constexpr uint64_t NameBit(std::string_view name) {
    const size_t n = name.size();
    // First, second and last character and the length; the fixed message
    // keys land on distinct bits.
    const auto at = [&name](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(name[i])); };
    const uint32_t key =
        n == 0 ? 0u : (at(0) | at(n - 1) << 8 | static_cast<uint32_t>(n) << 16 | (n > 1 ? at(1) : 0u) << 24);
    return uint64_t{1} << ((key * 0x9E3779B1u) >> 26);
  }
  // The same with the name's bit already known.
  int32_t TryFind(std::string_view name, uint64_t nameBit) const {
    if ((mNameBits & nameBit) == 0) return -1;
    return Scan(name);
  }
  void AppendUnique(std::string_view name, uint64_t nameBit, const JsonElement& element) {
    mNameBits |= nameBit;
    // Grow first, then fill the new pair: the element is written straight
    // into place instead of through a temporary.
    JsonPair& pair = mElements.emplace_back();
    pair.Name = name;
    pair.Element = element;
  }
  bool AddCopied(std::string_view name, const JsonElement& element);
  // `nameBit` is the name's bit when the name is not checked.
  bool AddFormatted(std::string_view name, uint64_t nameBit, std::string_view format, Shared::LogArgs args,
                    bool checkName);
  int32_t Scan(std::string_view name) const;

  std::vector<JsonPair> mElements;
  uint64_t mNameBits = 0;
  JsonArena mArena;
};

class JsonArray final : public IJsonArray {
 public:
  JsonArray() = default;
  ~JsonArray() override;
  JsonArray(const JsonArray&) = delete;
  JsonArray& operator=(const JsonArray&) = delete;

  static JsonArray* New();

  using IJsonArray::AddElement;
  bool AddElement(std::string_view text) override;
  bool AddElement(double value) override;
  bool AddElement(bool value) override;
  bool AddElement(int64_t value) override;
  IJsonObject* AddObject() override { return AddJsonObject(); }
  IJsonArray* AddArray() override { return AddJsonArray(); }
  void Free() override;
  int32_t Count() const override { return static_cast<int32_t>(mElements.size()); }
  JsonElement Item(int32_t index) const override { return mElements[static_cast<size_t>(index)]; }
  const JsonElement& At(int32_t index) const { return mElements[static_cast<size_t>(index)]; }

  JsonObject* AddJsonObject();
  JsonArray* AddJsonArray();
  void Reset();

 private:
  std::vector<JsonElement> mElements;
  JsonArena mArena;
};

// Frees what an element holds: Release() of an external value, Free() of a
// sub-object or sub-array.
void FreeElement(const JsonElement& element);

// An external value whose text form inside a JSON string is its JSON passed
// through a TextFilter.
class SimpleExternalJson : public IExternalJson {
 public:
  void WriteToAsText(TextWriter& output) override;
  void Release() override = 0;
  void WriteTo(TextWriter& output) override = 0;
};

// A pooled JsonObject carried as an external value (a structured log argument).
class JsonObjectAsExternalJson : public SimpleExternalJson {
 public:
  JsonObjectAsExternalJson() { Reinit(); }
  ~JsonObjectAsExternalJson() override { Release(); }
  JsonObjectAsExternalJson(const JsonObjectAsExternalJson&) = delete;
  JsonObjectAsExternalJson& operator=(const JsonObjectAsExternalJson&) = delete;

  IJsonObject* Root() const { return mObject; }
  // Takes a fresh object from the pool when it holds none; true when it did.
  bool Reinit();
  void Release() override;
  void WriteTo(TextWriter& output) override;

 private:
  JsonObject* mObject = nullptr;
};

}  // namespace JsonFactory
