// AI templates: the binary form of the blob, the designers' storage-tree
// form with its defaults, and the blob entry points.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/tests/DescriptionsSupport.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/StorageValues.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"

using namespace DescriptionsTest;
using namespace Shared::Storage;
using Testing::LogCapture;

namespace {

using Trigger = AiTriggerAbilityData;
using Template = AiTemplateDescData;

// Checks that AI templates and their triggers survive two forms: a packed binary one, pinned byte
// by byte, and a storage tree of named values, where missing entries get defaults. The builders
// below make filled objects; the tests write them, read them into fresh ones and compare, mostly
// through one shared helper. Serialize fills the object when handed a reader but writes it out
// when handed a folder, whose reading side is Deserialize. The last test loads a whole blob of
// templates from memory and from disk.
std::unique_ptr<Trigger> SampleTrigger() {
  auto t = std::make_unique<Trigger>();
  t->targetType = Trigger::TargetType::Any;
  t->classTypeMask = UnitClassType::Boss | UnitClassType::Minion;
  t->slotId = AbilitySlotId(4);
  t->tryCastCooldown = 1000;
  t->startCooldown = 500;
  t->needRotateToCastTarget = true;
  t->minHpPercent = 0.25f;
  t->maxHpPercent = 1.0f;
  t->minRange = 0.5f;
  t->maxRange = 6.0f;
  t->targetsCount = 3;
  t->isLockedAngleAim = true;
  t->canFlip = true;
  t->angleDegreesStep = 45.0f;
  return t;
}

// maxInvalidTime is not set and keeps its default of 350. The two triggers differ on purpose: one
// is mostly filled and the other mostly left at its defaults, so a swapped order shows up in the
// comparison.
std::unique_ptr<Template> SampleTemplate(int32_t id, const std::string& name) {
  auto t = std::make_unique<Template>();
  t->templateId = id;
  t->name = name;
  t->patronTag = "leader";
  t->folowRange = 2.5f;
  t->canAttack = true;
  t->targetClassTypeMask = UnitClassType::Hero | UnitClassType::Destroyable;
  t->agroRange = 8;
  t->agroRangeBase = 12;
  t->moveRange = 20;
  t->receiveSOSRange = 6;
  t->agroTime = 4000;
  t->agroDpsDelay = 1500;
  t->movementType = Template::MovementType::MoveByWaypoints;
  t->loopedWp = true;
  t->wpSize = 0.3f;
  t->followTarget = true;
  t->patronOffsetX = -1;
  t->patronOffsetY = 0.5f;
  t->abilityTriggers.push_back(SampleTrigger());
  auto second = std::make_unique<Trigger>();
  second->targetType = Trigger::TargetType::CurrentTarget;
  second->slotId = AbilitySlotId(0);
  second->isBaseAbility = true;
  t->abilityTriggers.push_back(std::move(second));
  return t;
}

// A field added to the template needs a line here, or the round trips pass without looking at it.
// Floats are compared exactly, as both forms are expected to return the same value.
void ExpectSameTemplate(const Template& a, const Template& b) {
  EXPECT_EQ(a.templateId, b.templateId);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.patronTag, b.patronTag);
  EXPECT_EQ(a.folowRange, b.folowRange);
  EXPECT_EQ(a.canAttack, b.canAttack);
  EXPECT_EQ(a.targetClassTypeMask, b.targetClassTypeMask);
  EXPECT_EQ(a.agroRange, b.agroRange);
  EXPECT_EQ(a.agroRangeBase, b.agroRangeBase);
  EXPECT_EQ(a.moveRange, b.moveRange);
  EXPECT_EQ(a.receiveSOSRange, b.receiveSOSRange);
  EXPECT_EQ(a.agroTime, b.agroTime);
  EXPECT_EQ(a.maxInvalidTime, b.maxInvalidTime);
  EXPECT_EQ(a.agroDpsDelay, b.agroDpsDelay);
  EXPECT_EQ(a.movementType, b.movementType);
  EXPECT_EQ(a.loopedWp, b.loopedWp);
  EXPECT_EQ(a.wpSize, b.wpSize);
  EXPECT_EQ(a.followTarget, b.followTarget);
  EXPECT_EQ(a.patronOffsetX, b.patronOffsetX);
  EXPECT_EQ(a.patronOffsetY, b.patronOffsetY);
  // Guards the indexing in the loop. Inside a helper an ASSERT returns from the helper only, so
  // the calling test carries on.
  ASSERT_EQ(a.abilityTriggers.size(), b.abilityTriggers.size());
  for (size_t i = 0; i < a.abilityTriggers.size(); ++i) EXPECT_TRUE(*a.abilityTriggers[i] == *b.abilityTriggers[i]) << i;
}

}  // namespace

