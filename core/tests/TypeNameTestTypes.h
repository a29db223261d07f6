#pragma once

// The types whose printed names TypeNameTests.cpp compares in full
// ("Shared::Bar", "Shared::Deep::Er::Leaf::Nested"): declared in a header,
// the names stay the same when the test file is compiled inside a batch's
// namespace.

namespace Shared {

struct Bar {};
template <class T>
struct Foo {
  struct Inner {};
};
namespace Deep::Er {
struct Leaf {
  struct Nested {};
};
}  // namespace Deep::Er
struct PolyBase {
  virtual ~PolyBase() = default;
};
struct PolyDerived : PolyBase {};

}  // namespace Shared
