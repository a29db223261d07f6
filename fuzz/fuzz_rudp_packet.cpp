// The reliable-UDP library's packet decoder and the manager behind it: any
// run of datagrams from two senders.
#include <cstddef>
#include <cstdint>

#include "fuzz/bodies/RUdpPacketFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Platform::RUdp::Fuzz::FeedDatagrams(data, size);
  return 0;
}
