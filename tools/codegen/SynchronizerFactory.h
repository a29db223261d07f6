#pragma once

// The type-name formatter of the source generators, and the replication
// wrapper generator: given the wrapped interfaces with their markings
// (tools/codegen/ReplicationMarkings.h) and root interfaces paired with key
// types, it writes the C++ source of every wrapper class, one text per
// interface. It decides which interfaces get wrappers, what each wrapper
// derives from, which members each class implements and in which order
// (which fixes the stream ids on the wire), and how every name is spelled.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/codegen/ReplicationMarkings.h"
#include "tools/codegen/TypeDesc.h"

namespace Tools::CodeGen {

using Shared::LogicSynchronizer::BaseSyncStrategyAttribute;
using Shared::LogicSynchronizer::WrappedMember;
using Shared::LogicSynchronizer::WrapperAttribute;

// An interface as the generator knows it.
struct WrappedInterface {
  TypeDesc Type;
  // The interface marking; null for an interface without one.
  std::shared_ptr<WrapperAttribute> Marking;
  // The interfaces it derives from directly (full names).
  std::vector<std::string> Bases;
  std::vector<WrappedMember> Members;
  // Its wrapper is also a pooled object that its holder releases (Release
  // ends the wrapper alone).
  bool Releasable = false;
  // Its Release gives the core up too: the core is released, then the
  // wrapper ends (a wrapper that stands for its core in the world).
  bool ReleasesCore = false;
};

// What the generator reads: the interfaces and the other types that their
// members name.
class WrapperDeclarations {
 public:
  std::vector<WrappedInterface> Interfaces;
  std::vector<TypeDesc> Types;

  const WrappedInterface* FindInterface(const std::string& fullName) const;
  const TypeDesc* FindType(const std::string& fullName) const;
  // Whether `derived` is `base` or derives from it.
  bool Implements(const std::string& derived, const std::string& base) const;
};

// A root interface and the key type its wrappers are bound to. Equal when
// both name the same types; the hash is the wrapper type's alone.
struct TypeKeyPair {
  TypeDesc WrapperType;
  TypeDesc KeyType;

  bool operator==(const TypeKeyPair& other) const;
  size_t Hash() const;
};

enum class MethodDeclType : uint8_t { Implicit = 0, Explicit = 1, Virtual = 2 };

// One written wrapper class.
struct WrapperText {
  std::string Interface;  // full name
  std::string ClassName;  // WrapperIFoo
  std::string BaseClass;  // the class of the base wrapper; empty for the ground type
  bool IsRoot = false;
  TypeDesc KeyType;  // of the entry that wrote it
  std::string Text;
};

class SynchronizerFactory {
 public:
  // The line break of the written texts.
  static const std::string NL;
  // 20 prefixes: entry 0 is a line break, each further one adds four spaces.
  static const std::string& Tab(int level);

  // The source-form full name of a type: "void" for the empty type; for a
  // nested type the full name of its enclosing type, "::" and its own name;
  // otherwise its namespace, "::" and its source name (no namespace part
  // when the namespace is empty). The source name of a generic type is its
  // name without the generic-arity suffix, "<", the full names of its type
  // arguments separated by ", ", and ">". A by-reference type loses its "&"
  // (and constness is no part of a name).
  static std::string FullName(const TypeDesc& type);
  // The source name without namespace ("IFoo<int32_t>").
  static std::string Name(const TypeDesc& type);
  // The name without generic arguments ("IUnitParameterCmttv").
  static std::string NonGenericName(const TypeDesc& type);
  // The type as a C++ declaration writes it: constness and "&" kept.
  static std::string DeclarationType(const TypeDesc& type);
  static std::string MethodName(const MethodDesc& method);
  static std::string PrintMethodParams(const MethodDesc& method, bool writeTypes);
  static std::string PrintMethodInvocation(const MethodDesc& method);
  static std::string PrintMethodDeclaration(const MethodDesc& method, MethodDeclType kind);
  // C++ interfaces have no generic methods (a template is never virtual):
  // there are no constraints to print.
  static std::string PrintMethodConstraints(const MethodDesc& method);
  // 0 event, 1 property, 2 method, 3 anything else (and no member).
  static int32_t TypePriority(const WrappedMember* member);

  // `errorLog` receives the error lines of a run ("Skip root type ...");
  // none: standard error.
  explicit SynchronizerFactory(const WrapperDeclarations& declarations,
                               std::function<void(const std::string&)> errorLog = {});

  // The texts in the order they were written. Refused input raises
  // GeneratorError or InvalidOperationError.
  std::vector<WrapperText> Build(const std::string& nameSpace, const std::vector<TypeKeyPair>& rootLogicTypes) const;
  // `baseType` null: the class derives from the ground type Wrapper<K>.
  WrapperText BuildWrapper(const WrappedInterface& interfaceType, const WrappedInterface* baseType,
                           const std::string& nameSpace, bool isRootType, const TypeDesc& keyType) const;
  // The static checks after a written class that make a declaration table
  // that drifts from its interface fail to compile: a root class that is
  // abstract (a member missing from the table), a recorded enumeration of
  // another width, a recorded model that is not one.
  std::string BuildChecks(const WrappedInterface& interfaceType, const WrappedInterface* baseType,
                          const std::string& nameSpace, bool isRootType) const;
  // The static class Wrapper<I>Extension of a root class, holding
  // CanModify(obj, causer): true when `obj` is not of the root's wrapper
  // class, else the causer checker's verdict on the wrapper's key.
  std::string BuildExtension(const WrappedInterface& interfaceType, const std::string& nameSpace,
                             const TypeDesc& keyType) const;
  std::vector<const WrappedInterface*> ReferencedTypes(const WrappedInterface& finalType) const;
  std::vector<const WrappedInterface*> WrapperStack(const WrappedInterface& finalType) const;
  std::vector<const WrappedMember*> GetInterfaceMembers(const WrappedInterface& interfaceType) const;
  static std::shared_ptr<BaseSyncStrategyAttribute> GetMemberAttribute(const WrappedMember& member);
  std::vector<std::pair<const WrappedMember*, std::shared_ptr<BaseSyncStrategyAttribute>>> ListMembersToImplement(
      const WrappedInterface& interfaceType, const WrappedInterface* baseType) const;

  // The member order: negative when `a` comes first, 0 on a full tie.
  int32_t MembersComparer(const WrappedMember* a, const WrappedMember* b) const;

 private:
  bool OwnsStreams(const WrappedInterface& interfaceType) const;

  const WrapperDeclarations& mDeclarations;
  std::function<void(const std::string&)> mErrorLog;
};

}  // namespace Tools::CodeGen

template <>
struct std::hash<Tools::CodeGen::TypeKeyPair> {
  size_t operator()(const Tools::CodeGen::TypeKeyPair& pair) const { return pair.Hash(); }
};
