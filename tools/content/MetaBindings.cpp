/*
 * Reads the meta records (items, prices, requirements, quests, events and their containers) from
 * source folders by means of field tables. A record of fixed class gets its table from
 * Binding<T>::Get; a field that holds a base class goes to a ValueReader, which looks at the
 * folder's Kind, makes the matching class and fills it. The two call each other through ReadValue,
 * since a field is read by the type of its member, so one call on an outer container walks the
 * tree below it. Tables are built on first use and then shared; an unknown name or kind throws
 * through Context::Fail.
 */
#include "tools/content/MetaBindings.h"

#include <functional>

namespace Tools::Content {

namespace {

using Shared::CommonData::ItemBaseDescription;

// Id and Tag of every id-and-tag record.
template <class R>
Fields<R>& BaseFields(Fields<R>& f) {
  // F deduces the member's owner apart from R, so &R::Id also works where Id is declared in a base
  // class of R. The same table is handed back, which lets callers go on chaining and lets a helper
  // such as ItemFields build on this one.
  return f.F("Id", &R::Id).F("Tag", &R::Tag);
}

// The texts and icons of an item (kept behind the description's own access).
template <class R>
Fields<R>& ItemFields(Fields<R>& f) {
  // Adds Id and Tag to the same table; the result is not needed because f itself is changed. The
  // place of an entry has no effect on reading, as Fields::Read walks the folder's children in
  // source order and looks each one up by name.
  BaseFields(f);
  // Copied into each reader below, since the readers stay in a table that outlives this call. A
  // capture by reference would then point at a dead local.
  auto text = [](const SourceNode& n, Context& c) {
    std::string v;
    ReadValue(n, v, c);
    return v;
  };
  return f
      .Custom("Name", [text](const SourceNode& n, R& r, Context& c) {
        // SetTexts takes name and description together, so the reader of one passes back the
        // current value of the other. With Name "Sword" followed by Description "Sharp", the first
        // call gets "Sword" and the description the record had, the second gets "Sword" and
        // "Sharp". The reverse order ends the same, and a folder with one of the two leaves the
        // other as it was.
        Yal::ItemBaseDescriptionAccess::SetTexts(r, text(n, c), r.Description());
      })
      .Custom("Description", [text](const SourceNode& n, R& r, Context& c) {
        Yal::ItemBaseDescriptionAccess::SetTexts(r, r.Name(), text(n, c));
      })
      .Custom("Icon", [text](const SourceNode& n, R& r, Context& c) { r.SetIcon(text(n, c)); })
      .Custom("SmallIcon", [text](const SourceNode& n, R& r, Context& c) { r.SetSmallIcon(text(n, c)); })
      .Custom("HideInDrop", [](const SourceNode& n, R& r, Context& c) {
        // Read into a local because SetHidden takes two flags at once. The second is passed back
        // as the record holds it, so this field changes the drop flag alone. The bool reader
        // ignores case and accepts, for example, "on", "1" and "TRUE" for true.
        bool hide = false;
        ReadValue(n, hide, c);
        Yal::ItemBaseDescriptionAccess::SetHidden(r, hide, r.HideInRewardPreview());
      });
}

template <class R>
Fields<R>& LevelFields(Fields<R>& f) {
  // The part that item levels, equipment levels, rune levels, rune grades and, through
  // BuildingLevelFields, building levels have in common. An entry added here is accepted in all of
  // those folders, and each R must then have a member of that name, or its table does not compile.
  return f.F("DropItems", &R::DropItems).F("Time", &R::Time).F("Price", &R::Price);
}

template <class R>
Fields<R>& BuildingLevelFields(Fields<R>& f) {
  LevelFields(f);
  return f.F("BuildingAsset", &R::BuildingAsset).F("HeroSlots", &R::HeroSlots);
}

template <class R>
Fields<R>& BuildingFields(Fields<R>& f) {
  // Grades is not among these entries because its member differs by class: mBuildingGrades,
  // CraftBuildingGrades or MineBuildingGrades, and the aggregator building binds none. StartGrade
  // is the name the sources write, while mBuildingStartGrade is the member it fills; the two need
  // not match.
  ItemFields(f);
  return f.F("Text", &R::Text).F("Position", &R::Position).F("StartGrade", &R::mBuildingStartGrade).F("ButtonText", &R::ButtonText);
}

template <class R>
Fields<R> DefaultBuildingFields() {
  // Returned by value, so each caller owns its copy: DefaultBuilding keeps it as it stands, and
  // buildings with more fields add theirs before they store it. The stored tables are const and
  // could not be added to afterwards.
  Fields<R> f;
  BuildingFields(f);
  f.F("Grades", &R::mBuildingGrades);
  return f;
}

template <class R>
Fields<R> EquipmentFields() {
  // Shared by plain equipment and weapons. As a template it makes readers for the R it is given;
  // the weapon's table could not be had by copying the plain equipment's, whose readers take
  // another record class.
  Fields<R> f;
  ItemFields(f);
  f.F("HeroClassDescId", &R::HeroClassDescId)
      .F("EquipmentTypeDescId", &R::EquipmentTypeDescId)
      .F("EquipmentRarityDescId", &R::EquipmentRarityDescId)
      .F("Levels", &R::mLevels)
      .F("Grades", &R::mGrades)
      .F("StartGrade", &R::mStartGrade)
      .F("Order", &R::Order)
      .F("MainRpgParameterDescriptionId", &R::MainRpgParameterDescriptionId)
      .F("LevelsRpgParamTableDescId", &R::LevelsRpgParamTableDescId)
      .F("RuneSlots", &R::RuneSlots);
  return f;
}

// One item class: its fields and how it is made.
struct ItemKind {
  // The text the sources write under Kind; the item reader compares it exactly, so case counts.
  // The pointer is kept and not the characters, so a name must be a string literal or live as long
  // as the list.
  const char* Name;
  std::function<std::unique_ptr<ItemBaseDescription>(const SourceNode&, Context&)> Read;
};

// Ties a Kind name to a record class and its table. The getter must return a table of the same R,
// so with R spelled out, as ItemKinds does, pairing a class with another class's table is refused
// when this is compiled.
template <class R>
ItemKind Kind(const char* name, const Fields<R>& (*fields)()) {
  // The getter is captured, not its table, so making the list of kinds builds no field table; that
  // happens when the first item of the kind is read. Later calls return the same static table.
  return ItemKind{name, [fields](const SourceNode& node, Context& c) {
                    auto record = std::make_unique<R>();
                    // The record is filled while its type is still R, as the table's readers need
                    // an R and not the base class. Should a reader throw, the unique_ptr frees the
                    // half-filled record and the caller's field keeps its old value.
                    fields().Read(node, *record, c);
                    return std::unique_ptr<ItemBaseDescription>(std::move(record));
                  }};
}

template <class R>
const Fields<R>& Plain() {
  static const Fields<R> f = [] {
    Fields<R> fields;
    ItemFields(fields);
    return fields;
  }();
  return f;
}

const Fields<Yal::HeroItemDescription>& HeroFields() {
  using R = Yal::HeroItemDescription;
  // The lambda runs once, at the first call, and its result initialises the const static; the
  // language guarantees this for concurrent callers too. Adding the entries in the function's own
  // body would repeat them on each call. The getters below use the same pattern or start from a
  // function that returns a finished table.
  static const Fields<R> f = [] {
    Fields<R> fields;
    // Ref treats HeroDescId by the tag of its node: a "str" node is looked up by name in
    // Context::Units, any other is read by the member's type. So a "str" node holding 12 means a
    // unit description called "12", not the id 12, and an unknown name stops the compile with "no
    // unit description named ...".
    ItemFields(fields)
        .Ref("HeroDescId", &R::HeroDescId, &Context::Units, "unit description")
        .F("HeroRarityDescId", &R::HeroRarityDescId)
        .F("HeroClassDescIds", &R::HeroClassDescIds)
        .F("Grades", &R::mGrades)
        .F("Levels", &R::mLevels)
        .F("StartGrade", &R::mStartGrade)
        .F("DefaultWeaponItemDescriptionId", &R::DefaultWeaponItemDescriptionId)
        .F("Order", &R::Order)
        .F("LevelsRpgParamTableDescId", &R::LevelsRpgParamTableDescId)
        .F("GradesRpgParamTableDescId", &R::GradesRpgParamTableDescId)
        .F("HeroesSkinsDescIds", &R::HeroesSkinsDescIds);
    return fields;
  }();
  return f;
}

const Fields<Yal::WeaponItemDescription>& WeaponFields() {
  using R = Yal::WeaponItemDescription;
  static const Fields<R> f = [] {
    // Starts from a fresh set of the equipment entries, so a weapon folder takes everything an
    // equipment folder takes plus these four. Anything added to EquipmentFields reaches both
    // kinds.
    Fields<R> fields = EquipmentFields<R>();
    fields.F("Screenshot", &R::Screenshot)
        .F("MainAbility", &R::MainAbility)
        .F("WeaponAsset", &R::WeaponAsset)
        .F("WeaponPreviewAsset", &R::WeaponPreviewAsset);
    return fields;
  }();
  return f;
}

const Fields<Yal::EquipmentItemDescription>& PlainEquipmentFields() {
  static const Fields<Yal::EquipmentItemDescription> f = EquipmentFields<Yal::EquipmentItemDescription>();
  return f;
}

const Fields<Yal::RuneDescription>& RuneFields() {
  using R = Yal::RuneDescription;
  static const Fields<R> f = [] {
    Fields<R> fields;
    // The strings are what the sources write and the pointers are what gets filled; they need not
    // agree in case, as with Grades and grades or PerkId and perkId. Renaming a member leaves the
    // sources valid, while changing a string makes each source that uses the old name fail with
    // "no field".
    ItemFields(fields)
        .F("Grades", &R::grades)
        .F("StartGrade", &R::StartGrade)
        .F("PerkId", &R::perkId)
        .F("MainRpgParameter", &R::MainRpgParameter)
        .F("Order", &R::Order);
    return fields;
  }();
  return f;
}

const Fields<Yal::HeroSkinItemDescription>& SkinFields() {
  using R = Yal::HeroSkinItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields;
    // These ids are bound with F and so go through their type's reader; no name table is
    // consulted, unlike the hero's HeroDescId.
    ItemFields(fields)
        .F("UnitSkinId", &R::UnitSkinId)
        .F("RarityDescId", &R::RarityDescId)
        .F("ShardItemDescId", &R::ShardItemDescId)
        .F("StoreItemId", &R::StoreItemId)
        .F("RpgParamsChange", &R::RpgParamsChange);
    return fields;
  }();
  return f;
}

const Fields<Yal::HeroShardItemDescription>& HeroShardFields() {
  using R = Yal::HeroShardItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields;
    ItemFields(fields).F("HeroItemDescId", &R::HeroItemDescId);
    return fields;
  }();
  return f;
}

