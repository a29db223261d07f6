#pragma once

// The declaration files of tagged unions (*.union), read by the union
// source generator at build time. One union per file, one item per line;
// '#' starts a comment line. Indented lines belong to the interface above
// them.
//
//   union <Name>
//   namespace <Ns::Path>                       the record's namespace (none: top level)
//   merge                                      merged storage (default: separate)
//   using <header>                             one include per line, in order
//   member <Type> <mFieldName>                 in tag order (1, 2, ...)
//   interface <Type> virtual|concept [header <path>]
//     property <Type> <Name> [get] [set]       (neither given: get)
//     method <Type> <Name>(<params>) [const]   params: [out ]<Type> <name>, ...
//   property ... / method ...                  unindented: the union's own; an
//                                              unindented method belongs to
//                                              the root type (ToString and kin)
//   before <code>                              lines around the dispatch of the
//   after <code>                               method declared last
//
// Types are written as in C++ with "::" between namespaces and "." in front
// of a nested type's name ("Game::Shape.ShapeType"); "const", "&", "*" and
// template arguments as usual. Member types are written as they should
// stand in the source (qualified where a member property of the same name
// would hide them).

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/codegen/TypeDesc.h"
#include "tools/uniongen/UnionDecl.h"

namespace Shared::Union {

// A malformed declaration; what() is "<file>:<line>: <message>".
class DeclarationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "const std::vector<Ns::A.B>&" and its kin; a template argument may be a
// function type ("std::function<void(int32_t)>").
TypeDesc ParseType(std::string_view text);
// The text after the keyword of a 'property' and of a 'method' item (the
// declaring type is left empty): the other declaration readers of tools/
// read their members with these.
PropertyDesc ParseProperty(std::string_view text);
MethodDesc ParseMethod(std::string_view text);

class DeclarationFile {
 public:
  struct MethodLines {
    MethodDesc Method;
    std::vector<std::string> Before;
    std::vector<std::string> After;
  };

  std::string Name;
  std::optional<std::string> Namespace;
  bool Merge = false;
  std::vector<std::string> Usings;
  std::vector<SubStructInfo> Members;
  std::vector<TypeDesc> Interfaces;
  std::vector<PropertyDesc> Properties;
  std::vector<MethodDesc> Methods;
  std::vector<MethodLines> Lines;

  static DeclarationFile Parse(std::string_view text, const std::string& fileName);

  // The prototype's part of UnionDeclFromPrototype.
  void DescribeUnion(UnionDecl& decl) const;
};

}  // namespace Shared::Union
