/*
 * Reads the line-based text that describes one union and turns it into type, property and method
 * descriptions, which DescribeUnion then feeds into a UnionDecl. Parse walks the items in order
 * and hands the text after each keyword to the small parsers above it; these all rest on
 * ParseTypeText, which recurses for template arguments. The small parsers report bad input by
 * throwing Malformed, which the public ParseType, ParseProperty and ParseMethod turn into
 * DeclarationError. While reading, Parse tracks the open interface and the latest method, so the
 * order and indentation of lines decide what an item belongs to.
 */
#include "tools/uniongen/DeclarationFile.h"

#include <cctype>
#include <utility>

#include "tools/codegen/DeclarationLines.h"
#include "tools/codegen/SynchronizerFactory.h"

namespace Shared::Union {

using Tools::CodeGen::InterfaceKind;
using Tools::CodeGen::ParamDesc;
using Tools::CodeGen::SynchronizerFactory;

namespace {

using Malformed = Tools::CodeGen::MalformedLine;
using Tools::CodeGen::Trim;
using Tools::CodeGen::Words;

// Empty text and a leading digit are refused. The casts matter because the cctype functions are
// undefined for negative char values.
bool IsIdentifier(std::string_view s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s.front()))) return false;
  for (const char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

// Splits at `separator` outside angle brackets and parentheses.
std::vector<std::string_view> SplitTopLevel(std::string_view s, char separator) {
  // The parts are views into `s`, untrimmed, and there is at least one: empty input gives one
  // empty part, and "a,,b" has an empty part in the middle.
  std::vector<std::string_view> parts;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || c == ')') {
      // Checked at every closing bracket, since text such as "a>b<" ends at depth zero and would
      // pass the final test.
      if (--depth < 0) throw Malformed{"unbalanced brackets in '" + std::string(s) + "'"};
    }
    if (c == separator && depth == 0) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  if (depth != 0) throw Malformed{"unbalanced brackets in '" + std::string(s) + "'"};
  parts.push_back(s.substr(start));
  return parts;
}

// Declared early because ParseSegment and ParseTypeText call each other: template arguments are
// full types.
TypeDesc ParseTypeText(std::string_view text);

// "Name<args>" into the name and its arguments.
void ParseSegment(std::string_view segment, TypeDesc& type) {
  segment = Trim(segment);
  const size_t open = segment.find('<');
  std::string_view name = segment;
  if (open != std::string_view::npos) {
    if (segment.back() != '>') throw Malformed{"bad template arguments in '" + std::string(segment) + "'"};
    name = Trim(segment.substr(0, open));
    // The text between the first '<' and the final '>' is split again, so "A<b>c<d>" yields
    // "b>c<d" and fails as unbalanced. "Foo<>" fails too, because its single empty argument is a
    // missing type.
    for (std::string_view arg : SplitTopLevel(segment.substr(open + 1, segment.size() - open - 2), ',')) {
      type.GenericArguments.push_back(ParseTypeText(arg));
    }
  }
  // Only the part before a backtick has to be an identifier, while the name is stored whole:
  // "List`1" is checked as "List" and kept as "List`1".
  const std::string_view plain = name.find('`') == std::string_view::npos ? name : name.substr(0, name.find('`'));
  if (!IsIdentifier(plain)) throw Malformed{"bad type name '" + std::string(name) + "'"};
  type.Name = std::string(name);
}

