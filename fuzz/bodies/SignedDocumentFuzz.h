#pragma once

// The body of the signed document's fuzz target, shared with the test that
// replays its corpus and past crashes. The bytes are opened as a remote
// answer with the fuzz key (never a payload unless its signature holds),
// and, as a payload, sealed and opened again: the same bytes come back, and
// a changed signature or payload is refused.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Shared::Crypto::Fuzz {

// What one input did.
struct SignedDocumentOutcome {
  bool Opened = false;      // the input itself verified
  bool RoundTrip = false;   // sealed and opened back (text payloads only)
};

// False when a check failed (the target aborts then).
bool OpenSignedDocument(const uint8_t* data, size_t size, SignedDocumentOutcome* outcome = nullptr);

// A document of the fuzz key, one with another key's signature, a text that
// is no envelope and an envelope with a signature of the wrong length.
std::vector<std::vector<uint8_t>> SignedDocumentSeeds();

}  // namespace Shared::Crypto::Fuzz
