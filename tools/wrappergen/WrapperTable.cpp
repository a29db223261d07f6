/*
 * Reads the declaration table of the wrapper generator and describes compiled types from their
 * type information. WrapperTable::Parse handles one line at a time: markings are taken off the
 * front, then the keyword decides what the rest means, and indented items go to the interface last
 * opened. Errors inside a line are thrown as Malformed. Names may be used before they are
 * declared, so member types are resolved in a second pass over the finished table, and roots are
 * parsed last of all.
 */
#include "tools/wrappergen/WrapperTable.h"

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>

#include "tools/codegen/DeclarationLines.h"
#include "tools/uniongen/DeclarationFile.h"

namespace Tools::WrapperGen {

using namespace Shared::LogicSynchronizer;
using CodeGen::MemberKind;
using CodeGen::SynchronizerFactory;
using CodeGen::TypeCategory;
using CodeGen::TypeDesc;
using CodeGen::WrappedInterface;
using Shared::Union::DeclarationError;

namespace {

using Malformed = CodeGen::MalformedLine;
using CodeGen::Trim;
using CodeGen::Words;

// Turns the parser's DeclarationError into Malformed, the one error type that the line handler
// throws.
TypeDesc Type(std::string_view text) {
  try {
    return Shared::Union::ParseType(text);
  } catch (const DeclarationError& e) {
    throw Malformed{e.what()};
  }
}

// "[Name(Key=value, ...)]" markings in front of an item.
struct Marking {
  std::string Name;
  std::vector<std::pair<std::string, bool>> Settings;
};

// Takes the markings off the front of line, which is left at the keyword. "[Sync(Log=false)]
// method void F()" gives one marking Sync with the setting Log = false, and line becomes "method
// void F()". Several markings may follow one another.
std::vector<Marking> TakeMarkings(std::string_view& line) {
  std::vector<Marking> markings;
  while (!line.empty() && line.front() == '[') {
    // The first closing bracket ends the marking, so a setting cannot contain one.
    const size_t close = line.find(']');
    if (close == std::string_view::npos) throw Malformed{"unclosed marking"};
    std::string_view inner = Trim(line.substr(1, close - 1));
    line = Trim(line.substr(close + 1));
    Marking marking;
    const size_t open = inner.find('(');
    // Without a parenthesis open is npos and the whole text is the name.
    marking.Name = std::string(Trim(inner.substr(0, open)));
    if (open != std::string_view::npos) {
      if (inner.back() != ')') throw Malformed{"bad marking settings in '" + std::string(inner) + "'"};
      // Leaves out both parentheses: "Sync(Log=false)" has 15 characters and open is 4, so 9
      // characters remain, "Log=false".
      std::string_view settings = inner.substr(open + 1, inner.size() - open - 2);
      // A comma after the last setting is accepted, since only blanks remain; an empty setting
      // before another one fails for want of its "=".
      while (!Trim(settings).empty()) {
        const size_t comma = settings.find(',');
        const std::string_view setting = Trim(settings.substr(0, comma));
        // The last setting has no comma, and npos + 1 would wrap to 0 and read the same text again
        // without end.
        settings = comma == std::string_view::npos ? std::string_view() : settings.substr(comma + 1);
        const size_t eq = setting.find('=');
        if (eq == std::string_view::npos) throw Malformed{"expected <Setting>=true|false in '" + std::string(setting) + "'"};
        const std::string_view value = Trim(setting.substr(eq + 1));
        if (value != "true" && value != "false") throw Malformed{"a setting is true or false: '" + std::string(setting) + "'"};
        marking.Settings.emplace_back(std::string(Trim(setting.substr(0, eq))), value == "true");
      }
    }
    markings.push_back(std::move(marking));
  }
  return markings;
}

// Calls the setter of every setting in the order written, so a repeated setting ends with its last
// value. A name that is not in known is an error, not ignored.
void Apply(const Marking& marking, const std::vector<std::pair<const char*, std::function<void(bool)>>>& known) {
  for (const auto& [name, value] : marking.Settings) {
    bool found = false;
    for (const auto& [k, set] : known) {
      if (name == k) {
        set(value);
        found = true;
      }
    }
    if (!found) throw Malformed{"[" + marking.Name + "] has no setting " + name};
  }
}

// Creates the attribute for a marking and applies its settings. result holds it in every case;
// sync and wrap point to the same object only where its type has settings of its own.
std::shared_ptr<BaseSyncStrategyAttribute> MemberMarking(const Marking& marking) {
  std::shared_ptr<BaseSyncStrategyAttribute> result;
  std::shared_ptr<BaseSyncAttribute> sync;
  std::shared_ptr<WrapAttribute> wrap;
  if (marking.Name == "Sync") {
    result = sync = std::make_shared<SyncAttribute>();
  } else if (marking.Name == "BaseSync") {
    result = sync = std::make_shared<BaseSyncAttribute>();
  } else if (marking.Name == "NoSync") {
    result = std::make_shared<NoSyncAttribute>();
  } else if (marking.Name == "NoUsage") {
    result = std::make_shared<NoUsageAttribute>();
  } else if (marking.Name == "ConditionalSync") {
    result = std::make_shared<ConditionalSyncAttribute>();
  } else if (marking.Name == "BaseConditionalSync") {
    result = std::make_shared<BaseConditionalSyncAttribute>();
  } else if (marking.Name == "Wrap") {
    result = wrap = std::make_shared<WrapAttribute>();
  } else {
    throw Malformed{"unknown member marking [" + marking.Name + "]"};
  }
  // The setters capture the local pointers by reference, so they must run before this function
  // returns, as Apply does below.
  std::vector<std::pair<const char*, std::function<void(bool)>>> known = {
      {"IsVirtual", [&](bool v) { result->IsVirtual = v; }},
      {"Log", [&](bool v) { result->SetLog(v); }},
  };
  // Settings are offered only where the attribute has them, so "[NoSync(UseSelf=true)]" is refused
  // with "[NoSync] has no setting UseSelf".
  if (sync) known.emplace_back("AllowReadonly", [&](bool v) { sync->AllowReadonly = v; });
  if (wrap) known.emplace_back("UseSelf", [&](bool v) { wrap->UseSelf = v; });
  Apply(marking, known);
  return result;
}

// Splits "<Type> <last word>" at the last blank outside angle brackets.
std::pair<std::string_view, std::string_view> SplitLast(std::string_view text) {
  // The scan runs from the end, so a closing bracket raises the depth and an opening one lowers
  // it. In "std::function<void(int32_t, bool)> Changed" the blank before "Changed" is met at depth
  // 0 and splits the text; the one after the comma lies at depth 2 and would not.
  int depth = 0;
  for (size_t i = text.size(); i > 0; --i) {
    const char c = text[i - 1];
    if (c == '>' || c == ')') ++depth;
    if (c == '<' || c == '(') --depth;
    if (depth == 0 && std::isspace(static_cast<unsigned char>(c))) return {Trim(text.substr(0, i - 1)), Trim(text.substr(i))};
  }
  throw Malformed{"expected a type and a name in '" + std::string(text) + "'"};
}

// Gives every type a member names what the table declares of it.
void Resolve(TypeDesc& type, const CodeGen::WrapperDeclarations& declarations) {
  // Arguments are resolved on their own, so a declared type is also found inside a template that
  // the table does not know.
  for (TypeDesc& argument : type.GenericArguments) Resolve(argument, declarations);
  // The lookup uses a copy without pointer, reference and const, so "const Ns::A&" is found as
  // "Ns::A" while type itself keeps them.
  TypeDesc plain = type;
  plain.PointerDepth = 0;
  plain.IsByRef = false;
  plain.IsConst = false;
  const std::string name = SynchronizerFactory::FullName(plain);
  // Interfaces are looked up before types, so an interface wins if both have the name. A type that
  // the table does not declare stays as it was parsed.
  if (declarations.FindInterface(name) != nullptr) {
    type.Category = TypeCategory::Interface;
  } else if (const TypeDesc* declared = declarations.FindType(name)) {
    type.Category = declared->Category;
    type.UnderlyingType = declared->UnderlyingType;
    type.IsSealed = declared->IsSealed;
    type.IsModelInterface = declared->IsModelInterface;
  }
}

}  // namespace

CodeGen::TypeDesc DescribeCompiledType(const std::type_info& type) {
  int status = 0;
  // The demangled text is allocated with malloc and belongs to the caller. It is copied into name
  // before it is freed; on failure the pointer is null, which free accepts, and the raw name is
  // used.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  const std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
  std::free(demangled);
  // A name that cannot be parsed throws DeclarationError from here, without a file or line.
  return Shared::Union::ParseType(name);
}

WrapperTable WrapperTable::Parse(std::string_view text, const std::string& fileName) {
  WrapperTable table;
  WrappedInterface* iface = nullptr;
  std::vector<std::pair<std::string, std::string>> roots;  // resolved after reading
  CodeGen::ReadDeclarationLines<DeclarationError>(text, fileName, [&](const CodeGen::DeclarationLine& item) {
    const bool indented = item.Indented;
    std::string_view line = item.Text;
    const std::vector<Marking> markings = TakeMarkings(line);
    const auto [keyword, rest] = CodeGen::SplitKeyword(line);
    // Any unindented item closes the open interface, so an indented line after a "type" or "using"
    // is refused instead of joining an earlier interface.
    if (!indented) iface = nullptr;
    if (indented && iface == nullptr) throw Malformed{"an indented item needs an interface above it"};
    // Only the keyword is checked here; which markings fit is decided in the interface and member
    // branches.
    if (!markings.empty() && keyword != "interface" && keyword != "method" && keyword != "property" &&
        keyword != "event") {
      throw Malformed{"'" + std::string(keyword) + "' takes no marking"};
    }

    if (keyword == "namespace" && !indented) {
      table.Namespace = std::string(rest);
    } else if (keyword == "using" && !indented) {
      if (rest.empty()) throw Malformed{"expected 'using <header>'"};
      table.Usings.emplace_back(rest);
    } else if (keyword == "root" && !indented) {
      auto [type, key] = SplitLast(rest);
      roots.emplace_back(std::string(type), std::string(key));
    } else if (keyword == "type" && !indented) {
      const std::vector<std::string_view> words = Words(rest);
      size_t at = 0;
      // The type may contain blanks itself, so the first kind word marks where it ends. In
      // "Game::Mode enum uint8_t" that is word 1. Finding none, or finding one with no type before
      // it, leaves at at 0, which is the error below.
      for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "enum" || words[i] == "struct" || words[i] == "model" || words[i] == "class") {
          at = i;
          break;
        }
      }
      if (at == 0) throw Malformed{"expected 'type <Type> enum <integer>|struct|model [sealed|interface]|class'"};
      // The words are views into rest, so the difference of the pointers is an offset in it: 11
      // for "Game::Mode enum uint8_t", which hands "Game::Mode " to Type.
      const size_t typeEnd = size_t(words[at].data() - rest.data());
      TypeDesc type = Type(rest.substr(0, typeEnd));
      const std::string_view kind = words[at];
      // The number of words after the kind word; each kind allows its own number.
      const size_t extra = words.size() - at - 1;
      if (kind == "enum") {
        if (extra != 1) throw Malformed{"expected 'type <Type> enum <integer type>'"};
        type.Category = TypeCategory::Enum;
        type.UnderlyingType = std::string(words[at + 1]);
      } else if (kind == "struct" || kind == "class") {
        if (extra != 0) throw Malformed{"'" + std::string(kind) + "' takes nothing more"};
        // A plain class gets no category of its own, but is still entered in the table and so
        // counts for the check against double declarations.
        type.Category = kind == "struct" ? TypeCategory::ValueStruct : TypeCategory::Unknown;
      } else {
        type.Category = TypeCategory::Model;
        if (extra > 1 || (extra == 1 && words[at + 1] != "sealed" && words[at + 1] != "interface")) {
          throw Malformed{"expected 'type <Type> model [sealed|interface]'"};
        }
        type.IsSealed = extra == 1 && words[at + 1] == "sealed";
        type.IsModelInterface = extra == 1 && words[at + 1] == "interface";
      }
      if (table.Declarations.FindType(SynchronizerFactory::FullName(type)) != nullptr) {
        throw Malformed{"type " + SynchronizerFactory::FullName(type) + " declared twice"};
      }
      table.Declarations.Types.push_back(std::move(type));
    } else if (keyword == "interface" && !indented) {
      WrappedInterface declared;
      declared.Type = Type(rest);
      declared.Type.Kind = CodeGen::InterfaceKind::Virtual;
      for (const Marking& marking : markings) {
        if (marking.Name != "Wrapper") throw Malformed{"an interface takes only [Wrapper], not [" + marking.Name + "]"};
        // The first [Wrapper] counts; a further one is skipped together with its settings. Without
        // any, Marking stays null.
        if (declared.Marking != nullptr) continue;
        declared.Marking = std::make_shared<WrapperAttribute>();
        WrapperAttribute& w = *declared.Marking;
        Apply(marking, {{"CanBeReadOnly", [&](bool v) { w.CanBeReadOnly = v; }}, {"Log", [&](bool v) { w.Log = v; }}});
      }
      if (table.Declarations.FindInterface(SynchronizerFactory::FullName(declared.Type)) != nullptr) {
        throw Malformed{"interface " + SynchronizerFactory::FullName(declared.Type) + " declared twice"};
      }
      table.Declarations.Interfaces.push_back(std::move(declared));
      // Taken after the push and from the stored element, since declared has been moved from and
      // the members below must land in the table.
      iface = &table.Declarations.Interfaces.back();
    } else if (keyword == "base" && indented) {
      // Bases are kept as full names and not looked up here.
      iface->Bases.push_back(SynchronizerFactory::FullName(Type(rest)));
    } else if (keyword == "releasable" && indented) {
      if (!rest.empty() && rest != "core") throw Malformed{"expected 'releasable [core]'"};
      iface->Releasable = true;
      // Plain "releasable" sets only the first flag, "releasable core" both.
      iface->ReleasesCore = rest == "core";
    } else if ((keyword == "method" || keyword == "property" || keyword == "event") && indented) {
      WrappedMember member;
      const std::string declaring = SynchronizerFactory::FullName(iface->Type);
      try {
        if (keyword == "method") {
          member.Kind = MemberKind::Method;
          member.Method = Shared::Union::ParseMethod(rest);
          // ParseMethod and ParseProperty leave the declaring type empty, so it is filled in from
          // the open interface.
          member.Method.DeclaringTypeName = declaring;
        } else if (keyword == "property") {
          member.Kind = MemberKind::Property;
          member.Property = Shared::Union::ParseProperty(rest);
          member.Property.DeclaringTypeName = declaring;
        } else {
          auto [type, name] = SplitLast(rest);
          member.Kind = MemberKind::Event;
          member.Event.Type = Type(type);
          member.Event.Name = std::string(name);
          member.Event.DeclaringTypeName = declaring;
        }
      } catch (const DeclarationError& e) {
        throw Malformed{e.what()};
      }
      // An unknown marking throws before the member is added to the interface.
      for (const Marking& marking : markings) member.Markings.push_back(MemberMarking(marking));
      iface->Members.push_back(std::move(member));
    } else {
      throw Malformed{"unknown item '" + std::string(keyword) + "'"};
    }
    if (iface != nullptr) iface = &table.Declarations.Interfaces.back();
  });
  // Types are known once the whole table is read.
  for (WrappedInterface& i : table.Declarations.Interfaces) {
    // All three descriptions are visited whatever the member's kind.
    for (WrappedMember& m : i.Members) {
      Resolve(m.Property.Type, table.Declarations);
      Resolve(m.Event.Type, table.Declarations);
      Resolve(m.Method.ReturnType, table.Declarations);
      for (Tools::CodeGen::ParamDesc& p : m.Method.Parameters) Resolve(p.Type, table.Declarations);
    }
  }
  try {
    // Roots are parsed after the last line, when their line numbers are gone, so an error names
    // only the file.
    for (const auto& [type, key] : roots) table.Roots.push_back(CodeGen::TypeKeyPair{Type(type), Type(key)});
  } catch (const Malformed& m) {
    throw DeclarationError(fileName + ": " + m.Message);
  }
  return table;
}

}  // namespace Tools::WrapperGen
