/*
 * Writes the C++ source of a tagged union as one string, from its declaration, an optional
 * namespace and a list of headers. Build works from the top of the output to its end through a
 * SourceWriter, which holds the text and the current indentation; the Write helpers add one part
 * of the record each and leave the indentation as they found it. Interface properties and methods
 * share WriteDispatch, a switch on mType. Enumerators, case labels and accessors take their names
 * from MakePublicName, so they agree with each other.
 */
#include "tools/uniongen/UnionFactory.h"

#include <cctype>
#include <set>

#include "tools/codegen/SynchronizerFactory.h"

namespace Shared::Union {

using Tools::CodeGen::InterfaceKind;
using Tools::CodeGen::SynchronizerFactory;

namespace {

// Four characters, the same step that SourceWriter::Out takes off again.
constexpr const char* Indent = "    ";

// Lines at the current indentation.
class SourceWriter {
 public:
  void Line(const std::string& text) {
    mOut += mIndent;
    mOut += text;
    mOut += '\n';
  }
  void Empty() { mOut += '\n'; }
  // An access label, one level out.
  void Label(const char* label) {
    Out();
    Line(label);
    In();
  }
  void In() { mIndent += Indent; }
  // Stops at no indentation: the size is unsigned, so subtracting 4 from less would wrap around.
  void Out() { mIndent.resize(mIndent.size() >= 4 ? mIndent.size() - 4 : 0); }
  void Open() {
    Line("{");
    In();
  }
  void Close(const char* end = "}") {
    Out();
    Line(end);
  }
  // Moves the text out, so it is called once, when everything is written.
  std::string Take() { return std::move(mOut); }

