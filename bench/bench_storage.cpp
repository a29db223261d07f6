// Loading a storage XML file of about 1 MB laid out like map data (mission
// constants, spawn points with waves, colliders, triggers with actions) and
// reading every item in file order through the folders' typed getters, with
// the streaming loader ("/streaming") and the whole-document loader
// ("/parsed"), against a bare pugixml parse of the same file that reads the
// same attributes and converts the same values ("/pugixml"; all three must
// read the same values first). Reports bytes
// per second, heap allocations per load and, at the end, the time ratio of
// each loader to pugixml (below 1 is faster).

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bench/BenchSupport.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/StorageBinary.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/StorageValues.h"

namespace {

using namespace Shared::Storage;

// Builds the item in place from its constructor arguments, name first in every call here, and
// appends it. Append order becomes the file order that both ReadAll overloads later follow.
template <class T, class... A>
void Add(StorageFolder& folder, A&&... args) {
  folder.AddItem(std::make_shared<T>(std::forward<A>(args)...));
}

// Attaches the new folder while it is still empty and returns the pointer for filling. Callers add
// children afterwards, so they count on the parent holding this same object.
std::shared_ptr<StorageFolder> Sub(StorageFolder& parent, const std::string& name) {
  auto folder = std::make_shared<StorageFolder>(name);
  parent.AddItem(folder);
  return folder;
}

// A map-like tree whose XML comes to about `bytes`.
StorageFolder MakeMap(size_t bytes) {
  // The fixed seed gives the same coordinates in every run, so timings from different runs load
  // the same content.
  std::mt19937 random(7);
  // Draws from -625 to 624.9375 in steps of 1/16, which a float holds exactly: a remainder of
  // 12345 gives 2345 / 16 = 146.5625. Each call advances the generator, so adding or reordering
  // calls changes all later coordinates.
  const auto coordinate = [&] { return float(int(random() % 20000) - 10000) / 16.0f; };
  StorageFolder root("MapData");
  auto constants = Sub(root, "Constants");
  Add<StorageFloat>(*constants, "StandardUnitSpeed", 4.5f);
  Add<StorageInt>(*constants, "BattleItemSlots", 3);
  Add<StorageBool>(*constants, "SurrenderEnabled", true);
  auto spawnPoints = Sub(root, "SpawnPoints");
  auto colliders = Sub(root, "Colliders");
  auto triggers = Sub(root, "Triggers");
  // Each test serializes the whole tree, so it is made only once per batch of 20 entries. The
  // result reaches at least the requested size and may pass it by up to one batch. Both loops
  // advance i, so the numbers run 0 to 19, then 21 to 40.
  for (int32_t i = 0; CStorageSerializer::saveStorageToString(root).size() < bytes; ++i) {
    for (int32_t k = 0; k < 20; ++k, ++i) {
      auto point = Sub(*spawnPoints, "SpawnPoint");
      Add<StorageInt>(*point, "ID", i);
      Add<StorageString>(*point, "Name", "spawn_point_" + std::to_string(i));
      Add<StorageByte>(*point, "Team", uint8_t(i % 3));
      auto position = Sub(*point, "Position");
      Add<StorageFloat>(*position, "X", coordinate());
      Add<StorageFloat>(*position, "Y", coordinate());
      Add<StorageFloat>(*point, "Rotation", float(i % 360));
      auto waves = Sub(*point, "Waves");
      for (int32_t w = 0; w < 3; ++w) {
        auto wave = Sub(*waves, "Wave");
        // Ids stay within 1000 to 1299: i = 50 and w = 2 give 352 % 300 = 52, so 1052.
        Add<StorageUInt>(*wave, "UnitId", uint32_t(1000 + (i * 7 + w) % 300));
        Add<StorageFloat>(*wave, "Delay", float(w) * 2.5f);
        Add<StorageInt>(*wave, "Count", 1 + (i + w) % 4);
        Add<StorageBool>(*wave, "Boss", w == 2 && i % 10 == 0);
      }
      auto collider = Sub(*colliders, "Collider");
      Add<StorageInt>(*collider, "Type", i % 3);
      // One bit out of five, so the value is 1, 2, 4, 8 or 16.
      Add<StorageInt>(*collider, "Layer", 1 << (i % 5));
      Add<StorageFloat>(*collider, "Width", coordinate());
      Add<StorageFloat>(*collider, "Height", coordinate());
      Add<StorageBool>(*collider, "IsTrigger", i % 4 == 0);
      auto trigger = Sub(*triggers, "Trigger");
      Add<StorageInt>(*trigger, "Type", i % 7);
      Add<StorageDouble>(*trigger, "TimeOffset", double(i) * 0.125);
      // The less-than sign has to be escaped in XML, so every reader must decode the text before
      // its length matches the others.
      Add<StorageString>(*trigger, "Condition", "enemies_left < " + std::to_string(i % 9));
      // Always six bytes. Only the first varies, and it wraps at 256: i = 300 stores 44.
      Add<StorageBinary>(*trigger, "Formula", std::vector<uint8_t>{uint8_t(i), 0x10, 0x20, 0x30, 0x40, 0x50});
    }
  }
  return root;
}

// The generated file, written once and removed at exit.
class MapFile {
 public:
  MapFile() {
    // The random suffix keeps benchmark processes running side by side from writing and deleting
    // each other's file.
    mPath = (std::filesystem::temp_directory_path() /
             ("bench-storage-map-" + std::to_string(std::random_device()()) + ".xml"))
                .string();
    const StorageFolder map = MakeMap(1 << 20);
    // Every benchmark needs this file, so a failed write ends the process instead of reporting a
    // result.
    if (!CStorageSerializer::saveStorageToFile(mPath, map)) std::abort();
    mSize = int64_t(std::filesystem::file_size(mPath));
  }
  ~MapFile() {
    // The error_code overload reports failure without throwing, which matters in a destructor. A
    // file that can't be removed is simply left behind.
    std::error_code ec;
    std::filesystem::remove(mPath, ec);
  }
  const std::string& Path() const { return mPath; }
  int64_t Size() const { return mSize; }