// The mask is 16 bits in memory but takes four bytes here: Minion | Boss is 0x0102, written as 02
// 01 00 00. The slot id takes a single byte, so a change to either width moves the fields after
// it.
TEST(AiTemplates, ATriggerIsWrittenInFieldOrderWithItsMaskWidened) {
  auto trigger = SampleTrigger();
  const std::vector<uint8_t> expected = {
      0x02, 0x00, 0x00, 0x00,  // targetType Any
      0x02, 0x01, 0x00, 0x00,  // Minion | Boss as Int32
      0x04,                    // slot id, one byte
      0xE8, 0x03, 0x00, 0x00,  // tryCastCooldown 1000
      0xF4, 0x01, 0x00, 0x00,  // startCooldown 500
      0x01,                    // needRotateToCastTarget
      0x00, 0x00, 0x80, 0x3E,  // minHpPercent 0.25
      0x00, 0x00, 0x80, 0x3F,  // maxHpPercent 1
      0x00, 0x00, 0x00, 0x3F,  // minRange 0.5
      0x00, 0x00, 0xC0, 0x40,  // maxRange 6
      0x00,                    // maxRangeFromAbility
      0x03, 0x00, 0x00, 0x00,  // targetsCount
      0x01, 0x01,              // isLockedAngleAim, canFlip
      0x00, 0x00, 0x34, 0x42,  // angleDegreesStep 45
      0x00,                    // isBaseAbility
  };
  EXPECT_EQ(Write(*trigger), expected);
  Reader reader(expected);
  Trigger read;
  ASSERT_TRUE(read.Serialize(*reader));
  EXPECT_TRUE(read == *trigger);
  EXPECT_EQ(uint16_t(read.classTypeMask), 0x0102);
}

// Writing must leave the template usable: the trigger list keeps its length, and its first entry
// is still the same object, not a copy. Reading, in contrast, replaces the list that was there.
TEST(AiTemplates, ATemplateCrossesWholeAndWritingLeavesItsTriggerList) {
  auto written = SampleTemplate(7, "creep melee");
  const Trigger* first = written->abilityTriggers[0].get();
  const std::vector<uint8_t> bytes = Write(*written);
  // The list is the one it was, in the same order.
  ASSERT_EQ(written->abilityTriggers.size(), 2u);
  EXPECT_EQ(written->abilityTriggers[0].get(), first);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0x07, 0x00, 0x00, 0x00}));

  Reader reader(bytes);
  Template read;
  read.abilityTriggers.push_back(std::make_unique<Trigger>());  // replaced, not kept
  ASSERT_TRUE(read.Serialize(*reader));
  ExpectSameTemplate(read, *written);
  // Destroyable (512) survives the 32-bit field.
  EXPECT_EQ(uint16_t(read.targetClassTypeMask), 0x0201);
}

