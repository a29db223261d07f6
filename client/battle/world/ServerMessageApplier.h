#pragma once

// Turns each trusted tick into a time chunk for the chunk interpolator (or,
// when the client shares the trusted world, one empty chunk per logic
// tick). A tick's messages go back through the transport exactly once:
// when the chunk is applied, or when it returns to its pool unapplied.

#include <cstdint>
#include <memory>
#include <string>

#include "client/battle/world/ChunkInterpolator.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "core/pools/Collectable.h"
#include "net/models/TickData.h"

namespace Client::Battle::Untrusted {

// The world as its chunks see it.
class ITrustedTickProcessor {
 public:
  virtual ~ITrustedTickProcessor() = default;
  virtual void ProcessTrustedLogicTick(Shared::Protocol::TrustedLogicTickData& tickData) = 0;
  virtual IUntrustedSideTransport* Transport() const = 0;
  // The end of the shared tick span (shared world) or the server time of
  // the last applied trusted tick.
  virtual Time ServerTime() const = 0;
};

class ServerMessageApplier {
 public:
  class Chunk : public Shared::Collectable, public IChunk {
   public:
    DeltaTime Length() const override { return mLength; }
    void Release() override { Shared::Collectable::Release(); }

   protected:
    DeltaTime mLength = DeltaTime::Zero();
  };

  class MessagesChunk final : public Chunk {
   public:
    void Init(DeltaTime length, std::unique_ptr<Shared::Protocol::TrustedLogicTickData> tickData,
              ITrustedTickProcessor* untrustedLogic) {
      mLength = length;
      mTickData = std::move(tickData);
      mUntrustedLogic = untrustedLogic;
    }
    bool HasData() const override { return true; }
    bool NoInterpolation() const override { return false; }
    // The tick is forgotten however its application ends.
    void Apply() override;
    std::string ToString() const override { return "FullChunk" + std::to_string(mLength.MilliSeconds()); }
    bool HoldsTick() const { return mTickData != nullptr; }

   protected:
    // A tick never applied gives its messages back here.
    void Collect() override;

   private:
    std::unique_ptr<Shared::Protocol::TrustedLogicTickData> mTickData;
    ITrustedTickProcessor* mUntrustedLogic = nullptr;
  };

  class VoidChunk final : public Chunk {
   public:
    struct Controller {
      // The id of the newest void chunk.
      int32_t ActiveChunkId = 0;
    };

    void Init(DeltaTime length, int32_t chunkId, Controller* controller) {
      mLength = length;
      mChunkId = chunkId;
      mController = controller;
    }
    // Only the newest void chunk has data.
    bool HasData() const override { return mController != nullptr && mChunkId == mController->ActiveChunkId; }
    bool NoInterpolation() const override { return false; }
    void Apply() override {}
    std::string ToString() const override {
      return std::string("VoidChunk(") + (HasData() ? "True" : "False") + ")" + std::to_string(mLength.MilliSeconds());
    }

   protected:
    void Collect() override {
      mLength = DeltaTime::Zero();
      mChunkId = 0;
      mController = nullptr;
    }

   private:
    int32_t mChunkId = 0;
    Controller* mController = nullptr;
  };

  ServerMessageApplier(IChunkInterpolator& chunkInterpolator, ITrustedTickProcessor& untrustedLogic)
      : mUntrustedLogic(untrustedLogic), mChunkInterpolator(chunkInterpolator), mServerTime(untrustedLogic.ServerTime()) {}

  // One chunk for the tick, as long as the server time that passed since
  // the previous chunk; a tick stamped before it is an empty step.
  void ReceiveData(std::unique_ptr<Shared::Protocol::TrustedLogicTickData> tickData);
  // One empty chunk up to the world's server time.
  void AddVoidChunk();
  Time ServerTime() const { return mServerTime; }
  int32_t ActiveChunkId() const { return mController.ActiveChunkId; }

 private:
  ITrustedTickProcessor& mUntrustedLogic;
  IChunkInterpolator& mChunkInterpolator;
  VoidChunk::Controller mController;
  Time mServerTime;
};

}  // namespace Client::Battle::Untrusted
