#pragma once

// The declaration tables of the replicated interfaces (*.wrappers), read by
// the wrapper generator at build time: the interfaces a wrapper implements
// with all their members, the markings as data, the types the recorded
// members name, and the root interfaces with their key types. One item per
// line; '#' starts a comment line; indented lines belong to the interface
// above them. Members are written as in the union declarations
// (tools/uniongen/DeclarationFile.h).
//
//   namespace <Ns::Path>                   the namespace of the wrapper classes
//   using <header>                         included by every written header
//   root <InterfaceType> <KeyType>         in order
//   type <Type> enum <integer type>        a recorded enumeration
//   type <Type> struct                     a value type that serializes itself
//   type <Type> model [sealed|interface]   a model of the serializer's factory
//   type <Type> class                      any other class
//   [Wrapper(CanBeReadOnly=true, Log=false)] interface <Type>
//     base <InterfaceType>                 one line per direct base
//     releasable                           the wrapper is released by its holder
//     releasable core                      ... and releases its core with it
//     [Sync] method <Type> <Name>(<params>) [const]
//     [Sync(AllowReadonly=false)] property <Type> <Name> [get] [set]
//     [NoUsage] ...  [NoSync] ...  [BaseSync] ...  [ConditionalSync] ...
//     [Wrap(UseSelf=true)] property ...
//     event <EventType> <Name>             Subscribe<Name> and Unsubscribe<Name>
//
// Member markings also take IsVirtual and Log. A member without a marking
// is local. Every interface named as a base must be declared with all its
// members: the written wrapper implements them, and a table that drifts
// from its interface fails to compile.

#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "tools/codegen/SynchronizerFactory.h"

namespace Tools::WrapperGen {

struct WrapperTable {
  std::string Namespace;
  std::vector<std::string> Usings;
  std::vector<CodeGen::TypeKeyPair> Roots;
  CodeGen::WrapperDeclarations Declarations;

  // Malformed tables raise Shared::Union::DeclarationError
  // ("<file>:<line>: <message>").
  static WrapperTable Parse(std::string_view text, const std::string& fileName);
};

// A compiled type as the tables write it ("Ns::IFoo<Ns::Bar>"), from its
// demangled name; a nested type keeps "::" before its own name.
CodeGen::TypeDesc DescribeCompiledType(const std::type_info& type);

// The typed form of a root pair: both fields from the two types.
template <class TIWrapper, class TKey>
struct TypeKeyPairT : CodeGen::TypeKeyPair {
  TypeKeyPairT() : CodeGen::TypeKeyPair{DescribeCompiledType(typeid(TIWrapper)), DescribeCompiledType(typeid(TKey))} {}
};

}  // namespace Tools::WrapperGen
