/*
 * Turns a player's state into bytes and back, and caches one state object per player id. Get
 * decodes a kept file on first use, Decode checks the whole of it before the rules may use it, and
 * later calls hand out the cached object, which Save writes once the rules have changed it. One
 * Serialize method serves both directions, so the order of its steps is the file format. A file
 * starts with the hash of the model table, which must match before the rest is read.
 */
#include "servers/game/PlayerState.h"

#include <algorithm>

#include "client/app/network/MetaYalProtocol.h"
#include "meta/models/MetaModelNames.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"

namespace Servers::Game {

// A linear search by id. The item lives on the heap, so the pointer outlasts growth of Items, but
// not the removal of its entry.
Item* PlayerState::Find(ItemID id) {
  for (auto& entry : Items) {
    if (entry->Item != nullptr && entry->Item->ItemId == id) return entry->Item.get();
  }
  return nullptr;
}

// The result points into the Story vector itself, so adding a mission to Story can invalidate it.
StoryProgress* PlayerState::StoryOf(const std::string& missionUid) {
  for (StoryProgress& progress : Story) {
    if (progress.MissionUid == missionUid) return &progress;
  }
  return nullptr;
}

// Overwrites whatever id the item came with. With NextItemId at 7 the item becomes 7 and the
// counter 8, which keeps every id below the counter, as Decode demands.
Item& PlayerState::Add(std::unique_ptr<Item> item) {
  item->ItemId = ItemID::DeserializeFrom(NextItemId++);
  Item& kept = *item;
  Items.push_back(ItemUpdateContainer::Update(std::move(item)));
  return kept;
}

bool PlayerState::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(PlayerId);
  dst.Add(NextItemId);
  if (!dst.Add(Items)) return false;
  // The story as parallel lists, one entry per mission.
  std::vector<std::string> acts;
  std::vector<std::string> missions;
  std::vector<uint8_t> stars;
  std::vector<int32_t> completions;
  // Only a writer fills the lists from Story; a reader leaves them empty for the Add calls below
  // to fill.
  if (!dst.isReader()) {
    for (const StoryProgress& progress : Story) {
      acts.push_back(progress.ActUid);
      missions.push_back(progress.MissionUid);
      stars.push_back(progress.Stars);
      completions.push_back(progress.Completions);
    }
  }
  dst.Add(acts);
  dst.Add(missions);
  dst.Add(stars);
  dst.Add(completions);
  if (dst.isReader()) {
    // The lists are indexed together below, so unequal lengths must be refused first.
    if (missions.size() != acts.size() || stars.size() != acts.size() || completions.size() != acts.size()) return false;
    Story.clear();
    for (size_t i = 0; i < acts.size(); ++i) Story.push_back(StoryProgress{acts[i], missions[i], stars[i], completions[i]});
  }
  dst.Add(StartedAct);
  dst.Add(StartedMission);
  dst.Add(TutorialStages);
  // Parts added later, each read only when the kept state goes on: a state
  // kept before them ends where they would start.
  const auto* reader = dynamic_cast<const Serializer::IDataReader*>(&dst);
  // False for a writer, since the cast gives null there, so a write always goes through to the
  // last field. A new field belongs at the very end, behind another such check.
  const auto ended = [reader] { return reader != nullptr && !reader->CanRead(1, 1); };
  if (ended()) {
    StartedDailyChain.clear();
    return true;
  }
  dst.Add(StartedDailyChain);
  if (!StartedDailyChain.empty() && StartedDailyChain.size() != 16) return false;
  if (ended()) return true;
  dst.Add(NextMailId);
  dst.Add(WelcomeMailSent);
  if (!dst.Add(Mail)) return false;
  if (ended()) return true;
  dst.Add(ExpeditionPoint);
  dst.Add(ExpeditionHero);
  dst.Add(ExpeditionRound);
  return ExpeditionPoint >= -1;
}

PlayerStore::PlayerStore(std::optional<Store::StateFolder> folder) : mFolder(std::move(folder)) {
  ::Meta::Common::RegisterMetaModelNames();
  MetaYalProtocol protocol;
  const NewProtocol::ProtocolInfoPtr info = protocol.GetInfo(Network::Core::MetaYalProtocolVersion::TypeHashes());
  mProtocolHash = info->Hash;
  mFactory = std::make_unique<Serializer::RegularModelFactory>(info->FactoryModels);
}

PlayerStore::~PlayerStore() = default;

