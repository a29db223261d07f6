#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/IWithLevelExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/SubServices.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "client/ui/store/RewardedVideo.h"
#include "core/NumberText.h"
#include "devtools/cheats/CheatPages.h"
#include "log/Log.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/ItemUpdates.h"
#include "platform/prefs/Preferences.h"

namespace Devtools::Cheats {

namespace {

using Client::Network::MetaProtocol;
using Shared::ArvMeta::Items::ItemID;

ArvMeta::PlayerInventory* CheatsInventory() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

const Shared::CommonData::Yal::ItemsDescriptions* CheatsDatabase() {
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->ItemsDescriptions() : nullptr;
}

CheatList MakeList() { return std::make_shared<std::vector<CheatElement>>(); }

// An entry that opens a page built when it is clicked.
CheatElement PageEntry(LobbyCheatsWindow& w, const std::string& name, const std::string& pathName,
                       CheatList (*build)(LobbyCheatsWindow&)) {
  return CheatElement(name, [&w, pathName, build] { w.PushNewCheats(build(w), pathName); });
}

CheatElement InputEntry(LobbyCheatsWindow& w, const std::string& name, const std::string& command) {
  return CheatElement(name, [&w, command] { ServerCheats::ShowInputField(w, command); });
}

template <class Descriptions, class Items>
void GiveMissing(const Descriptions& descriptions, const Items& items) {
  ArvMeta::PlayerInventory* inventory = CheatsInventory();
  if (inventory == nullptr) return;
  inventory->silent = true;
  auto pending = std::make_shared<int32_t>(0);
  for (const auto& [id, description] : descriptions) {
    if (description == nullptr) continue;
    bool owned = false;
    for (const auto& [itemId, item] : items) owned = owned || (item != nullptr && item->DescId == id);
    if (owned) continue;
    ++*pending;
    auto done = [pending] {
      --*pending;
      if (ArvMeta::PlayerInventory* inv = CheatsInventory()) inv->silent = *pending > 0;
    };
    if (!ServerCheats::SendCheat("giveitem " + std::to_string(id) + " 1", done, done)) done();
  }
}

}  // namespace

bool ServerCheats::SendCheat(const std::string& cmd) {
  return SendCheat(
      cmd, [cmd] { Shared::Log::d("Meta cheat '{0}' succeeded", cmd); },
      [cmd] { Shared::Log::e("Meta cheat '{0}' failed", cmd); });
}

bool ServerCheats::SendCheat(const std::string& cmd, std::function<void()> onSuccess, std::function<void()> onFail) {
  MetaYalProtocol* protocol = MetaProtocol::IsConnected() ? MetaProtocol::Protocol() : nullptr;
  if (protocol == nullptr) {
    Shared::Log::e("Meta cheat '{0}' not sent: no meta connection", cmd);
    return false;
  }
  Shared::Protocol::CheatData request(cmd);
  if (!request.validate()) {
    Shared::Log::e("Meta cheat '{0}' not sent: a command has 1 to {1} characters", cmd,
                   Shared::Protocol::CheatData::MAX_LENGTH);
    return false;
  }
  protocol->Cheat.Request(
      request, [onSuccess = std::move(onSuccess)](NewProtocol::IRequestSuccess<Shared::ArvMeta::EmptyResponse>&) {
        if (onSuccess) onSuccess();
      },
      [onFail = std::move(onFail)](NewProtocol::IRequestFail&) {
        if (onFail) onFail();
      });
  return true;
}

void ServerCheats::ShowInputField(LobbyCheatsWindow& cheatWindow, const std::string& targetCheat) {
  cheatWindow.ShowInputField([](const std::string& cmd) { SendCheat(cmd); }, targetCheat, {});
}

CheatElement ServerCheats::Get(LobbyCheatsWindow& cheatWindow) {
  return PageEntry(cheatWindow, "Meta cheats", "Meta cheats", &ServerCheats::GetElements);
}

CheatList ServerCheats::GetElements(LobbyCheatsWindow& w) {
  CheatList list = MakeList();
  list->push_back(PageEntry(w, "Give items", "Give items", &GetGiveItems));
  CheatRoots::AddEntry("PvP cheats", w, *list);
  list->push_back(GameEventsCheats::Get(w));
  list->push_back(PageEntry(w, "Fake Ships", "Fake Ships", &FakeShips));
  list->push_back(CheatElement("Complete Story Missions", [] { CompleteStoryMissions(); }));
  list->push_back(CheatElement("Complete Daily Missions", [&w] { CompleteDailyMissions(w); }));
  list->push_back(InputEntry(w, "Hero Levelup", "herolevelup <heroDescId> <levelsCount>"));
  list->push_back(InputEntry(w, "Generate daily missions", "generatedailymissions"));
  list->push_back(CheatElement("Rename", [&w] {
    w.ShowInputField(
        [](const std::string& name) {
          ArvMeta::PlayerInventory* inventory = CheatsInventory();
          if (inventory == nullptr || inventory->ItemsService().Accounts() == nullptr) {
            Shared::Log::e("Rename '{0}' not sent: no inventory", name);
            return;
          }
          inventory->ItemsService().Accounts()->Rename(name, {});
        },
        "NewName", {});
  }));
  list->push_back(PageEntry(w, "Offers", "Offers", &GetOfferCheats));
  list->push_back(PageEntry(w, "PayKarma", "Pay Karma", &PayKarmaMenu));
  list->push_back(InputEntry(w, "Async pvp add points", "asyncpvpvarenaaddpoints <count>"));
  list->push_back(PageEntry(w, "Social Networks", "Social Networks", &GetSocialNetworks));
  list->push_back(InputEntry(w, "Speed up timers", "speeduptimers <minutes>"));
  list->push_back(PageEntry(w, "Building Grade up", "Building Grade up", &GetBuildingsGradeup));
  list->push_back(CheatElement("Disconnect", [] {
    if (auto* p = MetaProtocol::Instance()) {
      (void)p;
      MetaProtocol::Shutdown();
    }
  }));
  list->push_back(CheatElement("Print Ad Id", [] { PrintAdId(); }));
  list->push_back(CheatElement("Video Ad", [&w] { ShowVideoAd(w); }));
  list->push_back(CheatElement("OfferWall", [] { Client::UI::IronSourceHelper::Instance().ShowOfferwall(); }));
  list->push_back(PageEntry(w, "Player State", "Player State", &PlayerStateMenu));
  list->push_back(PageEntry(w, "Set daily chain complete count", "Set count", &GetDaily));
  list->push_back(InputEntry(w, "Add days to offers history", "adddaystohistory <days>"));
  return list;
}

CheatList ServerCheats::GetGiveItems(LobbyCheatsWindow& w) {
  CheatList list = MakeList();
  list->push_back(CheatElement("Give All", [] { GiveAll(); }));
  list->push_back(CheatElement("Give All Currencies", [] { GiveAllCurrencies(); }));
  list->push_back(CheatElement("Give All Heroes", [] { GiveAllHeroes(); }));
  list->push_back(CheatElement("Give All Heroes Shards", [] { GiveAllHeroesShards(); }));
  list->push_back(CheatElement("Give All Equipment", [] { GiveAllEquipment(); }));
  list->push_back(CheatElement("Give All Runes", [] { GiveAllRunes(); }));
  list->push_back(CheatElement("Give All Skins", [] { GiveAllSkins(); }));
  list->push_back(InputEntry(w, "Soft", "giveitem 13 50000"));
  list->push_back(InputEntry(w, "Hard", "giveitem 12 15000"));
  list->push_back(CheatElement("Exp", [&w] { ShowInputField(w, ExpCommand()); }));
  list->push_back(InputEntry(w, "Hero Exp", "giveitem 217 1000"));
  list->push_back(InputEntry(w, "Rubedo", "giveitem 58 15000"));
  list->push_back(InputEntry(w, "Dust", "giveitem 57 15000"));
  list->push_back(InputEntry(w, "Free chest", "giveitem 90 1"));
  list->push_back(InputEntry(w, "Premium chest", "giveitem 91 1"));
  list->push_back(InputEntry(w, "Base", "giveitem <id> <cnt>"));
  return list;
}

std::string ServerCheats::ExpCommand() {
  int32_t amount = 0;
  ArvMeta::PlayerInventory* inventory = CheatsInventory();
  const auto* account = inventory != nullptr ? inventory->AccountClientItem : nullptr;
  const auto* levels = account != nullptr ? dynamic_cast<const Shared::CommonData::Yal::IWithLevels*>(
                                                 account->accountItemDescription)
                                           : nullptr;
  if (levels != nullptr && !ArvMeta::IWithLevelExtensions::IsMaxLevel(*account, *levels)) {
    const auto* next = ArvMeta::IWithLevelExtensions::GetNextLevelData(*account, *levels);
    if (next != nullptr && next->Price != nullptr && !next->Price->Items().empty()) {
      amount = next->Price->Items().front()->Count;
    }
  }
  return "giveitem 48 " + std::to_string(amount);
}

void ServerCheats::GiveAll() {
  GiveAllCurrencies();
  GiveAllHeroes();
  GiveAllHeroesShards();
  GiveAllHeroesSkins();
  GiveAllEquipment();
  GiveAllSkins();
  GiveAllRunes();
}

void ServerCheats::GiveAllCurrencies() {
  for (int32_t id : {13, 12, 636, 57}) SendCheat("giveitem " + std::to_string(id) + " 9999999");
}

void ServerCheats::GiveAllHeroes() {
  const auto* db = CheatsDatabase();
  ArvMeta::PlayerInventory* inventory = CheatsInventory();
  if (db != nullptr && inventory != nullptr) GiveMissing(db->Heroes, inventory->Heroes);
}

void ServerCheats::GiveAllEquipment() {
  const auto* db = CheatsDatabase();
  ArvMeta::PlayerInventory* inventory = CheatsInventory();
  if (db != nullptr && inventory != nullptr) GiveMissing(db->Equipments, inventory->Equipment);
}

void ServerCheats::GiveAllSkins() {
  const auto* db = CheatsDatabase();
  ArvMeta::PlayerInventory* inventory = CheatsInventory();
  if (db != nullptr && inventory != nullptr) GiveMissing(db->HeroesSkins, inventory->HeroSkins);
}

void ServerCheats::GiveAllHeroesShards() {
  const auto* db = CheatsDatabase();
  if (db == nullptr) return;
  for (const auto& [id, hero] : db->Heroes) {
    if (hero == nullptr) continue;
    const auto* shard = ArvMeta::ItemsExtensions::GetShardItemDescription(*hero);
    if (shard != nullptr) SendCheat("giveitem " + std::to_string(shard->Id) + " 9999999");
  }
}

void ServerCheats::GiveAllHeroesSkins() {
  const auto* db = CheatsDatabase();
  if (db == nullptr) return;
  for (const auto& [id, skin] : db->HeroesSkins) {
    if (skin != nullptr) SendCheat("giveitem " + std::to_string(id) + " 1");
  }
}

void ServerCheats::GiveAllRunes() {
  const auto* db = CheatsDatabase();
  if (db == nullptr) return;
  for (const auto& [id, rune] : db->Runes) {
    if (rune == nullptr) continue;
    for (size_t g = 0; g < rune->grades.size(); ++g) {
      SendCheat("giveitem " + std::to_string(id) + " 1 " + std::to_string(g));
    }
  }
}

void ServerCheats::CompleteStoryMissions() { SendCheat("completeallstory"); }

// This platform gives no advertising identifier: the request is the
// unsupported one.
void ServerCheats::PrintAdId() { Shared::Log::e("Not supported!"); }

void ServerCheats::ShowVideoAd(LobbyCheatsWindow& cheatWindow) {
  cheatWindow.ShowInputField([](const std::string& text) { SubmitVideoAd(text); }, "", {});
}

bool ServerCheats::SubmitVideoAd(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text + " ") {
    if (c == ' ' || c == '\t') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (parts.empty()) {
    Shared::Log::e("Video Ad: no placement given");
    return false;
  }
  Client::Hooks::RewardedVideoContext context;
  std::string placement = "chest_step";
  int32_t index = 0;
  if (Client::UI::RewardedVideoKeys::TryResolveId(parts[0], index)) {
    placement = text;
  } else {
    index = 0;
  }
  context.PlacementIndex = index;
  // The item ids that follow: a part that is given must be a number.
  auto id = [&parts](size_t at, const char* what, std::optional<ItemID>& out) {
    out.reset();
    if (parts.size() <= at) return true;
    int32_t value = 0;
    if (!Shared::Numeric::TryParseInt32(parts[at], value)) {
      Shared::Log::e("Video Ad: the {0} '{1}' is not a number", what, parts[at]);
      return false;
    }
    out = ItemID(value);
    return true;
  };
  std::optional<ItemID> building, task;
  if (!id(1, "item id", building) || !id(2, "hero task id", task)) return false;
  context.BuildingItemId = building.value_or(ItemID::Invalid);
  context.HeroTaskId = task.value_or(ItemID::Invalid);
  // A quest is named by its id text, not a number.
  if (parts.size() > 3) context.QuestId = parts[3];
  Client::UI::IAdMediationService* service = Client::UI::IronSourceHelper::Service();
  const bool available = service != nullptr && service->IsRewardedVideoAvailable();
  const bool capped = service != nullptr && service->IsRewardedVideoPlacementCapped(placement);
  Shared::Log::e("Placement: {0}", placement);
  Shared::Log::e("Is available: {0} Is Capped: {1}", available ? "True" : "False", capped ? "True" : "False");
  Client::UI::IronSourceHelper::Instance().ShowRewardVideo(context, {});
  return true;
}

CheatList ServerCheats::FakeShips(LobbyCheatsWindow&) {
  CheatList list = MakeList();
  const auto* db = CheatsDatabase();
  if (db == nullptr) return list;
  for (const auto& [id, ship] : db->Ships) {
    if (ship == nullptr) continue;
    const int16_t descId = id;
    list->push_back(CheatElement(ship->Name().value_or(""), [descId] {
      ArvMeta::PlayerInventory* inventory = CheatsInventory();
      if (inventory == nullptr) return;
      auto item = std::make_unique<ArvMeta::Inventory::ShipClientItem>();
      item->ItemId = ItemID(-1);
      item->DescId = descId;
      std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> updates;
      updates.push_back(Shared::ArvMeta::Items::ItemUpdateContainer::Update(std::move(item)));
      inventory->OnItemsUpdated(updates);
    }));
  }
  return list;
}

CheatList ServerCheats::GetOfferCheats(LobbyCheatsWindow& w) {
  CheatList list = MakeList();
  list->push_back(InputEntry(w, "Give offer", "giveoffer <offer_id>"));
  list->push_back(CheatElement("Drop inactive offers", [] { SendCheat("dropoffers"); }));
  return list;
}

CheatList ServerCheats::PayKarmaMenu(LobbyCheatsWindow& w) {
  CheatList list = MakeList();
  list->push_back(InputEntry(w, "Change pay karma", "paykarma_change 10"));
  list->push_back(CheatElement("Get pay karma", [&w] {
    MetaYalProtocol* protocol = MetaProtocol::IsConnected() ? MetaProtocol::Protocol() : nullptr;
    if (protocol == nullptr) {
      Shared::Log::e("Error getting karma count");
      return;
    }
    protocol->GetPayKarmaCount.Request(
        Shared::ArvMeta::EmptyRequest::Instance(),
        [&w](NewProtocol::IRequestSuccess<Shared::Protocol::ObjectValueInt>& success) {
          const auto* value = success.Response();
          w.ShowInputField({}, std::to_string(value != nullptr ? value->value : 0), {});
        },
        [](NewProtocol::IRequestFail&) { Shared::Log::e("Error getting karma count"); });
  }));
  return list;
}

CheatList ServerCheats::GetSocialNetworks(LobbyCheatsWindow& w) {
  CheatList list = MakeList();
  list->push_back(InputEntry(w, "All", "unbind all"));
  list->push_back(InputEntry(w, "GameCenter (no bind)", "unbind gc"));
  list->push_back(InputEntry(w, "GooglePlay (no bind)", "unbind gp"));
  list->push_back(InputEntry(w, "Facebook (no bind)", "unbind fb"));
  return list;
}

CheatList ServerCheats::GetBuildingsGradeup(LobbyCheatsWindow&) {
  CheatList list = MakeList();
  ArvMeta::PlayerInventory* inventory = CheatsInventory();
  if (inventory == nullptr) return list;
  // Listed and sent only while the building can still grade up.
  auto gradable = [](ItemID itemId) -> const Shared::ArvMeta::Items::BuildingItem* {
    ArvMeta::PlayerInventory* inv = CheatsInventory();
    if (inv == nullptr) return nullptr;
    for (const auto& [id, building] : inv->Buildings) {
      if (building == nullptr || building->ItemId != itemId) continue;
      const auto* d = dynamic_cast<const Shared::CommonData::Yal::BuildingItemDescription*>(
          ArvMeta::ItemsExtensions::TryGetDescription(building->DescId));
      if (d == nullptr || building->Grade() == 0 || building->Grade() == ArvMeta::IWithGradesExtensions::GetMaxGrade(*d)) {
        return nullptr;
      }
      return building;
    }
    return nullptr;
  };
  for (const auto& [id, building] : inventory->Buildings) {
    if (building == nullptr || gradable(building->ItemId) == nullptr) continue;
    const auto* d = ArvMeta::ItemsExtensions::TryGetDescription(building->DescId);
    const ItemID itemId = building->ItemId;
    list->push_back(CheatElement(d != nullptr ? d->GetTag().value_or("") : "", [itemId, gradable] {
      if (gradable(itemId) == nullptr) {
        Shared::Log::e("Building {0} can no longer grade up", itemId.ToString());
        return;
      }
      SendCheat("gradeup " + itemId.ToString());
    }));
  }
  return list;
}

std::string ServerCheats::PlayerStateKey(int32_t slot) { return "PlayerState" + std::to_string(slot - 1); }

CheatList ServerCheats::PlayerStateMenu(LobbyCheatsWindow& w) {
  CheatList list = MakeList();
  list->push_back(PageEntry(w, "Get State", "Get State Menu", &PlayerGetStateMenu));
  list->push_back(PageEntry(w, "Set State", "Set State Menu", &PlayerSetStateMenu));
  return list;
}

CheatList ServerCheats::PlayerGetStateMenu(LobbyCheatsWindow& w) {
  CheatList list = MakeList();
  auto request = [](std::function<void(const std::string&)> then) {
    MetaYalProtocol* protocol = MetaProtocol::IsConnected() ? MetaProtocol::Protocol() : nullptr;
    if (protocol == nullptr) {
      Shared::Log::e("Error getting state");
      return;
    }
    protocol->GetState.Request(
        Shared::ArvMeta::EmptyRequest::Instance(),
        [then](NewProtocol::IRequestSuccess<Shared::Meta::Common::CheatPlayerState>& success) {
          const auto* s = success.Response();
          then(s != nullptr ? s->State : std::string());
        },
        [](NewProtocol::IRequestFail&) { Shared::Log::e("Error getting state"); });
  };
  list->push_back(CheatElement("Log State", [&w, request] {
    request([&w](const std::string& state) { w.ShowInputField({}, state, {}); });
  }));
  for (int32_t slot = 1; slot <= 3; ++slot) {
    std::string name = "Save State " + std::to_string(slot);
    if (!Platform::Prefs::Preferences().GetString(PlayerStateKey(slot), "").empty()) name += "+";
    list->push_back(CheatElement(name, [&w, request, slot] {
      request([&w, slot](const std::string& state) {
        Platform::Prefs::Preferences().SetString(PlayerStateKey(slot), state);
        w.PopOldCheats();
      });
    }));
  }
  return list;
}

CheatList ServerCheats::PlayerSetStateMenu(LobbyCheatsWindow& w) {
  CheatList list = MakeList();
  for (int32_t slot = 1; slot <= 3; ++slot) {
    if (Platform::Prefs::Preferences().GetString(PlayerStateKey(slot), "").empty()) continue;
    list->push_back(CheatElement("State " + std::to_string(slot) + " CLEAR", [&w, slot] {
      Platform::Prefs::Preferences().SetString(PlayerStateKey(slot), "");
      w.PopOldCheats();
      w.PushNewCheats(PlayerSetStateMenu(w), "Set State Menu");
    }));
  }
  return list;
}

CheatList ServerCheats::GetDaily(LobbyCheatsWindow& w) {
  CheatList list = MakeList();
  ArvMeta::PlayerInventory* inventory = CheatsInventory();
  const auto* daily = inventory != nullptr ? inventory->DailyMissionsItem : nullptr;
  if (daily == nullptr || !daily->MissionsChains().has_value()) return list;
  for (const auto& chain : *daily->MissionsChains()) {
    if (chain == nullptr) continue;
    list->push_back(InputEntry(w, "Chain Id=" + std::to_string(chain->ChainDescId()),
                               "setcompletedcount " + chain->ChainId().ToString() + " <count>"));
  }
  return list;
}

}  // namespace Devtools::Cheats