const Fields<Yal::CurrencyItemDescription>& CurrencyFields() {
  using R = Yal::CurrencyItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields;
    ItemFields(fields).F("StageIds", &R::StageIds).F("StartStageId", &R::mStartStageId);
    return fields;
  }();
  return f;
}

const Fields<Yal::AccountItemDescription>& AccountFields() {
  using R = Yal::AccountItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields;
    // A field absent from the folder runs no reader at all, so AutoLevelUp and Levels then keep
    // what the record was made with. The same holds for the other tables: Fields::Read reports
    // names it does not know, not names that are missing.
    ItemFields(fields).F("AutoLevelUp", &R::mAutoLevelUp).F("Levels", &R::mLevels);
    return fields;
  }();
  return f;
}

const Fields<Yal::SteppedContainerItemDescription>& SteppedFields() {
  using R = Yal::SteppedContainerItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields;
    // The StepDescription table further down has a CooldownMinutes and a DropItems too. They do
    // not clash with these, because a folder's items are looked up in the table of that folder's
    // own record.
    ItemFields(fields).F("DropItems", &R::DropItems).F("CooldownMinutes", &R::CooldownMinutes).F("Steps", &R::Steps);
    return fields;
  }();
  return f;
}

const Fields<Yal::StaticContainerItemDescription>& StaticContainerFields() {
  using R = Yal::StaticContainerItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields;
    ItemFields(fields).F("DropItems", &R::DropItems);
    return fields;
  }();
  return f;
}

const Fields<Yal::Offers::OfferItemDescription>& OfferFields() {
  using R = Yal::Offers::OfferItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields;
    ItemFields(fields).F("Delay", &R::Delay).F("ExpireTime", &R::ExpireTime).F("Enabled", &R::Enabled).F("Discount",
                                                                                                        &R::Discount);
    return fields;
  }();
  return f;
}

const Fields<Yal::HeroBuildingItemDescription>& HeroBuildingFields() {
  using R = Yal::HeroBuildingItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields;
    BuildingFields(fields)
        .F("Grades", &R::mBuildingGrades)
        .F("HeroLevelResetPrice", &R::HeroLevelResetPrice)
        .F("HeroLevelsResetTimeOutMinutes", &R::HeroLevelsResetTimeOutMinutes);
    return fields;
  }();
  return f;
}

template <class R>
const Fields<R>& DefaultBuilding() {
  // Each R has its own static, since a template makes a separate function per class. It serves
  // buildings that need nothing beyond the default entries: the weapon, core and runes buildings.
  static const Fields<R> f = DefaultBuildingFields<R>();
  return f;
}

const Fields<Yal::ContainersBuildingItemDescription>& ContainersBuildingFields() {
  using R = Yal::ContainersBuildingItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields = DefaultBuildingFields<R>();
    fields.F("StartStageId", &R::_startStageId).F("StageIds", &R::StageIds);
    return fields;
  }();
  return f;
}

const Fields<Yal::DailyMissionsBuildingItemDescription>& DailyBuildingFields() {
  using R = Yal::DailyMissionsBuildingItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields = DefaultBuildingFields<R>();
    // The hero task building's table below matches this one entry for entry; they stay apart
    // because their readers take different record classes.
    fields.F("StartStageId", &R::_startStageId).F("StageIds", &R::StageIds).F("ResetHour", &R::ResetHour);
    return fields;
  }();
  return f;
}

const Fields<Yal::HeroTaskBuildingItemDescription>& TaskBuildingFields() {
  using R = Yal::HeroTaskBuildingItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields = DefaultBuildingFields<R>();
    fields.F("StartStageId", &R::_startStageId).F("StageIds", &R::StageIds).F("ResetHour", &R::ResetHour);
    return fields;
  }();
  return f;
}

const Fields<Yal::ShopBuildingItemDescription>& ShopBuildingFields() {
  using R = Yal::ShopBuildingItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields = DefaultBuildingFields<R>();
    fields.F("StartStageId", &R::_startStageId).F("StageIds", &R::StageIds);
    fields.F("TopPanelCurrencyLeft", &R::TopPanelCurrencyLeft).F("TopPanelCurrencyRight", &R::TopPanelCurrencyRight);
    return fields;
  }();
  return f;
}

const Fields<Yal::StoryMissionsBuildingItemDescription>& StoryBuildingFields() {
  using R = Yal::StoryMissionsBuildingItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields = DefaultBuildingFields<R>();
    fields.F("StoryMissionData", &R::_storyMissionData);
    return fields;
  }();
  return f;
}

const Fields<Yal::TowerMissionsBuildingItemDescription>& TowerBuildingFields() {
  using R = Yal::TowerMissionsBuildingItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields = DefaultBuildingFields<R>();
    fields.F("TowerMissionData", &R::_towerMissionData);
    return fields;
  }();
  return f;
}

