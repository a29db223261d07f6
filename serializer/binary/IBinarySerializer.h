#pragma once

// The serializer contract. A model's one Serialize(IBinarySerializer&) both
// writes and reads it: it calls Add(field) for each field in a fixed order; a
// writer appends the field's encoding, a reader replaces the field with the
// value read. Primitives, strings and primitive arrays are virtual; models,
// model collections and the nullable forms are non-virtual templates built on
// a few protected hooks, so that models never need a virtual template.
//
// C++ forms of the wire values:
//   string          std::string (UTF-8; UTF-16 code units on the wire). A
//                   null string reads as empty; std::optional<std::string>
//                   keeps null apart from empty.
//   T[] / List<T>   std::vector<T>; std::optional<std::vector<T>> keeps null.
//   value model     a field `T x` (non-polymorphic class with a Serialize
//                   member), written inline without prefix. Reading gives it
//                   its value-initialised value first; a model that defines
//                   `void ResetToDefault()` (the same value, string and
//                   vector storage kept) is reset by it instead, so that a
//                   model read again and again stops allocating.
//   reference model std::unique_ptr<T> with T derived from IDataStruct, behind
//                   a 16-bit model index or a presence byte (by the factory).
//                   A std::unique_ptr field always receives a plain model; a
//                   ModelRef<T> field also takes models the factory draws
//                   from a per-thread pool (ModelRef.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "core/serialization/IBinaryReader.h"
#include "core/serialization/IBinaryWriter.h"
#include "serializer/binary/IDataStruct.h"
#include "serializer/binary/ModelRef.h"
#include "serializer/binary/StaticTypeInfo.h"

namespace Serializer {

// Element types of the primitive-array operations.
template <class T>
concept PrimitiveArrayElement =
    std::is_same_v<T, uint8_t> || std::is_same_v<T, bool> || std::is_same_v<T, int16_t> ||
    std::is_same_v<T, uint16_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
    std::is_same_v<T, int64_t> || std::is_same_v<T, float> || std::is_same_v<T, std::string> ||
    std::is_same_v<T, std::optional<std::string>>;

// How many elements a reader reserves ahead for a collection whose count the
// input announced. The count is checked against what is left only by the
// smallest wire form of an element, which says little about its size in
// memory, so at most 1024 elements and 64 KiB are reserved; the vector grows
// as elements are actually read.
constexpr size_t ReserveAhead(int32_t count, size_t elementSize) {
  constexpr size_t MAX_ELEMENTS = 1024;
  constexpr size_t MAX_BYTES = size_t(64) << 10;
  size_t cap = elementSize > 0 ? MAX_BYTES / elementSize : MAX_ELEMENTS;
  if (cap > MAX_ELEMENTS) cap = MAX_ELEMENTS;
  if (cap == 0) cap = 1;
  return count <= 0 ? 0 : (size_t(count) < cap ? size_t(count) : cap);
}

// Gives a value model its value-initialised value before it is read: by its
// own ResetToDefault() when it has one (which keeps its storage), else by
// assigning T{}.
template <class T>
void ResetValueModel(T& v) {
  if constexpr (requires { v.ResetToDefault(); }) {
    v.ResetToDefault();
  } else {
    v = T{};
  }
}

// A block of bytes written as one byte array: either a range of an array
// that stays alive and unchanged while what was written is in use (the
// element buffer points into it), or a temporary that the back end copies.
class RawBlock {
 public:
  // `count` bytes of `array` from `from`; a range outside the array raises
  // Shared::ArgumentOutOfRangeException when written (after the prefix).
  static RawBlock Of(const std::vector<uint8_t>& array, int32_t from, int32_t count) {
    return RawBlock(&array, nullptr, from, count);
  }
  static RawBlock Of(const std::vector<uint8_t>& array) {
    return Of(array, 0, array.size() > size_t(INT32_MAX) ? INT32_MAX : int32_t(array.size()));
  }
  // `count` bytes that do not outlive the call: the back end keeps a copy.
  static RawBlock Copy(const uint8_t* bytes, int32_t count) { return RawBlock(nullptr, bytes, 0, count); }

