/*
 * Lays ticks out as chunks whose lengths follow the server clock. Both entry points measure
 * against mServerTime, move it only forward and append a pooled chunk. A messages chunk hands its
 * tick to the world in Apply(), and Collect() gives back one that was never applied.
 */
#include "client/battle/world/ServerMessageApplier.h"

#include "core/pools/ObjectPool.h"
#include "log/Log.h"

namespace Client::Battle::Untrusted {

void ServerMessageApplier::MessagesChunk::Apply() {
  // Taking the tick out first leaves mTickData null, so a later Collect() cannot give the same
  // messages back twice, even when processing throws.
  std::unique_ptr<Shared::Protocol::TrustedLogicTickData> tick = std::move(mTickData);
  if (tick == nullptr || mUntrustedLogic == nullptr) return;
  IUntrustedSideTransport* transport = mUntrustedLogic->Transport();
  // The tick object goes back however its application ends (its messages
  // went back already).
  struct Recycle {
    IUntrustedSideTransport* Transport;
    std::unique_ptr<Shared::Protocol::TrustedLogicTickData>& Tick;
    ~Recycle() {
      if (Transport != nullptr) Transport->RecycleTick(std::move(Tick));
    }
  } recycle{transport, tick};
  mUntrustedLogic->ProcessTrustedLogicTick(*tick);
}

void ServerMessageApplier::MessagesChunk::Collect() {
  mLength = DeltaTime::Zero();
  if (mTickData != nullptr && mUntrustedLogic != nullptr && mUntrustedLogic->Transport() != nullptr) {
    // Messages go back first, while the chunk still owns the tick that holds them.
    mUntrustedLogic->Transport()->ReleaseMessages(mTickData->GetMessages());
    mUntrustedLogic->Transport()->RecycleTick(std::move(mTickData));
  }
  mTickData.reset();
  mUntrustedLogic = nullptr;
}

void ServerMessageApplier::ReceiveData(std::unique_ptr<Shared::Protocol::TrustedLogicTickData> tickData) {
  if (tickData == nullptr) return;
  DeltaTime length = tickData->ServerTime() - mServerTime;
  if (length < DeltaTime::Zero()) {
    // Time only goes forward along the chain.
    Shared::Log::e("Trusted tick {0} is stamped {1}, before the last one at {2}", tickData->TickId(),
                   tickData->ServerTime(), mServerTime);
    // With mServerTime at 1000 ms, ticks stamped 1050, 1030 and 1100 get lengths 50, 0 and 50; the
    // early stamp leaves the clock at 1050.
    length = DeltaTime::Zero();
  } else {
    mServerTime = tickData->ServerTime();
  }
  MessagesChunk* chunk = Shared::ObjectPool<MessagesChunk>::Allocate();
  chunk->Init(length, std::move(tickData), &mUntrustedLogic);
  mChunkInterpolator.Append(chunk);
}

void ServerMessageApplier::AddVoidChunk() {
  const Time serverTime = mUntrustedLogic.ServerTime();
  DeltaTime length = serverTime - mServerTime;
  if (length < DeltaTime::Zero()) length = DeltaTime::Zero();
  mServerTime = Time::Max(mServerTime, serverTime);
  // Raised before Init so that this chunk carries the newest id and earlier void chunks stop
  // reporting data.
  ++mController.ActiveChunkId;
  VoidChunk* chunk = Shared::ObjectPool<VoidChunk>::Allocate();
  chunk->Init(length, mController.ActiveChunkId, &mController);
  mChunkInterpolator.Append(chunk);
}

}  // namespace Client::Battle::Untrusted
