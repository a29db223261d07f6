/*
 * Moves the movement tuning between memory and two stored forms: a fixed run of floats through a
 * binary serializer, and a tree of named folders that can be read from or saved as XML. The tree
 * form is driven by two tables that pair a key with a member pointer, so reading and writing share
 * one list of names. FromXML and FromXDocument fill a root folder and hand it to From, while ToXML
 * saves what ToFolder builds. Both ways of reading end in Init, because the two jump times are not
 * stored and have to be worked out again.
 */
#include "battle/common/descriptions/AgentInertiaParams.h"

#include "core/Exceptions.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/StorageValues.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

// The same three calls serve reading and writing, so their order is the binary layout.
void DirectionStateParams::ReadWrite(Serializer::IBinarySerializer& serializer) {
  serializer.Add(SpeedMax);
  serializer.Add(AccelerationTime);
  serializer.Add(StopTime);
}

// One positive SpeedMax settles the answer; jump settings and times are not looked at. A profile
// added to the struct has to be listed here as well.
bool AgentInertionParams::IsZero() const {
  const DirectionStateParams* all[] = {&GroundForwardMove, &GroundBacwardMove, &GroundCrouchForwardMove,
                                       &GroundCrouchBacwardMove, &AirForwardMove, &AirBackwardMove,
                                       &AirUpFirstMove, &AirUpMove, &AirDownMove};
  for (const DirectionStateParams* p : all) {
    if (p->SpeedMax > 0.0f) return false;
  }
  return true;
}

// Four floats plus nine profiles of three make 4 + 27 = 31 floats, at 4 bytes each the 124 bytes.
// All are floats, so swapping two calls would mix up values in existing data without any type
// mismatch to reveal it.
void AgentInertionParams::ReadWrite(Serializer::IBinarySerializer& serializer) {
  serializer.Add(JumpCountMax);
  serializer.Add(JumpFirstHeight);
  serializer.Add(JumpHeight);
  serializer.Add(HorizontalMoveMaxAngle);
  GroundForwardMove.ReadWrite(serializer);
  GroundBacwardMove.ReadWrite(serializer);
  GroundCrouchForwardMove.ReadWrite(serializer);
  GroundCrouchBacwardMove.ReadWrite(serializer);
  AirForwardMove.ReadWrite(serializer);
  AirBackwardMove.ReadWrite(serializer);
  AirUpFirstMove.ReadWrite(serializer);
  AirUpMove.ReadWrite(serializer);
  AirDownMove.ReadWrite(serializer);
  Init();
}

using Shared::Storage::StorageFloat;
using Shared::Storage::StorageFolder;

DirectionStateParams DirectionStateParams::Deserialize(StorageFolder& from) {
  const std::shared_ptr<StorageFolder> folder = from.GetFolder(DIRECTION_STATE_PARAMS);
  if (!folder) {
    // The parent's name is in the message because the child folder is called the same in all nine
    // profiles and would not tell which one is incomplete.
    throw InvalidDataException(std::string("Folder not found: ") + DIRECTION_STATE_PARAMS + " in " +
                               from.Name().value_or(""));
  }
  DirectionStateParams p;
  p.SpeedMax = folder->GetItemAsFloat(SPEED_MAX);
  p.AccelerationTime = folder->GetItemAsFloat(ACCELERATION_TIME);
  p.StopTime = folder->GetItemAsFloat(STOP_TIME);
  return p;
}

std::shared_ptr<StorageFolder> DirectionStateParams::Serialize() const {
  auto folder = std::make_shared<StorageFolder>(DIRECTION_STATE_PARAMS);
  folder->AddItem(std::make_shared<StorageFloat>(SPEED_MAX, SpeedMax));
  folder->AddItem(std::make_shared<StorageFloat>(ACCELERATION_TIME, AccelerationTime));
  folder->AddItem(std::make_shared<StorageFloat>(STOP_TIME, StopTime));
  return folder;
}

