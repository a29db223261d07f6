#pragma once

// Container contracts: what queues, stacks, sets, valves, maps and arrays
// promise to the code that hands them around without their concrete type.
//
// The interface lattice has diamonds (a concurrent queue is both a queue and
// a concurrent unordered collection), so every interface base is virtual.
// Implementations mark their overrides `final`: a call through the concrete
// type is then a direct call.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <type_traits>
#include <utility>

namespace Shared {

// ---------------------------------------------------------------------------
// Count and indexed access.

class ICountable {
 public:
  virtual ~ICountable() = default;
  virtual int32_t Count() const = 0;
};

template <class TObject>
class IROArray : public virtual ICountable {
 public:
  // The element at position `id` (0 to Count() - 1).
  virtual TObject Item(int32_t id) const = 0;
};

template <class TObject>
class IArray : public virtual IROArray<TObject>, public virtual ICountable {
 public:
  using IROArray<TObject>::Item;
  virtual void SetItem(int32_t id, TObject value) = 0;
};

// ---------------------------------------------------------------------------
// Putting in and taking out.

template <class TData>
class IConsumer {
 public:
  virtual ~IConsumer() = default;
  // True when the container took the value; false when it refused it (the
  // caller keeps it), for example a full bounded queue.
  virtual bool Put(TData value) = 0;
};

template <class TData>
class IProducer {
 public:
  virtual ~IProducer() = default;
  // True with the next item in `value`; false, with the default value stored
  // in `value`, when there is none.
  virtual bool TryPop(TData& value) = 0;
};

// A consumer whose Put may be called from several threads at once.
template <class TData>
class IConcurrentConsumer : public virtual IConsumer<TData> {};

// A producer whose TryPop may be called from several threads at once.
template <class TData>
class IConcurrentProducer : public virtual IProducer<TData> {};

// ---------------------------------------------------------------------------
// Collections by the order and the threads they promise. None adds an
// operation except ISet.

// Put stores, TryPop takes out in an order of the implementation's choosing;
// one thread at a time.
template <class TData>
class IUnorderedCollection : public virtual IConsumer<TData>, public virtual IProducer<TData> {};

// One thread may Put while another calls TryPop.
template <class TData>
class ISingleReaderWriterConcurrentUnorderedCollection : public virtual IUnorderedCollection<TData>,
                                                         public virtual IConsumer<TData>,
                                                         public virtual IProducer<TData> {};

// Any number of threads on both sides.
template <class TData>
class IConcurrentUnorderedCollection : public virtual ISingleReaderWriterConcurrentUnorderedCollection<TData>,
                                       public virtual IUnorderedCollection<TData>,
                                       public virtual IConsumer<TData>,
                                       public virtual IProducer<TData>,
                                       public virtual IConcurrentConsumer<TData>,
                                       public virtual IConcurrentProducer<TData> {};

// First in, first out.
template <class TData>
class IQueue : public virtual IUnorderedCollection<TData>,
               public virtual IConsumer<TData>,
               public virtual IProducer<TData> {};

// A queue for one writer thread and one reader thread.
template <class TData>
class ISingleReaderWriterConcurrentQueue : public virtual IQueue<TData>,
                                           public virtual IUnorderedCollection<TData>,
                                           public virtual IConsumer<TData>,
                                           public virtual IProducer<TData>,
                                           public virtual ISingleReaderWriterConcurrentUnorderedCollection<TData> {};

// A queue for any number of threads.
template <class TData>
class IConcurrentQueue : public virtual ISingleReaderWriterConcurrentQueue<TData>,
                         public virtual IQueue<TData>,
                         public virtual IUnorderedCollection<TData>,
                         public virtual IConsumer<TData>,
                         public virtual IProducer<TData>,
                         public virtual ISingleReaderWriterConcurrentUnorderedCollection<TData>,
                         public virtual IConcurrentUnorderedCollection<TData>,
                         public virtual IConcurrentConsumer<TData>,
                         public virtual IConcurrentProducer<TData> {};

// Last in, first out.
template <class TData>
class IStack : public virtual IUnorderedCollection<TData>,
               public virtual IConsumer<TData>,
               public virtual IProducer<TData> {};

// A stack for any number of threads.
template <class TData>
class IConcurrentStack : public virtual IStack<TData>,
                         public virtual IUnorderedCollection<TData>,
                         public virtual IConsumer<TData>,
                         public virtual IProducer<TData>,
                         public virtual IConcurrentUnorderedCollection<TData>,
                         public virtual ISingleReaderWriterConcurrentUnorderedCollection<TData>,
                         public virtual IConcurrentConsumer<TData>,
                         public virtual IConcurrentProducer<TData> {};

// Put adds an element.
template <class TData>
class ISet : public virtual IConsumer<TData> {
 public:
  // True when the element was there.
  virtual bool Remove(TData element) = 0;
  virtual bool Contains(TData element) const = 0;
};

// A set for any number of threads.
template <class TData>
class IConcurrentSet : public virtual ISet<TData>,
                       public virtual IConsumer<TData>,
                       public virtual IConcurrentConsumer<TData> {};

// ---------------------------------------------------------------------------
// Maps. Every operation answers with a bool instead of failing.

template <class TKey, class TData>
class IMap {
 public:
  virtual ~IMap() = default;
  // False, with the map unchanged, when the key is present already.
  virtual bool Add(TKey key, TData element) = 0;
  // False when the key was absent.
  virtual bool Remove(TKey key) = 0;
  // True with the key's value; false with the default value when absent.
  virtual bool TryGetValue(TKey key, TData& element) = 0;
};

// A map whose operations may be called from any number of threads at once.
template <class TKey, class TData>
class IConcurrentMap : public virtual IMap<TKey, TData> {};

// ---------------------------------------------------------------------------
// The platform's key/value pair, as queues of pairs hand them out.

template <class K, class V>
struct KeyValuePair {
  K Key{};
  V Value{};