  // The borrowed array, or null for a copied block.
  const std::vector<uint8_t>* Array() const { return mArray; }
  // The copied block's bytes (null for a borrowed one).
  const uint8_t* Bytes() const { return mBytes; }
  int32_t From() const { return mFrom; }
  int32_t Count() const { return mCount; }

 private:
  RawBlock(const std::vector<uint8_t>* array, const uint8_t* bytes, int32_t from, int32_t count)
      : mArray(array), mBytes(bytes), mFrom(from), mCount(count) {}
  const std::vector<uint8_t>* mArray;
  const uint8_t* mBytes;
  int32_t mFrom;
  int32_t mCount;
};

// Told the name of each field a model is about to write, with the field's
// place in what is being written (a writer's byte count): what lets a check
// of written bytes against recorded ones say which field differs.
class IFieldMarks {
 public:
  virtual void Field(const char* name) = 0;

 protected:
  ~IFieldMarks() = default;
};

class IBinarySerializer {
 public:
  virtual ~IBinarySerializer() = default;

  // Names the field whose values come next, for the marks attached (the
  // replay check's); nothing when none is attached, which is the usual case.
  void Field(const char* name) {
    if (mFieldMarks != nullptr) [[unlikely]] mFieldMarks->Field(name);
  }
  // Not owned; null detaches.
  void SetFieldMarks(IFieldMarks* marks) { mFieldMarks = marks; }

  // True for readers.
  virtual bool isReader() const = 0;

  virtual void Add(char16_t& v) = 0;
  virtual void Add(bool& v) = 0;
  virtual void Add(uint8_t& v) = 0;
  virtual void Add(int8_t& v) = 0;
  virtual void Add(int16_t& v) = 0;
  virtual void Add(uint16_t& v) = 0;
  virtual void Add(int32_t& v) = 0;
  virtual void Add(uint32_t& v) = 0;
  virtual void Add(int64_t& v) = 0;
  virtual void Add(uint64_t& v) = 0;
  virtual void Add(float& v) = 0;
  virtual void Add(double& v) = 0;

  // A string or array with its presence: with `present` null the value is
  // never absent (an absent one reads as empty); otherwise *present says on
  // writing whether the value is there and receives it on reading.
  virtual void AddString(std::string& v, bool* present) = 0;
  virtual void AddArray(std::vector<uint8_t>& v, bool* present) = 0;
  virtual void AddArray(std::vector<bool>& v, bool* present) = 0;
  virtual void AddArray(std::vector<int16_t>& v, bool* present) = 0;
  virtual void AddArray(std::vector<uint16_t>& v, bool* present) = 0;
  virtual void AddArray(std::vector<int32_t>& v, bool* present) = 0;
  virtual void AddArray(std::vector<uint32_t>& v, bool* present) = 0;
  virtual void AddArray(std::vector<int64_t>& v, bool* present) = 0;
  virtual void AddArray(std::vector<float>& v, bool* present) = 0;
  virtual void AddArray(std::vector<std::string>& v, bool* present) = 0;
  virtual void AddArray(std::vector<std::optional<std::string>>& v, bool* present) = 0;

  void Add(std::string& v) { AddString(v, nullptr); }
  void Add(std::optional<std::string>& v) {
    AddNullable(v, [this](std::string& s, bool* p) { AddString(s, p); });
  }
  template <PrimitiveArrayElement T>
  void Add(std::vector<T>& v) {
    AddArray(v, nullptr);
  }
  template <PrimitiveArrayElement T>
  void Add(std::optional<std::vector<T>>& v) {
    AddNullable(v, [this](std::vector<T>& a, bool* p) { AddArray(a, p); });
  }

  // One value model: written inline; on reading, value-initialised first.
  template <ValueModel T>
  bool Add(T& v) {
    return AddValueModel(v, true);
  }
  // One reference model behind its prefix; null allowed. On reading the
  // field receives a new object (from the factory, or T's constructor under
  // presence bytes).
  template <ReferenceModel T>
  bool Add(std::unique_ptr<T>& v);
  // The same for a field that may hold a pooled model: on reading it
  // receives what the factory's constructor makes, pooled or plain.
  template <ReferenceModel T>
  bool Add(ModelRef<T>& v);
  // A collection of models: the count prefix, then each element as one model.
  // False as soon as an element fails.
  template <ModelElement E>
  bool Add(std::vector<E>& v) {
    return AddModels(v, nullptr);
  }
  template <ModelElement E>
  bool Add(std::optional<std::vector<E>>& v);

