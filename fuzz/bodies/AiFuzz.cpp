/*
 * Runs arbitrary bytes through the AI's serialized records, its XML templates and a small
 * simulated battle, and reports by return value whether the checks held. Input that is refused on
 * its first read counts as success; false means that something already accepted did not survive
 * its own writing, or that a bot broke a command limit. The first three bodies read, write, read
 * again and compare. The last one decodes its input through a cursor in a fixed order, builds
 * units and behaviour trees from it, and ticks them against a snapshot that is rebuilt for each
 * tick.
 */
#include "fuzz/bodies/AiFuzz.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "battle/trusted/ai/AbilityTriggers.h"
#include "battle/trusted/ai/AiConfiguration.h"
#include "battle/trusted/ai/StrategyElements.h"
#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "core/Exceptions.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/Xml.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"
#include "testing/trusted/AiSnapshotRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace Shared::Battle::Trusted::Fuzz {

namespace {

using Common::AiTemplateDescData;
using Common::AiTriggerAbilityData;
using namespace TrustedTestNames;

std::vector<uint8_t> Write(Ai::AiConfiguration& config) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  config.Serialize(writer);
  return writer.ToArray();
}

// A false return and a thrown exception both come out as false, so callers see one kind of
// refusal. The record may be partly filled by then and should not be used.
bool Read(Ai::AiConfiguration& config, const std::vector<uint8_t>& bytes) {
  Serializer::DataReader reader(Serializer::TrivialFactory::Instance(), nullptr);
  reader.Reader.Reset(bytes, 0, -1);
  try {
    return config.Serialize(reader);
  } catch (const std::exception&) {
    return false;
  }
}

// Reads the bytes in order; past the end every read gives zeros.
class Cursor {
 public:
  // Keeps only the pointer, so the bytes must outlive the cursor.
  Cursor(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
  // Little-endian whatever the host: bytes 01 02 00 00 give 513. If the input ends midway the high
  // bytes are zero, so a lone last byte 05 gives 5.
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
    return int32_t(v);
  }
  float Float() {
    const uint32_t bits = uint32_t(Int());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // A small value most of the time, raw bits (NaN, infinities) rarely.
  float Coordinate() {
    // Kinds 0 to 239 take one more byte and give quarter steps from -32 to 31.75, for example F6
    // is -10 and gives -2.5. Kinds 240 to 255 take four more bytes as raw float bits. Past the end
    // the result is 0.
    const uint8_t kind = Byte();
    if (kind < 240) return float(int8_t(Byte())) * 0.25f;
    return Float();
  }
  bool Done() const { return mAt >= mSize; }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mAt = 0;
};

// The order of these reads is the input format. Adding, removing or moving one shifts the meaning
// of every later byte, and with it what existing corpus entries exercise. Ranges and health limits
// are read independently, so a minimum may exceed its maximum.
AiTriggerAbilityData Trigger(Cursor& in, AiTriggerAbilityData::TargetType type) {
  AiTriggerAbilityData trigger;
  trigger.targetType = type;
  // Ids 0 to 3, the same range the units' slots get in RunAiWorld, so triggers and slots can meet.
  trigger.slotId = Ai::AbilitySlotId(int8_t(in.Byte() % 4));
  trigger.classTypeMask = Common::UnitClassType(int16_t(in.Int()));
  trigger.tryCastCooldown = in.Byte() * 10;
  trigger.startCooldown = in.Byte() * 10;
  trigger.needRotateToCastTarget = (in.Byte() & 1) != 0;
  trigger.minHpPercent = in.Coordinate();
  trigger.maxHpPercent = in.Coordinate();
  trigger.minRange = in.Coordinate();
  trigger.maxRange = in.Coordinate();
  trigger.targetsCount = in.Byte() % 5;
  trigger.isLockedAngleAim = (in.Byte() & 1) != 0;
  trigger.canFlip = (in.Byte() & 1) != 0;
  trigger.angleDegreesStep = in.Coordinate() * 10;
  return trigger;
}

// Templates are compared through these bytes, which covers whatever Serialize writes without a
// field-by-field comparison.
std::vector<uint8_t> Bytes(AiTemplateDescData& aiTemplate) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  aiTemplate.Serialize(writer);
  return writer.ToArray();
}

// A value the storage layer cannot convert (a text where a number belongs,
// a number out of range) is its own refusal; anything else is a fault.
enum class TreeRead { Read, Refused, Fault };

// The two conversion errors are caught ahead of the general handler, which would otherwise turn
// them into faults if they derive from std::exception. After anything but Read the template may be
// half filled, so TemplateFromFolder leaves it alone.
TreeRead ReadTemplate(AiTemplateDescData& aiTemplate, Storage::StorageFolder& folder) {
  try {
    aiTemplate.Deserialize(folder);
    return TreeRead::Read;
  } catch (const FormatException&) {
    return TreeRead::Refused;
  } catch (const OverflowException&) {
    return TreeRead::Refused;
  } catch (const std::exception&) {
    return TreeRead::Fault;
  }
}