  KeyValuePair() = default;
  KeyValuePair(K key, V value) : Key(std::move(key)), Value(std::move(value)) {}

  friend bool operator==(const KeyValuePair& a, const KeyValuePair& b) {
    return a.Key == b.Key && a.Value == b.Value;
  }
};

// ---------------------------------------------------------------------------
// Range adapter for enumerators of the MoveNext/Current pattern, so that the
// allocation-free enumerators can be used by range-for:
//   for (auto x : queue.Enumerate()) ...
// `begin()` takes the first step; the loop ends when MoveNext returns false.

struct EnumeratorSentinel {};

template <class TEnumerator>
class EnumeratorIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using difference_type = std::ptrdiff_t;
  using value_type = std::remove_cvref_t<decltype(std::declval<TEnumerator&>().Current())>;
  using reference = decltype(std::declval<TEnumerator&>().Current());

  EnumeratorIterator() = default;
  explicit EnumeratorIterator(TEnumerator enumerator) : mEnumerator(std::move(enumerator)) {
    mValid = mEnumerator.MoveNext();
  }

  reference operator*() { return mEnumerator.Current(); }
  EnumeratorIterator& operator++() {
    mValid = mEnumerator.MoveNext();
    return *this;
  }
  void operator++(int) { ++*this; }

  friend bool operator==(const EnumeratorIterator& it, EnumeratorSentinel) { return !it.mValid; }
  friend bool operator!=(const EnumeratorIterator& it, EnumeratorSentinel) { return it.mValid; }

 private:
  TEnumerator mEnumerator{};
  bool mValid = false;
};

// ---------------------------------------------------------------------------
// A walk over an IROArray by index.

class IROArray_Ext {
 public:
  template <class TObject>
  class Enumerator {
   public:
    Enumerator() = default;
    explicit Enumerator(const IROArray<TObject>& list) : mList(&list), mCount(list.Count()), mIdx(-1) {}

    // Always steps, also past the end.
    bool MoveNext() { return ++mIdx < mCount; }
    // Read live through the indexer; the default value outside the walk.
    TObject Current() const {
      if (mIdx >= 0 && mIdx < mCount) return mList->Item(mIdx);
      return TObject{};
    }

