#pragma once

// The body of the tls layer's plaintext fuzz target, shared with the test
// that replays its corpus: decrypted plaintext as a peer may send it (a
// data message, or a batch of length-prefixed messages) is split as the
// receiving end splits it. It must never crash or read out of bounds; a
// plaintext it takes must hold exactly the parts an independent walk of
// the lengths finds, each decoded buffer writing back as its part's bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Transport::Fuzz {

// The messages taken (0 for a refused plaintext).
size_t SplitTlsPlaintext(const uint8_t* data, size_t size);

// A data message, batches of one and three, an empty message in a batch.
std::vector<std::vector<uint8_t>> TlsPlaintextSeeds();

}  // namespace Transport::Fuzz