// Pins the template's own fields. The list is left empty, so the bytes end with its count and the
// trigger layout stays out of this test.
TEST(AiTemplates, ATemplateIsWrittenInFieldOrder) {
  Template t;
  t.templateId = 7;
  t.name = "a";
  t.patronTag = "";
  t.folowRange = 1.5f;
  t.canAttack = true;
  t.targetClassTypeMask = UnitClassType::Hero | UnitClassType::Destroyable;
  t.agroRange = 2;
  t.agroRangeBase = 0.5f;
  t.moveRange = 4;
  t.receiveSOSRange = 8;
  t.agroTime = 1000;
  t.agroDpsDelay = 500;
  t.movementType = Template::MovementType::MoveByWaypoints;
  t.loopedWp = true;
  t.wpSize = 0.25f;
  t.patronOffsetX = -1;
  t.patronOffsetY = 0.5f;
  // Strings and lists store their length plus one, which leaves 0 free for null: "a" starts with
  // 2, the empty tag is 1, and so is the empty list.
  const std::vector<uint8_t> expected = {
      0x07, 0x00, 0x00, 0x00,  // templateId
      0x02, 'a', 0x00,         // name: length + 1, then its UTF-16 units
      0x01,                    // patronTag: empty, not null
      0x00, 0x00, 0xC0, 0x3F,  // folowRange 1.5
      0x01,                    // canAttack
      0x01, 0x02, 0x00, 0x00,  // Hero | Destroyable as Int32
      0x00, 0x00, 0x00, 0x40,  // agroRange 2
      0x00, 0x00, 0x00, 0x3F,  // agroRangeBase 0.5
      0x00, 0x00, 0x80, 0x40,  // moveRange 4
      0x00, 0x00, 0x00, 0x41,  // receiveSOSRange 8
      0xE8, 0x03, 0x00, 0x00,  // agroTime 1000
      0x5E, 0x01, 0x00, 0x00,  // maxInvalidTime 350, as made
      0xF4, 0x01, 0x00, 0x00,  // agroDpsDelay 500
      0x02, 0x00, 0x00, 0x00,  // movementType MoveByWaypoints
      0x01,                    // loopedWp
      0x00, 0x00, 0x80, 0x3E,  // wpSize 0.25
      0x00,                    // followTarget
      0x00, 0x00, 0x80, 0xBF,  // patronOffsetX -1
      0x00, 0x00, 0x00, 0x3F,  // patronOffsetY 0.5
      0x01,                    // no triggers: count + 1
  };
  EXPECT_EQ(Write(t), expected);
}

// Makes the input by swapping the tail of a valid template, so the null list is the one thing
// wrong with it. Reading then has to report false and leave the trigger list empty.
TEST(AiTemplates, ANullTriggerArrayFailsTheTemplate) {
  // A template without triggers ends with the empty array's count; put the
  // null array's in its place.
  Template empty;
  std::vector<uint8_t> bytes = Write(empty);
  Serializer::DataWriter nullList(Factory());
  // A count of -1 stands for a null list, as opposed to 0 for an empty one.
  nullList.WriteCollectionCount(-1);
  Serializer::DataWriter emptyList(Factory());
  emptyList.WriteCollectionCount(0);
  const auto nullBytes = nullList.ToArray();
  const auto emptyBytes = emptyList.ToArray();
  // Keeps the subtraction in the next check from reaching back before the start of the buffer.
  ASSERT_GE(bytes.size(), emptyBytes.size());
  // Confirms that the template really ends with the empty count. If a field were added after the
  // triggers, the swap below would overwrite that field instead.
  ASSERT_TRUE(std::equal(emptyBytes.begin(), emptyBytes.end(), bytes.end() - std::ptrdiff_t(emptyBytes.size())));
  bytes.resize(bytes.size() - emptyBytes.size());
  bytes.insert(bytes.end(), nullBytes.begin(), nullBytes.end());
  Reader reader(bytes);
  Template read;
  EXPECT_FALSE(read.Serialize(*reader));
  EXPECT_TRUE(read.abilityTriggers.empty());
}

// A value that is present but empty counts as missing: the class mask falls back to 255 and the
// time to 350. The given mask of 258 needs more than eight bits, so it also shows that the value
// is not cut to a byte.
TEST(AiTemplates, TheStorageFormFillsItsDefaults) {
  struct Case {
    const char* line;
    std::function<void(StorageFolder&)> fill;
    uint16_t mask;
    float wpSize;
    int32_t maxInvalidTime;
  } cases[] = {
      {"nothing given", [](StorageFolder&) {}, 255, 0.01f, 350},
      {"an empty class type",
       [](StorageFolder& f) { f.AddItem(std::make_shared<StorageString>("targetClassType", "")); }, 255, 0.01f, 350},
      {"an empty time",
       [](StorageFolder& f) { f.AddItem(std::make_shared<StorageString>("maxTargetInvalidTime", "")); }, 255, 0.01f,
       350},
      {"values given",
       [](StorageFolder& f) {
         f.AddItem(std::make_shared<StorageInt>("targetClassType", 258));
         f.AddItem(std::make_shared<StorageInt>("maxTargetInvalidTime", 90));
         f.AddItem(std::make_shared<Shared::Storage::StorageFloat>("wpSize", 0.5f));
       },
       258, 0.5f, 90},
  };
  for (const Case& c : cases) {
    StorageFolder folder("template");
    c.fill(folder);
    Template t;
    // Left in place beforehand, so the empty list checked below proves that Deserialize clears old
    // triggers even when the folder holds none.
    t.abilityTriggers.push_back(std::make_unique<Trigger>());
    t.Deserialize(folder);
    EXPECT_EQ(uint16_t(t.targetClassTypeMask), c.mask) << c.line;
    EXPECT_EQ(t.wpSize, c.wpSize) << c.line;
    EXPECT_EQ(t.maxInvalidTime, c.maxInvalidTime) << c.line;
    EXPECT_EQ(t.name, std::string()) << c.line;
    EXPECT_TRUE(t.abilityTriggers.empty()) << c.line;
  }
  // A trigger has defaults of its own when nothing is given: the same mask of 255, and slot id 0.
  StorageFolder triggerFolder(Trigger::FN_TRIGGER);
  Trigger trigger;
  trigger.Deserialize(triggerFolder);
  EXPECT_EQ(uint16_t(trigger.classTypeMask), 255);
  EXPECT_EQ(trigger.slotId, AbilitySlotId(0));
}

