#pragma once

// The connected meta client end the meta bodies feed input after input:
// building the declaration set's tables is what a run would spend most on.
// One an input stopped is replaced, so every input meets a connected end
// with no message in flight and no handler of the last input.

#include <memory>
#include <string>

#include "client/app/network/MetaYalProtocol.h"
#include "core/time/Stopwatch.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "testing/net/protocol/EngineFakes.h"

namespace Client::Fuzz {

class KeptMetaClient {
 public:
  using End = ProtocolTesting::ManualClientEnd<MetaYalProtocol>;

  // The connected end with its declarations, or null with the reason.
  End* Connected(std::string& failure) {
    if (mEnd && mEnd->CurrentReasonToStop() != Transport::StopReason::Void()) mEnd.reset();
    if (!mEnd) {
      mEnd = std::make_unique<End>(&::Network::Core::MetaYalProtocolVersion::TypeHashes(), End::Setup(), mClock);
      if (!mEnd->Begin()) {
        failure = "the client did not start";
        return nullptr;
      }
      mEnd->ConnectValid();
    }
    if (mEnd->Declarations() == nullptr || mEnd->CurrentReasonToStop() != Transport::StopReason::Void()) {
      mEnd.reset();
      failure = "the client did not connect";
      return nullptr;
    }
    return mEnd.get();
  }
  // After an input that stopped the end: the next one starts afresh.
  void Drop() { mEnd.reset(); }

 private:
  Shared::ManualTickSource mClock;
  std::unique_ptr<End> mEnd;
};

}  // namespace Client::Fuzz
