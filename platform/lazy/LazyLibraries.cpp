// The resolver behind the stubs of cmake/LazyLibraries.cmake: the first call
// of any function of a library opened on first use lands here with that
// library's table, which is filled once for all its functions.

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// As the generated assembly lays it out.
struct LazyLibraryTable {
  const char* soname;
  const char* const* names;
  void** slots;
  int64_t count;
  int64_t resolved;
};

std::mutex& LazyResolveMutex() {
  static std::mutex mutex;
  return mutex;
}

// What a slot holds when the library found at run time lacks the function
// (another version than the build's): called, it says so and stops.
[[noreturn]] void LazyFunctionMissing() {
  std::fputs("client: a function of a library opened on first use is missing from it\n", stderr);
  std::abort();
}

}  // namespace

extern "C" void ClientLazyLibraryResolve(LazyLibraryTable* library) {
  std::lock_guard<std::mutex> lock(LazyResolveMutex());
  if (library->resolved != 0) return;
  void* handle = ::dlopen(library->soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    std::fprintf(stderr, "client: cannot open %s: %s\n", library->soname, error != nullptr ? error : "unknown error");
    std::abort();
  }
  for (int64_t i = 0; i < library->count; ++i) {
    void* function = ::dlsym(handle, library->names[i]);
    library->slots[i] = function != nullptr ? function : reinterpret_cast<void*>(&LazyFunctionMissing);
  }
  library->resolved = 1;
}