  // Writing: the count prefix of a collection whose elements the caller then
  // writes one by one with Add (-1: null). True when `count` elements are to
  // follow; false for null and for a count too long, which writes nothing.
  bool WriteCollectionCount(int32_t count) { return WriteCollectionPrefix(count); }

  // Writing a byte array from bytes the caller holds: the count prefix, then
  // the bytes as one block. False for a count too long for its prefix, which
  // logs, fails the enclosing model and writes nothing. Writers only: a
  // reader raises Shared::InvalidCastException; the void serializer writes nothing.
  virtual bool AddRawBlock(const RawBlock& block) = 0;

 protected:
  // What the model operations learn when they are about to handle a model.
  enum class ModelEntry : uint8_t { Write, Read, Skip, Fail };
  // The prefix of a reference model.
  enum class ModelPrefix : uint8_t { Absent, Present, Failed, FailedAbsent };
  // The smallest element of a model collection, for the count check.
  enum class ElementKind : uint8_t { ValueModel, ReferenceModel, Primitive };

  // Called around every model (`reference`: a reference model, whose depth
  // the reader checks once its prefix says it is there). `mark` is handed back
  // to LeaveModel with the model's own result; LeaveModel answers whether the
  // model succeeded, which it did not when anything failed inside it, even a
  // nested model whose result the model ignored (a string or array too long,
  // a model without index, an unknown index, a nested model that failed).
  virtual ModelEntry EnterModel(int32_t& mark, bool reference) = 0;
  virtual bool LeaveModel(int32_t mark, bool ok) noexcept = 0;
  // Writer: the prefix of `v` (null allowed).
  virtual ModelPrefix WriteModelPrefix(IDataStruct* v) = 0;
  // Reader: reads the prefix and creates the model into `out`; `pooled`:
  // the field can hold a pooled model (else the model is a plain one).
  virtual ModelPrefix ReadModelPrefix(const TypeHandle& declared, ModelRef<IDataStruct>& out, bool pooled) = 0;
  // Writer: the count prefix (PrepareWriteArray); false for null or a count
  // too long, which then wrote nothing.
  virtual bool WriteCollectionPrefix(int32_t count) = 0;
  // Reader: the count that follows (-1 for null), checked against what is
  // left; false when the serializer leaves collections untouched.
  virtual bool ReadCollectionCount(ElementKind kind, int32_t& count) = 0;

  // One reference model held outside a unique_ptr (writing only).
  bool WriteReference(IDataStruct* v);

  template <class T, class F>
  void AddNullable(std::optional<T>& v, F&& op);

 private:
  class ModelScope;
  bool WriteReferenceIn(ModelScope& scope, IDataStruct* v);
  // `reset`: value-initialise before reading (a fresh element needs none).
  template <ValueModel T>
  bool AddValueModel(T& v, bool reset);
  template <class T, class Holder>
  bool ReadReference(Holder& v, ModelScope& scope, bool pooled);
  // One reference model behind either holder; `pooled`: a ModelRef.
  template <class T, class Holder>
  bool AddReference(Holder& v, bool pooled);
  template <class E>
  bool AddModels(std::vector<E>& v, bool* present);
  [[noreturn]] static void ThrowModelCast(const IDataStruct& made, std::type_index target);

  IFieldMarks* mFieldMarks = nullptr;
};

// The writer's side: raw values (IBinaryWriter) and the count prefix of
// arrays whose elements the caller writes itself.
class IDataWriter : public virtual IBinarySerializer, public virtual BinarySerializer::IBinaryWriter {
 public:
  // Writes the prefix for `count` elements (-1: null); true when `count`
  // elements are to follow. Too long a count logs, writes nothing, returns false.
  virtual bool PrepareWriteArray(int32_t count) = 0;
  // By collection (null: the null prefix).
  template <class C>
  bool PrepareWriteArray(const C* collection) {
    return PrepareWriteArray(collection ? ClampCount(std::size(*collection)) : -1);
  }