const Fields<Yal::AsyncPvpArenaBuildingItemDescription>& ArenaBuildingFields() {
  using R = Yal::AsyncPvpArenaBuildingItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields = DefaultBuildingFields<R>();
    // Stages fills _stages here, whereas the containers, daily, task and shop buildings are
    // written with StageIds. A source that uses StageIds for the arena is refused with "no field
    // 'StageIds'".
    fields.F("StartStageId", &R::_startStageId).F("Stages", &R::_stages).F("AsyncPvpArenaData", &R::_asyncPvpArenaData);
    return fields;
  }();
  return f;
}

const Fields<Yal::CraftBuildingItemDescription>& CraftBuildingFields() {
  using R = Yal::CraftBuildingItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields;
    // Built on BuildingFields and not on DefaultBuildingFields, because Grades must fill
    // CraftBuildingGrades. Find returns the first entry of a name, so with the default table the
    // earlier Grades reader for mBuildingGrades would win and the one added here would never run.
    // The mine building below follows the same rule.
    BuildingFields(fields)
        .F("Grades", &R::CraftBuildingGrades)
        .F("Stages", &R::_stages)
        .F("StartStageId", &R::_startStageId);
    return fields;
  }();
  return f;
}

const Fields<Yal::MineBuildingItemDescription>& MineBuildingFields() {
  using R = Yal::MineBuildingItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields;
    BuildingFields(fields).F("Grades", &R::MineBuildingGrades).F("ResourceType", &R::ResourceType);
    return fields;
  }();
  return f;
}

const Fields<Yal::AggregatorMissionsBuildingItemDescription>& AggregatorBuildingFields() {
  using R = Yal::AggregatorMissionsBuildingItemDescription;
  static const Fields<R> f = [] {
    Fields<R> fields;
    // Neither BuildingFields nor this chain names Grades, so a Grades item in such a folder is
    // refused; StartGrade is still accepted.
    BuildingFields(fields).F("DataId", &R::DataId);
    return fields;
  }();
  return f;
}

// A quest list's item: its texts and the quests' data record it names.
const Fields<Yal::QuestListItemDescription>& QuestListFields() {
  static const Fields<Yal::QuestListItemDescription> f = [] {
    Fields<Yal::QuestListItemDescription> fields;
    ItemFields(fields).F("Data", &Yal::QuestListItemDescription::Data);
    return fields;
  }();
  return f;
}

// An event's item: its texts and the data record it names.
template <class R>
const Fields<R>& GameEventFields() {
  static const Fields<R> f = [] {
    Fields<R> fields;
    ItemFields(fields).F("DataId", &R::DataId);
    return fields;
  }();
  return f;
}

// The list the item reader searches. A new item class needs its table and a line here; until then
// its Kind is refused as unknown. Names must stay distinct, because the search stops at the first
// match and a second entry of the same name would never be reached.
const std::vector<ItemKind>& ItemKinds() {
  static const std::vector<ItemKind> kinds = {
      Kind<Yal::HeroItemDescription>("Hero", &HeroFields),
      Kind<Yal::HeroShardItemDescription>("HeroShard", &HeroShardFields),
      Kind<Yal::WeaponItemDescription>("Weapon", &WeaponFields),
      Kind<Yal::EquipmentItemDescription>("Equipment", &PlainEquipmentFields),
      Kind<Yal::RuneDescription>("Rune", &RuneFields),
      Kind<Yal::HeroSkinItemDescription>("HeroSkin", &SkinFields),
      Kind<Yal::CurrencyItemDescription>("Currency", &CurrencyFields),
      Kind<Yal::AccountItemDescription>("Account", &AccountFields),
      Kind<Yal::SteppedContainerItemDescription>("SteppedContainer", &SteppedFields),
      Kind<Yal::StaticContainerItemDescription>("StaticContainer", &StaticContainerFields),
      Kind<Yal::Offers::OfferItemDescription>("Offer", &OfferFields),
      Kind<Yal::HeroBuildingItemDescription>("HeroBuilding", &HeroBuildingFields),
      Kind<Yal::WeaponBuildingItemDescription>("WeaponBuilding", &DefaultBuilding<Yal::WeaponBuildingItemDescription>),
      Kind<Yal::ContainersBuildingItemDescription>("ContainersBuilding", &ContainersBuildingFields),
      Kind<Yal::DailyMissionsBuildingItemDescription>("DailyMissionsBuilding", &DailyBuildingFields),
      Kind<Yal::CoreBuilding>("CoreBuilding", &DefaultBuilding<Yal::CoreBuilding>),
      Kind<Yal::HeroTaskBuildingItemDescription>("HeroTaskBuilding", &TaskBuildingFields),
      Kind<Yal::StoryMissionsBuildingItemDescription>("StoryMissionsBuilding", &StoryBuildingFields),
      Kind<Yal::TowerMissionsBuildingItemDescription>("TowerMissionsBuilding", &TowerBuildingFields),
      Kind<Yal::AsyncPvpArenaBuildingItemDescription>("AsyncPvpArenaBuilding", &ArenaBuildingFields),
      Kind<Yal::ShopBuildingItemDescription>("ShopBuilding", &ShopBuildingFields),
      Kind<Yal::CraftBuildingItemDescription>("CraftBuilding", &CraftBuildingFields),
      Kind<Yal::MineBuildingItemDescription>("MineBuilding", &MineBuildingFields),
      Kind<Yal::RunesBuildingItemDescription>("RunesBuilding", &DefaultBuilding<Yal::RunesBuildingItemDescription>),
      Kind<Yal::AggregatorMissionsBuildingItemDescription>("AggregatorMissionsBuilding", &AggregatorBuildingFields),
      Kind<Yal::QuestListItemDescription>("QuestsList", &QuestListFields),
      Kind<Yal::QuestGameEventDescription>("QuestGameEvent", &GameEventFields<Yal::QuestGameEventDescription>),
      Kind<Yal::StoreGameEventDescription>("StoreGameEvent", &GameEventFields<Yal::StoreGameEventDescription>),
  };
  return kinds;
}

// First step of each reader here that picks a class. It returns a reference into the source tree,
// so nothing is copied and the node must outlive its use. That Kind holds a text and not a folder
// is checked by the callers, which pass the result through ValueText.
const SourceNode& KindOf(const SourceNode& node, Context& c) {
  if (!node.IsFolder()) c.Fail(node, "'" + std::string(node.Name()) + "' needs a folder");
  const SourceNode* kind = node.Child("Kind");
  // There is no Kind node to point at, so the fault carries the line of the record's own folder.
  if (kind == nullptr) c.Fail(node, "'" + std::string(node.Name()) + "' has no Kind");
  return *kind;
}

}  // namespace

// ReadValue prefers a ValueReader to its general branch for unique_ptr, which would make an object
// of the pointer's own class. Here that is the base class, which has no place for the fields of a
// concrete item; this specialisation makes the class that Kind names.
void ValueReader<std::unique_ptr<ItemBaseDescription>>::Read(const SourceNode& node,
                                                             std::unique_ptr<ItemBaseDescription>& v, Context& c) {
  const std::string& kind = ValueText(KindOf(node, c), c);
  for (const ItemKind& k : ItemKinds()) {
    if (kind == k.Name) {
      // v is assigned once the whole record has been read. k.Read is given the same folder, Kind
      // included, which Fields::Read passes over so that it is not reported as an unknown field.
      v = k.Read(node, c);
      return;
    }
  }
  // Fail does not return, so v is never left unset in silence. The fault quotes the text that was
  // found, for example "no item kind 'Sword'".
  c.Fail(node, "no item kind '" + kind + "'");
}