   private:
    const IROArray<TObject>* mList = nullptr;
    int32_t mCount = 0;
    int32_t mIdx = -1;
  };

  template <class TObject>
  class AsEnumerable {
   public:
    explicit AsEnumerable(const IROArray<TObject>& list) : mList(&list) {}
    Enumerator<TObject> GetEnumerator() const { return Enumerator<TObject>(*mList); }
    EnumeratorIterator<Enumerator<TObject>> begin() const {
      return EnumeratorIterator<Enumerator<TObject>>(GetEnumerator());
    }
    EnumeratorSentinel end() const { return {}; }

   private:
    const IROArray<TObject>* mList;
  };

  // Positions 0 to Count() - 1 of the count seen when the walk starts.
  template <class TObject>
  static AsEnumerable<TObject> Enumerate(const IROArray<TObject>& list) {
    return AsEnumerable<TObject>(list);
  }
};

// ---------------------------------------------------------------------------
// Draining a producer.

class Ext_IProducer {
 public:
  template <class TObject>
  class Enumerator {
   public:
    Enumerator() = default;
    explicit Enumerator(IProducer<TObject>& producer) : mProducer(&producer), mCurrent() {}

    // Every step takes the item out of the producer.
    bool MoveNext() { return mProducer->TryPop(mCurrent); }
    const TObject& Current() const { return mCurrent; }

   private:
    IProducer<TObject>* mProducer = nullptr;
    TObject mCurrent{};
  };

  template <class TObject>
  class AsEnumerable {
   public:
    explicit AsEnumerable(IProducer<TObject>& producer) : mProducer(&producer) {}
    Enumerator<TObject> GetEnumerator() const { return Enumerator<TObject>(*mProducer); }
    EnumeratorIterator<Enumerator<TObject>> begin() const {
      return EnumeratorIterator<Enumerator<TObject>>(GetEnumerator());
    }
    EnumeratorSentinel end() const { return {}; }

   private:
    IProducer<TObject>* mProducer;
  };

  // Drains `self` into `processor`; items put meanwhile (also by the
  // processor) are taken in the same call. A null producer does nothing.
  template <class TData, class TProcessor>
  static void ForAll(IProducer<TData>* self, TProcessor&& processor) {
    if (self == nullptr) return;
    TData item{};
    while (self->TryPop(item)) processor(item);
  }
  template <class TData, class TProcessor>
  static void ForAll(IProducer<TData>& self, TProcessor&& processor) {
    ForAll(&self, std::forward<TProcessor>(processor));
  }

  // A loop over the result drains the producer; leaving it early leaves the
  // rest in the producer.
  template <class TObject>
  static AsEnumerable<TObject> Enumerate(IProducer<TObject>& producer) {
    return AsEnumerable<TObject>(producer);
  }
};

// ---------------------------------------------------------------------------
// Equality by identity for hash maps and sets of object pointers, ignoring
// whatever equality the pointed-to type defines. Usable as both the hasher
// and the key-equality of the standard unordered containers.

template <class T>
struct ReferenceComparer final {
  static_assert(std::is_pointer_v<T>, "ReferenceComparer compares object pointers");

  ReferenceComparer() = default;

  bool Equals(T x, T y) const { return static_cast<const volatile void*>(x) == static_cast<const volatile void*>(y); }
  // Stable for the object's lifetime; 0 for null.
  int32_t GetHashCode(T obj) const {
    if (obj == nullptr) return 0;
    const auto bits = reinterpret_cast<uintptr_t>(static_cast<const volatile void*>(obj));
    const uint64_t mixed = uint64_t(bits) * 0x9E3779B97F4A7C15ull;
    return static_cast<int32_t>(static_cast<uint32_t>(mixed >> 32));
  }

  bool operator()(T x, T y) const { return Equals(x, y); }
  size_t operator()(T obj) const { return static_cast<size_t>(static_cast<uint32_t>(GetHashCode(obj))); }
};

}  // namespace Shared
