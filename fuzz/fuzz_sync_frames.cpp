// Peer frames from bytes: element buffers fed to the peer synchronizer of a
// peer world with wrapped units, released and applied.
#include <cstddef>
#include <cstdint>

#include "fuzz/bodies/SyncFramesFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad input is logged at error level; keep it off the console.
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Shared::Battle::Common::Fuzz::ApplySyncFrames(data, size);
  return 0;
}
