/*
 * Each callback goes through a Note overload, which raises the count of that operation and, while
 * recording is on, appends a text line. Four callbacks also keep what they were given (the world,
 * the input handler, the controlled unit and the controlled set), so that a test can read or drive
 * them. Nothing here takes a lock, so callbacks and reads from different threads need ordering by
 * the caller.
 */
#pragma once

// A battle event listener that writes down what the client world tells it,
// for the client battle's tests, fuzz bodies and benchmarks: one line per
// call ("AddUnit 5", "RemoveVisualObject 5 12", ...), the calls counted by
// operation, and the world's control handle. Header-only: its users link
// the client battle layer.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/battle/world/BattleEventListener.h"
#include "client/battle/world/UntrustedInterfaces.h"

namespace Testing::Battle {

class RecordingBattleListener : public Client::Battle::IBattleEventListener {
 public:
  using EntityId = Shared::Battle::Common::EntityId;

  // Lines are kept only while Record is set (a long battle counts only).
  bool Record = true;
  // In call order. Switching Record off keeps the lines already written while the counts go on, so
  // the two can differ in number.
  std::vector<std::string> Lines;
  // Keyed by the operation name without its numbers: "AddUnit 5" and "AddUnit 7" together make
  // AddUnit 2.
  std::map<std::string, int32_t> Counts;
  // Not owned; null until ConnectToBattle, and usable only as long as the world it points to.
  Client::Battle::Untrusted::IUntrustedWorldCtl* World = nullptr;
  // Not owned; follows the latest update, so it turns null again when a null handler is passed.
  Client::Battle::IUserInputHandler* InputHandler = nullptr;
  std::vector<EntityId> ControlledSet;
  EntityId Controlled = EntityId::Invalid;

  // Looks up without inserting, so a question about an operation that never came leaves Counts
  // unchanged. A misspelled name also answers 0.
  int32_t Count(const std::string& operation) const {
    const auto it = Counts.find(operation);
    return it == Counts.end() ? 0 : it->second;
  }

