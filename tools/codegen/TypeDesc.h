#pragma once

// What the source generators know of a type, a property and a method: the
// C++ build has no reflection, so generators work on these descriptions,
// read from declaration files.

#include <cstdint>
#include <string>
#include <vector>

namespace Tools::CodeGen {

// How a C++ type stands for an interface: an abstract class the record
// derives from (its operations are overridden), or a concept the record
// satisfies (checked after the record).
enum class InterfaceKind : uint8_t { None, Virtual, Concept };

// What the replication wrapper generator must know of a type it records and
// reads back (C++ has no reflection to tell): an enumeration with its
// underlying integer type, a value type that serializes itself, a model
// class or interface of the serializer's factory, or an interface of the
// declarations.
enum class TypeCategory : uint8_t { Unknown, Enum, ValueStruct, Model, Interface };

struct PropertyDesc;
struct MethodDesc;

struct TypeDesc {
  bool IsVoid = false;
  // The universal root type of all objects (the owner of ToString and its
  // kin); C++ has none, so its methods are plain members.
  bool IsRoot = false;
  std::string Namespace;  // "Serializer"; empty for the global namespace
  std::string Name;       // "IBinarySerializer"; may carry a generic-arity suffix ("Map`2")
  // The enclosing type of a nested type (at most one element).
  std::vector<TypeDesc> DeclaringType;
  std::vector<TypeDesc> GenericArguments;
  int32_t PointerDepth = 0;
  bool IsByRef = false;
  bool IsConst = false;

  TypeCategory Category = TypeCategory::Unknown;
  std::string UnderlyingType;   // of an enumeration: "uint8_t"
  bool IsSealed = false;        // a model class nothing derives from
  bool IsModelInterface = false;  // a model that is an interface

  InterfaceKind Kind = InterfaceKind::None;
  // The header that declares the type, if any.
  std::string Header;
  // The members of an interface, accessors of its properties included (as
  // special names).
  std::vector<PropertyDesc> Properties;
  std::vector<MethodDesc> Methods;

  bool IsInterface() const { return Kind != InterfaceKind::None; }

  static TypeDesc Void();
  static TypeDesc Root();
  // A type in a namespace ("" for none).
  static TypeDesc Named(std::string nameSpace, std::string name);
};

struct ParamDesc {
  std::string Name;
  TypeDesc Type;
  bool IsOut = false;
};

struct PropertyDesc {
  std::string Name;
  TypeDesc Type;
  bool CanRead = true;
  bool CanWrite = false;
  // As for methods: the declaring type and whether it is of the Virtual kind.
  std::string DeclaringTypeName;
  bool DeclaredVirtual = false;
};

// An event: a handler list that subscribers join and leave. In C++ an
// interface declares it as Subscribe<Name>(Handler) and
// Unsubscribe<Name>(Subscription) over its event type.
struct EventDesc {
  std::string Name;
  TypeDesc Type;  // the event type, holding Handler and Subscription
  std::string DeclaringTypeName;
};

struct MethodDesc {
  std::string Name;
  TypeDesc ReturnType = TypeDesc::Void();
  std::vector<ParamDesc> Parameters;
  // The full name of the declaring type and whether it is the root type or
  // an interface of the Virtual kind.
  std::string DeclaringTypeName;
  bool DeclaredByRoot = false;
  bool DeclaredVirtual = false;
  bool IsConst = false;
  // Accessors and other members the compiler names.
  bool IsSpecialName = false;

  bool ReturnsValue() const { return !ReturnType.IsVoid; }
  // Same name, declaring type, constness and parameter types.
  bool operator==(const MethodDesc& other) const;
};

}  // namespace Tools::CodeGen
