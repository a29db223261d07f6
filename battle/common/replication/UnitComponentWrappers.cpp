/*
 * Records a local shape state change on the wrapper's one stream before applying it to the core;
 * Receive applies a peer's change straight to the core, so replays are not recorded again.
 */
#include "battle/common/replication/UnitComponentWrappers.h"

#include "log/Log.h"

namespace Shared::Battle::Common {

using LogicSynchronizer::Session;

namespace {

bool WrongStream() {
  Log::e("Wrong streamId!");
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------

WrapperIUnitShapeComponent::WrapperIUnitShapeComponent(ISyncContextViewForWrapper<IDEntityKey>* context,
                                                       IUnitShapeComponent* core, ReadOnlyPredicate readOnly)
    : Wrapper(context, std::move(readOnly)), mCore(core) {
  mSetShapeState_s_Stream = Context->NewDataStream(this);
}

void WrapperIUnitShapeComponent::SetShapeState(ShapeStateType state) {
  // A read-only wrapper drops the call whole: nothing is recorded and the core is not touched.
  if (IsReadOnly()) return;
  {
    Session session = Context->Send(mSetShapeState_s_Stream);
    // Must stay one byte to match ReadByte in Receive; a state above 255 would lose its high bits.
    session.Writer().AddByte(static_cast<uint8_t>(state));
    session.Dispose();
  }
  mCore->SetShapeState(state);
}

bool WrapperIUnitShapeComponent::Receive(StreamId streamId, BufferDataReader& reader) {
  if (streamId == mSetShapeState_s_Stream) {
    mCore->SetShapeState(static_cast<ShapeStateType>(reader.ReadByte()));
    return true;
  }
  // The reader has not been advanced on this path.
  return WrongStream();
}

}  // namespace Shared::Battle::Common
