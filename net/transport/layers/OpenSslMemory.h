#pragma once

// OpenSSL's heap, with a small-block pool in front: every record OpenSSL
// 3.0 writes makes and frees a few small bookkeeping blocks (its packet
// writer's sub-packets), so a warm TLS connection would otherwise allocate
// on every message. Blocks of up to SmallBlockBytes are kept for reuse, at
// most KeptBlocks of them across the process; larger ones go to the C
// heap as before.
//
// OpenSSL takes memory functions only before its first allocation: the
// pool is installed at static initialisation of the TLS layer, and where
// something reached OpenSSL earlier it stays off (OpenSSL's own heap then,
// nothing else changes).

#include <cstddef>
#include <cstdint>

namespace Transport::Transports::Tls::OpenSslMemory {

inline constexpr size_t SmallBlockBytes = 64;
inline constexpr size_t KeptBlocks = 1024;

// Installs the pool if OpenSSL has not allocated yet; true when it is in
// place (now or from an earlier call).
bool Install();
bool Installed();
// Small blocks waiting for reuse now.
size_t KeptNow();

}  // namespace Transport::Transports::Tls::OpenSslMemory