void ValueReader<std::unique_ptr<Yal::ShelfItemDescription>>::Read(const SourceNode& node,
                                                                  std::unique_ptr<Yal::ShelfItemDescription>& v,
                                                                  Context& c) {
  // With a single kind accepted, the folder must still carry Kind, or KindOf refuses it. Another
  // shelf class would get its own branch before the final Fail.
  const std::string& kind = ValueText(KindOf(node, c), c);
  if (kind == "Store") {
    using R = Yal::StoreShelfItemDescription;
    // Each F returns a reference to the temporary table, and the static is copied from it before
    // the temporary dies at the end of the statement. Declared as a reference instead, it would
    // dangle from the next line on. The form works because the chain starts with a member call;
    // the helpers that take a table by reference need a named one.
    static const Fields<R> fields = Fields<R>()
                                        .F("Name", &R::Name)
                                        .F("Order", &R::Order)
                                        .F("StoreItem", &R::StoreItem)
                                        .F("Icon", &R::Icon)
                                        .F("BackColor", &R::BackColor)
                                        .F("BackColor2", &R::BackColor2);
    auto record = std::make_unique<R>();
    fields.Read(node, *record, c);
    v = std::move(record);
    return;
  }
  c.Fail(node, "no shelf item kind '" + kind + "'");
}

void ValueReader<std::unique_ptr<Yal::AggregatorMissionsLeaderBoardDescription::Range>>::Read(
    const SourceNode& node, std::unique_ptr<Yal::AggregatorMissionsLeaderBoardDescription::Range>& v, Context& c) {
  using Board = Yal::AggregatorMissionsLeaderBoardDescription;
  // Range is the base class of both forms, so the choice is made here, and the concrete classes
  // then take their tables from Binding through ReadRecord. That is why this function holds no
  // static table of its own.
  const std::string& kind = ValueText(KindOf(node, c), c);
  if (kind == "Count") {
    auto range = std::make_unique<Board::CountRange>();
    // The limit has to suit the kind: MaxPlayersPercent in a folder of Kind Count gives "no field
    // 'MaxPlayersPercent'", since CountRange binds MaxPlayersCount.
    ReadRecord(node, *range, c);
    v = std::move(range);
    return;
  }
  if (kind == "Percent") {
    auto range = std::make_unique<Board::PercentRange>();
    ReadRecord(node, *range, c);
    v = std::move(range);
    return;
  }
  c.Fail(node, "no leaderboard range kind '" + kind + "'");
}

namespace {

// The rules every event kind's data record shares.
template <class R>
Fields<R>& GameEventDataFields(Fields<R>& f) {
  // BaseFields hands f back, so the chain adds to the caller's table. The caller then adds what
  // belongs to its own kind, QuestListDescId or Elements.
  return BaseFields(f)
      .F("Requirements", &R::Requirements)
      .F("ShowOnClientRequirements", &R::ShowOnClientRequirements)
      .F("DropOnActivate", &R::DropOnActivate)
      .F("TakeOnDeactivate", &R::TakeOnDeactivate)
      .F("Compensations", &R::Compensations)
      .F("Visual", &R::Visual);
}

}  // namespace

void ValueReader<std::unique_ptr<Yal::GameEventDescriptionData>>::Read(
    const SourceNode& node, std::unique_ptr<Yal::GameEventDescriptionData>& v, Context& c) {
  // These kinds name the data records and not the event items: the item list uses QuestGameEvent
  // and StoreGameEvent, the data records use Quest and Store.
  const std::string& kind = ValueText(KindOf(node, c), c);
  if (kind == "Quest") {
    using R = Yal::QuestGameEventDescriptionData;
    // Inside the branch, so the table is built when the first record of this kind turns up. A
    // lambda is used because GameEventDataFields takes its table by non-const reference, which a
    // temporary cannot bind to.
    static const Fields<R> fields = [] {
      Fields<R> f;
      GameEventDataFields(f).F("QuestListDescId", &R::QuestListDescId);
      return f;
    }();
    auto record = std::make_unique<R>();
    fields.Read(node, *record, c);
    v = std::move(record);
    return;
  }
  if (kind == "Store") {
    using R = Yal::StoreGameEventDescriptionData;
    static const Fields<R> fields = [] {
      Fields<R> f;
      GameEventDataFields(f).F("Elements", &R::Elements);
      return f;
    }();
    auto record = std::make_unique<R>();
    fields.Read(node, *record, c);
    v = std::move(record);
    return;
  }
  c.Fail(node, "no game event data kind '" + kind + "'");
}

namespace {

// Makes, fills and returns a record of one known class; the caller's return or assignment converts
// it to the base pointer. A fault throws, so the result is never null. ReadItemRequirement relies
// on this, as its own null means that the kind is not on its list.
template <class R>
std::unique_ptr<R> ReadKind(const SourceNode& node, const Fields<R>& fields, Context& c) {
  auto record = std::make_unique<R>();
  fields.Read(node, *record, c);
  return record;
}

template <class R>
Fields<R>& Operation(Fields<R>& f) {
  // R may declare Operation itself or inherit it; the pointer works either way. Kinds whose table
  // does not call this helper, such as ItemExists, refuse an Operation in the source.
  return f.F("Operation", &R::Operation);
}

// A requirement on the one item a rule names (a hero sent, an item graded);
// null for a kind of the player's state.
std::unique_ptr<Yal::Requirement> ReadItemRequirement(const SourceNode& node, Context& c) {
  // A folder without Kind throws here already; null comes back for a Kind that is present but not
  // in this list.
  const std::string& kind = ValueText(KindOf(node, c), c);
  if (kind == "HeroClass") {
    using R = Yal::HeroClassItemRequirement;
    static const Fields<R> f = Fields<R>().F("HeroClassDescId", &R::HeroClassDescId);
    return ReadKind(node, f, c);
  }
  // ItemIs asks about the item at hand, ItemExists below about the player's state. Both write
  // ItemDescId, so the Kind alone tells them apart.
  if (kind == "ItemIs") {
    using R = Yal::ItemDescItemRequirement;
    static const Fields<R> f = Fields<R>().F("ItemDescId", &R::ItemDescId);
    return ReadKind(node, f, c);
  }
  // ItsGrade takes no ItemDescId, since the item comes from the rule that holds the requirement;
  // ItemGrade, in the player list, has to name it. Mixing them up gives a fault, as ItemDescId is
  // an unknown field under ItsGrade. ItsLevel and ItemLevel differ in the same way.
  if (kind == "ItsGrade") {
    using R = Yal::ItemGradeItemRequirement;
    static const Fields<R> f = [] {
      Fields<R> fields;
      Operation(fields).F("Grade", &R::Grade);
      return fields;
    }();
    return ReadKind(node, f, c);
  }
  if (kind == "ItsLevel") {
    using R = Yal::ItemLevelItemRequirement;
    static const Fields<R> f = [] {
      Fields<R> fields;
      Operation(fields).F("Level", &R::Level);
      return fields;
    }();
    return ReadKind(node, f, c);
  }
  return nullptr;
}

// Reads conditions on the player's state and is the last stop for both requirement readers below,
// so unlike the item list it throws on an unknown kind and never returns null.
std::unique_ptr<Yal::PlayerRequirement> ReadPlayerRequirement(const SourceNode& node, Context& c) {
  const std::string& kind = ValueText(KindOf(node, c), c);
  if (kind == "ItemGrade") {
    using R = Yal::ItemGradePlayerRequirement;
    static const Fields<R> f = [] {
      Fields<R> fields;
      Operation(fields).F("ItemDescId", &R::ItemDescId).F("Grade", &R::Grade);
      return fields;
    }();
    return ReadKind(node, f, c);
  }
  if (kind == "ItemExists") {
    using R = Yal::ItemExistsPlayerRequirement;
    static const Fields<R> f = Fields<R>().F("ItemDescId", &R::ItemDescId);
    return ReadKind(node, f, c);
  }
  if (kind == "ItemLevel") {
    using R = Yal::ItemLevelPlayerRequirement;
    static const Fields<R> f = [] {
      Fields<R> fields;
      Operation(fields).F("ItemDescId", &R::ItemDescId).F("Level", &R::Level);
      return fields;
    }();
    return ReadKind(node, f, c);
  }
  // A folder with Kind ItemsCount, ItemDescId 12 and Count 3 gives a record with those two values.
  // Operation, when left out, stays as the record was made.
  if (kind == "ItemsCount") {
    using R = Yal::ItemsCountPlayerRequirement;
    static const Fields<R> f = [] {
      Fields<R> fields;
      Operation(fields).F("ItemDescId", &R::ItemDescId).F("Count", &R::Count);
      return fields;
    }();
    return ReadKind(node, f, c);
  }
  if (kind == "MaxHeroLevel") {
    using R = Yal::MaxHeroLevelRequirement;
    static const Fields<R> f = [] {
      Fields<R> fields;
      Operation(fields).F("MaxLevel", &R::MaxLevel);
      return fields;
    }();
    return ReadKind(node, f, c);
  }
  // HeroDescId is bound with F here, so it is read by its type and a unit name is not resolved,
  // although the hero item's field of the same name goes through Ref.
  if (kind == "HeroMaxReachedLevel") {
    using R = Yal::HeroMaxReachedLevelRequirement;
    static const Fields<R> f = [] {
      Fields<R> fields;
      Operation(fields).F("HeroDescId", &R::HeroDescId).F("Level", &R::Level);
      return fields;
    }();
    return ReadKind(node, f, c);
  }
  if (kind == "StoryMissionCompleted") {
    using R = Yal::StoryMissionCompletedPlayerRequirement;
    static const Fields<R> f = Fields<R>().F("MissionUid", &R::MissionUid).F("Stars", &R::Stars);
    return ReadKind(node, f, c);
  }
  // The outer test admits exactly these three names, so one of the three lines below makes the
  // record and it is not null when it is read into. A further kind named in the outer test needs
  // its own line too, or a null pointer would be dereferenced.
  if (kind == "And" || kind == "Or" || kind == "Not") {
    std::unique_ptr<Yal::ContainerPlayerRequirement> record;
    if (kind == "And") record = std::make_unique<Yal::AndPlayerRequirement>();
    if (kind == "Or") record = std::make_unique<Yal::OrPlayerRequirement>();
    if (kind == "Not") record = std::make_unique<Yal::NotPlayerRequirement>();
    using R = Yal::ContainerPlayerRequirement;
    // The list is reached through the shared base class, so one table fills any of the three, and
    // ReadKind, which makes an R itself, is not used. The elements are read by the reader of their
    // own type, which is how conditions nest: an And folder may hold an ItemExists and an Or with
    // its own Requirements.
    static const Fields<R> f = Fields<R>().F("Requirements", &R::Requirements);
    f.Read(node, *record, c);
    return record;
  }
  c.Fail(node, "no requirement kind '" + kind + "'");
}

}  // namespace

