/*
 * Checks how type names are printed, first by passing plain strings to ShortTypeName, then through
 * the typed calls for static types and for the dynamic type of an object. The expected strings fix
 * namespaces and spacing to the letter, so they hold only where the toolchain prints type names in
 * this form.
 */
#include "core/TypeName.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "core/tests/TypeNameTestTypes.h"

using namespace Shared;

namespace {

// Sits in the unnamed namespace, so its full name has an extra namespace part that the short name
// must drop.
struct Hidden {};

TEST(TypeNameTest, ShortNameDropsNamespacesButKeepsTemplateArguments) {
  const struct {
    const char* full;
    const char* shortName;
  } cases[] = {
      {"Shared::Foo<Shared::Bar>", "Foo<Shared::Bar>"},
      {"Shared::CycleQueue<int>", "CycleQueue<int>"},
      {"Shared::Outer::Nested", "Nested"},
      {"Shared::Foo<Shared::Bar>::Inner", "Inner"},
      {"A::B<C::D<E::F>, G::H>", "B<C::D<E::F>, G::H>"},
      {"Plain", "Plain"},
      {"int", "int"},
      {"Shared::(anonymous namespace)::Hidden", "Hidden"},
      {"std::function<void (Shared::Bar const&)>", "function<void (Shared::Bar const&)>"},
      {"", ""},
      {"Broken>::Name", "Broken>::Name"},  // unbalanced text is left as it is
  };
  for (const auto& c : cases) EXPECT_EQ(ShortTypeName(c.full), c.shortName) << c.full;
}

TEST(TypeNameTest, NamesOfRealTypes) {
  EXPECT_EQ(TypeName<Bar>(), "Bar");
  EXPECT_EQ(TypeFullName<Bar>(), "Shared::Bar");
  EXPECT_EQ(TypeName<Foo<Bar>>(), "Foo<Shared::Bar>");
  EXPECT_EQ(TypeName<Foo<Bar>::Inner>(), "Inner");
  EXPECT_EQ(TypeName<Deep::Er::Leaf>(), "Leaf");
  EXPECT_EQ(TypeName<Deep::Er::Leaf::Nested>(), "Nested");
  EXPECT_EQ(TypeFullName<Deep::Er::Leaf::Nested>(), "Shared::Deep::Er::Leaf::Nested");
  EXPECT_EQ(TypeName<int>(), "int");
  EXPECT_EQ(TypeName<Hidden>(), "Hidden");
  // Only the outer std:: goes: the arguments keep their namespaces, and the defaulted allocator is
  // printed too.
  EXPECT_EQ(TypeName<std::vector<int>>(), "vector<int, std::allocator<int> >");
  // The same object each time.
  EXPECT_EQ(&TypeName<Bar>(), &TypeName<Bar>());
}

TEST(TypeNameTest, DynamicTypeOfAnObject) {
  std::unique_ptr<PolyBase> p = std::make_unique<PolyDerived>();
  // typeid on a reference to a polymorphic class looks at the object, so PolyDerived is found
  // although the static type is PolyBase.
  const PolyBase& object = *p;
  EXPECT_EQ(TypeNameOfObject(object), "PolyDerived");
  EXPECT_EQ(TypeNameOf(typeid(object)), "PolyDerived");
  EXPECT_EQ(TypeFullNameOf(typeid(object)), "Shared::PolyDerived");
}

}  // namespace