 private:
  static int32_t ClampCount(size_t size) { return size > size_t(INT32_MAX) ? INT32_MAX : int32_t(size); }
};

// The reader's side: raw values (IBinaryReader) and new containers for
// collections whose elements the caller reads itself.
class IDataReader : public virtual IBinarySerializer, public virtual BinarySerializer::IBinaryReader {
 public:
  // Whether `count` more values of `width` bytes each are still there: a
  // model that reads a count of its own checks it before it allocates.
  virtual bool CanRead(int64_t count, int32_t width) const = 0;

  // Reads a count prefix; null: `v` becomes empty and the result is false;
  // otherwise `v` holds that many default elements and the result is true.
  template <class T>
  bool GetArray(std::vector<T>& v) {
    int32_t count = 0;
    if (!ReadCollectionCount(ElementKind::Primitive, count)) return !v.empty();
    v.clear();
    if (count < 0) return false;
    v.resize(size_t(count));
    return true;
  }
  template <class T>
  bool GetArray(std::optional<std::vector<T>>& v) {
    int32_t count = 0;
    if (!ReadCollectionCount(ElementKind::Primitive, count)) return v && !v->empty();
    if (count < 0) {
      v.reset();
      return false;
    }
    v.emplace(size_t(count));
    return true;
  }
  // The list form: `v` becomes empty with room for the count (up to
  // ReserveAhead; it grows as the caller appends).
  template <class T>
  bool GetList(std::vector<T>& v) {
    int32_t count = 0;
    if (!ReadCollectionCount(ElementKind::Primitive, count)) return !v.empty();
    v.clear();
    if (count < 0) return false;
    v.reserve(ReserveAhead(count, sizeof(T)));
    return true;
  }
  template <class T>
  bool GetList(std::optional<std::vector<T>>& v) {
    int32_t count = 0;
    if (!ReadCollectionCount(ElementKind::Primitive, count)) return v && !v->empty();
    if (count < 0) {
      v.reset();
      return false;
    }
    v.emplace();
    v->reserve(ReserveAhead(count, sizeof(T)));
    return true;
  }
};

// ---------------------------------------------------------------------------

// Pairs EnterModel with LeaveModel, also when a Serialize raises.
class IBinarySerializer::ModelScope {
 public:
  ModelScope(IBinarySerializer& owner, int32_t mark) : mOwner(&owner), mMark(mark) {}
  ModelScope(const ModelScope&) = delete;
  ModelScope& operator=(const ModelScope&) = delete;
  // An error passing through fails the model.
  ~ModelScope() {
    if (mOwner) mOwner->LeaveModel(mMark, false);
  }
  bool Finish(bool ok) {
    IBinarySerializer* owner = mOwner;
    mOwner = nullptr;
    return owner->LeaveModel(mMark, ok);
  }

