#pragma once

// The collectables of MultiRefCollectableTests.cpp whose printed names its
// usage errors carry ("... of type MultiRefCollectableTestsNs::Payload
// usage"): declared in a header, the names stay the same when the test file
// is compiled inside a batch's namespace.

#include "core/pools/MultiRefCollectable.h"

namespace MultiRefCollectableTestsNs {

class Payload final : public Shared::Pooling::MultiRefCollectable<Payload> {
 public:
  int mCollected = 0;
  int mRestored = 0;

 protected:
  void OnCollected() override { ++mCollected; }
  void OnRestored() override { ++mRestored; }
};

class Single final : public Shared::Pooling::SingleRefCollectable<Single> {
 protected:
  void OnCollected() override {}
  void OnRestored() override {}
};

}  // namespace MultiRefCollectableTestsNs
