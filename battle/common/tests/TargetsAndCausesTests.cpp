// Universal targets (kinds, sizes, resolution in a world) and cause
// histories.

#include <gtest/gtest.h>

#include "battle/common/sync/CauseHistory.h"
#include "battle/common/tests/EntitySupport.h"
#include "log/json/JsonObject.h"
#include "testing/LogCapture.h"

using namespace EntityTest;

namespace {

// Serialize is one non-const method for both directions, and the serializer decides whether it
// reads or writes. Taking the target by value keeps the caller's object out of it.
std::vector<uint8_t> Written(UniversalTarget target) {
  return PlainWritten([&](Serializer::IBinarySerializer& w) { target.Serialize(w); });
}

UniversalTarget ReadBack(const std::vector<uint8_t>& bytes) {
  Reader reader(bytes, false);
  UniversalTarget target;
  target.Serialize(*reader);
  // Leftover bytes mean that reading and writing disagree about the layout of a kind, which would
  // shift whatever follows it in a stream.
  EXPECT_TRUE(reader->IsEndOfBuffer());
  return target;
}

TEST(UniversalTarget, EveryKindTakesItsBytes) {
  const EntityId e(5);
  const Vector p(1, 2);
  const Vector d(0, 1);
  // The sizes add up from one byte for the kind, 4 for an entity, 8 for a position and 4 for a
  // direction: entity, position and direction take 1 + 4 + 8 + 4 = 17. The direction offset also
  // takes 17, 8 more than a plain entity direction, although its length is given as a single
  // float.
  const std::vector<std::pair<UniversalTarget, size_t>> cases = {
      {UniversalTarget::None, 1},
      {UniversalTarget::CreatePosition(p), 9},
      {UniversalTarget::CreatePositionDirection(p, d), 13},
      {UniversalTarget::CreateEntityPosition(e, p), 13},
      {UniversalTarget::CreateEntityDirection(e, d), 9},
      {UniversalTarget::CreateEntityPositionDirection(e, p, d), 17},
      {UniversalTarget::CreateEntityDirectionOffset(e, d, 2.0f), 17},
      {UniversalTarget::CreateEntityOffset(e, p), 13},
      {UniversalTarget::CreateEntity(e), 5},
  };
  for (const auto& [target, size] : cases) {
    const auto bytes = Written(target);
    EXPECT_EQ(bytes.size(), size) << target.ToString();
    EXPECT_EQ(Hex(Written(ReadBack(bytes))), Hex(bytes));
  }
  EXPECT_EQ(Hex(Written(UniversalTarget::None)), "00");
  EXPECT_FALSE(UniversalTarget::None.IsValid());
  EXPECT_EQ(UniversalTarget::None.TargetAsEntity(), EntityId(0));
  Testing::LogCapture log;
  // Asking a position for its entity does not throw: it logs the wrong type and returns an invalid
  // id.
  EXPECT_FALSE(UniversalTarget::CreatePosition(p).TargetAsEntity().IsValid());
  // A search with rfind from position 0 is a prefix test, so the rest of the message may change
  // freely.
  EXPECT_EQ(log.Texts().back().rfind("Wrong universal target type: [Type = Position", 0), 0u) << log.Texts().back();
}

TEST(UniversalTarget, ResolvedThroughTheWorld) {
  Testing::LogCapture log;
  EnsureBattleModels();
  WorldSide side(WorldType::Trusted);
  UnitDataStatic* data = UnitDataStatic::Construct(PlayerRole(1, 0), UnitClassType::Minion, 1, 0);
  side.Source.Construct(EntityId(3), *data, side.World);
  // The test gives up its own hold on the data before the unit is made, so the unit is built from
  // what the source has kept.
  data->Release();
  TestUnit* unit = side.Units.Construct(EntityId(3));
  unit->Data()->PositionComponent()->Reset(Vector(10, 0), Rotation(0.5f));

  // The direction is brought to unit length before the offset applies: (0, 3) becomes (0, 1),
  // times 2 gives (0, 2), and added to the unit at (10, 0) gives (10, 2).
  UniversalTarget offset = UniversalTarget::CreateEntityDirectionOffset(EntityId(3), Vector(0, 3), 2.0f);
  EXPECT_EQ(offset.OffsetVector(), Vector(0, 2));
  EXPECT_EQ(offset.RawDirection().Direction(), Rotation(Vector(0, 1)).Direction());
  EXPECT_EQ(offset.Position(side.World), Vector(10, 2));
  // This kind carries no direction of its own, so the unit's rotation of 0.5 is returned.
  EXPECT_EQ(UniversalTarget::CreateEntityOffset(EntityId(3), Vector(1, 1)).Direction(side.World), Rotation(0.5f));
  UniversalTarget stored = UniversalTarget::CreateEntityPosition(EntityId(3), Vector(-1, -1));
  EXPECT_EQ(stored.Position(side.World), Vector(-1, -1)) << "the stored position, not the unit's";

  UniversalTarget entity = UniversalTarget::CreateEntity(EntityId(3));
  // Copied before the first lookup because resolving a position changes the target: it remembers
  // what it saw, and IsSame takes that memory into account.
  const UniversalTarget before = entity;
  EXPECT_EQ(entity.Position(side.World), Vector(10, 0));
  EXPECT_TRUE(entity.HasCachedPosition());
  EXPECT_FALSE(entity.IsSame(before)) << "the cached position differs";
  unit->Data()->CoreComponent().MarkAsDestroyed();
  side.Units.ClearDestroyed(true);
  // The unit is gone from the world by now, so the answer can only come from the remembered
  // position.
  EXPECT_EQ(entity.Position(side.World), Vector(10, 0)) << "the last position it saw";
  // The same id, but first asked after the unit is gone. With nothing remembered the position
  // falls back to zero.
  UniversalTarget never = UniversalTarget::CreateEntity(EntityId(3));
  EXPECT_EQ(never.Position(side.World), Vector::Zero);
  // The remembered position stays out of the bytes, so a target sent to another side has to
  // resolve for itself.
  EXPECT_FALSE(ReadBack(Written(entity)).HasCachedPosition());

  log.Texts();
  EXPECT_EQ(UniversalTarget::CreatePosition(Vector(1, 1)).Direction(side.World), Rotation::Identity);
  EXPECT_EQ(log.Texts().back().rfind("Wrong universal target type: ", 0), 0u);
  // No unit 4 was made. The raw direction and the entity id are read from the target itself and
  // need no world.
  const UniversalTarget direction = ReadBack(Written(UniversalTarget::CreateEntityDirection(EntityId(4), Vector(1, 0))));
  EXPECT_EQ(direction.TargetAsEntity(), EntityId(4));
  EXPECT_EQ(direction.RawDirection(), Rotation::Identity);
}

// ---------------------------------------------------------------------------

class Cause final : public ICause {
 public:
  explicit Cause(int32_t id) : mId(id) {}
  bool Serialize(Serializer::IBinarySerializer&) override { return true; }
  void WriteTo(JsonFactory::IJsonObject& json) const override { json.AddElement("cause", int64_t(mId)); }
  bool Equals(const ICause& other) const override {
    const auto* c = dynamic_cast<const Cause*>(&other);
    return c != nullptr && c->mId == mId;
  }
  // Equal causes must give equal hashes; both come from the id here, so separate objects with one
  // id count as the same cause.
  int32_t GetHashCode() const override { return mId; }
  std::string ToString() const override { return "#" + std::to_string(mId); }

