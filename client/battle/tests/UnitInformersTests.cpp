/*
 * Checks how ability texts with placeholders such as <Abil.CD> are turned into numbered arguments,
 * given ids, filled with values and shown. The first tests drive AbilityDescriptionHolder directly
 * on tables of cases. The InformerTest cases take the whole path through UnitInformerManager:
 * register an informer for a unit, prepare and register the ability, feed a unit info message,
 * then read the description. The order matters, since RegisterAbility is expected to fail for a
 * unit without an informer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/battle/world/UnitInformers.h"
#include "testing/LogCapture.h"
#include "testing/battle/AimWorld.h"

namespace {

namespace Untrusted = Client::Battle::Untrusted;
namespace Common = Shared::Battle::Common;
using Untrusted::AbilityDescriptionHolder;

// No values at all.
class NoValues final : public Untrusted::IPlaceholderValues {
 public:
  float GetValue(int32_t) const override { return 0.0f; }
};

// Knows one name: Lancer_Passive resolves to 77. For another name it writes -1 and returns false,
// which is what makes <Abil[Nobody].CD> fail below.
class Resolver final : public Untrusted::IAbilityParamResolver {
 public:
  bool CheckAbility(const std::string& name, int32_t& abilityId) const override {
    abilityId = name == "Lancer_Passive" ? 77 : -1;
    return abilityId >= 0;
  }
};

std::vector<std::string> Errors(const Testing::LogCapture& log) {
  std::vector<std::string> errors;
  for (const auto& line : log.Lines()) {
    if (line.Severity == "ERROR") errors.push_back(line.Text);
  }
  return errors;
}

TEST(AbilityDescriptions, PlaceholdersBecomeIndexedArgumentsAndMarkupStays) {
  struct Case {
    const char* Name;
    const char* Text;
    const char* Desc;
    std::vector<int16_t> Ids;  // empty: none
  };
  // The number in braces is a position in the id list, not an id: with ids {1, 2}, {0} stands for
  // id 1 and {1} for id 2. With two spellings the list still holds one id, but <abil.range> stays
  // in the text as written.
  const Case cases[] = {
      {"no angle brackets", "Plain text.", "Plain text.", {}},
      {"markup only", "<b>bold</b> <c=2>x</c>", "<b>bold</b> <c=2>x</c>", {}},
      {"own range and another ability's function", "<b><Abil.Range></b> and <Abil[Lancer_Passive].Func.Damage>",
       "<b>{0}</b> and {1}", {1, 2}},
      {"the same placeholder twice is one argument", "<Abil.CD> then <Abil.CD>", "{0} then {0}", {1}},
      {"a second spelling keeps its text", "<Abil.Range> <abil.range>", "{0} <abil.range>", {1}},
      {"unit codes in any case", "<Unit.HP>/<unit.cdr>", "{0}/{1}", {1, 2}},
      {"a line break inside", "<Abil.\nCD>", "{0}", {1}},
      {"spaces around parts", "< Abil . Const . Power >", "{0}", {1}},
      {"an empty inner text is skipped", "a < > b", "a < > b", {}},
  };
  Resolver resolver;
  for (const Case& c : cases) {
    // A new table per case makes the ids start at 1 again; a shared one would carry ids over from
    // the cases before.
    AbilityDescriptionHolder::Placeholders table;
    std::string desc;
    std::optional<std::vector<int16_t>> ids;
    EXPECT_TRUE(AbilityDescriptionHolder::Parse(table, 20, "Test_Ability", c.Text, desc, ids, &resolver, true))
        << c.Name;
    EXPECT_EQ(desc, c.Desc) << c.Name;
    // Without placeholders Parse still succeeds but leaves the optional empty instead of storing
    // an empty vector.
    if (c.Ids.empty()) {
      EXPECT_FALSE(ids.has_value()) << c.Name;
    } else {
      ASSERT_TRUE(ids.has_value()) << c.Name;
      EXPECT_EQ(*ids, c.Ids) << c.Name;
    }
  }
}

TEST(AbilityDescriptions, BadPlaceholdersLogTheirErrorsAndLeaveTheAbilityUnprepared) {
  struct Case {
    const char* Name;
    const char* Text;
    std::vector<std::string> Errors;
  };
  // Errors run from the cause outwards: <Unit.XYZ> logs the unknown code, then the parameter, then
  // the whole bracket. An unknown first part has no middle line, and <..> has no cause line, so
  // the lists differ in length.
  const Case cases[] = {
      {"an unknown unit code", "<Unit.XYZ>",
       {"Unknown parameter: XYZ in Unit.XYZ", "Error parsing parameter: Unit.XYZ", "Error parsing: <Unit.XYZ>"}},
      {"a function without a name", "<Abil.Func>",
       {"Required parameter 'Name' not exist to Func in Abil.Func", "Error parsing parameter: Abil.Func",
        "Error parsing: <Abil.Func>"}},
      {"an unknown first part", "<Foo.Bar>", {"Unknown parameter: Foo in Foo.Bar", "Error parsing: <Foo.Bar>"}},
      {"an unknown ability parameter", "<Abil.Size>",
       {"Unknown parameter: Size in Abil.Size", "Error parsing parameter: Abil.Size", "Error parsing: <Abil.Size>"}},
      {"an open bracket", "<Abil[Other.CD>",
       {"Error parsing ability name from ABIL in Abil[Other.CD", "Error parsing parameter: Abil[Other.CD",
        "Error parsing: <Abil[Other.CD>"}},
      {"an unknown named ability", "<Abil[Nobody].CD>",
       {"Error parsing ability name from ABIL in Abil[Nobody].CD", "Error parsing parameter: Abil[Nobody].CD",
        "Error parsing: <Abil[Nobody].CD>"}},
      {"no usable part", "<..>", {"Error parsing parameter: ..", "Error parsing: <..>"}},
  };
  Resolver resolver;
  for (const Case& c : cases) {
    Testing::LogCapture log;
    AbilityDescriptionHolder holder;
    EXPECT_FALSE(holder.PrepareAbilityPlaceholders(20, "Test_Ability", c.Text, &resolver, true, false)) << c.Name;
    EXPECT_EQ(Errors(log), c.Errors) << c.Name;
    EXPECT_EQ(holder.GetAbilityContextDescription(20), nullptr) << c.Name;
  }
}

TEST(AbilityDescriptions, PlaceholderIdsAreSharedByEqualPlaceholdersOnly) {
  AbilityDescriptionHolder holder;
  ASSERT_TRUE(holder.PrepareAbilityPlaceholders(1, "One", "<Abil.CD> <Unit.AR>", nullptr, true, false));
  // Ability 2 gets a new id 3 for its own cooldown and reuses id 2 for the unit's armor.
  // <Abil[One].CD> becomes id 4 rather than id 1, because without a resolver the name is not
  // matched to ability 1.
  ASSERT_TRUE(holder.PrepareAbilityPlaceholders(2, "Two", "<Abil.CD> <Unit.AR> <Abil[One].CD>", nullptr, true, false));
  // Two abilities' cooldowns are two placeholders; the unit's armor is one;
  // a named ability without a resolver has id -1.
  EXPECT_EQ(*holder.GetAbilityContextDescription(1)->PlaceholderIds, (std::vector<int16_t>{1, 2}));
  EXPECT_EQ(*holder.GetAbilityContextDescription(2)->PlaceholderIds, (std::vector<int16_t>{3, 2, 4}));
  const auto* other = dynamic_cast<const Untrusted::AbilityParamPlaceholder*>(holder.GetPlaceholder(4));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->mAbilityId, -1);
  EXPECT_EQ(other->mAbilityName, "One");
  const auto* named = dynamic_cast<const Untrusted::AbilityParamPlaceholder*>(holder.GetPlaceholder(1));
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->Tag, "Abil.CD");
  EXPECT_EQ(holder.GetAbilityPlaceholdetId(2, Common::AbilityContextParamType::Cooldown, ""), 3);
  EXPECT_EQ(holder.GetAbilityPlaceholdetId(9, Common::AbilityContextParamType::Cooldown, ""), -1);
}

TEST(AbilityDescriptions, FormattingFollowsTheArgumentsOrFallsBack) {
  struct Case {
    const char* Text;
    bool Fits;
    const char* Result;
  };
  const std::vector<std::string> args{"a", "bb"};
  // Doubled braces give literal ones. A positive width pads on the left and a negative one on the
  // right: {1,4} puts two spaces before bb, {0,-3} puts two after a. The part after a colon does
  // not change these string arguments. {2} fails because the two arguments have indexes 0 and 1.
  const Case cases[] = {
      {"{0}-{1}-{0}", true, "a-bb-a"}, {"{{0}} {1}", true, "{0} bb"}, {"{1,4}|{0,-3}|", true, "  bb|a  |"},
      {"{1:0.00}", true, "bb"},        {"{2}", false, ""},            {"{", false, ""},
      {"}", false, ""},                {"{x}", false, ""},            {"{0", false, ""},
  };
  for (const Case& c : cases) {
    std::string result;
    EXPECT_EQ(AbilityDescriptionHolder::Format(c.Text, args, result), c.Fits) << c.Text;
    if (c.Fits) {
      EXPECT_EQ(result, c.Result) << c.Text;
    }
  }
}

class Localizer final : public Client::Battle::ILocalizer {
 public:
  std::string Get(const std::string& tag) const override { return tag; }
};

// GoogleTest builds a new fixture for each test, so informers, prepared abilities and placeholder
// ids do not carry over between tests.
class InformerTest : public ::testing::Test {
 protected:
  InformerTest() {
    Hero = World.Add(5, Common::PlayerRole(2, 0), Common::UnitClassValue(Common::UnitClassType::Hero), {1, 1});
  }
  // A unit info message for the hero with armor and placeholder values.
  std::unique_ptr<Common::TrustedUnitInfoMessage, void (*)(Common::TrustedUnitInfoMessage*)> Message(
      float armor, std::vector<std::pair<int16_t, float>> values) {
    auto* message = Common::TrustedUnitInfoMessage::Constuct(Hero->Id());
    message->SetArmor(armor);
    for (const auto& [id, value] : values) {
      auto* param = Common::AbilityParamValue::Constuct(id);
      param->ParamValue = value;
      message->AbilityParams().push_back(Serializer::ModelRef<Common::AbilityParamValue>::FromPool(param));
    }
    // The message is given back with Release, not delete, hence the custom deleter. In
    // UpdateInformer(World, *Message(...)) the temporary owner releases it at the end of the full
    // expression, after the call has returned.
    return {message, [](Common::TrustedUnitInfoMessage* m) { m->Release(); }};
  }

  Testing::Aiming::AimWorld World;
  Testing::Aiming::AimUnit* Hero = nullptr;
  Untrusted::UnitInformerManager Manager;
  Localizer Words;
};

TEST_F(InformerTest, SubscribersSeeTheLiveUnitOnlyWhileTheyRun) {
  std::vector<std::string> seen;
  Client::Battle::InformerEvent::Subscription subscription = 0;
  EXPECT_FALSE(Manager.RegistrateInformer(World, Common::EntityId(99), [](const Client::Battle::IUnitInformer&) {}));
  EXPECT_EQ(Manager.Holder(Common::EntityId(99)), nullptr);
  ASSERT_TRUE(Manager.RegistrateInformer(
      World, Hero->Id(),
      [&](const Client::Battle::IUnitInformer& informer) {
        // std::to_string prints a float with six decimals, so 2.5 gives 2.500000 and the first
        // three characters give 2.5.
        seen.push_back(std::to_string(informer.MaxHealth()) + "/" + std::to_string(informer.Armor()).substr(0, 3));
      },
      &subscription));
  EXPECT_EQ(seen, (std::vector<std::string>{"1/0.0"}));
  EXPECT_TRUE(Manager.UpdateInformer(World, *Message(2.5f, {})));
  EXPECT_EQ(seen.back(), "1/2.5");
  // Outside the callback the holder has no unit and reports 0, though the callback saw 1 a moment
  // ago; a subscriber has to copy what it needs while it runs.
  EXPECT_EQ(Manager.Holder(Hero->Id())->TrustedInfo().Unit(), nullptr);
  EXPECT_EQ(Manager.Holder(Hero->Id())->TrustedInfo().MaxHealth(), 0);
  Manager.ClearInformer(Hero->Id(), subscription, true);
  EXPECT_EQ(Manager.Holder(Hero->Id()), nullptr);
}

TEST_F(InformerTest, DescriptionsShowAbsoluteValuesAndRequestsCarryTheContextParams) {
  ASSERT_TRUE(Manager.RegistrateInformer(World, Hero->Id(), [](const Client::Battle::IUnitInformer&) {}));
  // Manager serves as the resolver here. The text names four placeholders, which take ids 1 to 4
  // in order of appearance; the cooldown is not in the text and comes fifth.
  ASSERT_TRUE(Manager.Descriptions().PrepareAbilityPlaceholders(
      30, "Strike", "Deals <Abil.Const.Damage> in <Abil.Range>, HP <Unit.HP>, armor <Unit.AR>", &Manager, true, true));
  EXPECT_TRUE(Manager.RegisterAbility(Hero->Id(), 30, Words, true));
  EXPECT_FALSE(Manager.RegisterAbility(Common::EntityId(99), 30, Words, true));
  // Nothing arrived yet: zeros.
  EXPECT_EQ(Manager.GetAbilityDescription(World, Hero->Id(), 30), "Deals 0 in 0, HP 1, armor 0");
  EXPECT_EQ(Manager.GetAbilityDescription(World, Hero->Id(), 31), "");
  // Ids: 1 damage, 2 range, 3 max health, 4 armor, 5 the added cooldown.
  Manager.UpdateInformer(World, *Message(1.5f, {{1, -12.5f}, {2, 3.0f}, {5, 7.0f}}));
  // The sign is dropped, so -12.5 shows as 12.5, and 3.0 shows without decimals. The message has
  // no entries for ids 3 and 4: armor comes from its own armor field, and maximum health still
  // shows the unit's 1.
  EXPECT_EQ(Manager.GetAbilityDescription(World, Hero->Id(), 30), "Deals 12.5 in 3, HP 1, armor 1.5");
  EXPECT_FLOAT_EQ(Manager.GetAbilityCooldown(Hero->Id(), 30), 7.0f);

  Untrusted::CommandQueueCtl queue;
  Manager.CallUpdateUnitData(Hero->Id(), World, queue);
  ASSERT_EQ(queue.Count(), 1);
  auto* request = dynamic_cast<Common::Commands::TryGetTrustedUnitInfoCommandData*>(queue[0]);
  ASSERT_NE(request, nullptr);
  // Of the five placeholders, the three that belong to the ability are requested; the two unit
  // values are not. The assertion also guards the indexes used below.
  ASSERT_EQ(request->AbilContextParams.size(), 3u);
  EXPECT_EQ(request->AbilContextParams[0]->ParamType, Common::AbilityContextParamType::Const);
  EXPECT_EQ(request->AbilContextParams[0]->Param, "Damage");
  EXPECT_EQ(request->AbilContextParams[1]->PlaceholderId, 2);
  EXPECT_EQ(request->AbilContextParams[2]->ParamType, Common::AbilityContextParamType::Cooldown);
  request->Release();
}

TEST_F(InformerTest, AFormatErrorShowsThePreparedText) {
  Testing::LogCapture log;
  ASSERT_TRUE(Manager.RegistrateInformer(World, Hero->Id(), [](const Client::Battle::IUnitInformer&) {}));
  // {x} is not an angle-bracket placeholder, so preparing succeeds and keeps it next to the {0}
  // made from <Unit.HP>. Formatting rejects it later, and the manager then logs one error and
  // returns the prepared text unfilled.
  ASSERT_TRUE(Manager.Descriptions().PrepareAbilityPlaceholders(31, "Odd", "Heals {x} <Unit.HP>", nullptr, true, false));
  ASSERT_TRUE(Manager.RegisterAbility(Hero->Id(), 31, Words, false));
  EXPECT_EQ(Manager.GetAbilityDescription(World, Hero->Id(), 31), "Heals {x} {0}");
  EXPECT_EQ(Errors(log), (std::vector<std::string>{"Format error in \"Heals {x} {0}\""}));
}

}  // namespace