void ValueReader<std::unique_ptr<Yal::AccumulatorRequirement>>::Read(const SourceNode& node,
                                                                     std::unique_ptr<Yal::AccumulatorRequirement>& v,
                                                                     Context& c) {
  // HeroLevelUpCount is the one kind this reader accepts; requirement kinds such as ItemsCount
  // belong to the other readers and are refused here.
  const std::string& kind = ValueText(KindOf(node, c), c);
  if (kind == "HeroLevelUpCount") {
    using R = Yal::HeroLevelUpCountAccumulatorRequirement;
    static const Fields<R> f = Fields<R>().F("Count", &R::Count);
    v = ReadKind(node, f, c);
    return;
  }
  c.Fail(node, "no counter kind '" + kind + "'");
}

void ValueReader<std::unique_ptr<Yal::Requirement>>::Read(const SourceNode& node, std::unique_ptr<Yal::Requirement>& v,
                                                          Context& c) {
  // Item kinds are tried first, then player kinds. ItsGrade is answered by the first call;
  // ItemGrade gives null there and is read by the second; an unknown name ends in the second
  // call's fault. The two lists must share no name, for the item list would hide the player kind.
  v = ReadItemRequirement(node, c);
  if (v == nullptr) v = ReadPlayerRequirement(node, c);
}

void ValueReader<std::unique_ptr<Yal::MissionQuest>>::Read(const SourceNode& node, std::unique_ptr<Yal::MissionQuest>& v,
                                                           Context& c) {
  // Each kind below binds a single field, so the Kind decides which one may stand in the folder
  // beside it: Grade is accepted under ByHeroGrade and refused under ByHeroRarity.
  const std::string& kind = ValueText(KindOf(node, c), c);
  if (kind == "Core") {
    using R = Yal::CoreMissionQuest;
    static const Fields<R> f = Fields<R>().F("MissionObjectiveIndex", &R::MissionObjectiveIndex);
    v = ReadKind(node, f, c);
    return;
  }
  if (kind == "ByHero") {
    using R = Yal::CompleteByHeroMissionQuest;
    static const Fields<R> f = Fields<R>().F("HeroItemDescId", &R::HeroItemDescId);
    v = ReadKind(node, f, c);
    return;
  }
  if (kind == "ByHeroGrade") {
    using R = Yal::CompleteByHeroWithGradeMissionQuest;
    static const Fields<R> f = Fields<R>().F("Grade", &R::Grade);
    v = ReadKind(node, f, c);
    return;
  }
  if (kind == "ByHeroRarity") {
    using R = Yal::CompleteByHeroWithRarityMissionQuest;
    static const Fields<R> f = Fields<R>().F("RarityDescId", &R::RarityDescId);
    v = ReadKind(node, f, c);
    return;
  }
  if (kind == "ByWeapon") {
    using R = Yal::CompleteByWeaponMissionQuest;
    static const Fields<R> f = Fields<R>().F("WeaponItemDescId", &R::WeaponItemDescId);
    v = ReadKind(node, f, c);
    return;
  }
  // A new quest class needs a branch above; without one its name stops the compile here.
  c.Fail(node, "no mission quest kind '" + kind + "'");
}

void ValueReader<std::unique_ptr<Yal::PlayerRequirement>>::Read(const SourceNode& node,
                                                                std::unique_ptr<Yal::PlayerRequirement>& v, Context& c) {
  // A field of this narrower type takes player conditions alone: ItemIs or ItsLevel, good in a
  // Requirement field, is refused here with "no requirement kind".
  v = ReadPlayerRequirement(node, c);
}

const Fields<Yal::Price>& Binding<Yal::Price>::Get() {
  using R = Yal::Price;
  // Items() is an accessor that gives access to the list itself, so there is no member pointer for
  // F to take and a Custom reader is used. This is the folder form of a price.
  static const Fields<R> fields = Fields<R>().Custom("Items", [](const SourceNode& n, R& r, Context& c) {
    ReadValue(n, r.Items(), c);
  });
  return fields;
}

// The short form of a price. ReadValue calls it for a unique_ptr field when the node holds text
// instead of a folder. The text "3:100, 7:5" splits into "3:100" and "7:5" and leads to Add(3,
// 100) and Add(7, 5). A text without words adds no entry, which leaves the price as it was made.
void Binding<Yal::Price>::FromValue(const SourceNode& node, Yal::Price& price, Context& c) {
  // Words cuts at blanks and commas, so a pair must be written without a space: "3: 100" becomes
  // "3:" and "100", and the first already fails because its count is empty.
  for (const std::string& word : Words(ValueText(node, c))) {
    // The first colon splits the pair. In "3:4:5" the count becomes "4:5", which the integer
    // reader refuses, so a surplus colon is a fault.
    const size_t colon = word.find(':');
    if (colon == std::string::npos) c.Fail(node, "a price entry is 'id:count', not '" + word + "'");
    // The widths of the two locals set the accepted ranges, as ReadValue takes its limits from the
    // type. An id of 40000 is refused as out of range -32768 to 32767 and is not cut down to 16
    // bits; the count may use the whole int32_t range.
    int16_t id = 0;
    int32_t count = 0;
    // Each half is wrapped in a node so that the ordinary reader with its checks can be used and a
    // fault carries the line of the price.
    ReadValue(WordNode(node, word.substr(0, colon)), id, c);
    ReadValue(WordNode(node, word.substr(colon + 1)), count, c);
    // Reached when both halves were read, so no half entry is added. How a repeated id is treated
    // is up to Price::Add.
    price.Add(id, count);
  }
}

