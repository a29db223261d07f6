#pragma once

// The world control a peer battle's spawn point changes the world through:
// the recording wrapper (streams 2 to 7 of the spawn point's context) that
// owns the plain control it stands in front of, and how the battle script
// makes one for each spawn point.

#include <memory>
#include <string>

#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/SpawnPoints.h"

// The refused form of Construct names arguments it never reads.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
// Written by the build from replication/TrustedWrappers.wrappers.
#include "generated/wrappers/WrapperIWorldControlForSpawnPointExt.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace Shared::Battle::Trusted {

class OwningWorldControlWrapper final : public WrapperIWorldControlForSpawnPointExt {
 public:
  using Context = LogicSynchronizer::ISyncContextViewForWrapper<LogicSynchronizer::IDKey<IUnitSpawner>>;

  OwningWorldControlWrapper(Context* context, std::unique_ptr<IWorldControlForSpawnPointExt> core)
      : WrapperIWorldControlForSpawnPointExt(context, core.get()), mOwnedCore(std::move(core)) {}

 private:
  std::unique_ptr<IWorldControlForSpawnPointExt> mOwnedCore;
};

// A new plain control (taking the next spawner id); in a peer world the
// recording wrapper over it, on a new sub-context of the world's
// "SpawnPoints" context keyed by the control's id and named `contextName`.
std::unique_ptr<IWorldControlForSpawnPointExt> MakeSpawnPointWorldControl(IServerWorld& world,
                                                                          const std::string& contextName);

}  // namespace Shared::Battle::Trusted
