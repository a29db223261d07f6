#pragma once

// Reused per-thread text builders for logs and debug texts: Get hands out an
// empty builder, Dispose empties it and puts it back on the calling thread's
// stack. Nested building takes a second builder.

#include <string>
#include <utility>

namespace Shared {

class StringBuilderInstance {
 public:
  class StringBuilderHolder {
   public:
    StringBuilderHolder() = default;
    StringBuilderHolder(const StringBuilderHolder&) = delete;
    StringBuilderHolder& operator=(const StringBuilderHolder&) = delete;
    virtual ~StringBuilderHolder() = default;

    // Empties the builder (its capacity stays) and returns the holder to the
    // calling thread's stack, which then owns it. Use the holder no more.
    virtual void Dispose();

    std::string SB;
  };

  // Disposes its holder when it goes out of scope, also when building fails.
  class Scope {
   public:
    explicit Scope(StringBuilderHolder* holder) : mHolder(holder) {}
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    Scope(Scope&& other) noexcept : mHolder(std::exchange(other.mHolder, nullptr)) {}
    Scope& operator=(Scope&&) = delete;
    ~Scope() {
      if (mHolder != nullptr) mHolder->Dispose();
    }
    std::string& SB() const { return mHolder->SB; }
    StringBuilderHolder* Holder() const { return mHolder; }

   private:
    StringBuilderHolder* mHolder;
  };

  // The top idle holder of this thread, or a new one; the caller owns it
  // until Dispose.
  static StringBuilderHolder* Get();
  static Scope Scoped() { return Scope(Get()); }

  // Idle holders on the calling thread's stack.
  static int IdleCount();
};

}  // namespace Shared
