#pragma once

#include <string>
#include <string_view>

namespace Shared {

// A function's name split into what stack frames and assertion reports show.
// Accepts demangled symbols ("Shared::Foo<int>::Bar(int) const"), pretty
// function names ("static void Shared::Foo::Bar(int) [with T = int]") and bare
// names ("Bar"). Class is the short name of the enclosing scope (a class, or a
// namespace for a free function; empty when there is none), Name the
// function's own name and Params its parameter list with trailing qualifiers
// as written ("(int) const"; empty for a bare name).
struct FunctionName {
  std::string Class;
  std::string Name;
  std::string Params;

  static FunctionName Parse(std::string_view text);
};

}  // namespace Shared