// The last identifier of `text` and what stands before it.
std::pair<std::string_view, std::string> SplitLastWord(std::string_view text, const char* what) {
  text = Trim(text);
  // Scans back over identifier characters, so no space is needed after a symbol: "int*x" splits
  // into "int*" and "x". A lone word leaves nothing for the type, reaches i == 0 and is refused.
  size_t i = text.size();
  while (i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_')) --i;
  const std::string_view word = text.substr(i);
  if (!IsIdentifier(word) || i == 0) throw Malformed{std::string("expected a type and a ") + what + " in '" + std::string(text) + "'"};
  return {Trim(text.substr(0, i)), std::string(word)};
}

PropertyDesc ParsePropertyText(std::string_view rest) {
  std::vector<std::string_view> words = Words(rest);
  PropertyDesc property;
  bool get = false;
  bool set = false;
  // Accessor words are taken off the end in either order, and what remains must hold at least a
  // type and a name.
  while (!words.empty() && (words.back() == "get" || words.back() == "set")) {
    (words.back() == "get" ? get : set) = true;
    words.pop_back();
  }
  if (words.size() < 2) throw Malformed{"expected 'property <Type> <Name> [get] [set]'"};
  const std::string_view last = words.back();
  // The words are views into `rest`, so pointer arithmetic finds where the name ends. For "int
  // Count get" the name starts at 4 and is 5 long, so the first 9 characters, "int Count", are
  // split. Types with inner spaces stay intact this way.
  const size_t at = size_t(last.data() - rest.data()) + last.size();
  auto [type, name] = SplitLastWord(rest.substr(0, at), "property name");
  property.Type = ParseTypeText(type);
  property.Name = name;
  // With neither word given the property is read-only; "set" alone makes it write-only.
  property.CanRead = get || !set;
  property.CanWrite = set;
  return property;
}

MethodDesc ParseMethodText(std::string_view rest) {
  // The parameter list runs from the first '(' to the last ')', so a parameter type may hold
  // parentheses itself, as in "void On(Func<int(int)> f) const". Flags are whatever follows the
  // last ')'.
  const size_t open = rest.find('(');
  const size_t close = rest.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    throw Malformed{"expected 'method <Type> <Name>(<params>) [const]'"};
  }
  MethodDesc method;
  auto [result, name] = SplitLastWord(rest.substr(0, open), "method name");
  method.Name = name;
  method.ReturnType = ParseTypeText(result);
  const std::string_view params = Trim(rest.substr(open + 1, close - open - 1));
  // Without this test "f()" would be split into one empty parameter and rejected.
  if (!params.empty()) {
    for (std::string_view text : SplitTopLevel(params, ',')) {
      text = Trim(text);
      ParamDesc param;
      if (text.substr(0, 4) == "out ") {
        param.IsOut = true;
        text.remove_prefix(4);
      }
      auto [type, paramName] = SplitLastWord(text, "parameter name");
      param.Type = ParseTypeText(type);
      // An out parameter is by reference whether or not '&' was written, so "out int x" and "out
      // int& x" give the same description.
      if (param.IsOut) param.Type.IsByRef = true;
      param.Name = paramName;
      method.Parameters.push_back(std::move(param));
    }
  }
  for (std::string_view flag : Words(rest.substr(close + 1))) {
    if (flag == "const") {
      method.IsConst = true;
    } else if (flag == "special") {
      method.IsSpecialName = true;
    } else {
      throw Malformed{"unknown method flag '" + std::string(flag) + "'"};
    }
  }
  return method;
}

// The accessors of a property, as the interface declares them.
void AddAccessors(TypeDesc& iface, const PropertyDesc& property) {
  // The caller must have set DeclaringTypeName on the property already, because the accessors copy
  // it. A property "Count" that can be read and written adds "get_Count" and "set_Count", the
  // latter taking one parameter named "value".
  if (property.CanRead) {
    MethodDesc get;
    get.Name = "get_" + property.Name;
    get.ReturnType = property.Type;
    get.IsConst = true;
    get.IsSpecialName = true;
    get.DeclaringTypeName = property.DeclaringTypeName;
    iface.Methods.push_back(std::move(get));
  }
  if (property.CanWrite) {
    MethodDesc set;
    set.Name = "set_" + property.Name;
    set.Parameters.push_back(ParamDesc{"value", property.Type, false});
    set.IsSpecialName = true;
    set.DeclaringTypeName = property.DeclaringTypeName;
    iface.Methods.push_back(std::move(set));
  }
}