// Defines Binding<T>::Get for a record class T. Inside the arguments R stands for T and f is the
// table being filled; what the expression returns is dropped, so it has to work on f itself, by
// f.F(...) or through a helper such as BaseFields(f). The Binding specialisation of T must be
// declared before its line here can define the function, and a second line for the same class is a
// redefinition error. The macro is removed again after the last table.
#define META_FIELDS(T, ...)                                   \
  const Fields<T>& Binding<T>::Get() {                        \
    using R = T;                                              \
    static const Fields<R> fields = [] {                      \
      Fields<R> f;                                            \
      __VA_ARGS__;                                            \
      return f;                                               \
    }();                                                      \
    return fields;                                            \
  }

// The order of these lines has no effect, because each expands to a function that builds its table
// when first called. Nested records need no code here: F reads a member by its type, and a member
// that is a bound record is read through that record's own table. A member type with neither a
// Binding nor another reader stops the build at a static_assert. Where classes share a group of
// entries, the helper comes first and the class's own entries are chained behind it.
META_FIELDS(Yal::ItemWithCount, f.F("ItemDescId", &R::ItemDescId).F("Count", &R::Count))
META_FIELDS(Yal::DropItem, f.F("ItemDescId", &R::ItemDescId).F("Count", &R::Count))
META_FIELDS(Yal::DropItems, f.F("Items", &R::Items))
META_FIELDS(Yal::ItemLevel, LevelFields(f))
META_FIELDS(Yal::EquipmentItemLevel, LevelFields(f).F("DeconstructDropItems", &R::DeconstructDropItems))
META_FIELDS(Yal::BuildingItemLevel, BuildingLevelFields(f))
META_FIELDS(Yal::HeroBuildingGradeDescription, BuildingLevelFields(f))
META_FIELDS(Yal::RpgParam, f.F("RpgParamDescId", &R::RpgParamDescId).F("Value", &R::Value))
META_FIELDS(Yal::HeroRarityDescription,
            BaseFields(f).F("StarsCount", &R::StarsCount).F("Name", &R::Name).F("Color", &R::Color))
META_FIELDS(Yal::HeroClassDescription,
            BaseFields(f).F("Name", &R::Name).F("Description", &R::Description).F("Icon", &R::Icon).F("Color", &R::Color))
META_FIELDS(Yal::EquipmentRarityDescription,
            BaseFields(f).F("StarsCount", &R::StarsCount).F("Name", &R::Name).F("Color", &R::Color))
META_FIELDS(Yal::EquipmentTypeDescription, BaseFields(f).F("Name", &R::Name).F("Icon", &R::Icon).F("Order", &R::Order))
META_FIELDS(Yal::HeroSkinRarityDescription, BaseFields(f).F("Name", &R::Name).F("Color", &R::Color))
META_FIELDS(Yal::RpgParamDescription, BaseFields(f)
                                          .F("Icon", &R::Icon)
                                          .F("Name", &R::Name)
                                          .F("Description", &R::Description)
                                          .F("MaxValue", &R::MaxValue)
                                          .F("ShowAsPercentage", &R::ShowAsPercentage)
                                          .F("AdditionalRpgParameter", &R::AdditionalRpgParameter))
META_FIELDS(Yal::RpgParamValueDescription,
            BaseFields(f).F("RpgParamDescId", &R::rpgParamDescId).F("ValuesByLevels", &R::valuesByLevels))
META_FIELDS(Yal::RpgParamTable::RpgParamInfo, f.F("RpgParamValueDescId", &R::RpgParamValueDescId).F("Weight", &R::mWeight))
META_FIELDS(Yal::RpgParamTable, f.F("RpgParams", &R::rpgParams))
META_FIELDS(Yal::RpgParamTableSetDescription, BaseFields(f).F("RpgParamTables", &R::rpgParamTables))
META_FIELDS(Yal::CurrencyStageDescription, BaseFields(f).F("MaxCount", &R::MaxCount))
META_FIELDS(Yal::RunePerkDescription::RunePerkGrade,
            f.F("Ability", &R::Ability).F("SetBonusDescription", &R::SetBonusDescription))
META_FIELDS(Yal::RunePerkDescription, BaseFields(f)
                                          .F("Icon", &R::Icon)
                                          .F("MicroIcon", &R::MicroIcon)
                                          .F("Name", &R::Name)
                                          .F("Grades", &R::Grades)
                                          .F("ActivateCount", &R::ActivateCount)
                                          .F("ActivatePriority", &R::ActivatePriority))
META_FIELDS(Yal::RuneLevelsDescription::RuneLevelDescription, LevelFields(f)
                                                                  .F("LevelUpExperiencePrice", &R::LevelUpExperiencePrice)
                                                                  .F("FeedingExperienceCount", &R::FeedingExperienceCount)
                                                                  .F("FeedingPrice", &R::FeedingPrice))
META_FIELDS(Yal::RuneLevelsDescription, BaseFields(f).F("Levels", &R::Levels))
META_FIELDS(Yal::RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant,
            f.F("PerkId", &R::PerkId).F("RollWeight", &R::RollWeight))
META_FIELDS(Yal::RuneSlotsSetDescription::RuneSlot, f.F("Rolls", &R::Rolls))
META_FIELDS(Yal::RuneSlotsSetDescription, BaseFields(f).F("Slots", &R::Slots))
META_FIELDS(Yal::RuneGradeDescription, LevelFields(f)
                                           .F("RarityRpgParamTableDescId", &R::RarityRpgParamTableDescId)
                                           .F("Levels", &R::Levels)
                                           .F("SuccessFuseWeight", &R::SuccessFuseWeight)
                                           .F("FailFuseWeight", &R::FailFuseWeight)
                                           .F("FailFuseExperienceTake", &R::FailFuseExperienceTake)
                                           .F("ExtractPrice", &R::ExtractPrice)
                                           .F("FusePrice", &R::FusePrice)
                                           .F("Icon", &R::Icon)
                                           .F("SmallIcon", &R::SmallIcon)
                                           .F("MicroIcon", &R::MicroIcon))
META_FIELDS(Yal::ContainersPackDescription, BaseFields(f)
                                                .F("Name", &R::_name)
                                                .F("Icon", &R::_icon)
                                                .F("GroupedContainers", &R::mGroupedContainers)
                                                .F("OneStoreItem", &R::mOneStoreItem)
                                                .F("ManyStoreItem", &R::mManyStoreItem))
META_FIELDS(Yal::ContainersBuildingItemStageDescription, BaseFields(f).F("ContainerPacks", &R::ContainerPacks))
META_FIELDS(Yal::StoryMissions::StoryMissionDropItems, f.F("DropItems1Star", &R::DropItems1Star)
                                                           .F("DropItems2Star", &R::DropItems2Star)
                                                           .F("DropItems3Star", &R::DropItems3Star))
META_FIELDS(Yal::StoryMission, f.F("MissionUid", &R::_missionUid)
                                   .F("RequiredPower", &R::_requiredPower)
                                   .F("FirstCompleteDropItems", &R::_firstCompleteDropItems)
                                   .F("SecondCompleteDropItems", &R::_secondCompleteDropItems))
META_FIELDS(Yal::StoryAct, f.F("ActUid", &R::_actUid))
META_FIELDS(Yal::StoryMissionsBuildingDataDescription, BaseFields(f).F("Acts", &R::acts).F("Missions", &R::missions))
META_FIELDS(Yal::TowerMissionDescription,
            f.F("MissionUid", &R::_missionUid).F("RequiredPower", &R::_requiredPower).F("Price", &R::_price))
META_FIELDS(Yal::TowerMissionsBuildingDataDescription, BaseFields(f).F("Missions", &R::missions))
META_FIELDS(Yal::AsyncPvpArenaBuildingItemDescription::LeagueDescription::ReshuffleRewardDescription,
            f.F("MinPlace", &R::MinPlace).F("Items", &R::Items))
