// Remote answers as signed documents (the remote configuration, the client
// configuration, the bundle indexes), opened with the built-in key.
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/SignedDocumentFuzz.h"

CLIENT_FUZZ_TARGET(signed_document) {
  if (!Shared::Crypto::Fuzz::OpenSignedDocument(data, size)) std::abort();
  return 0;
}
