/*
 * Carries out the test unit's state changes by writing straight into the components of the shared
 * unit data, so whoever reads that data sees the same moves, turns and deaths the tests do.
 * Recorder fields are filled on the way, before the data is touched. A termination runs through
 * the kill path, which ends by telling the notifier. Effects and the synchronizer are held from
 * here and given back in the teardown methods.
 */
#include "testing/trusted/TrustedTestUnit.h"

#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/algorithms/VisualObject.h"

namespace Testing::Trusted {

TrustedTestUnit::TrustedTestUnit(Shared::Battle::Common::UnitData* data, const Shared::Battle::IWorldView* view,
                                 IServerWorld* world, IUnitEventNotifier* notifier, bool sharedData,
                                 ISpawnPoint* spawner)
    : UnitWrapper(data), mView(view), mWorld(world), mNotifier(notifier), mSpawner(spawner) {
  mSynchronizer = TrustedUnitSynchronizerComponent::Construct(this, data, view, sharedData);
}

// The gate goes while Strategy, the member it was made from, still exists. ClearEffects must run
// here because the held pointers are raw.
TrustedTestUnit::~TrustedTestUnit() {
  delete mStrategyGate;
  ClearEffects();
  Shared::Collectable::Free(mSynchronizer);
}

// A refusal returns before AddRef, so the count stays untouched. An object added twice holds two
// references, and ClearEffects releases both.
bool TrustedTestUnit::AddEffect(CausePtr cause, Shared::Battle::Trusted::VisualObject* visualObject, bool needSync) {
  if (!AcceptEffects || visualObject == nullptr) return false;
  visualObject->AddRef();
  Effects.push_back({visualObject, std::move(cause), needSync});
  return true;
}

void TrustedTestUnit::ClearEffects() {
  for (HeldEffect& effect : Effects) effect.Object->Release();
  Effects.clear();
}

void TrustedTestUnit::Destroy() {
  Shared::Collectable::Free(mSynchronizer);
  UnitWrapper::Destroy();
}

Shared::Battle::Common::IChangeableComponentManagerEx* TrustedTestUnit::ChangeableComponents() const {
  return Data() != nullptr ? &Data()->ChangeableComponents() : nullptr;
}

void TrustedTestUnit::FinalizeChunk() {
  ++Finalized;
  Data()->PositionComponent()->FinalizeChunk();
}

void TrustedTestUnit::MarkForDestroy() {
  if (!Data()->CoreComponent().IsReadyForDestroy()) Data()->CoreComponent().MarkAsDestroyed();
}

void TrustedTestUnit::OnConstructInit(const Shared::Battle::Common::IUnitDataProviderDynamic* unitData) {
  Data()->OnConstructInit(unitData);
}

// Goes through KillMe(true), so LastKillRespawn turns true as well.
void TrustedTestUnit::Terminate(uint8_t deathAnimId) {
  ++Terminations;
  LastDeathAnim = deathAnimId;
  KillMe(true);
}

// The respawn flag is recorded and does not change the kill. The notifier comes last, after the
// health has been changed and marked.
void TrustedTestUnit::KillMe(bool respawn) {
  LastKillRespawn = respawn;
  Data()->HealthComponent()->Kill(0);
  Data()->HealthComponent()->SetChanged();
  if (mNotifier != nullptr) mNotifier->OnDie(this, false);
}

bool TrustedTestUnit::Rotate(Geom2d::Rotation direction) {
  Data()->PositionComponent()->RotateToDirection(direction);
  return true;
}

// A zero delta is refused even with a new rotation; turning in place takes Rotate. From (3, 4), a
// delta of (1, 0) asks for (4, 4).
bool TrustedTestUnit::Move(Shared::DeltaTime, Geom2d::Vector delta, Geom2d::Rotation rotation, bool, bool) {
  // A dead unit goes nowhere.
  if (delta == Geom2d::Vector::Zero || !IsAlive()) return false;
  Data()->PositionComponent()->SetPosition(Position() + delta, rotation, 0.0f,
                                           Shared::Battle::Common::MoveCollisionType::WithCollisions);
  return true;
}

// Takes an absolute position, unlike Move, and does not check for life.
void TrustedTestUnit::TrustedSelfMove(Shared::DeltaTime, Geom2d::Vector position, Geom2d::Rotation rotation) {
  Data()->PositionComponent()->SetPosition(position, rotation, 0.0f,
                                           Shared::Battle::Common::MoveCollisionType::WithCollisions);
}

void TrustedTestUnit::UpdateAggroData(float radius, std::span<const EntityId> newVisibleUnits,
                                      std::span<const EntityId> newPossibleTargets, EntityId newCurrentTarget) {
  // The spans are copied into members first, because UpdateData takes pointers to vectors.
  AggroRadius = radius;
  AggroVisible.assign(newVisibleUnits.begin(), newVisibleUnits.end());
  AggroTargets.assign(newPossibleTargets.begin(), newPossibleTargets.end());
  AggroCurrent = newCurrentTarget;
  Data()->Aggro()->UpdateData(radius, &AggroVisible, &AggroTargets, newCurrentTarget);
}

}  // namespace Testing::Trusted
