/*
 * Covers three layers that sit on the storage tree: readers that turn an item into a typed value,
 * loaders that move whole records between folders and containers, and bit operations on a 32-bit
 * word. A reader keeps its last good value when a read fails, so the tests look at value() again
 * after failures. The loaders rely on Unit, which writes itself to a folder, reads itself back and
 * supplies the dictionary key. Warnings are compared as complete lists, so an extra message fails
 * a test just as a lacking one does.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/storage/CFlags.h"
#include "core/storage/InfoLoaders.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/StorageReaders.h"
#include "core/storage/StorageValues.h"
#include "testing/LogCapture.h"

namespace {

using namespace Shared::Storage;
using Shared::CFlags;
using Testing::LogCapture;

TEST(StorageReadersTest, ReadKeepsTheValueOrWarns) {
  LogCapture log;
  // This is a reference to a shared reader, not a copy, so the value read here stays in it after
  // the test ends.
  StorageItemReaderInt32& asInt32 = StorageReaders::asInt32;
  const StorageInt answer("answer", 42);
  EXPECT_TRUE(asInt32.read(&answer));
  EXPECT_EQ(asInt32.value(), 42);

  const StorageString blank("blank", "");
  // The second argument asks for a warning when the read fails; the result is false with or
  // without it.
  EXPECT_FALSE(asInt32.read(&blank, true));
  EXPECT_FALSE(asInt32.read(nullptr, true));
  // The one-argument form sets the value and leaves the name empty, which is why the third warning
  // carries no name part.
  const StorageString unnamed("");
  EXPECT_FALSE(asInt32.read(&unnamed, true));
  EXPECT_FALSE(asInt32.read(&blank));  // without check: silent
  EXPECT_EQ(asInt32.value(), 42);
  EXPECT_EQ(log.Formatted(), (std::vector<std::string>{
                                 "WARN StorageItemReaderInt32: failed to read storage value, name='blank', ",
                                 "WARN StorageItemReaderInt32: failed to read storage value, storage item is null.",
                                 "WARN StorageItemReaderInt32: failed to read storage value, ",
                             }));

  // The value text follows the integer rules; a failed parse keeps the value.
  const StorageString word("w", "seven");
  EXPECT_THROW(asInt32.read(&word), Shared::FormatException);
  // 3e9 lies above the signed maximum 2147483647 but below the unsigned 4294967295, so the same
  // item fails in one reader and passes in the next.
  const StorageDouble big("d", 3e9);
  EXPECT_THROW(asInt32.read(&big), Shared::OverflowException);
  EXPECT_EQ(asInt32.value(), 42);
  EXPECT_TRUE(StorageReaders::asUInt32.read(&big));
  EXPECT_EQ(StorageReaders::asUInt32.value(), 3000000000u);
  const StorageInt negative("n", -1);
  EXPECT_THROW(StorageReaders::asUInt32.read(&negative), Shared::OverflowException);
  EXPECT_TRUE(StorageReaders::asString.read(&big));
  EXPECT_EQ(StorageReaders::asString.value(), "3000000000");
}

TEST(StorageReadersTest, FolderItemsThroughReaders) {
  LogCapture log;
  StorageFolder root("root");
  auto units = std::make_shared<StorageFolder>("Units");
  units->AddItem(std::make_shared<StorageString>("strg", "hero"));
  units->AddItem(std::make_shared<StorageUInt>("count", 3));
  root.AddItem(units);
  root.AddItem(std::make_shared<StorageInt>("Value", 1));

  StorageItemReaderString text;
  // No item name is given here; the read yields the value of the item that stands first in the
  // folder.
  EXPECT_TRUE(root.readFolderItem(text, "Units"));
  EXPECT_EQ(text.value(), "hero");
  StorageItemReaderUInt32 count;
  EXPECT_TRUE(root.readFolderItem(count, "Units", "count"));
  EXPECT_EQ(count.value(), 3u);
  EXPECT_TRUE(root.readFolderItem(count, "Units", "count", true));
  EXPECT_EQ(log.Count(), 0u);

  // Without the check argument a lacking folder gives false and no log line, so the four warnings
  // below belong to the four checked calls after this one.
  EXPECT_FALSE(root.readFolderItem(text, "Missing"));
  EXPECT_FALSE(root.readFolderItem(text, "Value", true));  // not a folder
  EXPECT_FALSE(root.readFolderItem(text, "Missing", true));
  EXPECT_FALSE(root.readFolderItem(text, "", true));
  // The folder exists but the item does not, so the warning comes from the reader that was handed
  // a null item, not from the folder lookup.
  EXPECT_FALSE(root.readFolderItem(text, "Units", "none", true));
  EXPECT_EQ(text.value(), "hero");
  EXPECT_EQ(log.Formatted(), (std::vector<std::string>{
                                 "WARN Can't read storage folder 'Value'",
                                 "WARN Can't read storage folder 'Missing'",
                                 "WARN Can't read storage folder",
                                 "WARN StorageItemReaderString: failed to read storage value, storage item is null.",
                             }));
}

// Smallest record the loaders can handle: the names "id" and "name" must agree in both directions,
// or a saved record would not load back.
struct Unit final : ISerializable, IUid {
  uint32_t id = 0;
  std::string name;
  void Deserialize(StorageFolder& from) override {
    id = from.GetItemAsUInt("id");
    name = from.GetItemAsString("name");
  }
  void Serialize(StorageFolder& to) override {
    to.AddItem(std::make_shared<StorageUInt>("id", id));
    to.AddItem(std::make_shared<StorageString>("name", name));
  }
  // InfoDictionaryLoader uses this as the key, so two records with the same id cannot share a
  // dictionary.
  uint32_t getUid() const override { return id; }
};

// Goes through Unit::Serialize, so the folders fed to the loaders have the same layout that saving
// produces.
std::shared_ptr<StorageFolder> UnitFolder(uint32_t id, const std::string& name) {
  auto folder = std::make_shared<StorageFolder>("Unit");
  Unit unit;
  unit.id = id;
  unit.name = name;
  unit.Serialize(*folder);
  return folder;
}

TEST(InfoLoadersTest, ListsAndDictionariesOfRecords) {
  StorageFolder from("Units");
  from.AddItem(UnitFolder(7, "seven"));
  from.AddItem(std::make_shared<StorageInt>("stray", 1));
  from.AddItem(UnitFolder(3, "three"));

  // The stray integer between the two record folders is passed over, and the records keep their
  // folder order.
  const auto list = InfoListLoader<Unit>::Load(&from);
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0]->name, "seven");
  EXPECT_EQ((*list)[1]->id, 3u);
  // A null or empty folder gives no list at all, whereas a folder that has items but no record
  // folders gives a list of length zero. Callers can tell the two apart.
  StorageFolder empty;
  EXPECT_FALSE(InfoListLoader<Unit>::Load(&empty).has_value());
  EXPECT_FALSE(InfoListLoader<Unit>::Load(nullptr).has_value());
  StorageFolder onlyValues;
  onlyValues.AddItem(std::make_shared<StorageInt>("x", 1));
  const auto none = InfoListLoader<Unit>::Load(&onlyValues);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());

  const auto dict = InfoDictionaryLoader<Unit>::Load(&from);
  ASSERT_TRUE(dict.has_value());
  EXPECT_EQ(dict->Count(), 2);
  EXPECT_EQ(dict->At(3)->name, "three");
  std::vector<uint32_t> keys;
  for (const auto& [key, unit] : *dict) keys.push_back(key);
  // Iteration follows the order of loading, 7 before 3, not the order of the keys.
  EXPECT_EQ(keys, (std::vector<uint32_t>{7, 3}));
  // A second record with id 7 makes the whole load throw; the dictionary loaded earlier is
  // separate and is still used further down.
  from.AddItem(UnitFolder(7, "again"));
  EXPECT_THROW(InfoDictionaryLoader<Unit>::Load(&from), Shared::ArgumentException);

  // Saving: one folder of same-named record folders, absent records skipped.
  StorageFolder to("to");
  std::vector<std::unique_ptr<Unit>> units;
  units.push_back(std::make_unique<Unit>());
  units.back()->id = 1;
  units.push_back(nullptr);
  units.push_back(std::make_unique<Unit>());
  units.back()->id = 2;
  const auto saved = InfoListLoader<Unit>::Save(&units, "Units", "Unit", &to);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(to.GetFolder("Units"), saved);
  ASSERT_EQ(saved->Count(), 2);
  EXPECT_EQ(saved->GetItem(0)->Name(), "Unit");
  EXPECT_EQ(saved->GetItem(1)->Name(), "Unit");
  EXPECT_EQ(std::dynamic_pointer_cast<StorageFolder>(saved->GetItem(1))->GetItemAsUInt("id"), 2u);
  const auto reloaded = InfoListLoader<Unit>::Load(saved.get());
  ASSERT_TRUE(reloaded.has_value());
  EXPECT_EQ(reloaded->size(), 2u);

  // An empty list, a null list and a null target each return null and add nothing, so the target
  // still holds the one folder saved before.
  const std::vector<std::unique_ptr<Unit>> nothing;
  EXPECT_EQ(InfoListLoader<Unit>::Save(&nothing, "Units", "Unit", &to), nullptr);
  EXPECT_EQ(InfoListLoader<Unit>::Save(static_cast<decltype(nothing)*>(nullptr), "Units", "Unit", &to), nullptr);
  EXPECT_EQ(InfoListLoader<Unit>::Save(&units, "Units", "Unit", nullptr), nullptr);
  EXPECT_EQ(to.Count(), 1);

  const auto dictSaved = InfoDictionaryLoader<Unit>::Save(&*dict, "ById", "Unit", &to);
  ASSERT_NE(dictSaved, nullptr);
  ASSERT_EQ(dictSaved->Count(), 2);
  EXPECT_EQ(std::dynamic_pointer_cast<StorageFolder>(dictSaved->GetItem(0))->GetItemAsString("name"), "seven");
  EXPECT_EQ(std::dynamic_pointer_cast<StorageFolder>(dictSaved->GetItem(1))->GetItemAsString("name"), "three");
}

TEST(CFlagsTest, WordOperations) {
  // Bit numbers wrap at 32: 33 acts as bit 1, giving 2, and 35 acts as bit 3, giving 8.
  static_assert(CFlags::GetBitMask(33) == 2u);
  static_assert(CFlags::GetBitMask(31) == 0x80000000u);
  static_assert(CFlags::SetBit(0, 35) == 8u);
  static_assert(CFlags::ClearBit(0xFFu, 0) == 0xFEu);
  static_assert(CFlags::InvertBit(1, 0) == 0u);
  static_assert(CFlags::SetFlags(1, 6) == 7u);
  static_assert(CFlags::ClearFlags(7, 6) == 1u);
  static_assert(CFlags::InvertFlags(5, 3) == 6u);
  static_assert(CFlags::IsBit(8, 3) && !CFlags::IsBit(8, 2) && CFlags::IsBit(8, 35));
  static_assert(CFlags::HasFlags(6, 4) && !CFlags::HasFlags(6, 9));

  struct Change {
    uint32_t word;
    uint8_t bit;
    bool set;
    // Tells whether the word differs after the call: setting bit 3 in 8 gives false, clearing it
    // gives true.
    bool changed;
    uint32_t after;
  };
  for (const Change& c : {Change{8, 3, true, false, 8}, Change{8, 3, false, true, 0}, Change{0, 3, true, true, 8},
                          Change{0, 3, false, false, 0}, Change{0, 32, true, true, 1}}) {
    uint32_t word = c.word;
    EXPECT_EQ(CFlags::ChangeBit(word, c.bit, c.set), c.changed) << c.word << "/" << int(c.bit) << c.set;
    EXPECT_EQ(word, c.after);
  }
  struct Masks {
    uint32_t word;
    uint32_t mask;
    bool set;
    // Not the same as "the word changed". It is true when having some mask bit set beforehand
    // disagrees with the requested state. In the first row 1 already shares a bit with mask 3, so
    // setting returns false although the word grows to 3.
    bool result;
    uint32_t after;
  };
  for (const Masks& c : {Masks{1, 3, true, false, 3}, Masks{1, 3, false, true, 0}, Masks{0, 3, true, true, 3},
                         Masks{4, 3, false, false, 4}}) {
    uint32_t word = c.word;
    EXPECT_EQ(CFlags::ChangeFlags(word, c.mask, c.set), c.result) << c.word << "/" << c.mask << c.set;
    EXPECT_EQ(word, c.after);
  }

  uint16_t hi = 0, lo = 0;
  CFlags::GetWords(0x12345678u, hi, lo);
  EXPECT_EQ(hi, 0x1234);
  EXPECT_EQ(lo, 0x5678);
  EXPECT_EQ(CFlags::GetLoWord(0xFFFF0001u), 1);
  uint8_t hb = 0, lb = 0;
  CFlags::GetBytes(0xABCD, hb, lb);
  EXPECT_EQ(hb, 0xAB);
  EXPECT_EQ(lb, 0xCD);
  EXPECT_EQ(CFlags::GetHiByte(0xABCD), 0xAB);
}

TEST(CFlagsTest, ObjectOperations) {
  CFlags flags;
  EXPECT_EQ(flags.Flags(), 0u);
  flags.SetBit(3);
  flags.SetBit(35);
  EXPECT_EQ(flags.Flags(), 8u);
  EXPECT_FALSE(flags.ChangeBit(3, true));
  EXPECT_TRUE(flags.ChangeBit(3, false));
  // Init replaces the word. From 0xF0, clearing 0x30 leaves 0xC0, and inverting 0x41 turns bit 6
  // off and bit 0 on, giving 0x81.
  flags.Init(0xF0);
  flags.Clear(0x30);
  EXPECT_EQ(flags.Flags(), 0xC0u);
  flags.Invert(0x41);
  EXPECT_EQ(flags.Flags(), 0x81u);
  flags.SetFlags(2);
  flags.InvertBit(0);
  flags.ClearBit(7);
  EXPECT_EQ(flags.Flags(), 2u);
  // One common bit is enough: the word is 2 and the mask 3 also contains bit 0, which is not set.
  EXPECT_TRUE(flags.Is(3));
  EXPECT_FALSE(flags.Is(4));
  EXPECT_TRUE(flags.IsBit(1));
  const CFlags copy(flags);
  EXPECT_EQ(copy, CFlags(2u));
  flags.Clear();
  EXPECT_EQ(flags.Flags(), 0u);
  EXPECT_EQ(copy.Flags(), 2u);
}

}  // namespace
