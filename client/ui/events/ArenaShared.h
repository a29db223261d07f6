/*
 * Walks from the current CoreLoopData to the inventory, the arena building, its league, the
 * leaderboard and the item descriptions, and adds small text, timer and widget helpers on top. A
 * missing link yields null, zero or an empty span, so a caller tests one result instead of the
 * whole chain. Nothing is cached here: the pointers are borrowed and fetched anew at each call, so
 * ask again after anything that may replace the inventory or the building.
 */
#pragma once

// What the arena's own sources share (included by them only): the
// inventory's arena parts, the descriptions, texts and timers they show,
// and the rows' plain buttons.

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "client/ui/events/ArenaWindows.h"
#include <algorithm>
#include <utility>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/ItemsService.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/events/AggregatorWindows.h"
#include "client/ui/events/ArenaResultViews.h"
#include "client/ui/events/CoopWindows.h"
#include "client/ui/events/MetaEventsWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"

namespace Client::UI {

using ArvMeta::ArenaTopRows;
using ArvMeta::TopPlayersScrollItemData;
using ArenaRules = ArvMeta::AsyncPvpLeaderBoardExtensions;
using ArvMeta::Inventory::ItemID;
namespace Yal = Shared::CommonData::Yal;

}  // namespace Client::UI

namespace Client::UI::ArenaParts {

constexpr Color ARENA_CLEAR{0, 0, 0, 0};

inline Client::CoreLoop::CoreLoopData* ArenaData() { return Client::CoreLoop::CoreLoopData::Current(); }

inline ArvMeta::PlayerInventory* ArenaInventory() {
  auto* data = ArenaData();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

inline const ArenaRules::Building* ArenaBuilding() {
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  return inventory != nullptr ? inventory->AsyncPvpBuildingItem : nullptr;
}

// Borrowed from the inventory's smart pointer, so it is valid only while that same board stays in
// place. Null covers both no inventory and no board.
inline const ArenaRules::LeaderBoard* ArenaBoard() {
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  return inventory != nullptr ? inventory->AsyncPvpLeaderBoard.get() : nullptr;
}

inline const ArenaRules::League* ArenaCurrentLeague() {
  const ArenaRules::Building* arena = ArenaBuilding();
  return arena != nullptr ? arena->currentLeagueDescription : nullptr;
}

// Needs both the building and its description; with either one absent the result is null, which
// callers treat as an empty league list.
inline const ArenaTopRows::Leagues* ArenaLeagues(const ArenaRules::Building* arena) {
  return arena != nullptr && arena->asyncPvpItemDescription != nullptr ? arena->asyncPvpItemDescription->Leagues
                                                                       : nullptr;
}

// Falls back to 0 when there is no core data or no player data, so callers can compare it with
// record ids without a separate check.
inline int64_t ArenaOwnId() {
  auto* data = ArenaData();
  return data != nullptr && data->PlayerData ? data->PlayerData->PlayerID() : 0;
}

inline const Shared::CommonData::ItemBaseDescription* ArenaDescription(int16_t id) {
  auto* data = ArenaData();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  if (db == nullptr) return nullptr;
  const Shared::CommonData::ItemBaseDescription* found = nullptr;
  return db->Items.TryGetValue(id, found) ? found : nullptr;
}

inline const Yal::HeroItemDescription* ArenaHeroDescription(int16_t id) {
  auto* data = ArenaData();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  const Yal::HeroItemDescription* found = nullptr;
  return db != nullptr && db->Heroes.TryGetValue(id, found) ? found : nullptr;
}

// The test of `id` comes first, so the optional is dereferenced only when it holds a value. No
// skin, no database and an unknown skin all give null.
inline const Yal::HeroSkinItemDescription* ArenaSkinDescription(std::optional<int16_t> id) {
  auto* data = ArenaData();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  const Yal::HeroSkinItemDescription* found = nullptr;
  return id && db != nullptr && db->HeroesSkins.TryGetValue(*id, found) ? found : nullptr;
}

inline std::string ArenaLocalized(const char* term) { return HelperExtension::Localize(term); }

inline std::string ArenaReplace(std::string text, int32_t index, const std::string& value) {
  return Client::Hooks::ReplaceArgument(std::move(text), index, value);
}

// Clamped at zero: a deadline 10 seconds in the past gives a zero span, so a countdown stops there
// and shows no negative time.
inline Shared::SystemTimeSpan ArenaRemainingTo(int32_t seconds) {
  auto* data = ArenaData();
  Shared::SystemTimeSpan left =
      data != nullptr ? data->ServerTime().GetRemainingTime(seconds) : Shared::SystemTimeSpan::Zero();
  return left < Shared::SystemTimeSpan::Zero() ? Shared::SystemTimeSpan::Zero() : left;
}

// `prefix` then the time left in the short dynamic form, built in a pooled
// builder; the label is rewritten only when its text changes.
inline void ArenaCountdown(UIElement* label, const std::string& prefix, const std::string& suffix, int32_t until) {
  if (label == nullptr) return;
  Arv::StringBuilder* b = Arv::StringBuildersPool::Retain();
  b->Append(prefix);
  Arv::StringBuilderExtensions::Append(*b, ArenaRemainingTo(until), true);
  b->Append(suffix);
  // The text is copied out before the builder goes back to the pool, because after Release another
  // user may retain and overwrite it.
  const std::string text = b->ToString();
  Arv::StringBuildersPool::Release(b);
  if (label->text != text) HelperExtension::SetText(label, text);
}

inline ArvVerticalScroll& ArenaList(ArvBaseWindow& window, UIElement& parent, const char* name, Vec2 anchor, Vec2 size) {
  return UITemplates::VerticalList(window, parent, name, anchor, size, 6.0f);
}

// The caller owns the returned button, while the image and caption are children of `parent`. The
// button keeps raw pointers to them, so it has to be dropped no later than the parent element.
inline std::unique_ptr<ArvButton> ArenaRowButton(UIElement& parent, const char* name, Vec2 anchor, Color color) {
  UIElement& e = UITemplates::Image(parent, name, anchor, Vec2{200.0f, 70.0f}, color);
  e.sprite = "UI/button";
  UIElement& caption = UITemplates::Label(e, "caption", Vec2{0.5f, 0.5f}, Vec2{190.0f, 60.0f}, 24);
  caption.textColor = UIColors::black;
  // The caption covers most of the button, so it is taken out of hit testing and presses reach the
  // image beneath it.
  caption.raycastTarget = false;
  auto b = std::make_unique<ArvButton>(e);
  b->captionLabel = &caption;
  b->canvasGroup = &e;
  return b;
}

// Returns the current count and writes the limit to `max`. Both are zeroed first, so a missing
// database or ticket description reads as 0 of 0 and not as leftover values.
inline int32_t ArenaTicketCount(int32_t& max) {
  int32_t current = 0;
  max = 0;
  auto* data = ArenaData();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  const Yal::CurrencyItemDescription* ticket = nullptr;
  if (db != nullptr && db->Currencies.TryGetValue(MainAsyncPvpWindow::TICKET, ticket) && ticket != nullptr) {
    ArvMeta::CurrenciesExtensions::GetCurrentCounts(*ticket, current, max);
  }
  return current;
}

}  // namespace Client::UI::ArenaParts
