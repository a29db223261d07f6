#pragma once

// The base of every replication wrapper and the helpers wrappers write and
// read their arguments with. A wrapper records a call into a stream of its
// context (the record is complete before the core runs) and replays the
// calls that other peers recorded straight into its core.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "battle/common/sync/SyncContext.h"
#include "core/Exceptions.h"
#include "core/time/Time.h"
#include "serializer/binary/ModelRef.h"

namespace Shared::LogicSynchronizer {

template <class TKey>
class Wrapper {
 public:
  // Asked afresh on every guarded call; empty: never read-only.
  using ReadOnlyPredicate = std::function<bool()>;

  virtual ~Wrapper() = default;
  Wrapper(const Wrapper&) = delete;
  Wrapper& operator=(const Wrapper&) = delete;

  bool IsReadOnly() const { return mIsReadOnly ? mIsReadOnly() : false; }
  const TKey& Key() const { return Context->Key(); }

  // Not owned: the context tree owns it.
  ISyncContextViewForWrapper<TKey>* const Context;

 protected:
  Wrapper(ISyncContextViewForWrapper<TKey>* context, ReadOnlyPredicate isReadOnly)
      : Context(context), mIsReadOnly(std::move(isReadOnly)) {}

 private:
  ReadOnlyPredicate mIsReadOnly;
};

// Decides whether the one who causes a change may change an object bound
// to a context key (the generated Wrapper<I>Extension::CanModify asks it).
template <class TKey>
class ICauserChecker {
 public:
  virtual ~ICauserChecker() = default;
  virtual bool CanModify(const TKey& key) const = 0;
};

// The member failure of a wrapper.
[[noreturn]] inline void ThrowNotSupportedByWrapper() {
  throw InvalidOperationException("Operation is not supported by this wrapper");
}

// Arguments that are data structures, arrays of them and texts. A model
// the writer cannot write (no index in the factory) fails the recording;
// one the reader cannot build fails the replay.
struct SerializerHelpers {
  template <class T>
  static void Write(BufferDataWriter& writer, T& value) {
    if constexpr (std::is_pointer_v<T>) {
      if (!writer.WriteDataStruct(static_cast<Serializer::IDataStruct*>(value))) Fail();
    } else {
      if (!writer.Add(value)) Fail();
    }
  }
  template <class T>
  static void Write(BufferDataWriter& writer, const std::shared_ptr<T>& value) {
    auto* model = const_cast<std::remove_const_t<T>*>(value.get());
    if (!writer.WriteDataStruct(static_cast<Serializer::IDataStruct*>(model))) Fail();
  }
  template <class T>
  static T Read(BufferDataReader& reader) {
    T value{};
    if (!reader.Add(value)) FailRead();
    return value;
  }
  template <class T>
  static void WriteArray(BufferDataWriter& writer, std::optional<std::vector<T>>& array) {
    if (!writer.Add(array)) Fail();
  }
  template <class T>
  static std::optional<std::vector<T>> ReadArray(BufferDataReader& reader) {
    std::optional<std::vector<T>> array;
    if (!reader.Add(array)) FailRead();
    return array;
  }
  // Models by pointer, by reference and shared; a model the writer cannot
  // write fails the recording (writing reads the model only).
  static void WriteModel(BufferDataWriter& writer, const Serializer::IDataStruct* model) {
    if (!writer.WriteDataStruct(const_cast<Serializer::IDataStruct*>(model))) Fail();
  }
  template <class T>
  static void WriteModel(BufferDataWriter& writer, const std::shared_ptr<T>& model) {
    WriteModel(writer, static_cast<const Serializer::IDataStruct*>(model.get()));
  }
  // A model read back for a core that takes it by pointer or reference: a
  // missing one fails the replay, as the core cannot take none.
  template <class T>
  static Serializer::ModelRef<T> ReadModel(BufferDataReader& reader) {
    Serializer::ModelRef<T> model;
    if (!reader.Add(model) || !model) FailRead();
    return model;
  }
  // Null stays null.
  template <class T>
  static std::shared_ptr<T> ReadShared(BufferDataReader& reader) {
    std::unique_ptr<T> model;
    if (!reader.Add(model)) FailRead();
    return std::shared_ptr<T>(std::move(model));
  }
  // The read model for a core that takes its reference over.
  template <class T>
  static T* HandOver(Serializer::ModelRef<T>& model) {
    Shared::IReleasable* pooled = nullptr;
    return model.Detach(pooled);
  }
  static void WriteString(BufferDataWriter& writer, const std::optional<std::string>& str) { writer.WriteString(str); }
  static std::optional<std::string> ReadString(BufferDataReader& reader) { return reader.ReadString(); }
  static void WriteDeltaTime(BufferDataWriter& writer, DeltaTime value) { writer.AddInt32(value.MilliSeconds()); }
  static DeltaTime ReadDeltaTime(BufferDataReader& reader) { return DeltaTime(reader.ReadInt32()); }
  static void WriteTime(BufferDataWriter& writer, Time value) { writer.AddInt32(value.MilliSeconds()); }
  static Time ReadTime(BufferDataReader& reader) { return Time(reader.ReadInt32()); }

  [[noreturn]] static void Fail() { throw SyncRecordException("A sync argument could not be written"); }
  [[noreturn]] static void FailRead() { throw SynchronizationException("A sync argument could not be read"); }
};

}  // namespace Shared::LogicSynchronizer
