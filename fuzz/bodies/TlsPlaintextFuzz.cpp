/*
 * Compares the TLS layer's splitting of a plaintext with a second, simpler walk over the same
 * bytes. SplitTlsPlaintext calls ReadPlaintextMessages, then PartsOf computes the expected byte
 * ranges from the lengths alone, and the messages must match these in number, order and content.
 * BatchOf writes the batch layout that PartsOf reads, for the seeds.
 */
#include "fuzz/bodies/TlsPlaintextFuzz.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/buffer/MemoryBufferPools.h"
#include "net/transport/layers/TlsLayer.h"

namespace Transport::Fuzz {

namespace {

[[noreturn]] void TlsPlaintextFail(const char* what) {
  std::fprintf(stderr, "tls plaintext: %s\n", what);
  std::abort();
}

constexpr uint8_t DATA_KIND = 4;
constexpr uint8_t BATCH_KIND = 5;

// The parts' byte ranges by the lengths alone; nullopt when they do not
// add up.
std::optional<std::vector<std::pair<size_t, size_t>>> PartsOf(const uint8_t* data, size_t size) {
  std::vector<std::pair<size_t, size_t>> parts;
  // Reads the kind byte unchecked, so size must be at least 1; the caller rules out 0 first. A
  // data message is one part, empty when nothing follows the kind.
  if (data[0] == DATA_KIND) {
    parts.emplace_back(1, size - 1);
    return parts;
  }
  size_t at = 1;
  while (at < size) {
    if (size - at < 4) return std::nullopt;
    const size_t length = size_t(data[at]) | size_t(data[at + 1]) << 8 | size_t(data[at + 2]) << 16 |
                          size_t(data[at + 3]) << 24;
    at += 4;
    // Compared with the bytes left rather than by adding to at, so a huge length cannot wrap the
    // sum. A batch of one 7-byte form has length 7 at offset 1, gives the part (5, 7) and ends at
    // 12, its size.
    if (length > size - at) return std::nullopt;
    parts.emplace_back(at, length);
    at += length;
  }
  // A batch that holds just its kind byte has no parts and counts as malformed.
  if (parts.empty()) return std::nullopt;
  return parts;
}

// Element byte forms (the element decoder's first two worked examples).
const std::vector<uint8_t> FORM_A = {0x4e, 0xe8, 0x03, 0x94, 0xaa, 0xbb, 0xcc};
const std::vector<uint8_t> FORM_B = {0x11, 0x20, 0xc8, 0x40, 0x80, 0x03, 0x00, 0x00, 0x3f, 0x2c, 0x01, 0x9f, 0x14,
                                     0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
                                     0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13};

std::vector<uint8_t> BatchOf(const std::vector<std::vector<uint8_t>>& forms) {
  std::vector<uint8_t> out{BATCH_KIND};
  for (const auto& form : forms) {
    // Least significant byte first; an empty form still gets its four zero length bytes.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(form.size() >> (8 * i)));
    out.insert(out.end(), form.begin(), form.end());
  }
  return out;
}

}  // namespace

size_t SplitTlsPlaintext(const uint8_t* data, size_t size) {
  std::vector<Shared::Buffer::IMemoryBufferHolder*> messages;
  const bool taken = Transport::Transports::Tls::ReadPlaintextMessages(data, size, messages);
  if (!taken) {
    // On a refusal nothing below releases messages, so the list must be empty.
    if (!messages.empty()) TlsPlaintextFail("a refused plaintext left messages");
    return 0;
  }
  if (size == 0 || (data[0] != DATA_KIND && data[0] != BATCH_KIND)) TlsPlaintextFail("another kind was taken");
  const auto parts = PartsOf(data, size);
  if (!parts || parts->size() != messages.size()) TlsPlaintextFail("the parts differ from the lengths' walk");
  for (size_t i = 0; i < messages.size(); ++i) {
    std::optional<std::vector<uint8_t>> form =
        Shared::Buffer::Ext_IMemoryBuffer::ToArray(*messages[i]->ShowBufferUnsafe());
    const auto [at, length] = (*parts)[i];
    // The sizes are compared first, so that equal reads no further than this part of data.
    if (!form || form->size() != length || !std::equal(form->begin(), form->end(), data + at)) {
      TlsPlaintextFail("a message does not write back as its part");
    }
    messages[i]->Release();
  }
  return messages.size();
}

std::vector<std::vector<uint8_t>> TlsPlaintextSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  std::vector<uint8_t> data{DATA_KIND};
  data.insert(data.end(), FORM_A.begin(), FORM_A.end());
  seeds.push_back(data);
  seeds.push_back(BatchOf({FORM_A}));
  seeds.push_back(BatchOf({FORM_A, FORM_B, FORM_A}));
  seeds.push_back(BatchOf({FORM_B, {}, FORM_A}));
  return seeds;
}

}  // namespace Transport::Fuzz