  void ConnectToBattle(Client::Battle::Untrusted::IUntrustedWorldCtl& world) override {
    World = &world;
    Note("ConnectToBattle");
  }
  void OnUpdateStatistics(Shared::Battle::Common::StatisticsSummary&) override { Note("OnUpdateStatistics"); }
  void UpdateControlledUnitSet(std::span<const EntityId> unitSet) override {
    // Copied because a span does not own its ids, which may be gone after the call. The new set
    // replaces the old one whole.
    ControlledSet.assign(unitSet.begin(), unitSet.end());
    // The line holds the size only: a set of three units gives "UpdateControlledUnitSet 3", and
    // the ids are read from ControlledSet.
    Note("UpdateControlledUnitSet", int64_t(unitSet.size()));
  }
  void ChangeControlledUnit(EntityId controlledUnit) override {
    Controlled = controlledUnit;
    Note("ChangeControlledUnit", controlledUnit.SerializeTo());
  }
  // The new scale is not kept; a test can tell that it changed, not to what.
  void OnTimeScaleChanged(float) override { Note("OnTimeScaleChanged"); }
  void AddUnit(Client::Battle::Untrusted::IUntrustedUnit& unit) override { Note("AddUnit", unit.Id().SerializeTo()); }
  void RemoveUnit(EntityId id) override { Note("RemoveUnit", id.SerializeTo()); }
  void AddVisualObject(Shared::Battle::IUnit& unit, const Shared::Battle::Common::IVisualObject& visual) override {
    Note("AddVisualObject", unit.Id().SerializeTo(), visual.Id().SerializeTo());
  }
  void UpdateVisualObject(Shared::Battle::IUnit& unit, const Shared::Battle::Common::IVisualObject& visual) override {
    Note("UpdateVisualObject", unit.Id().SerializeTo(), visual.Id().SerializeTo());
  }
  // Only the id arrives here, not the object, yet the line has the same order of unit and visual
  // id as the one for adding, so the two can be matched.
  void RemoveVisualObject(Shared::Battle::IUnit& unit, Shared::Battle::Common::VisualObjectId id) override {
    Note("RemoveVisualObject", unit.Id().SerializeTo(), id.SerializeTo());
  }
  void AddDispatch(Client::Battle::Untrusted::IUntrustedDispatch& dispatch) override {
    Note("AddDispatch", dispatch.Id().SerializeTo());
  }
  void RemoveDispatch(EntityId id) override { Note("RemoveDispatch", id.SerializeTo()); }
  void ExecuteBlueprint(Client::Battle::IBluePrintMessageWrapperBase& blueprint) override {
    // The number is the blueprint's target; nothing else of the message is written down.
    Note("ExecuteBlueprint", blueprint.BlueprintData().Target().SerializeTo());
  }
  void RefreshEntityCoreState(Shared::Battle::IEntity& entity, bool readyForDestroy) override {
    // The flag follows the id as 1 or 0: entity 5 ready for destroy gives "RefreshEntityCoreState
    // 5 1".
    Note("RefreshEntityCoreState", entity.Id().SerializeTo(), readyForDestroy ? 1 : 0);
  }
  // The component is left unread, here and in the other component refreshes below: their lines
  // show which unit or dispatch was refreshed and how often, not the new values.
  void RefreshAbilitySet(Shared::Battle::IUnit& unit, Shared::Battle::Common::IAbilitySetComponent&) override {
    Note("RefreshAbilitySet", unit.Id().SerializeTo());
  }
  void RefreshDispatchProgress(Shared::Battle::IDispatch& dispatch,
                               Shared::Battle::Common::IDispatchProgressComponent&) override {
    Note("RefreshDispatchProgress", dispatch.Id().SerializeTo());
  }
  void RefreshDispatchOrigin(Shared::Battle::IDispatch& dispatch, Shared::Battle::Common::IDispatchOriginComponent&) override {
    Note("RefreshDispatchOrigin", dispatch.Id().SerializeTo());
  }
  // The interpolated position is not touched, so a null one is recorded like any other.
  void RefreshPosition(Shared::Battle::IEntity& entity, Client::Battle::Untrusted::IInterpolatedPosition*) override {
    Note("RefreshPosition", entity.Id().SerializeTo());
  }
  void RefreshHealth(Shared::Battle::IUnit& unit, Shared::Battle::Common::IUnitHealthComponent&) override {
    Note("RefreshHealth", unit.Id().SerializeTo());
  }
  void RefreshSpeed(Shared::Battle::IUnit& unit, Shared::Battle::Common::IUnitSpeedComponent&) override {
    Note("RefreshSpeed", unit.Id().SerializeTo());
  }
  void RefreshModel(Shared::Battle::IUnit& unit, Shared::Battle::Common::IUnitModelComponent&) override {
    Note("RefreshModel", unit.Id().SerializeTo());
  }
  void RefreshShape(Shared::Battle::IUnit& unit, Shared::Battle::Common::IUnitShapeComponent&) override {
    Note("RefreshShape", unit.Id().SerializeTo());
  }
  void RefreshAnimationState(Shared::Battle::IUnit& unit, Shared::Battle::Common::IUnitAnimationStateComponent&) override {
    Note("RefreshAnimationState", unit.Id().SerializeTo());
  }
  void RefreshParamSet(Shared::Battle::IUnit& unit, Shared::Battle::Common::IUnitParamSetComponent&) override {
    Note("RefreshParamSet", unit.Id().SerializeTo());
  }
  void RefreshClassType(Shared::Battle::IUnit& unit, Shared::Battle::Common::IUnitClassTypeComponent&) override {
    Note("RefreshClassType", unit.Id().SerializeTo());
  }
  void RefreshTower(Shared::Battle::IUnit& tower, Shared::Battle::Common::IAggroComponent&) override {
    Note("RefreshTower", tower.Id().SerializeTo());
  }
  void RefreshResources(Shared::Battle::IUnit& unit, Shared::Battle::Common::IUnitResourcesComponent&) override {
    Note("RefreshResources", unit.Id().SerializeTo());
  }
  void RefreshProgress(Shared::Battle::IUnit& unit, Shared::Battle::Common::IUnitProgressComponent&) override {
    Note("RefreshProgress", unit.Id().SerializeTo());
  }
  void OnPreparedForBattle(const Shared::Protocol::BattleDescription&) override { Note("OnPreparedForBattle"); }
  void RefreshRespawnTimes(const Shared::Battle::Common::ISpawnTimes&) override { Note("RefreshRespawnTimes"); }
  void UpdateUserInputHandler(Client::Battle::IUserInputHandler* handler) override {
    InputHandler = handler;
    // The line tells only whether a handler was given: 1 for one, 0 for null.
    Note("UpdateUserInputHandler", handler != nullptr ? 1 : 0);
  }
  void RefreshSelectedActiveSlot(Shared::Battle::IUnit& unit,
                                 Shared::Battle::Common::IUnitSelectedActiveSlotComponent&) override {
    Note("RefreshSelectedActiveSlot", unit.Id().SerializeTo());
  }
  // The role is not written, so disconnects of different players give equal lines.
  void PlayerDisconnected(Shared::Battle::Common::PlayerRole) override { Note("PlayerDisconnected"); }

 private:
  // Counts before looking at Record, so Count stays right in runs that keep no lines. A first call
  // starts from zero, since the map creates a missing entry with that value.
  void Note(const std::string& operation) {
    ++Counts[operation];
    if (Record) Lines.push_back(operation);
  }
  // The number goes into the line but not into the key. Its text is put together only when
  // recording, which spares long counting runs that work and memory.
  void Note(const std::string& operation, int64_t a) {
    ++Counts[operation];
    if (Record) Lines.push_back(operation + " " + std::to_string(a));
  }
  // Single spaces part the fields, and tests that compare whole lines depend on it:
  // ("AddVisualObject", 7, 3) becomes "AddVisualObject 7 3".
  void Note(const std::string& operation, int64_t a, int64_t b) {
    ++Counts[operation];
    if (Record) Lines.push_back(operation + " " + std::to_string(a) + " " + std::to_string(b));
  }
};

}  // namespace Testing::Battle
