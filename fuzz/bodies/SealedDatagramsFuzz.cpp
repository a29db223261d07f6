/*
 * Takes each input down two paths: as an arriving message, decoded and checked, and as a
 * plaintext, sealed and opened again. Both use one fixed key, which also seals the data seed. A
 * broken check prints its reason and aborts; the return value tells only whether the input
 * decoded.
 */
#include "fuzz/bodies/SealedDatagramsFuzz.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/transport/layers/SealLayer.h"

namespace Transport::Fuzz {

namespace {

using namespace Transport::Transports::Seal;

[[noreturn]] void FailSealed(const char* what) {
  std::fprintf(stderr, "sealed datagrams: %s\n", what);
  std::abort();
}

// The key is made on the first call and kept until the process ends; it is never deleted.
SealKey& FixedKey() {
  static SealKey* key = [] {
    auto* made = new SealKey();
    uint8_t bytes[32];
    for (int i = 0; i < 32; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    made->Set(bytes);
    return made;
  }();
  return *key;
}

// A field may end exactly at the end of the message: in 20 bytes, 7 bytes at offset 13 fit and 8
// do not.
bool Inside(const uint8_t* at, size_t count, const uint8_t* data, size_t size) {
  return at >= data && count <= size && at + count <= data + size;
}

// The message's fields point into the bytes it was decoded from, so `data` and `size` must be
// those same bytes.
void CheckFields(const SealedMessage& m, const uint8_t* data, size_t size) {
  switch (m.Kind) {
    case SealKind::Hello:
      if (size != static_cast<size_t>(SealInfo::HelloBytes) || !Inside(m.ExchangeKey, 32, data, size)) {
        FailSealed("a hello's key lies outside it");
      }
      break;
    case SealKind::Welcome:
      if (!Inside(m.ExchangeKey, 32, data, size) || !Inside(m.Identity, m.IdentitySize, data, size) ||
          !Inside(m.Signature, m.SignatureSize, data, size) || m.Signature + m.SignatureSize != data + size) {
        FailSealed("a welcome's fields lie outside it");
      }
      break;
    case SealKind::Data:
      // 13 bytes stand before the ciphertext and 16 after it, so 12 bytes of ciphertext need a
      // message of exactly 41.
      if (m.Counter == 0 || 13 + m.CiphertextSize + 16 != size || m.Ciphertext != data + 13) {
        FailSealed("a data message's ciphertext is not where its size says");
      }
      break;
  }
}

// The input as a plaintext, sealed, decoded and opened again.
void RoundTrip(const uint8_t* data, size_t size, uint64_t counter) {
  // The caller must pass at least one byte, since data[0] is read below, and a counter other than
  // 0.
  const size_t plainSize = std::min<size_t>(size, 512);
  std::vector<uint8_t> sealed(static_cast<size_t>(SealInfo::Overhead) + plainSize);
  if (!FixedKey().Seal(0x01020304u, counter, 9, 77, data, plainSize, sealed.data())) FailSealed("no seal");
  SealedMessage m;
  if (!DecodeSealed(sealed.data(), sealed.size(), m) || m.Kind != SealKind::Data || m.Session != 0x01020304u ||
      m.Counter != counter || m.CiphertextSize != plainSize) {
    FailSealed("a sealed message does not decode to its fields");
  }
  std::vector<uint8_t> opened(plainSize + 1);
  if (!FixedKey().Open(m, 9, 77, opened.data()) || !std::equal(data, data + plainSize, opened.begin())) {
    FailSealed("a sealed message does not open to its plaintext");
  }
  // Another message id, client id or a changed byte: refused.
  if (FixedKey().Open(m, 10, 77, opened.data()) || FixedKey().Open(m, 9, 78, opened.data())) {
    FailSealed("a message opened under other ids");
  }
  // The first input byte picks which byte changes: 0 takes the last one, and in a 30-byte message
  // 29 takes the first. That may alter the kind or break the decoding, so only a data message that
  // still opens is a failure.
  sealed[sealed.size() - 1 - (data[0] % sealed.size())] ^= 0x01;
  SealedMessage changed;
  if (DecodeSealed(sealed.data(), sealed.size(), changed) && changed.Kind == SealKind::Data &&
      FixedKey().Open(changed, 9, 77, opened.data())) {
    FailSealed("a changed message opened");
  }
}

}  // namespace

size_t DecodeSealedDatagram(const uint8_t* data, size_t size) {
  const size_t count = std::min<size_t>(size, 1 << 16);
  SealedMessage m;
  const bool decoded = DecodeSealed(data, count, m);
  if (decoded) {
    CheckFields(m, data, count);
    if (m.Kind == SealKind::Data) {
      // The extra byte keeps the buffer from being empty when the ciphertext is. Whether the
      // message opens is not checked, as arbitrary bytes may rightly be refused.
      std::vector<uint8_t> plain(m.CiphertextSize + 1);
      FixedKey().Open(m, 0, 0, plain.data());
      ReplayWindow window;
      // Another counter goes in first, so the window already has a history. For a counter of
      // 0x5555 the XOR gives 0, which is raised to 1.
      window.Mark(std::max<uint64_t>(1, m.Counter ^ 0x5555));
      if (window.Fresh(m.Counter)) {
        window.Mark(m.Counter);
        if (window.Fresh(m.Counter)) FailSealed("a counter marked seen is still fresh");
      }
    }
  }
  if (count > 0) {
    uint64_t counter = 1;
    // Up to 8 bytes are folded in, wrapping on overflow: a single byte 5 gives 131 + 5 = 136.
    for (size_t i = 0; i < std::min<size_t>(count, 8); ++i) counter = counter * 131 + data[i];
    RoundTrip(data, count, counter == 0 ? 1 : counter);
  }
  return decoded ? 1 : 0;
}

std::vector<std::vector<uint8_t>> SealedDatagramSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  std::vector<uint8_t> hello(static_cast<size_t>(SealInfo::HelloBytes), 0);
  hello[0] = static_cast<uint8_t>(SealKind::Hello);
  for (int i = 0; i < 32; ++i) hello[1 + static_cast<size_t>(i)] = static_cast<uint8_t>(0x40 + i);
  seeds.push_back(hello);
  std::vector<uint8_t> welcome = {static_cast<uint8_t>(SealKind::Welcome), 4, 3, 2, 1};
  for (int i = 0; i < 32; ++i) welcome.push_back(static_cast<uint8_t>(0x80 + i));
  // Two lengths, low byte first, each followed by its bytes: 4 of identity, then 3 of signature,
  // which end the message.
  welcome.insert(welcome.end(), {4, 0, 0x30, 0x02, 0x05, 0x00, 3, 0, 0x30, 0x01, 0x00});
  seeds.push_back(welcome);
  const std::vector<uint8_t> text = {'s', 'e', 'a', 'l', 'e', 'd', ' ', 'b', 'y', 't', 'e', 's'};
  std::vector<uint8_t> data(static_cast<size_t>(SealInfo::Overhead) + text.size());
  // Sealed with ids 0 and 0, the ones DecodeSealedDatagram opens with.
  FixedKey().Seal(0x01020304u, 5, 0, 0, text.data(), text.size(), data.data());
  seeds.push_back(data);
  return seeds;
}

}  // namespace Transport::Fuzz
