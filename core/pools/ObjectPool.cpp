#include "core/pools/ObjectPool.h"

namespace Shared {

void ObjectPoolToken::Free(ICollectable* obj) {
  if (obj == nullptr) return;
  if (ObjectPoolBase* pool = mPool.load(std::memory_order_acquire)) {
    pool->TakeBack(obj);
    return;
  }
  // The pool is gone: the object is pooled no more.
  ObjectPoolBase::LogIncorrectUsage(TypeNameOf(typeid(*obj)));
  ObjectPoolBase::DropObject(obj);
}

ObjectPoolBase::~ObjectPoolBase() {
  mToken->mPool.store(nullptr, std::memory_order_release);
  mToken->Unref();
}

void ObjectPoolBase::DropObject(ICollectable* obj) {
  if (obj == nullptr) return;
  auto* token = dynamic_cast<ObjectPoolToken*>(obj->Owner());
  if (token == nullptr) return;  // not made by a pool: its owner keeps it
  delete obj;
  token->Unref();
}

void ObjectPoolBase::LogIncorrectUsage(const std::string& typeName) {
  Log::e("Incorrect pool usage of type {0}", typeName);
}

}  // namespace Shared
