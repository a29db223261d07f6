// The tls layer's split of a decrypted plaintext into its messages.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/TlsPlaintextFuzz.h"

CLIENT_FUZZ_TARGET(tls_plaintext) {
  Transport::Fuzz::SplitTlsPlaintext(data, size);
  return 0;
}