TypeDesc ParseTypeText(std::string_view text) {
  text = Trim(text);
  TypeDesc type;
  if (text.substr(0, 6) == "const ") {
    type.IsConst = true;
    text = Trim(text.substr(6));
  }
  // Suffixes are peeled from the right, so a reference has to be the outermost one: "Foo*&" is a
  // reference to a pointer, while "Foo&*" and "Foo&&" throw.
  while (!text.empty() && (text.back() == '&' || text.back() == '*')) {
    if (text.back() == '&') {
      if (type.IsByRef || type.PointerDepth > 0) throw Malformed{"bad reference in '" + std::string(text) + "'"};
      type.IsByRef = true;
    } else {
      ++type.PointerDepth;
    }
    text = Trim(text.substr(0, text.size() - 1));
  }
  if (text.empty()) throw Malformed{"missing type"};
  // A function type, as a template argument: kept as written.
  if (text.back() == ')' && text.find('(') != std::string_view::npos) {
    if (type.IsConst || type.IsByRef || type.PointerDepth > 0) throw Malformed{"bad function type '" + std::string(text) + "'"};
    SplitTopLevel(text, ',');  // balanced brackets
    type.Name = std::string(text);
    return type;
  }
  // Only bare void takes this path; "void*" goes on as an ordinary named type with a pointer depth
  // of 1.
  if (text == "void" && !type.IsByRef && type.PointerDepth == 0) return TypeDesc::Void();
  // '.' separates nested types and '::' separates namespaces. "Ns::Outer<int>.Inner" ends as
  // Inner, whose DeclaringType holds Outer with namespace "Ns" and argument int.
  const std::vector<std::string_view> segments = SplitTopLevel(text, '.');
  // The first segment: namespaces and the outermost name.
  std::vector<std::string_view> path;
  {
    std::string_view first = Trim(segments.front());
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i + 1 < first.size(); ++i) {
      // Tracking the depth keeps a '::' inside template arguments, as in "Map<std::string, int>",
      // from cutting the outer name.
      if (first[i] == '<') ++depth;
      if (first[i] == '>') --depth;
      if (depth == 0 && first[i] == ':' && first[i + 1] == ':') {
        path.push_back(first.substr(start, i - start));
        start = i + 2;
        ++i;
      }
    }
    path.push_back(first.substr(start));
  }
  TypeDesc outer;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    // An empty piece fails here, so a leading "::" is not accepted.
    if (!IsIdentifier(Trim(path[i]))) throw Malformed{"bad namespace in '" + std::string(text) + "'"};
    if (!outer.Namespace.empty()) outer.Namespace += "::";
    outer.Namespace += std::string(Trim(path[i]));
  }
  ParseSegment(path.back(), outer);
  for (size_t i = 1; i < segments.size(); ++i) {
    TypeDesc nested;
    ParseSegment(segments[i], nested);
    // Each step wraps the type built so far as the declaring type of the next segment, so `outer`
    // finally holds the innermost type.
    nested.DeclaringType.push_back(std::move(outer));
    outer = std::move(nested);
  }
  // The const, reference and pointer marks were stripped before the name was split; they belong to
  // the whole type and so go on the innermost one.
  outer.IsConst = type.IsConst;
  outer.IsByRef = type.IsByRef;
  outer.PointerDepth = type.PointerDepth;
  return outer;
}

}  // namespace

TypeDesc ParseType(std::string_view text) {
  try {
    return ParseTypeText(text);
  } catch (const Malformed& m) {
    throw DeclarationError(m.Message);
  }
}

PropertyDesc ParseProperty(std::string_view text) {
  try {
    return ParsePropertyText(text);
  } catch (const Malformed& m) {
    throw DeclarationError(m.Message);
  }
}

MethodDesc ParseMethod(std::string_view text) {
  try {
    return ParseMethodText(text);
  } catch (const Malformed& m) {
    throw DeclarationError(m.Message);
  }
}

