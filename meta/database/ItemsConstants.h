/*
 * Gives names to numeric ids and codes so that other code can compare against them without bare
 * numbers. Apart from the lookup AllHeroesByClasses, everything is a compile-time constant grouped
 * by nested structs, and nothing here holds state. The groups are separate number spaces: 1 is
 * Hero::Jeff, HeroClass::Assault, EquipmentTypeId::Weapon and Prices::PlayerRename. All are plain
 * int16_t, so the compiler does not notice a code from one group used in another.
 */
#pragma once

// The fixed description ids and small code tables the program names.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace Shared::CommonData::Yal {

struct ItemsConstants {
  // The nested groups share one number space with the ids directly below, so a new id must be
  // checked against all of them and not just its own group.
  struct ItemDescriptionId {
    static constexpr int16_t Account = 49;
    static constexpr int16_t RewardedVideo = 260;
    static constexpr int16_t RewardedVideoSteppedContainerItem = 281;
    static constexpr int16_t CoopEvent = 377;
    static constexpr int16_t HalloweenEvent = 492;

    struct Currency {
      static constexpr int16_t HardBonus = 12;
      static constexpr int16_t Soft = 13;
      static constexpr int16_t AccountExperience = 48;
      static constexpr int16_t HardReal = 50;
      static constexpr int16_t Hard = 51;
      static constexpr int16_t Dust = 57;
      static constexpr int16_t TowerMissions = 106;
      static constexpr int16_t DogTag = 217;
      // Equal to DogTag, so a comparison cannot tell the two names apart, and one switch cannot
      // have both as case labels.
      static constexpr int16_t HeroExperience = 217;
      static constexpr int16_t BlackMarket = 258;
      static constexpr int16_t AsyncPvpTicket = 261;
      static constexpr int16_t ReviveHero = 346;
      static constexpr int16_t GachaSilverKey = 375;
      static constexpr int16_t GachaGoldKey = 376;
      static constexpr int16_t CoopStar = 378;
      static constexpr int16_t CoopReviveToken = 379;
      static constexpr int16_t HallowinEnergy = 485;
      static constexpr int16_t HallowinLive = 486;
      static constexpr int16_t EventPassExp = 494;
      static constexpr int16_t StarAggregator = 530;
      static constexpr int16_t RealmPoints = 600;
      static constexpr int16_t UniversalRubedo = 636;
    };

    // Names repeat those of other groups with different values: Building::Hero is 16 and
    // Building::Weapon is 17, while Hero and Weapon beside it are whole groups. Keep the qualifier
    // when using them.
    struct Building {
      static constexpr int16_t Core = 3;
      static constexpr int16_t Story = 14;
      static constexpr int16_t Tasks = 15;
      static constexpr int16_t Hero = 16;
      static constexpr int16_t Weapon = 17;
      static constexpr int16_t Daily = 25;
      static constexpr int16_t Containers = 52;
      static constexpr int16_t MiningDust = 103;
      static constexpr int16_t MiningGold = 104;
      static constexpr int16_t Tower = 105;
      static constexpr int16_t AsyncPvpShop = 147;
      static constexpr int16_t AsyncPvpArena = 148;
      static constexpr int16_t Craft = 259;
      static constexpr int16_t GameEvents = 334;
      static constexpr int16_t BlackMarketShop = 422;
      static constexpr int16_t Aggregator = 520;
      static constexpr int16_t Runes = 541;
    };

    struct Weapon {
      static constexpr int16_t AssaultRifle = 2;
      static constexpr int16_t SniperRifle_1Star = 22;
      // Ids do not rise with the stars: two stars is 6 and one star is 22, so never order weapons
      // by id.
      static constexpr int16_t SniperRifle_2Star = 6;
    };

    struct Hero {
      static constexpr int16_t Jeff = 1;
      static constexpr int16_t Sniper = 4;
      static constexpr int16_t Atom = 41;
      static constexpr int16_t XieMei = 43;
      static constexpr int16_t Tnt = 107;
      static constexpr int16_t Android = 109;
      static constexpr int16_t Contra = 111;
      static constexpr int16_t Fox = 112;
      static constexpr int16_t Serpent = 149;
      static constexpr int16_t Succubus = 321;
      static constexpr int16_t Kid = 336;
      static constexpr int16_t Phantom = 382;
      static constexpr int16_t Exosuit = 517;
    };