META_FIELDS(Yal::AsyncPvpArenaBuildingItemDescription::LeagueDescription, f.F("LeagueId", &R::LeagueId)
                                                                              .F("MinPlayersCount", &R::MinPlayersCount)
                                                                              .F("ReshuffleRewards", &R::ReshuffleRewards)
                                                                              .F("RiseCount", &R::RiseCount)
                                                                              .F("FallCount", &R::FallCount)
                                                                              .F("Name", &R::Name)
                                                                              .F("Icon", &R::Icon))
META_FIELDS(Yal::AsyncPvpArenaBuildingDataDescription, BaseFields(f)
                                                           .F("Leagues", &R::Leagues)
                                                           .F("MissionUid", &R::MissionUid)
                                                           .F("BattlePrice", &R::BattlePrice)
                                                           .F("ClientRatingRefreshCooldownMinutes",
                                                              &R::ClientRatingRefreshCooldownMinutes))
META_FIELDS(Yal::AsyncPvpArenaStageDescription, BaseFields(f))
META_FIELDS(Yal::DailyMissionDescription, BaseFields(f).F("ResourceMapName", &R::_resourceMapName))
META_FIELDS(Yal::DailyMissionChainDescription::MissionSettings::FullCompletedNumberSettings,
            f.F("Power", &R::_power).F("MissionCompleteDrop", &R::_missionCompleteDrop))
META_FIELDS(Yal::DailyMissionChainDescription::MissionSettings,
            f.F("ChainFullCompletedNumberSettings", &R::_chainFullCompletedNumberSettings))
META_FIELDS(Yal::DailyMissionChainDescription, BaseFields(f)
                                                   .F("Missions", &R::_missions)
                                                   .F("RollWeight", &R::_rollWeight)
                                                   .F("MissionTypeDescId", &R::_missionTypeDescId)
                                                   .F("Name", &R::_name)
                                                   .F("Description", &R::_description))
META_FIELDS(Yal::DailyMissionsBuildingStageDescription, BaseFields(f)
                                                            .F("ChainsCount", &R::_chainsCount)
                                                            .F("DailyMissionsPool", &R::_dailyMissionsPool)
                                                            .F("Chains", &R::_chains)
                                                            .F("MissionsChainsListUpdateMinutes",
                                                               &R::_missionsChainsListUpdateMinutes))
META_FIELDS(Yal::DailyMissionTypes, BaseFields(f)
                                        .F("Icon", &R::iconTexture)
                                        .F("ColorA", &R::colorA)
                                        .F("ColorB", &R::colorB)
                                        .F("TextColor", &R::textColor))
META_FIELDS(Yal::HeroTaskBuildingStageDescription, BaseFields(f).F("TaskListUpdateMinutes", &R::taskListUpdateMinutes))
META_FIELDS(Yal::ShopBuildingStageDescription::SlotDescription::SlotItemDescription, BaseFields(f)
                                                                                      .F("Weight", &R::Weight)
                                                                                      .F("DropItems", &R::DropItems)
                                                                                      .F("Price", &R::Price)
                                                                                      .F("Count", &R::Count))
META_FIELDS(Yal::ShopBuildingStageDescription::SlotDescription, BaseFields(f).F("Items", &R::Items))
META_FIELDS(Yal::ShopBuildingStageDescription,
            BaseFields(f).F("GenerateMinutes", &R::GenerateMinutes).F("Slots", &R::Slots))
META_FIELDS(Yal::CraftBuildingItemLevel, BuildingLevelFields(f).F("OrderId", &R::OrderId))
META_FIELDS(Yal::CraftBuildingItemStageDescription, BaseFields(f))
META_FIELDS(Yal::MineBuildingLevelDescription::StarSettings, f.F("MinSumStars", &R::MinSumStars).F("PackSize", &R::PackSize))
META_FIELDS(Yal::MineBuildingLevelDescription::StarSettingsData, BaseFields(f)
                                                                     .F("ResourcePackTickSeconds", &R::ResourcePackTickSeconds)
                                                                     .F("ResourceLimit", &R::ResourceLimit)
                                                                     .F("StarsDescription", &R::StarsDescription))
META_FIELDS(Yal::MineBuildingLevelDescription, BuildingLevelFields(f).F("StarSettingsId", &R::StarSettingsId))
META_FIELDS(Yal::BattlePassComponentDescription::MilestoneDescription, f.F("StarsCount", &R::StarsCount)
                                                                          .F("Reward", &R::Reward)
                                                                          .F("BattlePassReward", &R::BattlePassReward)
                                                                          .F("IsMajor", &R::IsMajor))
META_FIELDS(Yal::BattlePassComponentDescription::VisualDescription, f.F("LevelTitle", &R::LevelTitle)
                                                                        .F("FreePassIcon", &R::FreePassIcon)
                                                                        .F("FreePassTitle", &R::FreePassTitle)
                                                                        .F("PaidPassIcon", &R::PaidPassIcon)
                                                                        .F("PaidPassTitle", &R::PaidPassTitle))
META_FIELDS(Yal::BattlePassComponentDescription, f.F("StarItemDescId", &R::StarItemDescId)
                                                     .F("BattlePassItemDescId", &R::BattlePassItemDescId)
                                                     .F("Milestones", &R::Milestones)
                                                     .F("Visual", &R::Visual))
META_FIELDS(Yal::QuestListItemDataDescription::Quest::QuestVisualDescription,
            f.F("Title", &R::Title).F("Description", &R::Description).F("IconBackColor", &R::IconBackColor)
                .F("IconImage", &R::IconImage))
META_FIELDS(Yal::QuestListItemDataDescription::Quest, BaseFields(f)
                                                          .F("AccumulatorRequirements", &R::AccumulatorRequirements)
                                                          .F("DropItems", &R::DropItems)
                                                          .F("Order", &R::Order)
                                                          .F("Visual", &R::Visual)
                                                          .F("ForceCompletePrice", &R::ForceCompletePrice))
META_FIELDS(Yal::QuestListItemDataDescription,
            BaseFields(f).F("Quests", &R::Quests).F("DailyQuest", &R::DailyQuest).F("DailyResetHour", &R::DailyResetHour))
META_FIELDS(Yal::RewardBarComponentPointDescription,
            f.F("MinStars", &R::MinStars).F("Drop", &R::Drop).F("Icon", &R::Icon))
META_FIELDS(Yal::RewardBarComponentDescription, f.F("StarItemDescId", &R::StarItemDescId).F("Points", &R::Points))
META_FIELDS(Yal::AggregatorMissionsQuestSlotDescription, f.F("QuestsPool", &R::QuestsPool))
META_FIELDS(Yal::AggregatorMissionsMissionDescription, f.F("MissionUid", &R::MissionUid)
                                                           .F("Weight", &R::Weight)
                                                           .F("RollRequirements", &R::RollRequirements)
                                                           .F("StartRequirements", &R::StartRequirements)
                                                           .F("QuestSlots", &R::QuestSlots)
                                                           .F("MutatorId", &R::MutatorId)
                                                           .F("MissionTypeIcon", &R::MissionTypeIcon))
META_FIELDS(Yal::AggregatorMissionsMapPointDescription, f.F("Requirements", &R::Requirements)
                                                            .F("MissionPool", &R::MissionPool)
                                                            .F("FirstCompleteReward", &R::FirstCompleteReward))
META_FIELDS(Yal::AggregatorMissionsPointsCoeffs, f.F("HpCoeff", &R::HpCoeff)
                                                     .F("TimeBasePoints", &R::TimeBasePoints)
                                                     .F("TimeCoeff", &R::TimeCoeff)
                                                     .F("StarCoeffs", &R::StarCoeffs))
META_FIELDS(Yal::AggregatorMissionsMaxMissionPowerDescription,
            f.F("Requirements", &R::Requirements).F("MaxMissionPower", &R::MaxMissionPower))