// One folder as a template: what reads writes a tree that reads to the
// same record, and the bot's elements build from it.
bool TemplateFromFolder(Storage::StorageFolder& folder) {
  AiTemplateDescData read;
  const TreeRead outcome = ReadTemplate(read, folder);
  if (outcome == TreeRead::Fault) return false;
  if (outcome == TreeRead::Refused) return true;
  const std::vector<uint8_t> bytes = Bytes(read);
  Storage::StorageFolder written("template");
  read.Serialize(written);
  AiTemplateDescData again;
  // A refusal is acceptable for the input but not here: this tree was written by the template
  // itself, so only a full read with equal bytes passes.
  if (ReadTemplate(again, written) != TreeRead::Read || Bytes(again) != bytes) return false;
  for (const auto& trigger : read.abilityTriggers) {
    float range = 0;
    (void)Ai::CreateEventAbility(*trigger, nullptr, range, "fuzz");
    // The elements are only constructed, never ticked; RunAiWorld is where trees run.
    Ai::StrategyElementAbilityToSelf self(*trigger, "fuzz");
    Ai::StrategyElementAbilityToTarget current(*trigger, trigger->maxRange, "fuzz");
    Ai::StrategyElementAbilityTargetsInRange any(*trigger, trigger->maxRange, trigger->targetsCount, true, "fuzz");
  }
  Ai::StrategyElementFindAttackTarget finder(read, 1.0f);
  Ai::StrategyElementMoveByWayPoints wayPoints(read);
  Ai::StrategyElementPatronTag patron(read.patronTag.value_or(std::string()));
  // A template without a patron tag passes an empty text, and the element must still end up with
  // at least one tag.
  return !patron.tags.empty();
}

struct Bot {
  std::unique_ptr<Ai::StrategyBase> tree;
  // Room for more than one of each, so that a second push shows.
  Ai::CommandQueue queue{8};
};

}  // namespace

bool RunAiConfiguration(const uint8_t* data, size_t size) {
  Ai::AiConfiguration config;
  if (!Read(config, std::vector<uint8_t>(data, data + size))) return true;
  const std::vector<uint8_t> written = Write(config);
  Ai::AiConfiguration again;
  // The two writings are compared with each other, not with the input. The name and the presence
  // of custom waypoints are checked on the records as well, because a field dropped by both
  // writings would leave the bytes equal.
  return Read(again, written) && Write(again) == written && again.mName == config.mName &&
         again.CustomWp.has_value() == config.CustomWp.has_value();
}

bool RunAiTemplates(const uint8_t* data, size_t size) {
  using Container = Common::AiTemplateDescContainer;
  static Common::CommonResoucesFactory factory;
  // Turns an exception into null, which means refused input on the first load and a failure on the
  // second.
  const auto load = [](std::vector<uint8_t> bytes) -> std::unique_ptr<Container> {
    try {
      return AiTemplateDescData::CreateFromBlob(std::move(bytes));
    } catch (const std::exception&) {
      return nullptr;
    }
  };
  // Takes ownership of the container, so the caller's pointer is empty afterwards. That is why the
  // triggers are walked before the first write.
  const auto write = [](std::unique_ptr<Container> container) {
    Serializer::BlobData<Container> blob;
    blob.Container = std::move(container);
    Serializer::DataWriter writer(factory);
    blob.Serialize(writer);
    return writer.ToArray();
  };
  std::unique_ptr<Container> loaded = load(std::vector<uint8_t>(data, data + size));
  if (!loaded) return true;
  for (const auto& aiTemplate : loaded->data) {
    // A container that loads may hold null templates, and a template null triggers; both are
    // skipped here.
    if (!aiTemplate) continue;
    for (const auto& trigger : aiTemplate->abilityTriggers) {
      if (!trigger) continue;
      float range = 0;
      (void)Ai::CreateEventAbility(*trigger, nullptr, range, "fuzz");
    }
  }
  const std::vector<uint8_t> written = write(std::move(loaded));
  std::unique_ptr<Container> again = load(written);
  return again != nullptr && write(std::move(again)) == written;
}

bool RunAiTemplateStorage(const uint8_t* data, size_t size) {
  Storage::StorageFolder root;
  try {
    Storage::XmlDocument doc;
    Storage::Xml::Parse(doc, data, size);
    if (!Storage::CStorageSerializer::loadFromXmlDocument(&doc, root)) return true;
  } catch (const std::exception&) {
    // Malformed XML and bad values are the storage reader's to refuse (its
    // own fuzz target holds it to that).
    return true;
  }
  // The root is tried as a template first, then its direct child folders. Deeper folders are not
  // tried on their own, and items that are not folders are skipped.
  if (!TemplateFromFolder(root)) return false;
  for (const auto& item : root.Items()) {
    if (auto* folder = dynamic_cast<Storage::StorageFolder*>(item.get())) {
      if (!TemplateFromFolder(*folder)) return false;
    }
  }
  return true;
}

