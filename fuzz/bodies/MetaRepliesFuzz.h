#pragma once

// The body of the meta_replies fuzz target, shared with the test that
// replays its corpus and past crashes: any bytes as the meta server's reply
// to the item and mission requests. A client engine of the meta declaration
// set runs over a fake transport, the inventory and its request
// sub-services active on it against the sample meta content, the screens
// recorded. The input is a run of frames, each [operation][length: 2 bytes
// LE][bytes]: the operation (modulo the table's size) sends its request, and
// the bytes come back as the body of its reply after the request id (OK
// flag, processing time, then the reply's fields or the error text). Bad
// replies may stop the engine with one of its own reasons; what must never
// happen is a crash, a hang, an exception out of the engine's tick, a sender
// left unanswered once its request is no longer pending (a reply that does
// not read fails it), or a waiting spinner left open with nothing pending.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Client::Fuzz {

struct MetaRepliesOutcome {
  int32_t Frames = 0;
  // Senders told of success, of a refusal or of a failure.
  int32_t Answered = 0;
  int32_t Failed = 0;
  // Why the engine stopped ("" while it ran on).
  std::string Stop;
};

// True when every check held; the fuzz target aborts on false.
bool RunMetaReplies(const uint8_t* data, size_t size, MetaRepliesOutcome* outcome = nullptr);

// Valid inputs: each operation refused with a failure text, and each
// answered OK with a reply that does not read.
std::vector<std::vector<uint8_t>> MetaRepliesSeeds();
// The operations of the table, in order (their declarations' names).
std::vector<std::string> MetaRepliesOperations();

}  // namespace Client::Fuzz
