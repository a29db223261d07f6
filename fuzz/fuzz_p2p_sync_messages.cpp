// A relay peer in battle fed any bytes as the other peers' sync messages.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/P2PSyncMessagesFuzz.h"

CLIENT_FUZZ_TARGET(p2p_sync_messages) {
  (void)Shared::Battle::Peer::Fuzz::FeedSyncMessages(data, size);
  return 0;
}