bool RunAiWorld(const uint8_t* data, size_t size) {
  Cursor in(data, size);
  AiTemplateDescData aiTemplate;
  aiTemplate.agroRange = in.Coordinate();
  aiTemplate.agroRangeBase = in.Coordinate();
  aiTemplate.moveRange = in.Coordinate();
  aiTemplate.receiveSOSRange = in.Coordinate();
  // The remainder keeps the sign, so both times run from -4999 to 4999.
  aiTemplate.agroTime = in.Int() % 5000;
  aiTemplate.agroDpsDelay = in.Int() % 5000;
  aiTemplate.targetClassTypeMask = Common::UnitClassType(int16_t(in.Int()));
  aiTemplate.loopedWp = (in.Byte() & 1) != 0;
  aiTemplate.wpSize = in.Coordinate();
  aiTemplate.folowRange = in.Coordinate();
  const AiTriggerAbilityData self = Trigger(in, AiTriggerAbilityData::TargetType::Self);
  const AiTriggerAbilityData any = Trigger(in, AiTriggerAbilityData::TargetType::Any);
  const AiTriggerAbilityData current = Trigger(in, AiTriggerAbilityData::TargetType::CurrentTarget);
  std::vector<Vector> wayPoints;
  for (int32_t i = in.Byte() % 5; i > 0; --i) wayPoints.emplace_back(in.Coordinate(), in.Coordinate());

  // Between 20 and 31 units. It must not fall below 20, because each of the 20 bots drives the
  // unit that has its own index.
  std::vector<RigUnit> units(size_t(20 + in.Byte() % 12));
  for (RigUnit& unit : units) {
    unit.team = in.Byte() % 3;
    unit.type = Ai::UnitType(in.Byte() % 8);
    unit.pos = Vector(in.Coordinate(), in.Coordinate());
    // Health runs from -128 to 127 and the maximum from 0 to 255, independently, so dead units and
    // health above the maximum both occur.
    unit.hp = int32_t(int8_t(in.Byte()));
    unit.maxHp = in.Byte();
    unit.radius = in.Coordinate();
    // One byte value in eight sets this. A byte past the end is zero and sets it too, as it does
    // the raycast hit and casting flags below, so units beyond the input's end are untargetable.
    unit.untargetable = (in.Byte() & 7) == 0;
    unit.visibility = int32_t(in.Byte());
    unit.tag = (in.Byte() & 1) != 0 ? "a" : "b";
    // Gives -39 to 39, for example -100 becomes -20. Only indices past the last unit are replaced
    // by -1 further down; other negative values stay as they are.
    unit.ownerIndex = int32_t(int8_t(in.Byte())) % 40;
    unit.speed = in.Coordinate() * 0.01f;
    unit.raycastHit = (in.Byte() & 3) == 0;
    unit.normal = Vector(in.Coordinate(), in.Coordinate());
    unit.noMoveTill = in.Byte() * 20;
    unit.casting = (in.Byte() & 15) == 0;
    for (int32_t s = in.Byte() % 3; s > 0; --s) {
      RigSlot slot;
      slot.id = int8_t(in.Byte() % 4);
      bool duplicate = false;
      for (const RigSlot& other : unit.slots) duplicate = duplicate || other.id == slot.id;
      // Slot ids stay unique within a unit. A duplicate is dropped before its other fields are
      // read, so it uses up only its id byte.
      if (duplicate) continue;
      slot.stage = in.Byte() % 3;
      slot.activated = (in.Byte() & 1) != 0;
      slot.abilities.resize(size_t(in.Byte() % 3));
      slot.synonym = int8_t(int8_t(in.Byte()) % 5);
      slot.tillTime = in.Byte() * 50;
      unit.slots.push_back(slot);
    }
  }
  for (RigUnit& unit : units) {
    if (unit.ownerIndex >= int32_t(units.size())) unit.ownerIndex = -1;
  }

  AiSnapshotRig rig;
  // Declared before the bots, so it is destroyed after them and any reference their elements keep
  // to it stays valid.
  Ai::AiStrategyContext context;
  rig.Build(units, 0);
  std::vector<Bot> bots(20);
  for (size_t b = 0; b < bots.size(); ++b) {
    // Each bot gets a selector over four branches: cast on itself, cast on targets in range, find
    // a target and fight it, or walk the waypoints. The fight is a selector of its own: cast,
    // chase, then aim.
    auto board = std::make_unique<Ai::EngineStrategyBlackboard>();
    board->sosSignals = std::make_unique<Ai::SosSignals>();
    board->returnPoint = units[b].pos;
    board->destination = units[b].pos;
    std::vector<std::unique_ptr<Ai::StrategyElement>> fight;
    fight.push_back(std::make_unique<Ai::StrategyElementAbilityToTarget>(current, current.maxRange, "fuzz"));
    auto chase = std::make_unique<Ai::StrategyElementMoveToDestination>(context);
    // Even and odd bots differ in movement type, and in the last flag of the targets-in-range
    // element, so one run covers both settings.
    chase->unitMovementType = UnitMovementType(b % 2);
    chase->AddService(std::make_unique<Ai::StrategyElementTargetToDestination>(current.maxRange, Vector()));
    fight.push_back(std::move(chase));
    fight.push_back(std::make_unique<Ai::StrategyElementAimToTarget>());
    auto finder = std::make_unique<Ai::StrategyElementFindAttackTarget>(aiTemplate, current.maxRange);
    finder->AddService(std::make_unique<Ai::StrategyElementUpdateReturnPoint>());
    std::vector<std::unique_ptr<Ai::StrategyElement>> sequence;
    sequence.push_back(std::move(finder));
    sequence.push_back(std::make_unique<Ai::StrategyElementSelector>(std::move(fight)));
    std::vector<std::unique_ptr<Ai::StrategyElement>> root;
    root.push_back(std::make_unique<Ai::StrategyElementAbilityToSelf>(self, "fuzz"));
    root.push_back(std::make_unique<Ai::StrategyElementAbilityTargetsInRange>(any, any.maxRange, any.targetsCount,
                                                                              (b & 1) != 0, "fuzz"));
    root.push_back(std::make_unique<Ai::StrategyElementSequence>(std::move(sequence)));
    auto walk = std::make_unique<Ai::StrategyElementMoveToDestination>(context);
    auto path = std::make_unique<Ai::StrategyElementMoveByWayPoints>(aiTemplate);
    // Needs the blackboard, so it has to come before the board is moved into the strategy below.
    path->SetWayPoints(*board, wayPoints, units[b].pos);
    walk->AddService(std::make_unique<Ai::StrategyElementPatronToTarget>());
    walk->AddService(std::move(path));
    root.push_back(std::move(walk));
    auto top = std::make_unique<Ai::StrategyElementSelector>(std::move(root));
    top->AddService(std::make_unique<Ai::StrategyElementPatronTag>("a,b"));
    bots[b].tree = std::make_unique<Ai::StrategyBase>(std::move(top), std::move(board));
  }

  for (int32_t tick = 1; tick <= 50; ++tick) {
    std::vector<Ai::EventInterraction> events;
    for (int32_t e = in.Byte() % 6; e > 0; --e) {
      // Braces fix the order of the three reads, left to right. The first two are indices from -39
      // to 39, and those past the last unit become -1 in the next loop.
      events.push_back(Ai::EventInterraction{int32_t(int8_t(in.Byte())) % 40, int32_t(int8_t(in.Byte())) % 40,
                                             int32_t(int8_t(in.Byte()))});
    }
    for (auto& event : events) {
      if (event.affectorIndex >= int32_t(units.size())) event.affectorIndex = -1;
      if (event.targetIndex >= int32_t(units.size())) event.targetIndex = -1;
    }
    // Built once per tick, before any bot runs. A bot's move is added to its unit afterwards and
    // is handed to the rig with the next Build.
    rig.Build(units, tick * 50, events);
    for (size_t b = 0; b < bots.size(); ++b) {
      Bot& bot = bots[b];
      // Without this the counts below would add up over ticks and the limits would no longer be
      // per tick.
      bot.queue.Clear();
      bot.tree->Tick(bot.queue, int32_t(b), rig.WorldView, *rig.State, 50);
      // Several waypoints within reach are all reported (the bot's queue of
      // one sends the first), but never more than one lap.
      if (bot.queue.mCommandsCount > 1 || bot.queue.aCommandsCount > 1 ||
          bot.queue.wpCommandsCount > std::max<int32_t>(1, int32_t(wayPoints.size()))) {
        // With four waypoints up to four waypoint commands pass; with none the limit is still one.
        return false;
      }
      if (bot.queue.mCommandsCount == 1) units[b].pos = units[b].pos + bot.queue.moveCommands[0].delta;
    }
    // The right side of an assignment is evaluated first, so the first byte is the new health and
    // the second picks the unit. Once the input is used up, no more health changes or events occur
    // and the bots run on by themselves.
    if (!in.Done()) units[in.Byte() % units.size()].hp = int32_t(int8_t(in.Byte()));
  }
  return true;
}

}  // namespace Shared::Battle::Trusted::Fuzz
