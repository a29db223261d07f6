#pragma once

// One player's state as the game keeps it between runs: every item the
// player owns (as the meta server sends items), the next free item id, the
// story missions played with their best stars and completions, the story
// mission started and not yet completed, the tutorial stages done and the
// daily mission chain started.
//
// PlayerStore keeps the states of the players who connected, each in the
// state folder ("meta-player-<id>") after every change, written with the
// meta protocol's model table; a state written with another table (other
// item models) is refused as one of another version.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "meta/models/ItemUpdates.h"
#include "meta/models/MailModels.h"
#include "serializer/binary/IDataStruct.h"
#include "serializer/factory/ModelTinyFactory.h"
#include "servers/store/StateFolder.h"

namespace Servers::Game {

using Shared::ArvMeta::Items::Item;
using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::Items::ItemUpdateContainer;

struct StoryProgress {
  std::string ActUid;
  std::string MissionUid;
  uint8_t Stars = 0;
  int32_t Completions = 0;
};

class PlayerState final : public Serializer::IDataStruct {
 public:
  int64_t PlayerId = 0;
  int32_t NextItemId = 1;
  // One Update entry per item.
  std::vector<std::unique_ptr<ItemUpdateContainer>> Items;
  std::vector<StoryProgress> Story;
  std::optional<std::string> StartedAct;
  std::optional<std::string> StartedMission;
  std::vector<int16_t> TutorialStages;
  // The daily mission chain started and not yet completed (its id's 16
  // bytes), empty when none.
  std::vector<uint8_t> StartedDailyChain;
  // The mailbox: the messages not deleted, the next message id, and
  // whether the welcome mail went out. A state kept before the mailbox
  // existed reads with an empty one.
  std::vector<std::unique_ptr<::Meta::Common::Yal::MailMessages::MailMessageClient>> Mail;
  int32_t NextMailId = 1;
  bool WelcomeMailSent = false;
  // The expedition started and not yet completed: its map point (-1 for
  // none), the hero sent and the round it was started in (the building's
  // NextGenerateTime then). A state kept before expeditions reads with none.
  int32_t ExpeditionPoint = -1;
  int32_t ExpeditionHero = 0;
  int32_t ExpeditionRound = 0;

  Item* Find(ItemID id);
  template <class T>
  T* FindFirst() {
    for (auto& entry : Items) {
      if (auto* typed = dynamic_cast<T*>(entry->Item.get())) return typed;
    }
    return nullptr;
  }
  // The progress of a mission; null when it was never completed.
  StoryProgress* StoryOf(const std::string& missionUid);
  // Gives the item the next id and keeps it; the item.
  Item& Add(std::unique_ptr<Item> item);

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class PlayerStore {
 public:
  static constexpr const char* STATE_KIND = "meta-player";

  // `folder`: none keeps the states in memory only.
  explicit PlayerStore(std::optional<Store::StateFolder> folder);
  ~PlayerStore();

  // The player's state, read from the folder the first time; a new one
  // (nothing kept yet) when `made` says so. A StateError when the kept one
  // cannot be taken.
  PlayerState& Get(int64_t playerId, bool& made);
  // The state of player `playerId` from the bytes of its file (`path`
  // names it in errors): a StateError when they were written with other
  // item models, do not read, hold another player, or hold items the
  // rules could not keep playing on (an entry without an item, an item id
  // twice or at or past the next free id, an empty mail entry).
  std::unique_ptr<PlayerState> Decode(const std::string& bytes, int64_t playerId, const std::string& path) const;
  // The bytes every state of this store starts with: the hash of the
  // item models it is written with.
  std::string HashPrefix() const;
  // Writes the player's state; false with the reason in `error`.
  bool Save(const PlayerState& state, std::string& error);

  // Copies of items as the meta protocol carries them.
  std::unique_ptr<Item> Copy(const Item& item) const;

  // Callers hold it around Get, their changes and Save.
  std::mutex& Lock() { return mLock; }

 private:
  std::string NameOf(int64_t playerId) const { return "meta-player-" + std::to_string(playerId); }

  std::optional<Store::StateFolder> mFolder;
  std::string mProtocolHash;
  std::unique_ptr<Serializer::RegularModelFactory> mFactory;
  std::mutex mLock;
  std::map<int64_t, std::unique_ptr<PlayerState>> mStates;
};

}  // namespace Servers::Game