 private:
  int32_t mId;
};

TEST(CauseHistory, ValueEqualCausesWithinTheWindow) {
  Testing::LogCapture log;
  CauseHistory<int32_t> history(DeltaTime(10000));
  int32_t data = 0;
  // A null cause is accepted but not recorded, so the count stays 0 and a later null is no
  // duplicate.
  EXPECT_TRUE(history.TryAddCause(nullptr, 1, Time(0)));
  EXPECT_FALSE(history.CheckAddedCause(nullptr, data));
  EXPECT_EQ(history.Count(), 0u);

  EXPECT_TRUE(history.TryAddCause(std::make_shared<Cause>(1), 11, Time(1000)));
  // A new object with the same id is refused, and the first data stay: the lookups below still
  // give 11, not 22 or 33.
  EXPECT_FALSE(history.TryAddCause(std::make_shared<Cause>(1), 22, Time(2000)));
  EXPECT_EQ(log.Texts().back(), "duplicate ICause: #1");
  EXPECT_EQ(history.AddIfAbsenceCause(std::make_shared<Cause>(1), 33, Time(2000)), std::optional<int32_t>(11));
  EXPECT_TRUE(history.CheckAddedCause(std::make_shared<Cause>(1), data));
  EXPECT_EQ(data, 11);

  // The cause was added at 1000 and the window is 10000, so at 11000 its age equals the limit and
  // it stays, and at 11001 it goes. The refused attempts at 2000 did not renew its time, or it
  // would have outlived both calls.
  history.ClumpsOldCauses(Time(11000));
  EXPECT_TRUE(history.CheckAddedCause(std::make_shared<Cause>(1), data)) << "at the limit it stays";
  history.ClumpsOldCauses(Time(11001));
  EXPECT_FALSE(history.CheckAddedCause(std::make_shared<Cause>(1), data));

  history.TryAddCause(std::make_shared<Cause>(2), 1, Time(0));
  history.Clear();
  EXPECT_TRUE(history.TryAddCause(std::make_shared<Cause>(2), 1, Time(0)));
  EXPECT_EQ(PrintAsJson(Cause(5)), "{\"cause\": 5}");
}

// A cause that names nothing: equal to no cause, itself included.
class NoCause final : public ICause {
 public:
  bool Serialize(Serializer::IBinarySerializer&) override { return true; }
  void WriteTo(JsonFactory::IJsonObject&) const override {}
  bool Equals(const ICause&) const override { return false; }
  int32_t GetHashCode() const override { return 0; }
  std::string ToString() const override { return "none"; }
};

TEST(CauseHistory, ACauseEqualToNothingIsNeverADuplicateButExpires) {
  Testing::LogCapture log;
  CauseHistory<int32_t> history(DeltaTime(1000));
  const CausePtr none = std::make_shared<NoCause>();
  int32_t data = 0;
  EXPECT_TRUE(history.TryAddCause(none, 1, Time(0)));
  EXPECT_TRUE(history.TryAddCause(none, 2, Time(500))) << "the same object again";
  EXPECT_FALSE(history.CheckAddedCause(none, data));
  EXPECT_EQ(history.Count(), 2u);
  EXPECT_TRUE(log.Texts().empty());
  // Each entry ages by its own time although both hold the same object. At 1200 the ages are 1200
  // and 700, so one goes; at 1600 the other has reached 1600 - 500 = 1100 and goes too.
  history.ClumpsOldCauses(Time(1200));
  EXPECT_EQ(history.Count(), 1u);
  history.ClumpsOldCauses(Time(1600));
  EXPECT_EQ(history.Count(), 0u);
}

}  // namespace