// A folder under the trigger list whose name is not FN_TRIGGER is logged and skipped without
// failing the load. Both real triggers still have to arrive, in their order.
TEST(AiTemplates, TheStorageFormRoundTripsAndSkipsForeignTriggerFolders) {
  auto written = SampleTemplate(12, "boss");
  StorageFolder folder("template");
  written->Serialize(folder);
  auto triggers = folder.GetFolder(Template::FN_ABILITY_TRIGGERS);
  ASSERT_NE(triggers, nullptr);
  ASSERT_EQ(triggers->Count(), 2);
  // A stray folder between the two triggers.
  triggers->Items().Add(std::make_shared<StorageFolder>("Trigger"));
  LogCapture log;
  Template read;
  read.Deserialize(folder);
  ExpectSameTemplate(read, *written);
  // Compares the whole log, so a second message, such as a complaint about a valid trigger, would
  // fail the test too.
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Ai templates descriptions, wrong trigger folder name : \"Trigger\""});

  // No triggers: the folder is still written, and reads back as none.
  Template bare;
  StorageFolder bareFolder("template");
  bare.Serialize(bareFolder);
  auto bareTriggers = bareFolder.GetFolder(Template::FN_ABILITY_TRIGGERS);
  ASSERT_NE(bareTriggers, nullptr);
  EXPECT_EQ(bareTriggers->Count(), 0);
}

// Both templates carry id 3 on purpose: loading keeps duplicates and their order, so choosing
// between equal ids is left to whoever uses the list.
TEST(AiTemplates, TheBlobLoadsInOrderAndAMissingFileIsLogged) {
  auto container = std::make_unique<AiTemplateDescContainer>();
  container->data.push_back(SampleTemplate(3, "first"));
  container->data.push_back(SampleTemplate(3, "second"));
  const std::vector<uint8_t> blob = BlobFile(std::move(container));

  auto loaded = Template::CreateFromBlob(blob);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->data.size(), 2u);
  EXPECT_EQ(loaded->data[0]->name, "first");
  EXPECT_EQ(loaded->data[1]->name, "second");
  EXPECT_EQ(loaded->data[1]->abilityTriggers.size(), 2u);

  Testing::TempFolder folder("ai-templates");
  const std::filesystem::path& dir = folder.Root();
  const auto path = (dir / "AiTemplates.bytes").string();
  {
    // The stream lives in a block of its own, so it is closed and its bytes are written out before
    // the file is loaded.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
  }
  auto fromFile = Template::CreateFromBlob(path);
  ASSERT_NE(fromFile, nullptr);
  EXPECT_EQ(fromFile->data.size(), 2u);

  // Starts after the successful loads, so the exact comparison below covers the two failing ones.
  LogCapture log;
  const std::string missing = (dir / "none.bytes").string();
  EXPECT_EQ(Template::CreateFromBlob(missing), nullptr);
  // A path that exists but is a folder gets the same null result and the same message as a missing
  // file, so a caller checks for null in both cases.
  EXPECT_EQ(Template::CreateFromBlob(dir.string()), nullptr);  // a folder is no blob
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"LoadDescriptions: can't find descriptions blob, " + missing,
                                                   "LoadDescriptions: can't find descriptions blob, " + dir.string()}));
  std::filesystem::remove_all(dir);
}
