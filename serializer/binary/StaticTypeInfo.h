#pragma once

// Per-type facts about a model type, settled at build time: whether it is a
// value model (a non-polymorphic class with a Serialize member, held by value,
// written without any prefix) or a reference model (derived from
// IDataStruct), and how to make a fresh one without a factory.

#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "serializer/binary/IDataStruct.h"

namespace Serializer {

template <class T>
concept ReferenceModel = std::is_class_v<T> && std::is_base_of_v<IDataStruct, T>;

template <class T>
concept ValueModel = std::is_class_v<T> && !std::is_polymorphic_v<T> && std::is_default_constructible_v<T> &&
                     requires(T& model, IBinarySerializer& s) {
                       { model.Serialize(s) } -> std::convertible_to<bool>;
                     };

template <class T>
class ModelRef;

namespace Detail {
template <class T>
struct IsModelElement : std::bool_constant<ValueModel<T>> {};
template <class T>
struct IsModelElement<std::unique_ptr<T>> : std::bool_constant<ReferenceModel<T>> {};
template <class T>
struct IsModelElement<ModelRef<T>> : std::bool_constant<ReferenceModel<T>> {};
template <class T>
struct IsReferenceElement : std::false_type {};
template <class T>
struct IsReferenceElement<std::unique_ptr<T>> : std::true_type {};
template <class T>
struct IsReferenceElement<ModelRef<T>> : std::true_type {};
}  // namespace Detail

// An element of a model collection: a value model, or a reference model
// behind a std::unique_ptr or a ModelRef (null elements allowed).
template <class E>
concept ModelElement = Detail::IsModelElement<E>::value;

// Printed names of a type handle: the short name drops namespaces and
// enclosing classes, the full name keeps them.
std::string ShortNameOf(std::type_index type);
std::string FullNameOf(std::type_index type);

// The record behind a type handle.
struct ModelTypeInfo {
  std::type_index Type;
  bool IsValueType;
  // The public parameterless construction of a reference model; null for
  // value types, abstract classes and classes without one.
  std::unique_ptr<IDataStruct> (*DefaultConstructor)();
};

template <class T>
class StaticTypeInfo {
 public:
  static constexpr bool IsValueType = !std::is_polymorphic_v<T>;
  static constexpr bool HasDefaultConstructor =
      std::is_default_constructible_v<T> && !std::is_abstract_v<T>;

  // A value type: its value-initialised value. A class type: a new object
  // from its public parameterless constructor, or null when it has none.
  static auto New() {
    if constexpr (IsValueType) {
      return T{};
    } else if constexpr (HasDefaultConstructor) {
      return std::unique_ptr<T>(new T());
    } else {
      return std::unique_ptr<T>();
    }
  }

  static const ModelTypeInfo& Info() {
    static const ModelTypeInfo info{std::type_index(typeid(T)), IsValueType, ErasedConstructor()};
    return info;
  }

 private:
  using Constructor = std::unique_ptr<IDataStruct> (*)();
  static constexpr Constructor ErasedConstructor() {
    if constexpr (!IsValueType && HasDefaultConstructor && std::is_base_of_v<IDataStruct, T>) {
      return []() -> std::unique_ptr<IDataStruct> { return std::unique_ptr<IDataStruct>(new T()); };
    } else {
      return nullptr;
    }
  }
};

// A type handle: the identity of a model type (comparable, hashable through
// Index()), its names, its kind and its parameterless construction.
class TypeHandle {
 public:
  template <class T>
  static TypeHandle Of() {
    return TypeHandle(&StaticTypeInfo<T>::Info());
  }

  std::type_index Index() const { return mInfo->Type; }
  operator std::type_index() const { return mInfo->Type; }
  bool IsValueType() const { return mInfo->IsValueType; }
  bool HasDefaultConstructor() const { return mInfo->DefaultConstructor != nullptr; }
  // A new object, or null when the type has no parameterless constructor.
  std::unique_ptr<IDataStruct> Construct() const {
    return mInfo->DefaultConstructor ? mInfo->DefaultConstructor() : nullptr;
  }
  std::string ShortName() const { return ShortNameOf(mInfo->Type); }
  std::string FullName() const { return FullNameOf(mInfo->Type); }

  bool operator==(const TypeHandle& other) const { return mInfo->Type == other.mInfo->Type; }

 private:
  explicit TypeHandle(const ModelTypeInfo* info) : mInfo(info) {}
  const ModelTypeInfo* mInfo;
};

}  // namespace Serializer
