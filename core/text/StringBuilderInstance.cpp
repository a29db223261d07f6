#include "core/text/StringBuilderInstance.h"

#include <memory>
#include <vector>

namespace Shared {

namespace {

// The thread's idle holders. The flag outlives the stack object, so a holder
// disposed while the thread ends (from another thread-local's destructor) is
// simply deleted instead of being pushed onto a destroyed stack.
struct HolderStack {
  std::vector<std::unique_ptr<StringBuilderInstance::StringBuilderHolder>> mSBList;
  ~HolderStack();
};

constinit thread_local bool tStackGone = false;
thread_local HolderStack tStack;

HolderStack::~HolderStack() { tStackGone = true; }

}  // namespace

StringBuilderInstance::StringBuilderHolder* StringBuilderInstance::Get() {
  if (!tStackGone) {
    auto& list = tStack.mSBList;
    if (!list.empty()) {
      StringBuilderHolder* holder = list.back().release();
      list.pop_back();
      return holder;
    }
  }
  return new StringBuilderHolder();
}

void StringBuilderInstance::StringBuilderHolder::Dispose() {
  SB.clear();
  if (tStackGone) {
    delete this;
    return;
  }
  try {
    tStack.mSBList.emplace_back(this);
  } catch (...) {
    delete this;  // no room to keep it: it is simply not reused
  }
}

int StringBuilderInstance::IdleCount() { return tStackGone ? 0 : static_cast<int>(tStack.mSBList.size()); }

}  // namespace Shared
