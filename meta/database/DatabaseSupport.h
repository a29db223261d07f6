#pragma once

// What every record and database of the meta item database shares: read-only
// views over record lists, the small wire helpers, and the generic database
// frame that reads one data file into a container and indexes it.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "core/TypeName.h"
#include "core/collections/HashDictionary.h"
#include "core/time/DateTime.h"
#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/NullableTypesExtensions.h"
#include "serializer/tools/CommonDataContainer.h"
#include "serializer/tools/DataConstructor.h"

namespace Shared::CommonData::Yal {

namespace Detail {
template <class E>
struct ListElement;
template <class D>
struct ListElement<std::unique_ptr<D>> {
  using Type = D;
  static const D* Get(const std::unique_ptr<D>& e) { return e.get(); }
};
template <class D>
struct ListElement<D*> {
  using Type = std::remove_const_t<D>;
  static const D* Get(D* e) { return e; }
};
}  // namespace Detail

// A read-only view over a list of records of T or of classes derived from
// it, held by unique_ptr (owned lists) or by plain pointer (resolved links).
// Entries may be null (holes). The list must outlive the view.
template <class T>
class PtrListView {
 public:
  PtrListView() = default;
  template <class E>
    requires std::is_base_of_v<T, typename Detail::ListElement<E>::Type>
  PtrListView(const std::vector<E>& list) : mData(list.data()), mCount(list.size()), mAt(&AtOf<E>) {}
  template <class E>
    requires std::is_base_of_v<T, typename Detail::ListElement<E>::Type>
  PtrListView(const std::optional<std::vector<E>>& list) {
    if (list) *this = PtrListView(*list);
  }
  template <class E>
    requires std::is_base_of_v<T, typename Detail::ListElement<E>::Type>
  PtrListView(const std::vector<E>* list) {
    if (list) *this = PtrListView(*list);
  }

  size_t size() const { return mCount; }
  bool empty() const { return mCount == 0; }
  const T* operator[](size_t i) const { return mAt(mData, i); }
  // The entry at i, or null outside the list.
  const T* At(size_t i) const { return i < mCount ? mAt(mData, i) : nullptr; }

  class iterator {
   public:
    using value_type = const T*;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const PtrListView* view, size_t i) : mView(view), mIndex(i) {}
    const T* operator*() const { return (*mView)[mIndex]; }
    iterator& operator++() {
      ++mIndex;
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++mIndex;
      return was;
    }
    bool operator==(const iterator& o) const { return mIndex == o.mIndex; }

   private:
    const PtrListView* mView = nullptr;
    size_t mIndex = 0;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, mCount); }

 private:
  template <class E>
  static const T* AtOf(const void* data, size_t i) {
    return Detail::ListElement<E>::Get(static_cast<const E*>(data)[i]);
  }

  const void* mData = nullptr;
  size_t mCount = 0;
  const T* (*mAt)(const void*, size_t) = nullptr;
};

// A list of owned records (the wire's list and array of models).
template <class T>
using RecordList = std::vector<std::unique_ptr<T>>;

// An optional int16 (and the other optional primitives): a presence bool,
// then the value when present.
template <class T>
inline void AddNullable(Serializer::IBinarySerializer& dst, std::optional<T>& v) {
  Serializer::Extensions::NullableTypesExtensions::AddNullable(dst, v);
}

// Durations of the records' stored minute, hour and second counts.
inline SystemTimeSpan MinutesSpan(int64_t minutes) {
  return SystemTimeSpan::FromTicks(minutes * SystemTimeSpan::TicksPerMinute);
}
inline SystemTimeSpan HoursSpan(int64_t hours) { return SystemTimeSpan::FromTicks(hours * SystemTimeSpan::TicksPerHour); }
inline SystemTimeSpan SecondsSpan(int64_t seconds) {
  return SystemTimeSpan::FromTicks(seconds * SystemTimeSpan::TicksPerSecond);
}

// A deep copy of a registered record through its wire form (the data files'
// factory); null for a record without a type id or one that does not read
// back.
std::unique_ptr<Serializer::IDataStruct> CloneByWire(const Serializer::IDataStruct& record);
template <class T>
std::unique_ptr<T> CloneRecord(const T& record) {
  std::unique_ptr<Serializer::IDataStruct> copy = CloneByWire(record);
  T* typed = dynamic_cast<T*>(copy.get());
  if (!typed) return nullptr;
  copy.release();
  return std::unique_ptr<T>(typed);
}

// "True" / "False", as the records' text forms print booleans.
inline const char* BoolText(bool v) { return v ? "True" : "False"; }

// A design-data fault that makes a database refuse its file: a map holding
// an id twice, a link the records require that leads nowhere.
class DescriptionsLoadException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The frame of every design database: one data file
// "Assets/LogicResources/Runtime/Data/" + FileName + ".bytes", read with the
// data files' factory into its top model, indexed once by InitFromContainer.
// A file that cannot be read, holds no container or breaks the records'
// rules leaves the database empty: one ERROR line says why, Loaded() is
// false and LoadError() holds the reason; nothing half-built stays behind.
template <class TDataContainer>
class TolvaneDataContainerDescriptions : public Serializer::TolvaneDataDescriptions {
 public:
  using ContainerField = Serializer::ModelField<TDataContainer>;