DeclarationFile DeclarationFile::Parse(std::string_view text, const std::string& fileName) {
  DeclarationFile file;
  TypeDesc* iface = nullptr;
  MethodLines* lastMethod = nullptr;
  using Tools::CodeGen::DeclarationLine;
  Tools::CodeGen::ReadDeclarationLines<DeclarationError>(text, fileName, [&](const DeclarationLine& item) {
    const bool indented = item.Indented;
    const auto [keyword, rest] = Tools::CodeGen::SplitKeyword(item.Text);
    // A non-empty Name doubles as the sign that the union line was seen, which also lets later
    // items rely on file.Name.
    if (file.Name.empty() && keyword != "union") throw Malformed{"the file must begin with 'union <Name>'"};
    // Any unindented item closes the open interface; properties and methods after it go to the
    // union itself until another interface begins.
    if (!indented) iface = nullptr;

    if (keyword == "union") {
      if (!file.Name.empty()) throw Malformed{"one union per file"};
      if (!IsIdentifier(rest)) throw Malformed{"expected 'union <Name>'"};
      file.Name = std::string(rest);
    } else if (keyword == "namespace") {
      if (rest.empty()) throw Malformed{"expected 'namespace <Ns::Path>'"};
      file.Namespace = std::string(rest);
    } else if (keyword == "merge") {
      if (!rest.empty()) throw Malformed{"'merge' takes nothing"};
      file.Merge = true;
    } else if (keyword == "using") {
      if (rest.empty()) throw Malformed{"expected 'using <header>'"};
      file.Usings.emplace_back(rest);
    } else if (keyword == "member") {
      auto [type, field] = SplitLastWord(rest, "field name");
      file.Members.emplace_back(std::string(type), field);
    } else if (keyword == "interface") {
      std::vector<std::string_view> words = Words(rest);
      std::string header;
      // The optional header pair is removed first so that the kind is again the last word: "IFoo
      // virtual header a/b.h" is reduced to "IFoo virtual".
      if (words.size() >= 2 && words[words.size() - 2] == "header") {
        header = std::string(words.back());
        words.resize(words.size() - 2);
      }
      if (words.size() < 2 || (words.back() != "virtual" && words.back() != "concept")) {
        throw Malformed{"expected 'interface <Type> virtual|concept [header <path>]'"};
      }
      const std::string_view kind = words.back();
      const size_t at = size_t(words[words.size() - 2].data() - rest.data()) + words[words.size() - 2].size();
      TypeDesc type = ParseTypeText(rest.substr(0, at));
      type.Kind = kind == "virtual" ? InterfaceKind::Virtual : InterfaceKind::Concept;
      type.Header = header;
      file.Interfaces.push_back(std::move(type));
      iface = &file.Interfaces.back();
    } else if (keyword == "property") {
      PropertyDesc property = ParsePropertyText(rest);
      if (iface != nullptr) {
        property.DeclaringTypeName = SynchronizerFactory::FullName(*iface);
        property.DeclaredVirtual = iface->Kind == InterfaceKind::Virtual;
        // This must come after the owner is set, and before the property is moved into the list
        // below.
        AddAccessors(*iface, property);
        iface->Properties.push_back(std::move(property));
      } else {
        property.DeclaringTypeName = file.Name;
        file.Properties.push_back(std::move(property));
      }
    } else if (keyword == "method") {
      MethodDesc method = ParseMethodText(rest);
      if (iface != nullptr) {
        method.DeclaringTypeName = SynchronizerFactory::FullName(*iface);
        method.DeclaredVirtual = iface->Kind == InterfaceKind::Virtual;
        iface->Methods.push_back(method);
      } else {
        method.DeclaringTypeName = "object";
        method.DeclaredByRoot = true;
        file.Methods.push_back(method);
      }
      // Every method is stored twice: in its owner's list, and here with its before and after
      // lines. The owner fields are filled in first so both copies agree.
      file.Lines.push_back(MethodLines{std::move(method), {}, {}});
      lastMethod = &file.Lines.back();
    } else if (keyword == "before" || keyword == "after") {
      // A property or member line does not reset lastMethod, so these lines attach to the nearest
      // method line above, even with other items between.
      if (lastMethod == nullptr) throw Malformed{"'" + std::string(keyword) + "' needs a method above it"};
      (keyword == "before" ? lastMethod->Before : lastMethod->After).emplace_back(rest);
    } else {
      throw Malformed{"unknown item '" + std::string(keyword) + "'"};
    }
    // Lists grow: keep the pointers on the elements they name.
    if (iface != nullptr) iface = &file.Interfaces.back();
    // Both pointers are only ever set to the newest element, so back() still names the same one.
    if (lastMethod != nullptr) lastMethod = &file.Lines.back();
  });
  // Reached without a name only when the text held no items, since any other first item has
  // already thrown.
  if (file.Name.empty()) throw DeclarationError(fileName + ": no 'union <Name>' line");
  return file;
}

void DeclarationFile::DescribeUnion(UnionDecl& decl) const {
  for (const SubStructInfo& member : Members) decl.Append(member);
  for (const TypeDesc& iface : Interfaces) decl.AppendInterface(&iface);
  for (const PropertyDesc& property : Properties) decl.Append(property);
  for (const MethodDesc& method : Methods) decl.Append(method);
  // Runs last because Find looks among what was appended above. Methods without extra lines are
  // skipped, and so are those Find returns null for. Setup gets the addresses of this object's own
  // lists, not copies.
  for (const MethodLines& lines : Lines) {
    if (lines.Before.empty() && lines.After.empty()) continue;
    if (MethodDeclaration* declared = decl.Find(lines.Method)) declared->Setup(&lines.Before, &lines.After);
  }
}

}  // namespace Shared::Union