 private:
  IBinarySerializer* mOwner;
  int32_t mMark;
};

template <class T, class F>
void IBinarySerializer::AddNullable(std::optional<T>& v, F&& op) {
  bool present = v.has_value();
  if (!isReader()) {
    if (present) {
      op(*v, &present);
    } else {
      T none{};
      op(none, &present);
    }
    return;
  }
  T scratch{};
  T& target = v ? *v : scratch;
  op(target, &present);
  if (!present) v.reset();
  else if (!v) v = std::move(scratch);
}

inline bool IBinarySerializer::WriteReferenceIn(ModelScope& scope, IDataStruct* v) {
  switch (WriteModelPrefix(v)) {
    case ModelPrefix::Absent:
      return scope.Finish(true);
    case ModelPrefix::Present:
      break;
    default:
      return scope.Finish(false);
  }
  return scope.Finish(v->Serialize(*this));
}

inline bool IBinarySerializer::WriteReference(IDataStruct* v) {
  int32_t mark = 0;
  const ModelEntry entry = EnterModel(mark, true);
  if (entry == ModelEntry::Skip) return true;
  if (entry == ModelEntry::Fail) return false;
  ModelScope scope(*this, mark);
  return WriteReferenceIn(scope, v);
}

template <ValueModel T>
bool IBinarySerializer::AddValueModel(T& v, bool reset) {
  int32_t mark = 0;
  const ModelEntry entry = EnterModel(mark, false);
  if (entry == ModelEntry::Skip) return true;
  if (entry == ModelEntry::Fail) return false;
  ModelScope scope(*this, mark);
  if (reset && entry == ModelEntry::Read) ResetValueModel(v);
  return scope.Finish(v.Serialize(*this));
}

template <class T, class Holder>
bool IBinarySerializer::ReadReference(Holder& v, ModelScope& scope, bool pooled) {
  ModelRef<IDataStruct> made;
  switch (ReadModelPrefix(TypeHandle::Of<T>(), made, pooled)) {
    case ModelPrefix::Absent:
      v = nullptr;
      return scope.Finish(true);
    case ModelPrefix::Present:
      break;
    case ModelPrefix::FailedAbsent:
      v = nullptr;
      return scope.Finish(false);
    case ModelPrefix::Failed:
      return scope.Finish(false);
  }
  ModelRef<T> typed = made.template TryCast<T>();
  if (!typed) ThrowModelCast(*made, typeid(T));
  if constexpr (std::is_same_v<Holder, ModelRef<T>>) {
    v = std::move(typed);
  } else {
    v = typed.TakePlain();
  }
  return scope.Finish(v->Serialize(*this));
}

template <class T, class Holder>
bool IBinarySerializer::AddReference(Holder& v, bool pooled) {
  int32_t mark = 0;
  const ModelEntry entry = EnterModel(mark, true);
  if (entry == ModelEntry::Skip) return true;
  if (entry == ModelEntry::Fail) return false;
  ModelScope scope(*this, mark);
  if (entry == ModelEntry::Write) return WriteReferenceIn(scope, v.get());
  return ReadReference<T>(v, scope, pooled);
}

template <ReferenceModel T>
bool IBinarySerializer::Add(std::unique_ptr<T>& v) {
  return AddReference<T>(v, false);
}

template <ReferenceModel T>
bool IBinarySerializer::Add(ModelRef<T>& v) {
  return AddReference<T>(v, true);
}

template <class E>
bool IBinarySerializer::AddModels(std::vector<E>& v, bool* present) {
  constexpr ElementKind kind =
      Detail::IsReferenceElement<E>::value ? ElementKind::ReferenceModel : ElementKind::ValueModel;
  if (!isReader()) {
    if (present && !*present) {
      WriteCollectionPrefix(-1);
      return true;
    }
    if (!WriteCollectionPrefix(v.size() > size_t(INT32_MAX) ? INT32_MAX : int32_t(v.size()))) return false;
    for (E& element : v) {
      if (!Add(element)) return false;
    }
    return true;
  }
  int32_t count = 0;
  if (!ReadCollectionCount(kind, count)) return true;
  if (count < 0) {
    v.clear();
    if (present) *present = false;
    return true;
  }
  if (present) *present = true;
  // Room grows as elements are read: the count was checked only against
  // their smallest wire form.
  if constexpr (Detail::IsReferenceElement<E>::value) {
    v.clear();
    v.reserve(ReserveAhead(count, sizeof(E)));
    for (int32_t i = 0; i < count; ++i) {
      v.emplace_back();
      if (!Add(v.back())) {
        v.pop_back();
        return false;
      }
    }
  } else {
    // Elements already there are reset and read again in place, so that
    // their storage is reused.
    if (v.size() > size_t(count)) v.resize(size_t(count));
    v.reserve(ReserveAhead(count, sizeof(E)));
    const size_t kept = v.size();
    for (int32_t i = 0; i < count; ++i) {
      bool ok;
      if (size_t(i) < kept) {
        ok = AddValueModel(v[size_t(i)], true);
      } else {
        v.emplace_back();
        ok = AddValueModel(v.back(), false);
      }
      if (!ok) {
        v.resize(size_t(i));
        return false;
      }
    }
  }
  return true;
}

template <ModelElement E>
bool IBinarySerializer::Add(std::optional<std::vector<E>>& v) {
  bool present = v.has_value();
  if (!isReader()) {
    if (present) return AddModels(*v, &present);
    std::vector<E> none;
    return AddModels(none, &present);
  }
  std::vector<E> scratch;
  std::vector<E>& target = v ? *v : scratch;
  const bool ok = AddModels(target, &present);
  if (!present) v.reset();
  else if (!v) v = std::move(scratch);
  return ok;
}

}  // namespace Serializer
