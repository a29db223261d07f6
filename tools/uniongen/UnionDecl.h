#pragma once

// The declaration of a tagged union for the union source generator: its
// name, its members (record type and field name), the interfaces it
// implements, and the properties and methods it dispatches to the selected
// member, each method with code lines to emit before and after the dispatch.

#include <cstddef>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tools/codegen/TypeDesc.h"

namespace Shared::Union {

using Tools::CodeGen::MethodDesc;
using Tools::CodeGen::PropertyDesc;
using Tools::CodeGen::TypeDesc;

struct SubStructInfo {
  std::string TypeName;   // the member's record type as written in source
  std::string FieldName;  // such as "mUnitPosition"

  SubStructInfo(std::string typeName, std::string fieldName)
      : TypeName(std::move(typeName)), FieldName(std::move(fieldName)) {}
};

class IMethodDeclaration {
 public:
  virtual ~IMethodDeclaration() = default;
  virtual const MethodDesc& Method() const = 0;
  virtual std::span<const std::string> AppendBefore() const = 0;
  virtual std::span<const std::string> AppendAfter() const = 0;
};

class MethodDeclaration final : public IMethodDeclaration {
 public:
  explicit MethodDeclaration(MethodDesc method) : mMethod(std::move(method)) { Setup(nullptr, nullptr); }

  const MethodDesc& Method() const override { return mMethod; }
  std::span<const std::string> AppendBefore() const override { return mAppendBefore; }
  std::span<const std::string> AppendAfter() const override { return mAppendAfter; }

  // Replaces both line lists; an absent list (null) becomes the empty one.
  void Setup(const std::vector<std::string>* appendBefore, const std::vector<std::string>* appendAfter) {
    mAppendBefore = appendBefore ? *appendBefore : std::vector<std::string>{};
    mAppendAfter = appendAfter ? *appendAfter : std::vector<std::string>{};
  }

 private:
  std::vector<std::string> mAppendBefore;
  std::vector<std::string> mAppendAfter;
  MethodDesc mMethod;
};

// A view of a list as a sequence of references to a base type, enumerated
// one element per step and as often as wanted.
template <class T>
class RefSequence {
 public:
  template <class U>
  explicit RefSequence(const std::vector<U>& items)
      : mItems(&items), mCount(items.size()), mAt([](const void* list, size_t i) -> const T& {
          return (*static_cast<const std::vector<U>*>(list))[i];
        }) {}

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;
    Iterator() = default;
    Iterator(const RefSequence* seq, size_t i) : mSeq(seq), mIndex(i) {}
    const T& operator*() const { return mSeq->mAt(mSeq->mItems, mIndex); }
    const T* operator->() const { return &**this; }
    Iterator& operator++() {
      ++mIndex;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++mIndex;
      return before;
    }
    bool operator==(const Iterator& other) const { return mIndex == other.mIndex; }

   private:
    const RefSequence* mSeq = nullptr;
    size_t mIndex = 0;
  };

  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, mCount); }
  size_t size() const { return mCount; }
  bool empty() const { return mCount == 0; }

 private:
  const void* mItems;
  size_t mCount;
  const T& (*mAt)(const void*, size_t);
};

class IUnionDecl {
 public:
  virtual ~IUnionDecl() = default;
  virtual const std::string& TypeName() const = 0;
  virtual std::span<const SubStructInfo> SubTypes() const = 0;
  virtual std::span<const PropertyDesc> PropertiesToImplement() const = 0;
  virtual RefSequence<IMethodDeclaration> MethodsToImplement() const = 0;
  virtual std::span<const TypeDesc> InterfacesToImplement() const = 0;
};

class UnionDecl : public IUnionDecl {
 public:
  explicit UnionDecl(std::string typeName) : mTypeName(std::move(typeName)) {}

  const std::string& TypeName() const override { return mTypeName; }
  std::span<const SubStructInfo> SubTypes() const override { return mSubTypes; }
  std::span<const PropertyDesc> PropertiesToImplement() const override { return mProperties; }
  RefSequence<IMethodDeclaration> MethodsToImplement() const override {
    return RefSequence<IMethodDeclaration>(mMethods);
  }
  std::span<const TypeDesc> InterfacesToImplement() const override { return mInterfaces; }

  void Append(SubStructInfo subStruct) { mSubTypes.push_back(std::move(subStruct)); }
  void Append(PropertyDesc property) { mProperties.push_back(std::move(property)); }
  // Without extra lines; Find it to attach them.
  void Append(MethodDesc method) { mMethods.emplace_back(std::move(method)); }
  // Nothing unless `type` is there and is an interface; otherwise the
  // interface, then every property it declares, then every method it
  // declares that is no accessor or other compiler-named member.
  void AppendInterface(const TypeDesc* type);
  // The first appended method equal to `method`, or null.
  MethodDeclaration* Find(const MethodDesc& method);

 private:
  std::vector<SubStructInfo> mSubTypes;
  std::vector<PropertyDesc> mProperties;
  std::vector<MethodDeclaration> mMethods;
  std::vector<TypeDesc> mInterfaces;
  std::string mTypeName;
};

// A declaration filled from a prototype description: TProto::DescribeUnion
// appends its members, interfaces, properties and methods and attaches the
// methods' extra lines.
template <class TProto>
class UnionDeclFromPrototype : public UnionDecl {
 public:
  UnionDeclFromPrototype(std::string typeName, const TProto& prototype) : UnionDecl(std::move(typeName)) {
    prototype.DescribeUnion(*this);
  }
};

}  // namespace Shared::Union