// The state enters the map only after Decode has succeeded. When Decode throws, nothing is cached
// and no new state takes the damaged one's place, so the next call reads the file again.
PlayerState& PlayerStore::Get(int64_t playerId, bool& made) {
  made = false;
  const auto known = mStates.find(playerId);
  if (known != mStates.end()) return *known->second;
  auto state = std::make_unique<PlayerState>();
  state->PlayerId = playerId;
  std::optional<std::string> bytes = mFolder ? mFolder->Read(NameOf(playerId), STATE_KIND) : std::nullopt;
  if (bytes) {
    state = Decode(*bytes, playerId, mFolder->PathOf(NameOf(playerId)).string());
  } else {
    made = true;
  }
  PlayerState& kept = *state;
  mStates[playerId] = std::move(state);
  return kept;
}

std::unique_ptr<PlayerState> PlayerStore::Decode(const std::string& bytes, int64_t playerId,
                                                 const std::string& path) const {
  auto state = std::make_unique<PlayerState>();
  std::vector<uint8_t> data(bytes.begin(), bytes.end());
  Serializer::DataReader reader(*mFactory, nullptr);
  reader.Reader.Reset(data, 0, -1);
  std::string hash;
  const std::string damaged = "'" + path + "' is damaged: ";
  try {
    reader.Add(hash);
    // Checked before Serialize, because the item bytes that follow can only be read with the table
    // that wrote them.
    if (hash != mProtocolHash) {
      throw Store::StateError("'" + path + "' holds items of other meta models (protocol " + hash +
                              "), not of this client's");
    }
    if (!state->Serialize(reader)) throw Store::StateError(damaged + "its player state does not read");
  } catch (const Store::StateError&) {
    throw;
  } catch (const std::exception& e) {
    throw Store::StateError(damaged + e.what());
  }
  if (state->PlayerId != playerId) {
    throw Store::StateError("'" + path + "' holds the state of player " + std::to_string(state->PlayerId));
  }
  // The rules find items by id and give new ones the next id: a state they
  // could not play on is refused whole rather than played into a worse one.
  std::vector<int32_t> ids;
  for (const auto& entry : state->Items) {
    if (entry == nullptr || entry->UpdateType() != Shared::ArvMeta::Items::ItemUpdateType::Update || entry->Item == nullptr) {
      throw Store::StateError(damaged + "an item entry holds no item");
    }
    const int32_t id = entry->Item->ItemId.mId;
    // With NextItemId at 5 only ids 1 to 4 pass; Add would hand out a kept 5 a second time.
    if (id <= 0 || id >= state->NextItemId) {
      throw Store::StateError(damaged + "item " + std::to_string(id) + " lies outside the ids given (next " +
                              std::to_string(state->NextItemId) + ")");
    }
    ids.push_back(id);
  }
  // Sorting brings equal ids together for adjacent_find: 3, 1, 3 becomes 1, 3, 3.
  std::sort(ids.begin(), ids.end());
  if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) throw Store::StateError(damaged + "an item id is held twice");
  for (const auto& message : state->Mail) {
    if (message == nullptr) throw Store::StateError(damaged + "a mail entry is empty");
  }
  return state;
}

std::string PlayerStore::HashPrefix() const {
  Serializer::DataWriter writer(*mFactory);
  std::string hash = mProtocolHash;
  writer.Add(hash);
  const std::vector<uint8_t> bytes = writer.ToArray();
  return std::string(bytes.begin(), bytes.end());
}

bool PlayerStore::Save(const PlayerState& state, std::string& error) {
  if (!mFolder) return true;
  Serializer::DataWriter writer(*mFactory);
  std::string hash = mProtocolHash;
  writer.Add(hash);
  // Serialize is not const because it also reads; with a writer it leaves the state unchanged.
  // When it fails, the method returns before the folder's file is touched.
  if (!const_cast<PlayerState&>(state).Serialize(writer)) {
    error = "the state of player " + std::to_string(state.PlayerId) + " does not write";
    return false;
  }
  const std::vector<uint8_t> bytes = writer.ToArray();
  return mFolder->Write(NameOf(state.PlayerId), STATE_KIND,
                        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

std::unique_ptr<Item> PlayerStore::Copy(const Item& item) const {
  Serializer::DataWriter writer(*mFactory);
  // The writer takes a unique_ptr, so the caller's item is lent to one. TakeBack releases it on
  // every way out, exceptions included; otherwise the caller's item would be deleted here. It is
  // declared after the pointer and so runs before the pointer's own destructor.
  std::unique_ptr<Item> lent(const_cast<Item*>(&item));
  struct TakeBack {
    std::unique_ptr<Item>& Lent;
    ~TakeBack() { (void)Lent.release(); }
  } takeBack{lent};
  if (!writer.Add(lent)) return nullptr;
  const std::vector<uint8_t> bytes = writer.ToArray();
  Serializer::DataReader reader(*mFactory, nullptr);
  reader.Reader.Reset(bytes, 0, -1);
  std::unique_ptr<Item> copy;
  if (!reader.Add(copy)) return nullptr;
  return copy;
}

}  // namespace Servers::Game