 private:
  std::string mPath;
  int64_t mSize = 0;
};

// The first call generates the file. ReadsAgree makes that call ahead of the timed loops, so
// generation is never measured.
const MapFile& File() {
  static const MapFile file;
  return file;
}

// Every item in file order, each read by name through its folder's getter.
double ReadAll(StorageFolder& folder) {
  double sum = 0;
  for (const StorageItemPtr& item : folder.Items()) {
    const std::string& name = *item->Name();
    switch (item->Type()) {
      // Recurses through the item itself, because sibling folders share names such as "Wave" and a
      // look-up by name could not tell them apart. Value names are unique within each generated
      // folder, so the getters below find the right item.
      case eStags::eSTAG_FOLDER: sum += ReadAll(static_cast<StorageFolder&>(*item)); break;
      case eStags::eSTAG_INT: sum += folder.GetItemAsInt(name); break;
      case eStags::eSTAG_UINT: sum += folder.GetItemAsUInt(name); break;
      case eStags::eSTAG_BYTE: sum += folder.GetItemAsByte(name); break;
      case eStags::eSTAG_FLOAT: sum += folder.GetItemAsFloat(name); break;
      case eStags::eSTAG_DOUBLE: sum += folder.GetItemAsDouble(name); break;
      case eStags::eSTAG_BOOL: sum += folder.GetItemAsBool(name) ? 1 : 0; break;
      // Strings and binaries add only their length, so the sum checks their size and not their
      // content.
      case eStags::eSTAG_STR: sum += double(folder.GetItemAsString(name).size()); break;
      case eStags::eSTAG_FILE: sum += double(static_cast<const StorageBinary&>(*folder.GetItem(name)).Size()); break;
      default: break;
    }
  }
  return sum;
}

// The same reading straight off pugixml's elements.
double ReadAll(const pugi::xml_node& folder) {
  double sum = 0;
  for (pugi::xml_node child = folder.first_child(); child; child = child.next_sibling()) {
    const char* tag = child.name();
    // The name does not enter the sum. Without this the compiler could drop the attribute search,
    // and the peer would do less work than the loaders.
    benchmark::DoNotOptimize(child.attribute("name").value());
    const pugi::xml_attribute value = child.attribute("value");
    // The tag picks the conversion, as the item type does for the loaders. A "file" value counts
    // half its text length, two characters per byte, to equal the binary's Size().
    if (std::strcmp(tag, "folder") == 0) sum += ReadAll(child);
    else if (std::strcmp(tag, "int") == 0) sum += value.as_int();
    else if (std::strcmp(tag, "uint") == 0) sum += value.as_uint();
    else if (std::strcmp(tag, "byte") == 0) sum += value.as_uint();
    else if (std::strcmp(tag, "float") == 0) sum += value.as_float();
    else if (std::strcmp(tag, "double") == 0) sum += value.as_double();
    else if (std::strcmp(tag, "bool") == 0) sum += value.as_bool() ? 1 : 0;
    else if (std::strcmp(tag, "str") == 0) sum += double(std::strlen(value.value()));
    else if (std::strcmp(tag, "file") == 0) sum += double(std::strlen(value.value()) / 2);
  }
  return sum;
}

// Both loaders and pugixml read the same values (sums within float rounding:
// pugixml's float is parsed on its own).
bool ReadsAgree() {
  // The static runs the three loads once. Later benchmarks reuse the answer, including a failure.
  static const bool same = [] {
    const MapFile& file = File();
    StorageFolder streamed, parsed;
    if (!CStorageSerializer::loadFromFile(file.Path(), streamed, false, true)) return false;
    if (!CStorageSerializer::loadFromXDocument(file.Path(), parsed, false, true)) return false;
    pugi::xml_document doc;
    if (!doc.load_file(file.Path().c_str())) return false;
    const double a = ReadAll(streamed), b = ReadAll(parsed), c = ReadAll(doc.document_element());
    // The two loaders must match exactly; pugixml may differ by one part in a million. A sum of
    // 2,000,000 allows 2, and for sums below 1 the allowance stays at 1e-6 instead of shrinking
    // towards zero.
    return a == b && std::fabs(a - c) <= 1e-6 * std::max(1.0, std::fabs(c));
  }();
  return same;
}

// The flag is fixed at compile time, so both loaders run the same loop and differ only in the load
// call.
template <bool Streaming>
void StorageLoad(benchmark::State& state) {
  if (!BenchSupport::Check(state, ReadsAgree(), "values read differ")) return;
  const MapFile& file = File();
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    // Declared inside the loop so that each load starts from an empty folder and freeing the tree
    // is timed too, as it is for the document in PugixmlLoad.
    StorageFolder root;
    const bool loaded = Streaming ? CStorageSerializer::loadFromFile(file.Path(), root, false, true)
                                  : CStorageSerializer::loadFromXDocument(file.Path(), root, false, true);
    if (!loaded) {
      state.SkipWithError("load failed");
      // SkipWithError does not leave the loop by itself.
      break;
    }
    benchmark::DoNotOptimize(ReadAll(root));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * file.Size());
  state.counters["allocs/load"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
}

// Keeps the same steps as StorageLoad: open by path, read everything, free. A change to one loop
// belongs in the other too, or the ratio compares different work.
void PugixmlLoad(benchmark::State& state) {
  if (!BenchSupport::Check(state, ReadsAgree(), "values read differ")) return;
  const MapFile& file = File();
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    pugi::xml_document doc;
    if (!doc.load_file(file.Path().c_str())) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(ReadAll(doc.document_element()));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * file.Size());
  state.counters["allocs/load"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
}

// The endings after the slash are what main pairs into ratios, so a rename here needs the same
// change there.
BENCHMARK(StorageLoad<true>)->Name("LoadMap1MB/streaming")->Unit(benchmark::kMillisecond);
BENCHMARK(StorageLoad<false>)->Name("LoadMap1MB/parsed")->Unit(benchmark::kMillisecond);
BENCHMARK(PugixmlLoad)->Name("LoadMap1MB/pugixml")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Storage XML against a bare pugixml parse",
                                     {
                                         {"/streaming", "/pugixml"},
                                         {"/parsed", "/pugixml"},
                                     });
}