 private:
  std::string mOut;
  std::string mIndent;
};

// The switch on the tag: one case per member, then the failing default.
template <class F>
void WriteDispatch(SourceWriter& w, const IUnionDecl& decl, const std::string& tagType, F&& caseBody) {
  w.Line("switch (mType)");
  w.Open();
  for (const SubStructInfo& member : decl.SubTypes()) {
    w.Line("case " + tagType + "::" + UnionFactory::MakePublicName(member.FieldName) + ":");
    w.In();
    // No break is added after the body, so caseBody must end its case itself, with a return or a
    // break.
    caseBody(member);
    w.Out();
  }
  w.Line("default:");
  w.In();
  // Reached while the tag is Unknown, so a call on a union with no member selected throws.
  w.Line("throw Shared::InvalidOperationException();");
  w.Out();
  w.Close();
}

// C++ wants const in front of override, so (true, true) gives " const override".
std::string Suffix(bool isConst, bool isOverride) {
  std::string s;
  if (isConst) s += " const";
  if (isOverride) s += " override";
  return s;
}

void WriteFields(SourceWriter& w, const IUnionDecl& decl, const std::string& tagType, bool merged) {
  w.Label("public:");
  // The enum is declared here without its enumerators, which WriteTagEnum adds later. The fixed
  // underlying type gives it a known size, so mType can already be a field.
  w.Line("enum class " + tagType + " : uint8_t;");
  w.Empty();
  w.Label("private:");
  const std::span<const SubStructInfo> members = decl.SubTypes();
  if (!merged) {
    w.Line(tagType + " mType{};");
    // The braces value-initialize each member, and mType{} above starts as 0, which is Unknown.
    for (const SubStructInfo& member : members) w.Line(member.TypeName + " " + member.FieldName + "{};");
    return;
  }
  // The tag at offset 0; every member in one storage right behind it.
  w.Line(tagType + " mType;");
  // The union is anonymous, so the rest of the source names the members directly, just as with
  // separate storage. They get no initializers here, since C++ allows at most one in a union; the
  // constructor below starts the first member instead.
  if (!members.empty()) {
    w.Line("union");
    w.Open();
    for (const SubStructInfo& member : members) w.Line(member.TypeName + " " + member.FieldName + ";");
    w.Close("};");
  }
  w.Empty();
  w.Label("public:");
  // For a union Foo whose first member is mA this gives "Foo() noexcept : mType(), mA() {}". The
  // tag is then 0, Unknown, so no member counts as selected although the first one is initialized.
  // Without members only mType() remains.
  w.Line(decl.TypeName() + "() noexcept : mType()" + (members.empty() ? std::string() : ", " + members.front().FieldName + "()") +
         " {}");
}

void WriteTagEnum(SourceWriter& w, const IUnionDecl& decl, const std::string& tagType) {
  w.Empty();
  w.Label("public:");
  w.Line("enum class " + tagType + " : uint8_t");
  w.Open();
  w.Line("Unknown = 0,");
  int32_t value = 0;
  for (const SubStructInfo& member : decl.SubTypes()) {
    // The increment comes first, so the members get 1, 2, 3 and so on in declaration order and 0
    // stays with Unknown. Reordering the members changes their tag values. The uint8_t tag has
    // room for 255 members beside Unknown.
    w.Line(UnionFactory::MakePublicName(member.FieldName) + " = " + std::to_string(++value) + ",");
  }
  w.Close("};");
  w.Empty();
  w.Line("static std::string TagName(" + tagType + " value)");
  w.Open();
  w.Line("switch (value)");
  w.Open();
  w.Line("case " + tagType + "::Unknown:");
  w.In();
  w.Line("return \"Unknown\";");
  w.Out();
  for (const SubStructInfo& member : decl.SubTypes()) {
    const std::string name = UnionFactory::MakePublicName(member.FieldName);
    w.Line("case " + tagType + "::" + name + ":");
    w.In();
    w.Line("return \"" + name + "\";");
    w.Out();
  }
  w.Line("default:");
  w.In();
  // A value without an enumerator is shown as its number; the conversion must be spelled out
  // because the tag is a scoped enum.
  w.Line("return std::to_string(unsigned(value));");
  w.Out();
  w.Close();
  w.Close();
}

void WriteMemberProperties(SourceWriter& w, const IUnionDecl& decl, const std::string& tagType) {
  for (const SubStructInfo& member : decl.SubTypes()) {
    const std::string name = UnionFactory::MakePublicName(member.FieldName);
    w.Empty();
    w.Line("const " + member.TypeName + "& " + name + "() const");
    w.Open();
    // Reading a member that is not selected throws and names the current tag, so the caller never
    // gets a member the tag does not vouch for.
    w.Line("if (mType != " + tagType + "::" + name + ")");
    w.In();
    w.Line("throw Shared::InvalidOperationException(\"Unexpected union type: \" + TagName(mType));");
    w.Out();
    w.Line("return " + member.FieldName + ";");
    w.Close();
    w.Line("void Set" + name + "(const " + member.TypeName + "& value)");
    w.Open();
    // The setter selects the member as well as storing the value, so the getter of the same name
    // works right after it and the getters of the others throw.
    w.Line("mType = " + tagType + "::" + name + ";");
    w.Line(member.FieldName + " = value;");
    w.Close();
  }
}

void WriteInterfaceProperties(SourceWriter& w, const IUnionDecl& decl, const std::string& tagType) {
  for (const PropertyDesc& property : decl.PropertiesToImplement()) {
    const std::string type = UnionFactory::TypeText(property.Type);
    if (property.CanRead) {
      w.Empty();
      // A getter is written as const whatever the declaration says, and gets override only where
      // the property is declared virtual, since override without a base function does not compile.
      w.Line(type + " " + property.Name + "()" + Suffix(true, property.DeclaredVirtual));
      w.Open();
      WriteDispatch(w, decl, tagType,
                    [&](const SubStructInfo& member) { w.Line("return " + member.FieldName + "." + property.Name + "();"); });
      w.Close();
    }
    if (property.CanWrite) {
      w.Empty();
      w.Line("void Set" + property.Name + "(" + type + " value)" + Suffix(false, property.DeclaredVirtual));
      w.Open();
      WriteDispatch(w, decl, tagType, [&](const SubStructInfo& member) {
        // The setter has nothing to return, so each case ends with a break, while the getter's
        // cases above end by returning.
        w.Line(member.FieldName + ".Set" + property.Name + "(value);");
        w.Line("break;");
      });
      w.Close();
    }
  }
}

void WriteMethods(SourceWriter& w, const IUnionDecl& decl, const std::string& tagType) {
  for (const IMethodDeclaration& declared : decl.MethodsToImplement()) {
    const MethodDesc& method = declared.Method();
    const TypeDesc& result = method.ReturnType;
    w.Empty();
    w.Line(UnionFactory::TypeText(result) + " " + method.Name + "(" + UnionFactory::PrintMethodParams(method, true) + ")" +
           Suffix(method.IsConst, method.DeclaredVirtual));
    w.Open();
    // The result goes through a local named res instead of being returned from the cases, because
    // the lines to append after the dispatch must still run.
    const bool hasResult = method.ReturnsValue();
    // A result held by reference is kept as a pointer to it.
    const bool byRef = hasResult && result.IsByRef;
    if (hasResult) {
      if (byRef) {
        // A reference cannot be bound again once declared, but a pointer can be set in each case.
        // For a result "const Foo&" the source reads "const Foo* res = nullptr;", then "res =
        // &mA.Get(id);" and at the end "return *res;".
        w.Line(std::string(result.IsConst ? "const " : "") + SynchronizerFactory::FullName(result) + "* res = nullptr;");
      } else {
        // No const is added here, because the cases assign to res.
        w.Line(SynchronizerFactory::FullName(result) + " res{};");
      }
    }
    // These lines come after res is declared, so they can use it, and before the switch, so they
    // run even when the dispatch then throws.
    for (const std::string& line : declared.AppendBefore()) w.Line(line);
    const std::string args = UnionFactory::PrintMethodParams(method, false);
    WriteDispatch(w, decl, tagType, [&](const SubStructInfo& member) {
      const std::string call = member.FieldName + "." + method.Name + "(" + args + ")";
      if (!hasResult) {
        w.Line(call + ";");
      } else if (byRef) {
        w.Line("res = &" + call + ";");
      } else {
        w.Line("res = " + call + ";");
      }
      w.Line("break;");
    });
    // Every case leaves the switch by break and arrives here; the throwing default skips these
    // lines.
    for (const std::string& line : declared.AppendAfter()) w.Line(line);
    if (hasResult) w.Line(byRef ? "return *res;" : "return res;");
    w.Close();
  }
}

}  // namespace

std::string UnionFactory::Build(const IUnionDecl& unionDecl, const std::optional<std::string>& nameSpace,
                                const std::vector<std::string>* usings, bool mergeSubstructures) {
  SourceWriter w;
  const std::string& name = unionDecl.TypeName();
  const std::string tagType = name + "Type";

  // 1. Includes.
  w.Line("#pragma once");
  w.Empty();
  w.Line("#include <cstddef>");
  w.Line("#include <cstdint>");
  w.Line("#include <string>");
  w.Empty();
  w.Line("#include \"serializer/unions/Unions.h\"");
  // The set drops repeated headers and sorts them, so the output does not depend on the order of
  // the interfaces.
  std::set<std::string> headers;
  for (const TypeDesc& iface : unionDecl.InterfacesToImplement()) {
    if (!iface.Header.empty()) headers.insert(iface.Header);
  }
  for (const std::string& header : headers) w.Line("#include \"" + header + "\"");
  if (usings != nullptr) {
    // These keep the order they were given in and are not compared with the interface headers
    // above.
    for (const std::string& header : *usings) w.Line("#include \"" + header + "\"");
  }

  // 2. The namespace.
  if (nameSpace) {
    w.Empty();
    w.Line("namespace " + *nameSpace);
    w.Open();
  }

  // 3. The comment.
  w.Line("//");
  w.Line("// This code is autogenerated. Do not modify it.");
  w.Line("//");

  // 4. The layout marker.
  if (mergeSubstructures) w.Line("// Merged storage: the tag at offset 0, every member in the same bytes behind it.");

  // 5. The head with the interfaces the record derives from.
  std::string head = "struct " + name;
  bool first = true;
  for (const TypeDesc& iface : unionDecl.InterfacesToImplement()) {
    // Concepts cannot be base classes; they are checked by the assertions at the end. Two virtual
    // interfaces A and B give " : public A, public B".
    if (iface.Kind != InterfaceKind::Virtual) continue;
    head += first ? " : public " : ", public ";
    head += SynchronizerFactory::FullName(iface);
    first = false;
  }
  w.Line(head);

  // 6. - 12. The record.
  w.Open();
  // The fields must come first: they declare the tag type that everything after them uses.
  WriteFields(w, unionDecl, tagType, mergeSubstructures);
  WriteTagEnum(w, unionDecl, tagType);
  w.Empty();
  w.Line(tagType + " Type() const");
  w.Open();
  w.Line("return mType;");
  w.Close();
  WriteMemberProperties(w, unionDecl, tagType);
  WriteInterfaceProperties(w, unionDecl, tagType);
  WriteMethods(w, unionDecl, tagType);

  // 13. The ends, and the concepts the record must satisfy.
  w.Close("};");
  // The assertions stand after the closing brace, because a concept can judge the record only once
  // it is a complete type.
  for (const TypeDesc& iface : unionDecl.InterfacesToImplement()) {
    if (iface.Kind != InterfaceKind::Concept) continue;
    const std::string conceptName = SynchronizerFactory::FullName(iface);
    w.Line("static_assert(" + conceptName + "<" + name + ">, \"" + name + " implements " + conceptName + "\");");
  }
  if (nameSpace) w.Close();
  return w.Take();
}

// Drops the first character, whatever it is, and capitalizes the next: "mUnitPosition" becomes
// "UnitPosition" and "mshape" becomes "Mshape" only if spelled "mmshape". A name shorter than two
// characters has nothing left to drop, so it gets "The" in front.
std::string UnionFactory::MakePublicName(const std::string& name) {
  if (name.size() < 2) return "The" + name;
  std::string out = name.substr(1);
  out[0] = char(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

// Gives the parameter list of the signature with types, and the argument list of the forwarded
// call without them. For "out int32_t value, bool exact" these are "int32_t& value, bool exact"
// and "value, exact".
std::string UnionFactory::PrintMethodParams(const MethodDesc& method, bool writeTypes) {
  std::string out;
  for (size_t i = 0; i < method.Parameters.size(); ++i) {
    const auto& param = method.Parameters[i];
    if (i > 0) out += ", ";
    if (writeTypes) {
      TypeDesc type = param.Type;
      // An out parameter is passed by reference so that the member's result reaches the caller.
      // The change is made on a copy and leaves the description alone.
      if (param.IsOut) type.IsByRef = true;
      out += TypeText(type);
      out += ' ';
    }
    out += param.Name;
  }
  return out;
}

std::string UnionFactory::TypeText(const TypeDesc& type) {
  std::string text;
  if (type.IsConst) text += "const ";
  text += SynchronizerFactory::FullName(type);
  if (type.IsByRef) text += '&';
  return text;
}

}  // namespace Shared::Union
