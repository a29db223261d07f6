// Any bytes as the meta server's reply to the item and mission requests:
// a reply that does not read fails its sender, never more.
// Every input rebuilds the client engine its bad reply stopped.
// fuzz-time: 3x
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/MetaRepliesFuzz.h"

CLIENT_FUZZ_TARGET(meta_replies) {
  if (!Client::Fuzz::RunMetaReplies(data, size)) std::abort();
  return 0;
}