    // Uses the same names as Hero, but a shard id cannot be computed from the hero id: Sniper goes
    // from 4 to 8, Tnt from 107 to 108, and Atom from 41 down to 37.
    struct HeroShard {
      static constexpr int16_t Jeff = 7;
      static constexpr int16_t Sniper = 8;
      static constexpr int16_t Atom = 37;
      static constexpr int16_t XieMei = 42;
      static constexpr int16_t Tnt = 108;
      static constexpr int16_t Android = 110;
      static constexpr int16_t Contra = 113;
      static constexpr int16_t Fox = 114;
      static constexpr int16_t Serpent = 150;
      static constexpr int16_t Succubus = 322;
      static constexpr int16_t Kid = 337;
      static constexpr int16_t Phantom = 383;
      static constexpr int16_t Exosuit = 518;
    };

    struct Offers {
      static constexpr int16_t AnyOffer = 129;
    };

    // The numbers repeat the Hero constants by hand, in the same order, so a new hero must be
    // added in both places and the array size raised. Too many values for the size fail to
    // compile, but too few leave trailing zeros without an error.
    static constexpr std::array<int16_t, 13> AllHeroes = {1, 4, 41, 43, 107, 109, 111, 112, 149, 321, 336, 382, 517};
    // The four class arrays split AllHeroes with no overlap: 4 + 3 + 3 + 3 = 13. A new hero
    // belongs in exactly one of them to keep that true.
    static constexpr std::array<int16_t, 4> AllHeroes_Assault = {1, 111, 112, 517};
    static constexpr std::array<int16_t, 3> AllHeroes_Sniper = {4, 149, 321};
    static constexpr std::array<int16_t, 3> AllHeroes_Heavy = {41, 107, 336};
    static constexpr std::array<int16_t, 3> AllHeroes_Assassin = {43, 109, 382};
    // Runs parallel to AllHeroes: the same index gives the hero and its shard, as index 2 gives 41
    // and 37, both Atom. Insert or reorder in both arrays together.
    static constexpr std::array<int16_t, 13> AllHeroShards = {7, 8, 37, 42, 108, 110, 113, 114,
                                                              150, 322, 337, 383, 518};
    // Hero class (1 Assault, 2 Sniper, 3 Heavy, 4 Assassin) to its heroes.
    static const std::map<int16_t, std::vector<int16_t>>& AllHeroesByClasses();
  };

  // Codes 1 to 4 match the keys of AllHeroesByClasses; None is not among them.
  struct HeroClass {
    static constexpr int16_t None = 0;
    static constexpr int16_t Assault = 1;
    static constexpr int16_t Sniper = 2;
    static constexpr int16_t Heavy = 3;
    static constexpr int16_t Assassin = 4;
  };

  struct EquipmentTypeId {
    static constexpr int16_t Weapon = 1;
    static constexpr int16_t Shoes = 2;
    static constexpr int16_t Hat = 3;
    static constexpr int16_t Bag = 4;
    static constexpr int16_t Shirt = 5;
    static constexpr int16_t Gloves = 6;
  };

  struct OfferTypeId {
    static constexpr int16_t FoundersPack = 92;
  };

  struct RpgParamDescriptionId {
    static constexpr int16_t Power = 1;
    // A list of ids, not a range: 1 (Power), 4 and 7 are absent, so a position cannot be worked
    // out from an id. Id 5, for example, stands at index 2.
    static constexpr std::array<int16_t, 8> Order = {2, 3, 5, 6, 8, 9, 10, 11};
  };

  // The nested groups and the two constants here share one set of distinct numbers, so pick an
  // unused one across all of them. Weapon and Hero occur under both Power and Rarity with
  // different values, such as 5 and 8 for Weapon.
  struct Tooltips {
    static constexpr int16_t LevelWeapon = 7;
    static constexpr int16_t HeroStars = 9;

    struct Timer {
      static constexpr int16_t Container = 2;
      static constexpr int16_t DailyMission = 15;
      static constexpr int16_t DailyMissionReplace = 3;
      static constexpr int16_t RefreshTasks = 10;
      static constexpr int16_t CompleteTask = 11;
    };
    struct Power {
      static constexpr int16_t Sum = 1;
      static constexpr int16_t Hero = 4;
      static constexpr int16_t Weapon = 5;
      static constexpr int16_t Recommended = 6;
    };
    struct Rarity {
      static constexpr int16_t Weapon = 8;
      static constexpr int16_t Hero = 16;
    };
  };

  struct Prices {
    static constexpr int16_t PlayerRename = 1;
    static constexpr int16_t FreeHard = 2;
  };
};

}  // namespace Shared::CommonData::Yal