META_FIELDS(Yal::AggregatorMissionsLeaderBoardDescription::Range::VisualDescription,
            f.F("StartValue", &R::StartValue).F("FinishValue", &R::FinishValue))
META_FIELDS(Yal::AggregatorMissionsLeaderBoardDescription::CountRange,
            f.F("MaxPlayersCount", &R::MaxPlayersCount).F("Reward", &R::Reward).F("Visual", &R::Visual))
META_FIELDS(Yal::AggregatorMissionsLeaderBoardDescription::PercentRange,
            f.F("MaxPlayersPercent", &R::MaxPlayersPercent).F("Reward", &R::Reward).F("Visual", &R::Visual))
META_FIELDS(Yal::AggregatorMissionsLeaderBoardDescription, f.F("Ranges", &R::Ranges))
META_FIELDS(Yal::AggregatorMissionsBuildingDataDescription, BaseFields(f)
                                                                .F("StarDrop", &R::StarDrop)
                                                                .F("PointsCoeffs", &R::PointsCoeffs)
                                                                .F("MaxMissionPowers", &R::MaxMissionPowers)
                                                                .F("GenerateMissionsHour", &R::GenerateMissionsHour)
                                                                .F("GenerateMissionsEventNDay", &R::GenerateMissionsEventNDay)
                                                                .F("SeasonChangeDaysNDay", &R::SeasonChangeDaysNDay)
                                                                .F("MapPoints", &R::MapPoints)
                                                                .F("RewardBar", &R::RewardBar)
                                                                .F("BattlePass", &R::BattlePass)
                                                                .F("DailyLeaderBoard", &R::DailyLeaderBoard)
                                                                .F("SeasonLeaderBoard", &R::SeasonLeaderBoard)
                                                                .F("MinScore", &R::MinScore)
                                                                .F("aggregatorScoreIcon", &R::aggregatorScoreIcon))
META_FIELDS(Yal::SteppedContainerItemDescription::StepDescription,
            f.F("CooldownMinutes", &R::CooldownMinutes).F("DropItems", &R::DropItems))
META_FIELDS(Yal::ItemsDataContainer, f.F("HeroRarities", &R::HeroRarities)
                                         .F("HeroClasses", &R::HeroClasses)
                                         .F("EquipmentRarities", &R::EquipmentRarities)
                                         .F("RpgParams", &R::RpgParams)
                                         .F("Items", &R::Items)
                                         .F("DailyMissionTypes", &R::DailyMissionTypes)
                                         .F("EquipmentTypeDescriptions", &R::EquipmentTypeDescriptions)
                                         .F("StoryMissionsBuildingDataDescriptions", &R::StoryMissionsBuildingDataDescriptions)
                                         .F("TowerMissionsBuildingDataDescriptions", &R::TowerMissionsBuildingDataDescriptions)
                                         .F("AsyncPvpArenaBuildingDataDescriptions", &R::AsyncPvpArenaBuildingDataDescriptions)
                                         .F("ContainersBuildingItemStageDescription", &R::ContainersBuildingItemStageDescription)
                                         .F("DailyMissionsBuildingStageDescription", &R::DailyMissionsBuildingStageDescription)
                                         .F("HeroTaskBuildingStageDescription", &R::HeroTaskBuildingStageDescription)
                                         .F("ShopBuildingStageDescription", &R::ShopBuildingStageDescription)
                                         .F("StarSettingsData", &R::StarSettingsData)
                                         .F("HeroSkinRarityDescriptions", &R::HeroSkinRarityDescriptions)
                                         .F("RpgParamValue", &R::RpgParamValue)
                                         .F("RpgParamTableSet", &R::RpgParamTableSet)
                                         .F("CurrencyStageDescriptions", &R::CurrencyStageDescriptions)
                                         .F("RunePerkDescriptions", &R::RunePerkDescriptions)
                                         .F("RuneLevelDescriptions", &R::RuneLevelDescriptions)
                                         .F("RuneSlotsSetDescriptions", &R::RuneSlotsSetDescriptions)
                                         .F("AggregatorMissionsBuildingDatas", &R::AggregatorMissionsBuildingDatas)
                                         .F("TutorialConfigDescription", &R::TutorialConfigDescription)
                                         .F("GameEventDescriptionDatas", &R::GameEventDescriptionDatas)
                                         .F("QuestListData", &R::QuestListData))
META_FIELDS(Yal::TutorialConfigDescription, BaseFields(f)
                                                .F("order", &R::order)
                                                .F("configAsset", &R::configAsset)
                                                .F("startRequirements", &R::startRequirements)
                                                .F("finishRequirements", &R::finishRequirements))
META_FIELDS(Yal::PriceDescription, BaseFields(f).F("Price", &R::Price))
META_FIELDS(Yal::PriceDataContainer, f.F("Prices", &R::Prices))
META_FIELDS(Yal::StoreItemDescription,
            BaseFields(f).F("DropItems", &R::DropItems).F("Price", &R::Price).F("AutoPurchase", &R::AutoPurchase))
META_FIELDS(Yal::ShelfDescription, BaseFields(f).F("Name", &R::Name).F("ShelfItems", &R::ShelfItems))
META_FIELDS(Yal::StoreDataContainer, f.F("StoreItems", &R::StoreItems).F("Shelfs", &R::Shelfs))
META_FIELDS(Yal::MailMessages::MailMessageTypeDescription, BaseFields(f).F("Icon", &R::Icon).F("Order", &R::Order))
META_FIELDS(Yal::MailMessages::MailMessageTemplateDescription,
            BaseFields(f)
                .F("DeleteOnCollectReward", &R::DeleteOnCollectReward)
                .F("TimeToLiveSeconds", &R::TimeToLiveSeconds)
                .F("TitleKey", &R::TitleKey)
                .F("TextKey", &R::TextKey))
META_FIELDS(Yal::MailMessages::MailMessagesDataContainer, f.F("Types", &R::Types).F("Templates", &R::Templates))

META_FIELDS(Yal::GameEventCompensationDescription,
            f.F("WhatToTake", &R::WhatToTake).F("WhatToGive", &R::WhatToGive).F("RemoveItem", &R::RemoveItem))
META_FIELDS(Yal::GameEventDescription::VisualDescription, f.F("Name", &R::Name)
                                                              .F("Description", &R::Description)
                                                              .F("InfoTitle", &R::InfoTitle)
                                                              .F("InfoText", &R::InfoText)
                                                              .F("RewardPreviewTitle", &R::RewardPreviewTitle)
                                                              .F("RewardPreviewText", &R::RewardPreviewText)
                                                              .F("IconImage", &R::IconImage)
                                                              .F("BannerImage", &R::BannerImage)
                                                              .F("CompletePopupTitle", &R::CompletePopupTitle)
                                                              .F("CompletePopupText", &R::CompletePopupText)
                                                              .F("SuperStoreItemId", &R::SuperStoreItemId)
                                                              .F("SuperStoreItemIcon", &R::SuperStoreItemIcon)
                                                              .F("TopPanelCurrencies", &R::TopPanelCurrencies)
                                                              .F("ShowShopButton", &R::ShowShopButton)
                                                              .F("ShopButtonIcon", &R::ShopButtonIcon)
                                                              .F("ShopButtonText", &R::ShopButtonText)
                                                              .F("Order", &R::Order))
META_FIELDS(Yal::StoreGameEventDescription::StoreGameEventElement, f.F("Name", &R::Name)
                                                                       .F("Icon", &R::Icon)
                                                                       .F("OpenBoxIcon", &R::OpenBoxIcon)
                                                                       .F("GradientColor1", &R::GradientColor1)
                                                                       .F("GradientColor2", &R::GradientColor2)
                                                                       .F("GradientColor3", &R::GradientColor3)
                                                                       .F("ShowDescription", &R::ShowDescription)
                                                                       .F("Description", &R::Description)
                                                                       .F("OneStoreItem", &R::OneStoreItem)
                                                                       .F("ManyStoreItem", &R::ManyStoreItem))

#undef META_FIELDS

}  // namespace Tools::Content
