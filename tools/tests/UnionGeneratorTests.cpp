/*
 * Checks the way from a union's declaration text to the C++ source made from it.
 * DeclarationFile::Parse turns the lines into descriptions, a UnionDecl, filled by hand or from
 * such a file, gathers members, properties and methods, and UnionFactory::Build prints them. The
 * output is examined as text and not compiled here, so indentation and line breaks in the expected
 * pieces matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/codegen/SynchronizerFactory.h"
#include "tools/uniongen/DeclarationFile.h"
#include "tools/uniongen/UnionDecl.h"
#include "tools/uniongen/UnionFactory.h"
#include "tools/tests/TextInOrder.h"

using namespace Shared::Union;
using namespace Tools::CodeGen;

namespace {

using ToolsTest::ExpectInOrder;

// The search moves on by one character after a hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& source, const std::string& text) {
  size_t n = 0;
  for (size_t at = source.find(text); at != std::string::npos; at = source.find(text, at + 1)) ++n;
  return n;
}

// The two properties put three accessors into Methods ahead of the declared ones: one for Area and
// two for Id, which leaves Scale at index 3 and Hit at 4. The interface is returned by value,
// since the parsed file it belongs to is gone after this statement.
TypeDesc ShapeInterface() {
  return DeclarationFile::Parse(R"(union Shape
interface Game::IShape virtual header game/IShape.h
  property float Area get
  property int32_t Id get set
  method void Scale(float factor)
  method bool Hit(const Game::Ray& ray, out float distance) const
)",
                                "shape.union")
      .Interfaces.front();
}

TEST(SynchronizerFactoryTest, FullNames) {
  struct Case {
    const char* text;
    const char* full;
  };
  // A dot marks a nested type and is printed as "::", also after a closing template bracket. The
  // full name drops const, the reference sign and the count after a backtick, but keeps pointers
  // inside template arguments.
  const Case cases[] = {
      {"void", "void"},
      {"int32_t", "int32_t"},
      {"Game::Shape", "Game::Shape"},
      {"Game::Shape.ShapeType", "Game::Shape::ShapeType"},
      {"A::B.C.D", "A::B::C::D"},
      {"std::vector<Game::Unit>", "std::vector<Game::Unit>"},
      {"std::map<int32_t, std::vector<Game::Unit*>>", "std::map<int32_t, std::vector<Game::Unit*>>"},
      {"Game::Holder<int32_t>.Slot", "Game::Holder<int32_t>::Slot"},
      {"Serializer::IBinarySerializer&", "Serializer::IBinarySerializer"},
      {"const std::string&", "std::string"},
      {"Game::Dictionary`2<int32_t, float>", "Game::Dictionary<int32_t, float>"},
  };
  for (const Case& c : cases) EXPECT_EQ(SynchronizerFactory::FullName(ParseType(c.text)), c.full) << c.text;
  // Unlike the full name, the type's text keeps const and the reference, which a parameter list
  // needs.
  EXPECT_EQ(UnionFactory::TypeText(ParseType("const std::string&")), "const std::string&");
  // A name that stops after "::" and a template list left open are refused instead of being read
  // in part.
  EXPECT_THROW(ParseType("Game::"), DeclarationError);
  EXPECT_THROW(ParseType("std::vector<int"), DeclarationError);
}

TEST(UnionFactoryTest, PublicNames) {
  // The first character is dropped whatever it is, and the next one made upper case:
  // "mUnitPosition" gives "UnitPosition", but "flag" gives "Lag". A field of one character or none
  // has nothing left to name it, so it gets "The" in front instead.
  const std::pair<const char*, const char*> cases[] = {
      {"mUnitPosition", "UnitPosition"}, {"mx", "X"}, {"x", "Thex"}, {"", "The"}, {"flag", "Lag"}, {"m_a", "_a"}};
  for (const auto& [field, name] : cases) EXPECT_EQ(UnionFactory::MakePublicName(field), name) << field;
}

TEST(UnionFactoryTest, ParameterLists) {
  const TypeDesc shape = ShapeInterface();
  // Points into shape.Methods, so shape has to stay alive and unchanged while it is used.
  const MethodDesc* hit = nullptr;
  for (const MethodDesc& m : shape.Methods) {
    if (m.Name == "Hit") hit = &m;
  }
  ASSERT_NE(hit, nullptr);
  // With true the list is printed for a declaration, types included, and the out parameter becomes
  // a reference; with false just the names remain, as a call needs them.
  EXPECT_EQ(UnionFactory::PrintMethodParams(*hit, true), "const Game::Ray& ray, float& distance");
  EXPECT_EQ(UnionFactory::PrintMethodParams(*hit, false), "ray, distance");
  MethodDesc none;
  none.Name = "Clear";
  EXPECT_EQ(UnionFactory::PrintMethodParams(none, true), "");
}

TEST(UnionDeclTest, InterfacesBringTheirPropertiesAndMethodsButNoAccessors) {
  UnionDecl decl("Shape");
  // A null pointer and a type that is no interface are both passed over: the three lists stay
  // empty and nothing is thrown.
  decl.AppendInterface(nullptr);
  TypeDesc plainClass = TypeDesc::Named("Game", "Circle");
  decl.AppendInterface(&plainClass);
  EXPECT_TRUE(decl.InterfacesToImplement().empty());
  EXPECT_TRUE(decl.PropertiesToImplement().empty());
  EXPECT_TRUE(decl.MethodsToImplement().empty());

  const TypeDesc shape = ShapeInterface();
  EXPECT_EQ(shape.Methods.size(), 5u);  // three accessors and two methods
  decl.AppendInterface(&shape);
  ASSERT_EQ(decl.InterfacesToImplement().size(), 1u);
  ASSERT_EQ(decl.PropertiesToImplement().size(), 2u);
  EXPECT_EQ(decl.PropertiesToImplement()[1].Name, "Id");
  std::vector<std::string> names;
  for (int pass = 0; pass < 2; ++pass) {  // enumerated as often as wanted
    names.clear();
    for (const IMethodDeclaration& m : decl.MethodsToImplement()) names.push_back(m.Method().Name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Scale", "Hit"}));

  // Find reaches a declared method so that lines can be attached.
  MethodDesc scale = shape.Methods[3];
  // The index holds only while accessors come before declared methods; if that changes, the test
  // stops here instead of looking up the wrong method.
  ASSERT_EQ(scale.Name, "Scale");
  // The lookup is given a copy, so it goes by the method's description and not by its address.
  MethodDeclaration* found = decl.Find(scale);
  ASSERT_NE(found, nullptr);
  const std::vector<std::string> before = {"Before();"};
  // A null list means no lines for that side, which leaves AppendAfter empty.
  found->Setup(&before, nullptr);
  EXPECT_EQ(found->AppendBefore().size(), 1u);
  EXPECT_TRUE(found->AppendAfter().empty());
  // The name is still Scale and just the parameter's type differs, so the failed lookup shows that
  // overloads are told apart.
  scale.Parameters.front().Type = ParseType("double");
  EXPECT_EQ(decl.Find(scale), nullptr);
}

TEST(UnionFactoryTest, SectionsComeInTheirOrder) {
  // A before or after line belongs to the method above it, so Begin and End wrap Scale and not
  // Hit. The indented lines are the interface's; the unindented ToString is the union's own.
  const DeclarationFile file = DeclarationFile::Parse(R"(union Shape
namespace Game::Bodies
using game/Extra.h
using game/More.h
member Game::Circle mCircle
member Game::Rect mAxisAlignedRect
interface Game::IShape virtual header game/IShape.h
  property float Area get
  method void Scale(float factor)
  before Begin();
  after End();
  method bool Hit(const Game::Ray& ray, out float distance) const
method std::string ToString() const
)",
                                                      "shape.union");
  const UnionDeclFromPrototype<DeclarationFile> decl(file.Name, file);
  const std::string source = UnionFactory::Build(decl, file.Namespace, &file.Usings, false);
  // Each piece is searched for after the end of the one before, so the list fixes the order of the
  // sections as well as their text. Tags count from 1 in the order of the members, as 0 is kept
  // for Unknown: mCircle gives Circle = 1 and mAxisAlignedRect gives AxisAlignedRect = 2. In Scale
  // the throwing default comes before End(), so an unknown tag never reaches the after line.
  ExpectInOrder(source, {
                            "#include <cstddef>",
                            "#include \"serializer/unions/Unions.h\"",
                            "#include \"game/IShape.h\"",
                            "#include \"game/Extra.h\"",
                            "#include \"game/More.h\"",
                            "\n\nnamespace Game::Bodies\n{\n",
                            "    //\n    // This code is autogenerated. Do not modify it.\n    //\n",
                            "    struct Shape : public Game::IShape\n    {\n",
                            "ShapeType mType{};",
                            "Game::Circle mCircle{};",
                            "Game::Rect mAxisAlignedRect{};",
                            "enum class ShapeType : uint8_t\n        {\n            Unknown = 0,\n            Circle = 1,\n"
                            "            AxisAlignedRect = 2,\n        };",
                            "ShapeType Type() const",
                            "const Game::Circle& Circle() const",
                            "throw Shared::InvalidOperationException(\"Unexpected union type: \" + TagName(mType));",
                            "void SetCircle(const Game::Circle& value)\n        {\n            mType = ShapeType::Circle;\n"
                            "            mCircle = value;",
                            "const Game::Rect& AxisAlignedRect() const",
                            "float Area() const override",
                            "void Scale(float factor) override\n        {\n            Begin();\n            switch (mType)",
                            "mAxisAlignedRect.Scale(factor);",
                            "throw Shared::InvalidOperationException();\n            }\n            End();\n        }",
                            "bool Hit(const Game::Ray& ray, float& distance) const override\n        {\n            bool res{};",
                            "res = mCircle.Hit(ray, distance);",
                            "return res;",
                            "std::string ToString() const\n",
                            "    };\n}\n",
                        });
  // No merged layout, no marker; the root type's method is no override.
  EXPECT_EQ(source.find("union\n"), std::string::npos);
  EXPECT_EQ(source.find("Merged storage"), std::string::npos);
  EXPECT_EQ(source.find("ToString() const override"), std::string::npos);
  // A void method has no result.
  const size_t scale = source.find("void Scale(");
  // Cuts out the text from Scale up to Hit, because Hit does have a result variable and would
  // spoil a search of the whole source.
  EXPECT_EQ(source.substr(scale, source.find("bool Hit(") - scale).find("res"), std::string::npos);
  EXPECT_EQ(Count(source, "This code is autogenerated. Do not modify it."), 1u);
}

TEST(UnionFactoryTest, MergedStoragePutsEveryMemberBehindTheTag) {
  UnionDecl decl("Packed");
  decl.Append(SubStructInfo("Game::A", "mA"));
  decl.Append(SubStructInfo("Game::B", "mB"));
  const std::string merged = UnionFactory::Build(decl, std::nullopt, nullptr, true);
  // The constructor sets up the tag and the first member only, as a C++ union holds one member at
  // a time. Without a namespace the struct starts at the left margin, one level further out than
  // in the Shape test.
  ExpectInOrder(merged, {"// This code is autogenerated. Do not modify it.", "// Merged storage", "struct Packed\n{",
                         "    PackedType mType;\n    union\n    {\n        Game::A mA;\n        Game::B mB;\n    };",
                         "Packed() noexcept : mType(), mA() {}", "};\n"});
  EXPECT_EQ(merged.find("namespace"), std::string::npos);
  EXPECT_EQ(merged.back(), '\n');
  // The same declaration with the flag off: the members become ordinary fields, each with its own
  // storage and initializer.
  const std::string separate = UnionFactory::Build(decl, std::nullopt, nullptr, false);
  EXPECT_EQ(separate.find("union\n"), std::string::npos);
  EXPECT_EQ(separate.find("Merged storage"), std::string::npos);
  EXPECT_NE(separate.find("    Game::A mA{};\n    Game::B mB{};\n"), std::string::npos);
}

TEST(UnionFactoryTest, WithoutMembersOnlyUnknownAndTheFailingDefaultRemain) {
  const DeclarationFile file = DeclarationFile::Parse(R"(union Empty
interface Game::IShape virtual
  property float Area get
  method float Weight(float scale) const
)",
                                                      "empty.union");
  const UnionDeclFromPrototype<DeclarationFile> decl(file.Name, file);
  const std::string source = UnionFactory::Build(decl, std::nullopt, nullptr, false);
  EXPECT_NE(source.find("enum class EmptyType : uint8_t\n    {\n        Unknown = 0,\n    };"), std::string::npos);
  // Setters are made per member, so with no members the text "Set" must not occur at all.
  EXPECT_EQ(source.find("Set"), std::string::npos);
  // Both searches return their first hit, so equal positions mean that the first case label in the
  // source is the one for Unknown.
  EXPECT_EQ(source.find("case EmptyType::"), source.find("case EmptyType::Unknown:"));  // only in TagName
  // The two are the getter of Area and the method Weight; with no member to forward to, their
  // switches hold nothing but the throwing default.
  EXPECT_EQ(Count(source, "switch (mType)\n        {\n            default:\n                throw "
                          "Shared::InvalidOperationException();"),
            2u);
  EXPECT_NE(source.find("float res{};"), std::string::npos);
}

TEST(UnionFactoryTest, ConceptInterfacesAreCheckedNotDerivedFrom) {
  const DeclarationFile file = DeclarationFile::Parse(R"(union Value
namespace Game
member Game::A mA
interface Serializer::ValueModel concept header serializer/binary/StaticTypeInfo.h
  method bool Serialize(Serializer::IBinarySerializer& dst)
  before Shared::Union::TransferTag(dst, mType);
interface Game::IVisible virtual header game/IVisible.h
interface Game::ITouchable virtual header game/ITouchable.h
)",
                                                      "value.union");
  const UnionDeclFromPrototype<DeclarationFile> decl(file.Name, file);
  const std::string source = UnionFactory::Build(decl, file.Namespace, nullptr, false);
  // The concept is missing from the bases, which keep the order of the declaration: IVisible
  // before ITouchable.
  EXPECT_NE(source.find("struct Value : public Game::IVisible, public Game::ITouchable\n"), std::string::npos);
  // The before line stands between the result variable and the switch, so the tag is transferred
  // before it is used to choose a member. The concept is asserted after the struct's closing
  // brace, where the type is complete.
  ExpectInOrder(source, {"bool Serialize(Serializer::IBinarySerializer& dst)\n",
                         "bool res{};\n            Shared::Union::TransferTag(dst, mType);\n            switch (mType)",
                         "    };\n    static_assert(Serializer::ValueModel<Value>, \"Value implements "
                         "Serializer::ValueModel\");\n}\n"});
  // There is no base method to override, and the keyword would keep the generated struct from
  // compiling.
  EXPECT_EQ(source.find("Serialize(Serializer::IBinarySerializer& dst) override"), std::string::npos);
  // Headers are included once each, in a stable order.
  EXPECT_EQ(Count(source, "#include \"game/I"), 2u);
  // The includes come in the opposite order to the bases, so the order of the interface lines does
  // not decide theirs.
  EXPECT_LT(source.find("game/ITouchable.h"), source.find("game/IVisible.h"));
}

TEST(DeclarationFileTest, MalformedLinesNameTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"member A mA\n", "f.union:1: the file must begin with 'union <Name>'"},
      {"union U\nunion V\n", "f.union:2: one union per file"},
      {"union U\n\n# note\nmember mA\n", "f.union:4: expected a type and a field name in 'mA'"},
      {"union U\nbefore x();\n", "f.union:2: 'before' needs a method above it"},
      {"union U\ninterface I sometimes\n", "f.union:2: expected 'interface <Type> virtual|concept [header <path>]'"},
      {"union U\nmethod void F(int32_t a\n", "f.union:2: expected 'method <Type> <Name>(<params>) [const]'"},
      {"union U\nmethod void F() volatile\n", "f.union:2: unknown method flag 'volatile'"},
      {"union U\nfield A mA\n", "f.union:2: unknown item 'field'"},
      {"union 9U\n", "f.union:1: expected 'union <Name>'"},
      {"", "f.union: no 'union <Name>' line"},
  };
  for (const Case& c : cases) {
    try {
      DeclarationFile::Parse(c.text, "f.union");
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const DeclarationError& e) {
      // The whole message is compared, so a change of wording in the parser has to be made here as
      // well.
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

TEST(DeclarationFileTest, ReadsWhatTheBuildGenerates) {
  // Indentation decides who owns an item: the indented ones belong to the interface above, while
  // Solid and ToString start at the margin and are the union's. Several before lines for one
  // method add up in their order.
  const DeclarationFile file = DeclarationFile::Parse(R"(union Shape
namespace Game
merge
member Game::Circle mCircle
interface Game::IShape virtual
    property float Area get
    property int32_t Id set
    method void Scale(float factor)
    before a();
    before b();
    after c();
property bool Solid get set
method std::string ToString() const
    after d();
)",
                                                      "shape.union");
  EXPECT_EQ(file.Name, "Shape");
  EXPECT_EQ(file.Namespace, std::optional<std::string>("Game"));
  EXPECT_TRUE(file.Merge);
  ASSERT_EQ(file.Interfaces.size(), 1u);
  EXPECT_EQ(file.Interfaces[0].Kind, InterfaceKind::Virtual);
  ASSERT_EQ(file.Interfaces[0].Properties.size(), 2u);
  // A property with set alone can be written but not read; reading is not implied.
  EXPECT_FALSE(file.Interfaces[0].Properties[1].CanRead);
  EXPECT_TRUE(file.Interfaces[0].Properties[1].CanWrite);
  ASSERT_EQ(file.Properties.size(), 1u);  // the unindented one is the union's own
  EXPECT_TRUE(file.Properties[0].CanRead && file.Properties[0].CanWrite);
  ASSERT_EQ(file.Methods.size(), 1u);
  EXPECT_TRUE(file.Methods[0].DeclaredByRoot);
  const UnionDeclFromPrototype<DeclarationFile> decl(file.Name, file);
  std::vector<std::string> lines;
  for (const IMethodDeclaration& m : decl.MethodsToImplement()) {
    for (const std::string& l : m.AppendBefore()) lines.push_back(m.Method().Name + " before " + l);
    for (const std::string& l : m.AppendAfter()) lines.push_back(m.Method().Name + " after " + l);
  }
  // The interface's methods come before the union's own. The accessors of the properties do not
  // appear, as they are not among the methods to implement.
  EXPECT_EQ(lines, (std::vector<std::string>{"Scale before a();", "Scale before b();", "Scale after c();",
                                             "ToString after d();"}));
  // Area and Id from the interface, and Solid from the union itself.
  EXPECT_EQ(decl.PropertiesToImplement().size(), 3u);
}

}  // namespace