namespace {

struct ProfileKey {
  const char* Name;
  // A pointer to member, so one loop can reach the matching profile in whichever object it is
  // given.
  DirectionStateParams AgentInertionParams::*Field;
};

// Row order is the order in which ToFolder writes the folders and From looks for them. Reading
// goes by name, so the order inside a file does not matter.
const ProfileKey PROFILES[] = {
    {AgentInertionParams::GROUND_FORWARD_MOVE, &AgentInertionParams::GroundForwardMove},
    {AgentInertionParams::GROUND_BACKWARD_MOVE, &AgentInertionParams::GroundBacwardMove},
    {AgentInertionParams::GROUND_CROUCH_FORWARD_MOVE, &AgentInertionParams::GroundCrouchForwardMove},
    {AgentInertionParams::GROUND_CROUCH_BACKWARD_MOVE, &AgentInertionParams::GroundCrouchBacwardMove},
    {AgentInertionParams::AIR_FORWARD_MOVEA, &AgentInertionParams::AirForwardMove},
    {AgentInertionParams::AIR_BACKWARD_MOVE, &AgentInertionParams::AirBackwardMove},
    {AgentInertionParams::AIR_UP_FIRST_MOVE, &AgentInertionParams::AirUpFirstMove},
    {AgentInertionParams::AIR_UP_MOVE, &AgentInertionParams::AirUpMove},
    {AgentInertionParams::AIR_DOWN_MOVE, &AgentInertionParams::AirDownMove},
};

struct FloatKey {
  const char* Name;
  float AgentInertionParams::*Field;
};

const FloatKey FLOATS[] = {
    {AgentInertionParams::JUMP_COUNT_MAX, &AgentInertionParams::JumpCountMax},
    {AgentInertionParams::JUMP_FIRST_HEIGHT, &AgentInertionParams::JumpFirstHeight},
    {AgentInertionParams::JUMP_HEIGHT, &AgentInertionParams::JumpHeight},
    {AgentInertionParams::HORIZONTAL_MOVE_MAX_ANGLE, &AgentInertionParams::HorizontalMoveMaxAngle},
};

}  // namespace

AgentInertionParams AgentInertionParams::From(StorageFolder& from) {
  AgentInertionParams p;
  for (const ProfileKey& key : PROFILES) {
    const std::shared_ptr<StorageFolder> folder = from.GetFolder(key.Name);
    if (!folder) throw InvalidDataException(std::string("Folder not found: ") + key.Name);
    // The values sit one level below the profile folder, as in GroundForwardMove /
    // DirectionStateParams / SpeedMax.
    p.*key.Field = DirectionStateParams::Deserialize(*folder);
  }
  for (const FloatKey& key : FLOATS) p.*key.Field = from.GetItemAsFloat(key.Name);
  p.Init();
  return p;
}

AgentInertionParams AgentInertionParams::FromXML(const std::string& path) {
  StorageFolder root;
  Shared::Storage::CStorageSerializer::loadFromFile(path, root, false, true);
  return From(root);
}

AgentInertionParams AgentInertionParams::FromXDocument(const Shared::Storage::XmlDocument& xDocument) {
  StorageFolder root;
  Shared::Storage::CStorageSerializer::loadFromXDoc(&xDocument, root, false);
  return From(root);
}

std::shared_ptr<StorageFolder> AgentInertionParams::ToFolder() const {
  auto root = std::make_shared<StorageFolder>(UNIT_INERTIAL_PARAMS);
  for (const ProfileKey& key : PROFILES) {
    auto folder = std::make_shared<StorageFolder>(key.Name);
    // Serialize returns the inner folder, which keeps the two levels that From expects.
    folder->AddItem((this->*key.Field).Serialize());
    root->AddItem(folder);
  }
  for (const FloatKey& key : FLOATS) root->AddItem(std::make_shared<StorageFloat>(key.Name, this->*key.Field));
  return root;
}

bool AgentInertionParams::ToXML(const std::string& path) const {
  return Shared::Storage::CStorageSerializer::saveStorageToFile(path, *ToFolder());
}

}  // namespace Shared::Battle::Common
