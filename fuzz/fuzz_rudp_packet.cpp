// The reliable-UDP library's packet decoder and the manager behind it: any
// run of datagrams from two senders.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/RUdpPacketFuzz.h"

CLIENT_FUZZ_TARGET(rudp_packet) {
  Platform::RUdp::Fuzz::FeedDatagrams(data, size);
  return 0;
}
