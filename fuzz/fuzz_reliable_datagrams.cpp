// Datagrams into the reliable layer's delivery manager, as a peer might send them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ReliableDatagramsFuzz.h"

CLIENT_FUZZ_TARGET(reliable_datagrams) {
  if (!Transport::Fuzz::ProcessDatagrams(data, size)) std::abort();
  return 0;
}
