// Peer frames from bytes: element buffers fed to the peer synchronizer of a
// peer world with wrapped units, released and applied.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/SyncFramesFuzz.h"

CLIENT_FUZZ_TARGET(sync_frames) {
  Shared::Battle::Common::Fuzz::ApplySyncFrames(data, size);
  return 0;
}
