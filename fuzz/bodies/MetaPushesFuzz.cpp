/*
 * Replays the input as a series of frames received by a connected meta client with a player
 * inventory listening, then checks that the inventory's tables and references point at objects its
 * master table holds. RunMetaPushes builds a new rig per input but borrows the client end from a
 * static KeptMetaClient, so the listeners must be deactivated when an input is done. A stop that
 * the engine itself raises ends the input without failing it. MetaPushesSeeds writes well-formed
 * inputs in the layout that RunMetaPushes parses, so Frame and the parsing loop have to change
 * together.
 */
#include "fuzz/bodies/MetaPushesFuzz.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaYalProtocol.h"
#include "client/app/network/PlayerDataService.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "fuzz/bodies/KeptMetaClient.h"
#include "core/time/Stopwatch.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/MetaModelNames.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "meta/models/PlayerModels.h"
#include "meta/models/RuneModels.h"
#include "meta/models/ShopModels.h"
#include "meta/models/StoryTowerModels.h"
#include "serializer/binary/DataWriter.h"
#include "testing/app/MetaRig.h"
#include "testing/meta/MetaKinds.h"
#include "testing/net/protocol/EngineFakes.h"

namespace Client::Fuzz {

namespace {

using namespace ArvMeta::Inventory;
using Bytes = std::vector<uint8_t>;
using Entries = std::vector<std::unique_ptr<ItemUpdateContainer>>;
using End = KeptMetaClient::End;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::IMemoryBufferHolder;

// Frame kinds from this value up name their own declaration in the first two body bytes; lower
// kinds all go to ItemsUpdated.
constexpr uint8_t DECLARATION_KIND = 0xC0;
// Frames of one input; more only repeat what these reach.
constexpr int32_t MAX_FRAMES = 64;

bool Fail(const std::string& what) {
  std::fprintf(stderr, "meta_pushes: %s\n", what.c_str());
  return false;
}

Serializer::IDataStructFactory& Factory() {
  static const std::unique_ptr<Serializer::RegularModelFactory> factory = [] {
    Meta::Common::RegisterMetaModelNames();
    return ::Network::Core::MetaYalProtocolVersion::CreateModelFactory();
  }();
  return *factory;
}

// A received element as the engine takes it: the declaration id, the typed
// flag, then the model bytes.
IMemoryBufferHolder* Envelope(uint16_t id, const uint8_t* data, size_t size) {
  auto* buffer = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  buffer->PushUInt16(id, false);
  buffer->PushBoolean(true, false);
  // The bytes go in as given, without being decoded first, so a malformed model reaches the
  // engine's own reader. This vector dies on return, hence the copy below.
  const Bytes model(data, data + size);
  buffer->PushAbstractArray(Shared::CollectableByteArraySegmentWrapper::CopyOf(Shared::ByteArraySegment::OfConst(model)),
                            false);
  return buffer;
}

// A declaration's id is its position in Declarations(), so this searches for the index; -1 means
// no declaration has the name.
int32_t DeclarationId(MetaYalProtocol& protocol, const std::string& name) {
  const auto& declarations = protocol.Declarations();
  for (size_t i = 0; i < declarations.size(); ++i) {
    if (declarations[i]->Name() == name) return int32_t(i);
  }
  return -1;
}

// Reasons the engine may stop with on its own.
bool ReasonIsTheEngines(const Transport::StopReasonPtr& reason) {
  // Void means the engine has not stopped. A source other than the three below makes RunMetaPushes
  // fail, since bad bytes should be refused by the protocol and not cause a stop from elsewhere.
  if (reason == Transport::StopReason::Void()) return true;
  const std::string& source = reason->Source();
  return source == "protocol" || source == "protocol-remote-intention" || source == "sync-protocol";
}

// Entries are looked up by the item's own ItemId and not by the table's key, so the check works
// whatever a table is keyed by. The comparison is by address: an equal copy, or an object that was
// replaced in the master table but left behind here, fails.
template <class Table>
bool TableHolds(const ArvMeta::PlayerInventory& inventory, const Table& table, const char* name) {
  for (const auto& [key, value] : table) {
    if (value == nullptr) return Fail(std::string(name) + " holds a null entry");
    const std::unique_ptr<Item>* stored = inventory.Items.TryGet(value->ItemId);
    if (stored == nullptr || stored->get() != static_cast<const Item*>(value)) {
      return Fail(std::string(name) + " holds an object the master table does not hold under its id");
    }
  }
  return true;
}

// Null is accepted here, unlike in a table, as the player may simply not have that item.
template <class T>
bool ReferenceHolds(const ArvMeta::PlayerInventory& inventory, const T* reference, const char* name) {
  if (reference == nullptr) return true;
  const std::unique_ptr<Item>* stored = inventory.Items.TryGet(reference->ItemId);
  if (stored == nullptr || stored->get() != static_cast<const Item*>(reference)) {
    return Fail(std::string(name) + " is not the object the master table holds");
  }
  return true;
}

// The master table is checked first because the later checks look objects up in it by id. The
// chain stops at the first failure, so one message is printed. A table or single-item reference
// added to the inventory is covered only once it is listed here.
bool InventoryHolds(const ArvMeta::PlayerInventory& inv) {
  for (const auto& [id, item] : inv.Items) {
    if (!item || item->ItemId != id) return Fail("the master table holds an item under another id");
  }
  return TableHolds(inv, inv.Heroes, "Heroes") && TableHolds(inv, inv.Weapons, "Weapons") &&
         TableHolds(inv, inv.Buildings, "Buildings") && TableHolds(inv, inv.Currencies, "Currencies") &&
         TableHolds(inv, inv.Equipment, "Equipment") &&
         TableHolds(inv, inv.ShardsByItemDescriptionId, "ShardsByItemDescriptionId") &&
         TableHolds(inv, inv.ContainersByDescriptionId, "ContainersByDescriptionId") &&
         TableHolds(inv, inv.Offers, "Offers") && TableHolds(inv, inv.SteppedContainers, "SteppedContainers") &&
         TableHolds(inv, inv.GameEvents, "GameEvents") &&
         TableHolds(inv, inv.QuestsListsByItemDescriptionId, "QuestsListsByItemDescriptionId") &&
         TableHolds(inv, inv.HeroSkins, "HeroSkins") && TableHolds(inv, inv.Dummies, "Dummies") &&
         TableHolds(inv, inv.Runes, "Runes") && ReferenceHolds(inv, inv.CoreBuildingItem, "CoreBuildingItem") &&
         ReferenceHolds(inv, inv.StoryMissions, "StoryMissions") &&
         ReferenceHolds(inv, inv.DailyMissionsItem, "DailyMissionsItem") &&
         ReferenceHolds(inv, inv.AccountClientItem, "AccountClientItem") &&
         ReferenceHolds(inv, inv.ShipItem, "ShipItem") && ReferenceHolds(inv, inv.HeroBuildingItem, "HeroBuildingItem") &&
         ReferenceHolds(inv, inv.ContainersBuildingItem, "ContainersBuildingItem") &&
         ReferenceHolds(inv, inv.TowerBuildingItem, "TowerBuildingItem") &&
         ReferenceHolds(inv, inv.AsyncPvpBuildingItem, "AsyncPvpBuildingItem") &&
         ReferenceHolds(inv, inv.AsyncPvpShopBuildingItem, "AsyncPvpShopBuildingItem") &&
         ReferenceHolds(inv, inv.CraftBuildingItem, "CraftBuildingItem") &&
         ReferenceHolds(inv, inv.TaskBuildingItem, "TaskBuildingItem") &&
         ReferenceHolds(inv, inv.RewardedVideoItem, "RewardedVideoItem") &&
         ReferenceHolds(inv, inv.RewardedVideoSteppedContainerItem, "RewardedVideoSteppedContainerItem") &&
         ReferenceHolds(inv, inv.WeaponBuildingItem, "WeaponBuildingItem") &&
         ReferenceHolds(inv, inv.BlackMarketShopBuildingItem, "BlackMarketShopBuildingItem") &&
         ReferenceHolds(inv, inv.AggregatorMissionsBuildingItem, "AggregatorMissionsBuildingItem") &&
         ReferenceHolds(inv, inv.RunesBuildingItem, "RunesBuildingItem");
}

// --- seeds ---

void Frame(Bytes& out, uint8_t kind, const Bytes& body) {
  // The length field has two bytes, low byte first, so a longer body is cut to 65535 bytes. A
  // 300-byte body gets the length bytes 0x2C and 0x01.
  const size_t size = std::min<size_t>(body.size(), 0xFFFF);
  out.push_back(kind);
  out.push_back(uint8_t(size & 0xFF));
  out.push_back(uint8_t(size >> 8));
  out.insert(out.end(), body.begin(), body.begin() + std::ptrdiff_t(size));
}

Bytes Written(Serializer::IDataStruct& model) {
  Serializer::DataWriter writer(Factory());
  model.Serialize(writer);
  return writer.ToArray();
}

// The second argument is the index of the last part, not a count: a push in one part is Part(0, 0,
// ...), and one in three parts ends with Part(2, 2, ...).
Bytes Part(uint8_t part, uint8_t max, Entries entries) {
  Shared::ArvMeta::Items::ItemsUpdate update(part, max, std::move(entries));
  return Written(update);
}

template <class T>
std::unique_ptr<T> Piece(int32_t id, int16_t desc, int16_t level, int32_t hero, std::vector<int32_t> slots,
                         std::vector<std::optional<int32_t>> runes) {
  auto piece = std::make_unique<T>(ItemID(id), desc, level, int16_t(1), hero > 0 ? ItemID(hero) : ItemID::Invalid,
                                   std::nullopt, 0);
  piece->LevelRpgParamInfoIndexes = {0, 0};
  piece->RuneSlotsIndexes = std::move(slots);
  // An empty rune entry is kept as an empty one and not skipped, so the others keep their
  // positions.
  for (const auto& rune : runes) piece->InsertedRunes.push_back(rune ? std::optional<ItemID>(ItemID(*rune)) : std::nullopt);
  return piece;
}

// Items the sample database takes: the warden with a weapon, boots holding
// a circle and a triangle rune and a skin, a loose rune, currencies, the
// two named shops, the rewarded-video box and the campaign building.
Entries SampleEntries() {
  Entries e;
  auto add = [&](std::unique_ptr<Item> item) { e.push_back(ItemUpdateContainer::Add(std::move(item))); };
  // The ids have to agree in both directions: hero 1 names pieces 10 and 30 and skin 20, and each
  // of these names hero 1; boots 30 list runes 60 and 61, and both runes name 30. A changed id
  // must be changed on both sides.
  add(std::make_unique<HeroItem>(ItemID(1), 1, 0, 2, 1, std::vector<ItemID>{ItemID(10), ItemID(30)}, std::nullopt, 0,
                                 ItemID(20)));
  add(Piece<WeaponItem>(10, 201, 1, 1, {}, {}));
  add(Piece<DefaultEquipmentItemClient>(30, 301, 0, 1, {0, 1}, {60, 61}));
  add(std::make_unique<RuneClientItem>(ItemID(60), 401, 2, 1, 0, std::vector<int32_t>{0, 0}, ItemID(30)));
  add(std::make_unique<RuneClientItem>(ItemID(61), 402, 0, 3, 0, std::vector<int32_t>{0, 1}, ItemID(30)));
  add(std::make_unique<RuneClientItem>(ItemID(62), 401, 0, 0, 0, std::vector<int32_t>{0, 0}, std::nullopt));
  add(std::make_unique<HeroSkinClientItem>(ItemID(20), 601, ItemID(1)));
  add(std::make_unique<CurrencyItem>(ItemID(40), 13, 500, 1));
  add(std::make_unique<CurrencyItem>(ItemID(41), 51, 300, 1));
  for (const auto& [id, desc] : {std::pair<int32_t, int16_t>{50, 422}, {51, 147}}) {
    auto shop = std::make_unique<ShopBuildingClient>();
    shop->ItemId = ItemID(id);
    shop->DescId = desc;
    shop->SetGrade(1);
    add(std::move(shop));
  }
  add(std::make_unique<SteppedContainerClientItem>(ItemID(52), 281, 1, std::nullopt, false));
  auto story = std::make_unique<StoryMissionsBuildingItem>();
  story->ItemId = ItemID(53);
  story->DescId = 14;
  story->SetGrade(1);
  auto mission = std::make_unique<Shared::ArvMeta::StoryMissions::StoryMission>();
  mission->MissionUid = "mission.mossbank_ford";
  mission->Stars = 2;
  story->Missions.push_back(std::move(mission));
  add(std::move(story));
  // Nothing above adds this id, so the delete of an unknown item is exercised too.
  e.push_back(ItemUpdateContainer::Delete(ItemID(999)));
  return e;
}

}  // namespace

bool RunMetaPushes(const uint8_t* data, size_t size, MetaPushesOutcome* outcome) {
  MetaPushesOutcome local;
  MetaPushesOutcome& out = outcome != nullptr ? *outcome : local;
  // Cleared first, so that nothing from an earlier input remains in the caller's outcome even when
  // a check below returns early.
  out = MetaPushesOutcome();
  Testing::App::MetaRig rig;
  if (!rig.LoadSample()) return Fail("the sample content does not load from " + Testing::App::MetaRig::SampleContentDir());
  static KeptMetaClient kept;
  std::string failure;
  End* connected = kept.Connected(failure);
  if (connected == nullptr) return Fail(failure);
  End& end = *connected;
  MetaYalProtocol* protocol = end.Declarations();
  ArvMeta::PlayerInventory& inventory = rig.Inventory();
  inventory.Activate(*protocol);
  rig.Data().PlayerDataService().Activate(*protocol);
  inventory.InventoryWasUpdated.Add([&](const std::vector<ArvMeta::UpdatedItem>&) { ++out.Batches; });
  const int32_t itemsUpdated = DeclarationId(*protocol, "ItemsUpdated");
  const size_t declarations = protocol->Declarations().size();
  // The declaration count is a divisor further down, so zero has to be turned away here.
  if (itemsUpdated < 0 || declarations == 0) return Fail("the declaration set lacks ItemsUpdated");

  size_t at = 0;
  bool ok = true;
  while (at < size && out.Frames < MAX_FRAMES) {
    // A frame is a kind byte, a two-byte length with the low byte first, then the body. Length
    // bytes missing at the end of the input count as zero, and the length is cut to what remains:
    // 00 05 00 AA BB announces five body bytes and gets two. Each pass takes at least the kind
    // byte, so the loop ends; a frame with an empty body is still sent.
    const uint8_t kind = data[at++];
    size_t length = 0;
    if (at < size) length = data[at++];
    if (at < size) length |= size_t(data[at++]) << 8;
    length = std::min(length, size - at);
    const uint8_t* body = data + at;
    at += length;
    uint16_t id = uint16_t(itemsUpdated);
    if (kind >= DECLARATION_KIND) {
      const size_t skip = std::min<size_t>(2, length);
      // The number is reduced to a valid index, so any bytes reach some declaration: 05 01 is 261,
      // which with 100 declarations selects 61. A single byte is the number by itself, and an
      // empty body gives 0. What follows the id is the model.
      const uint16_t raw = skip == 2 ? uint16_t(body[0] | (body[1] << 8)) : uint16_t(skip == 1 ? body[0] : 0);
      id = uint16_t(raw % declarations);
      body += skip;
      length -= skip;
    }
    end.Fake().Receive(Envelope(id, body, length));
    ++out.Frames;
    try {
      // Ticking after each frame lets it be handled, and a stop be noticed, before the next one
      // arrives. An exception that comes out is a failure, as the engine is expected to turn bad
      // data into a stop reason.
      end.Tick();
    } catch (const std::exception& e) {
      ok = Fail(std::string("an exception left the tick: ") + e.what());
      break;
    }
    const Transport::StopReasonPtr reason = end.CurrentReasonToStop();
    // A stopped end gets no more frames. The reason is recorded either way, but only one from an
    // unexpected source fails the input.
    if (reason != Transport::StopReason::Void()) {
      if (!ReasonIsTheEngines(reason)) ok = Fail("an unexpected stop reason " + reason->ToString());
      out.Stop = reason->ToString();
      break;
    }
  }
  // Checked after an engine stop as well, since a refused push must not leave the tables out of
  // step. It comes before Deactivate, so it judges the state the frames left.
  if (ok) ok = InventoryHolds(inventory);
  out.Items = inventory.Items.Count();
  // The client end can live on past this call while the rig does not, so both listeners are
  // deactivated first.
  inventory.Deactivate();
  rig.Data().PlayerDataService().Deactivate();
  if (!out.Stop.empty()) kept.Drop();
  return ok;
}

std::vector<std::vector<uint8_t>> MetaPushesSeeds() {
  std::vector<Bytes> seeds;
  {
    Bytes seed;
    Frame(seed, 0, Part(0, 0, SampleEntries()));
    seeds.push_back(seed);
  }
  {
    Entries all = SampleEntries();
    Entries parts[3];
    // Dealing the entries out in turn separates linked items: the hero goes to part 0, its weapon
    // to part 1 and its boots to part 2, so the links are complete only once all three parts are
    // in.
    for (size_t i = 0; i < all.size(); ++i) parts[i % 3].push_back(std::move(all[i]));
    Bytes seed;
    for (uint8_t p = 0; p < 3; ++p) Frame(seed, p, Part(p, 2, std::move(parts[p])));
    seeds.push_back(seed);
  }
  {
    // An unfinished batch that a new part 0 drops, then a batch ended by an
    // empty final part.
    Bytes seed;
    Entries first;
    first.push_back(ItemUpdateContainer::Add(std::make_unique<CurrencyItem>(ItemID(1), 13, 5, 1)));
    Frame(seed, 0, Part(0, 1, std::move(first)));
    Entries second;
    second.push_back(ItemUpdateContainer::Add(std::make_unique<CurrencyItem>(ItemID(2), 51, 6, 1)));
    Frame(seed, 0, Part(0, 1, std::move(second)));
    Frame(seed, 1, Part(1, 1, {}));
    seeds.push_back(seed);
  }
  {
    Entries kinds;
    for (auto& item : MetaTesting::OneOfEachKind(1)) kinds.push_back(ItemUpdateContainer::Add(std::move(item)));
    Bytes seed;
    Frame(seed, 0, Part(0, 0, std::move(kinds)));
    seeds.push_back(seed);
  }
  {
    // The player data notification (its id found by name), then a push.
    MetaYalProtocol names;
    // An index below the declaration count passes the modulo in RunMetaPushes unchanged, so the
    // frame reaches exactly this declaration.
    const int32_t id = DeclarationId(names, "Notifications.UpdatePlayerData");
    Shared::ArvMeta::PlayerData::PlayerDataClient player;
    player.ConnectedOrderId = 3;
    // Low byte first, the order in which RunMetaPushes puts the id together.
    Bytes body = {uint8_t(id & 0xFF), uint8_t(id >> 8)};
    const Bytes model = Written(player);
    body.insert(body.end(), model.begin(), model.end());
    Bytes seed;
    Frame(seed, DECLARATION_KIND, body);
    Frame(seed, 0, Part(0, 0, SampleEntries()));
    seeds.push_back(seed);
  }
  return seeds;
}

}  // namespace Client::Fuzz
