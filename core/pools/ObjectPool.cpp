#include "core/pools/ObjectPool.h"

namespace Shared {

// The pool is gone: the object is pooled no more.
void ObjectPoolToken::DropOrphan(ICollectable* obj) {
  ObjectPoolBase::LogIncorrectUsage(TypeNameOf(typeid(*obj)));
  ObjectPoolBase::DropObject(obj);
}

void ObjectPoolToken::Free(ICollectable* obj) {
  if (obj == nullptr) return;
  if (ObjectPoolBase* pool = mPool.load(std::memory_order_acquire)) [[likely]] {
    pool->TakeBack(obj);
    return;
  }
  DropOrphan(obj);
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
  LogFront::e("Incorrect pool usage of type {0}", typeName);
}

void ObjectPoolBase::LogIncorrectUsageOf(ICollectable* obj) { LogIncorrectUsage(TypeNameOf(typeid(*obj))); }

void ObjectPoolBase::LogIncorrectUsageOfType(const std::type_info& type) { LogIncorrectUsage(TypeNameOf(type)); }

void ObjectPoolBase::LogPrecacheCatch(const std::type_info& type, int32_t caught) {
  LogFront::e("Precache {0} catch {1} objects", TypeNameOf(type), caught);
}

}  // namespace Shared