  // The deserialized top model; null (a value container: its zero value)
  // before loading and after a failed load.
  const ContainerField& Container() const { return mContainer; }

  // True once a file was indexed completely.
  bool Loaded() const { return mLoaded; }
  // Why the last load failed; empty when it did not.
  const std::string& LoadError() const { return mLoadError; }

  // Reads, indexes and post-processes the file's bytes; never raises.
  void InitFromRawData(std::vector<uint8_t> bytes) override {
    InitFromByteArray(Shared::ByteArray::AssumeControl(std::move(bytes)));
  }

  // Init with the outcome: false (and the reason in LoadError()) when the
  // file is missing or empty or the load failed.
  bool Load(const std::string& dataPath) {
    std::vector<uint8_t> bytes;
    try {
      bytes = GetBytes(GetBlobPath(dataPath));
    } catch (const std::exception& e) {
      Reset();
      Fail(TypeNameOfObject(*this) + ": " + e.what());
      return false;
    }
    return Load(std::move(bytes));
  }
  bool Load(std::vector<uint8_t> bytes) {
    if (bytes.empty()) {
      Reset();
      mLoadError = TypeNameOfObject(*this) + ": the data file is empty";
      return false;
    }
    InitFromRawData(std::move(bytes));
    return mLoaded;
  }
  // The same over bytes the caller keeps (read in place, no copy); they
  // must not change while this runs.
  bool LoadFrom(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return Load(std::vector<uint8_t>());
    auto& view = const_cast<std::vector<uint8_t>&>(bytes);
    InitFromByteArray(Shared::ByteArray::View(view, int32_t(bytes.size() > size_t(INT32_MAX) ? INT32_MAX : bytes.size())));
    return mLoaded;
  }

 protected:
  TolvaneDataContainerDescriptions() = default;

  // Stores the container and builds the maps; raises
  // DescriptionsLoadException (or any other error) to refuse the file.
  virtual void InitFromContainer(ContainerField container) = 0;
  // Back to the empty state of a new database.
  virtual void Clear() = 0;

  void SetContainer(ContainerField container) { mContainer = std::move(container); }
  ContainerField& MutableContainer() { return mContainer; }

  // A map sized to the list, each record under its Id in list order. A null
  // record is logged and left out; an id met twice refuses the file.
  template <class D>
  void GetIdDictionary(HashDictionary<int16_t, const D*>& map, const RecordList<D>& list, const char* mapName) {
    map = HashDictionary<int16_t, const D*>(int32_t(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
      const D* record = list[i].get();
      if (!record) {
        Log::e("{0}.InitFromRawData() {1} with index={2} is null!", TypeNameOfObject(*this), mapName, i);
        continue;
      }
      AddUnique(map, record->Id, record, mapName);
    }
  }

  // Adds under `key`; a key met twice refuses the file.
  template <class K, class V>
  void AddUnique(HashDictionary<K, V>& map, const K& key, V value, const char* mapName) {
    if (!map.TryAdd(key, value)) {
      throw DescriptionsLoadException(TypeNameOfObject(*this) + ".InitFromContainer() " + mapName +
                                      " holds the key " + KeyText(key) + " twice; the database stays empty");
    }
  }

 private:
  static std::string KeyText(const std::string& key) { return "'" + key + "'"; }
  template <class K>
  static std::string KeyText(const K& key) {
    return std::to_string(key);
  }
  static bool HasContainer(const ContainerField& c) {
    if constexpr (Serializer::ValueModel<TDataContainer>) {
      return true;
    } else {
      return c != nullptr;
    }
  }
  // Takes over the reference of `data`.
  void InitFromByteArray(Shared::ByteArray* data) {
    Reset();
    ContainerField container{};
    bool read = false;
    try {
      Serializer::CommonDataConstructor<TDataContainer, Battle::Common::CommonResoucesFactory> constructor(data, true);
      read = constructor.IsInited();
      container = constructor.TakeData();
      constructor.Dispose();
    } catch (const std::exception& e) {
      Fail(TypeNameOfObject(*this) + ": the data file could not be read: " + e.what());
      return;
    }
    if (!read || !HasContainer(container)) {
      Fail("ContainerDescriptions<" + TypeName<TDataContainer>() + ">.InitFromRawData() rawData is null!");
      return;
    }
    try {
      InitFromContainer(std::move(container));
      mLoaded = true;
    } catch (const std::exception& e) {
      Fail(e.what());
    }
  }
  void Reset() {
    Clear();
    mContainer = ContainerField{};
    mLoaded = false;
    mLoadError.clear();
  }
  void Fail(std::string reason) {
    Log::e("{0}", reason);
    Clear();
    mContainer = ContainerField{};
    mLoaded = false;
    mLoadError = std::move(reason);
  }

  ContainerField mContainer{};
  bool mLoaded = false;
  std::string mLoadError;
};

}  // namespace Shared::CommonData::Yal
