// Dispatches: creation record and message, the position events that a
// client replays against its own view of the destination, progress and
// origin events, and the full state with and without a mutable origin.

#include <gtest/gtest.h>

#include <cmath>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/dispatches/DispatchData.h"
#include "battle/common/tests/TickSupport.h"
#include "testing/LogCapture.h"
#include "testing/battle/AbilityDataRig.h"

using namespace TickTest;

namespace {

using EventType = EventUnion::EventUnionType;

// Fixture with a trusted and an untrusted world over one shared topology. Tests create dispatch
// data through Make, change its components, and collect the resulting events in Events, which they
// can then apply to data of the other world. The fixture keeps one reference to each data object
// in Made and one to each event in Events, and gives them up in its destructor.
struct Dispatches : ::testing::Test {
  Dispatches() : Topology(true, true, {{ClientId(11)}, {ClientId(22)}}) {
    EnsureBattleModels();
    // Both worlds get the topology before a test makes data in them; the owner of a dispatch is
    // checked against the first role of this topology's environment.
    Trusted.mTopology = &Topology;
    Client.mTopology = &Topology;
  }
  ~Dispatches() override {
    for (DispatchData* data : Made) {
      // Each object is marked as destroyed while the fixture still holds its reference, and
      // released after that. The worlds and the topology are members, so they outlive this loop.
      data->CoreComponent().MarkAsDestroyed();
      data->Release();
    }
    // Freed after the data, so events that arrive during the loop above are released as well.
    Free(Events);
  }

  // The caster is always entity 5 and the origin (0, 0), so a test chooses just the destination.
  // Ids count up from 100 over Made, which both worlds share: a trusted dispatch made first gets
  // 100 and the client one made next gets 101.
  DispatchData* Make(EntityTest::TestWorld& world, UniversalTarget to, bool mutableOrigin) {
    DispatchDataStatic* record = DispatchDataStatic::Construct(ResourceID(), EntityId(5),
                                                               UniversalTarget::CreatePosition({0, 0}), to, mutableOrigin);
    DispatchData* data = DispatchData::Construct(EntityId(100 + int32_t(Made.size())), *record, world);
    record->Release();
    // Subscribed once construction is finished, so Events holds what is sent from then on. The
    // callback captures the fixture, and dispatches of both worlds add to the same list; a test
    // that makes several must keep this in mind when it counts events.
    data->ChangeableComponents().SubscribeComponentChanged([this](ComponentId id, EventUnion* evt) {
      Events.emplace_back(id, evt);
    });
    Made.push_back(data);
    return data;
  }
  // The events sent so far, taken over.
  std::vector<std::pair<ComponentId, EventUnion*>> Take() { return std::exchange(Events, {}); }
  // Drops the reference held for each event and empties the list, so a second call does nothing.
  // Events obtained from Take belong to the caller: the tests pass them either here or to
  // ApplyChangeEvent, not to both.
  static void Free(std::vector<std::pair<ComponentId, EventUnion*>>& events) {
    for (auto& [id, evt] : events) evt->Release();
    events.clear();
  }
  // The state a newly arrived client would be given: the changeable components written in full, as
  // plain bytes.
  static std::vector<uint8_t> Full(DispatchData& data) {
    return EntityTest::PlainWritten([&](Serializer::IBinarySerializer& w) { data.ChangeableComponents().SerializeFull(w); });
  }

  BattleTopology Topology;
  EntityTest::TestWorld Trusted{WorldType::Trusted};
  EntityTest::TestWorld Client{WorldType::Untrusted};
  std::vector<DispatchData*> Made;
  std::vector<std::pair<ComponentId, EventUnion*>> Events;
};

TEST_F(Dispatches, ComponentsHaveFixedIdsAndBelongToTheEnvironment) {
  DispatchData* data = Make(Trusted, UniversalTarget::CreatePosition({10, 0}), false);
  // These numbers travel beside each event and select the component that receives it, so they must
  // be the same in both worlds. A later test addresses the position component by the literal 2.
  EXPECT_EQ(data->ProgressComponent().Id(), ComponentId(1));
  EXPECT_EQ(data->PositionComponent().Id(), ComponentId(2));
  EXPECT_EQ(data->OriginComponent().Id(), ComponentId(3));
  EXPECT_EQ(data->ControlledBy(), Topology.Environment().FirstRole());
  EXPECT_EQ(data->EntityType(), EntityType::Dispatch);
  EXPECT_TRUE(data->PositionComponent().IsMaster());
  DispatchData* client = Make(Client, UniversalTarget::CreatePosition({10, 0}), false);
  EXPECT_TRUE(client->PositionComponent().IsMaster()) << "registered before the world type is known";
  EXPECT_TRUE(Take().empty()) << "creation sends nothing";
}

TEST_F(Dispatches, FullStateHoldsTheOriginOnlyWhenItIsMutable) {
  DispatchData* fixed = Make(Trusted, UniversalTarget::CreatePosition({10, 0}), false);
  DispatchData* moving = Make(Trusted, UniversalTarget::CreatePosition({10, 0}), true);
  const auto fixedBytes = Full(*fixed);
  // A dispatch with a fixed origin takes 29 bytes in full, with nothing in them for its two
  // targets.
  EXPECT_EQ(fixedBytes.size(), 1u + 4u + 24u) << "core, progress, position";
  const auto movingBytes = Full(*moving);
  // The expected difference is measured by writing the two targets with the same writer, so the
  // test does not depend on how many bytes a target takes. Copies are made because Add is given
  // named variables.
  const auto targets = EntityTest::PlainWritten([&](Serializer::IBinarySerializer& w) {
    UniversalTarget from = moving->From(), to = moving->To();
    w.Add(from);
    w.Add(to);
  });
  EXPECT_EQ(movingBytes.size(), fixedBytes.size() + targets.size());
}

// Follows a dispatch from the trusted world to a client: static fields into a message, the full
// state attached to it, the message written and read, then new data built from it and brought up
// to date.
TEST_F(Dispatches, CreationMessageCarriesTheStaticFieldsAndBuildsTheClientData) {
  DispatchData* trusted = Make(Trusted, UniversalTarget::CreatePosition({10, 2}), true);
  // Position and progress are moved away from their starting values, so the client can show them
  // just by reading the attached state; the static fields do not include them.
  trusted->PositionComponent().Reset({1, 1}, Geom2d::Rotation(0.25f));
  trusted->ProgressComponent().SetProgress(0.5f);
  Free(Events);
  EntityCreateMessage* created = trusted->SerializeStaticData();
  auto* message = dynamic_cast<DispatchCreateMessage*>(created);
  ASSERT_NE(message, nullptr);
  const auto full = Full(*trusted);
  // The message from SerializeStaticData is completed here. The full state travels inside it as a
  // byte block, which the client unpacks separately further down.
  message->SetData(Shared::ByteArray::Allocate(full, 0, int32_t(full.size())));
  const auto bytes = WriteModel(message);
  message->Release();
  EXPECT_EQ(bytes[0], 37);
  // Read as the base type, so the concrete message type has to be recovered from the bytes; the
  // cast below checks that. The read result owns the message, and received is valid as long as it
  // lives.
  auto read = ReadModel<LogicMessage>(bytes);
  auto* received = dynamic_cast<DispatchCreateMessage*>(read.get());
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->Id(), trusted->Id());
  EXPECT_EQ(received->CasterId(), EntityId(5));
  EXPECT_TRUE(received->IsMutableTrajectory());
  EXPECT_EQ(received->To().RawPosition(), trusted->To().RawPosition());
  // The received message itself serves as the static record. Make is bypassed because the id must
  // be the trusted one, so the object is added to Made by hand for cleanup and has no event
  // subscription.
  DispatchData* client = DispatchData::Construct(received->Id(), *received, Client);
  Made.push_back(client);
  EntityTest::Reader reader(received->ShowData()->Data(), false);
  client->ChangeableComponents().DeserializeFull(*reader);
  EXPECT_EQ(client->Position(), Geom2d::Vector(1, 1));
  EXPECT_FLOAT_EQ(client->ProgressComponent().Progress(), 0.5f);
  EXPECT_FLOAT_EQ(client->ProgressComponent().ProgressDelta(), 0.5f) << "read progress minus the one held before";
}

// The trusted side sends the move relative to the line towards its
// destination; a client whose destination lies elsewhere puts the dispatch
// at the same parameter and lateral offset of its own line.
TEST_F(Dispatches, AParametricEventKeepsParameterAndOffsetOnAMovedLine) {
  DispatchData* trusted = Make(Trusted, UniversalTarget::CreatePosition({10, 0}), false);
  trusted->PositionComponent().Reset({0, 0}, Geom2d::Rotation(0.0f));
  trusted->PositionComponent().FinalizeChunk();
  // Drops whatever the setup above sent, so that the count of one below refers to the move alone.
  Free(Events);
  trusted->PositionComponent().SetPosition({4, 1}, Geom2d::Rotation(0.3f));
  trusted->PositionComponent().FinalizeChunk();
  auto events = Take();
  ASSERT_EQ(events.size(), 1u);
  ASSERT_EQ(events[0].second->Type(), EventType::DispatchPosition);
  const auto sent = events[0].second->DispatchPosition();
  EXPECT_TRUE(sent.IsParametric);
  // The line runs from (0, 0) to (10, 0), so the point (4, 1) lies 4 / 10 = 0.4 along it and 1 to
  // its side.
  EXPECT_FLOAT_EQ(sent.Delta.x, 0.4f);
  EXPECT_FLOAT_EQ(sent.Delta.y, -1.0f) << "minus the offset along the normal (0, 1)";

  DispatchData* client = Make(Client, UniversalTarget::CreatePosition({0, 20}), false);
  client->PositionComponent().Reset({0, 0}, Geom2d::Rotation(0.0f));
  // The same event now meets a line twice as long and turned by a quarter. The parameter scales
  // with the line, 0.4 * 20 = 8, while the side offset stays 1 in world units, which gives (-1,
  // 8).
  client->ChangeableComponents().ApplyChangeEvent(events[0].second, events[0].first);
  // Along (0, 20) by 0.4, and 1 along the line's normal (-1, 0).
  EXPECT_NEAR(client->Position().x, -1.0f, 1e-5);
  EXPECT_NEAR(client->Position().y, 8.0f, 1e-5);
  EXPECT_NEAR(client->Direction().Angle(), 0.3f + 1.5707963f, 1e-5) << "the same turn relative to the line";
}

TEST_F(Dispatches, AtItsDestinationTheEventIsAbsoluteAndADegenerateLineLandsOnIt) {
  DispatchData* trusted = Make(Trusted, UniversalTarget::CreatePosition({3, 3}), false);
  // Starting on the destination leaves a line of zero length, on which no parameter can be
  // expressed. The event therefore carries the plain difference, (3.5, 3) - (3, 3) = (0.5, 0).
  trusted->PositionComponent().Reset({3, 3}, Geom2d::Rotation(0.0f));
  trusted->PositionComponent().FinalizeChunk();
  Free(Events);
  trusted->PositionComponent().SetPosition({3.5f, 3}, Geom2d::Rotation(1.0f));
  trusted->PositionComponent().FinalizeChunk();
  auto events = Take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FALSE(events[0].second->DispatchPosition().IsParametric);
  EXPECT_FLOAT_EQ(events[0].second->DispatchPosition().Delta.x, 0.5f);
  Free(events);

  DispatchData* client = Make(Client, UniversalTarget::CreatePosition({6, 6}), false);
  client->PositionComponent().Reset({6, 6}, Geom2d::Rotation(0.0f));
  // Built by hand, because a trusted dispatch standing on its destination sends the absolute form.
  // This is the case of a client that has already arrived while the sender still has a line.
  ComponentEvents::DispatchPositionChangeEvent parametric;
  parametric.IsParametric = true;
  parametric.Delta = {0.5f, 2.0f};
  parametric.Direction = Geom2d::Rotation(0.7f);
  client->ChangeableComponents().ApplyChangeEvent(EventUnion::ConstructDispatchPosition(parametric), ComponentId(2));
  // Neither the parameter 0.5 nor the side offset 2 moves the client off (6, 6). With no line to
  // turn against, the direction 0.7 is taken as it is.
  EXPECT_EQ(client->Position(), Geom2d::Vector(6, 6)) << "exactly the destination";
  EXPECT_NEAR(client->Direction().Angle(), 0.7f, 1e-6);
}

// The chunk is left open: its start is the finalized (0, 0) and its end the position just set. At
// t = 0.5 the result is (1, 2), but the rotation is the end direction from t = 0 on, so it is not
// blended.
TEST_F(Dispatches, ChunksInterpolateWithTheEndDirection) {
  DispatchData* data = Make(Trusted, UniversalTarget::CreatePosition({10, 0}), false);
  data->PositionComponent().Reset({0, 0}, Geom2d::Rotation(0.0f));
  data->PositionComponent().FinalizeChunk();
  data->PositionComponent().SetPosition({2, 4}, Geom2d::Rotation(1.0f));
  Geom2d::Vector p;
  Geom2d::Rotation r;
  for (const float t : {0.0f, 0.5f, 1.0f}) {
    data->PositionComponent().GetPosition(t, p, r);
    EXPECT_EQ(p, Geom2d::Vector(2 * t, 4 * t)) << t;
    EXPECT_FLOAT_EQ(r.Angle(), 1.0f) << t;
  }
  EXPECT_EQ(data->PositionComponent().ChunkPath(), Geom2d::Vector(2, 4));
  Free(Events);
}

TEST_F(Dispatches, AFinalizeWithoutAMoveSendsNothingButStartsTheNextChunk) {
  DispatchData* data = Make(Trusted, UniversalTarget::CreatePosition({10, 0}), false);
  data->PositionComponent().Reset({1, 0}, Geom2d::Rotation(0.0f));
  data->PositionComponent().FinalizeChunk();
  Free(Events);
  // Nothing has moved since the finalize above, so no event results. The chunk start still has to
  // be the current position, otherwise the next move would be measured from an older point.
  data->PositionComponent().FinalizeChunk();
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(data->PositionComponent().ChunkStart().mPosition, Geom2d::Vector(1, 0));
}

TEST_F(Dispatches, ProgressIsSentEveryTimeAndOriginOnlyOnAChange) {
  DispatchData* data = Make(Trusted, UniversalTarget::CreatePosition({10, 0}), true);
  data->ProgressComponent().SetProgress(0.25f);
  // The repeated value is sent again and also becomes the previous one, which is why the delta
  // checked below is 0.25 - 0.25 = 0 and the value halfway between is 0.25.
  data->ProgressComponent().SetProgress(0.25f);
  const UniversalTarget from = UniversalTarget::CreatePosition({1, 1});
  data->OriginComponent().SetFrom(from);
  data->OriginComponent().SetFrom(from);
  // The same destination that Make was given, so this is not a change and sends nothing. Of the
  // three origin calls, just the first SetFrom alters a value.
  data->OriginComponent().SetTo(UniversalTarget::CreatePosition({10, 0}));
  auto events = Take();
  ASSERT_EQ(events.size(), 3u) << "two progress events, one origin event";
  EXPECT_EQ(events[0].second->Type(), EventType::DispatchProgress);
  EXPECT_EQ(events[1].second->Type(), EventType::DispatchProgress);
  EXPECT_EQ(events[2].second->Type(), EventType::DispatchOriginFrom);
  EXPECT_FLOAT_EQ(data->ProgressComponent().ProgressDelta(), 0.0f);
  EXPECT_FLOAT_EQ(data->ProgressComponent().GetProgress(0.5f), 0.25f);

  DispatchData* client = Make(Client, UniversalTarget::CreatePosition({10, 0}), true);
  // Applied in the order in which they were sent. The client starts with origin (0, 0) and takes
  // over (1, 1) from the third event.
  for (auto& [id, evt] : events) client->ChangeableComponents().ApplyChangeEvent(evt, id);
  EXPECT_FLOAT_EQ(client->ProgressComponent().Progress(), 0.25f);
  EXPECT_TRUE(client->From().IsSame(from));
}

TEST_F(Dispatches, TheSourceRefusesASecondDataForAnId) {
  // Has to exist before the second Construct, since the refusal is observed through the logged
  // text.
  Testing::LogCapture log;
  DispatchRepositorySource source;
  DispatchDataStatic* record = DispatchDataStatic::Construct(ResourceID(), EntityId(5), UniversalTarget::None,
                                                             UniversalTarget::None, false);
  source.Construct(EntityId(1), *record, Trusted);
  // The refused call leaves the count at one. These objects are held by the source and not by the
  // fixture, so they do not appear in Made, and ClearAll removes them.
  source.Construct(EntityId(1), *record, Trusted);
  record->Release();
  EXPECT_EQ(source.Count(), 1);
  bool asserted = false;
  for (const std::string& line : log.Texts()) asserted |= line.find("DispatchData 1 allredy exist") != std::string::npos;
  EXPECT_TRUE(asserted);
  DispatchDataDynamic* dynamic = DispatchDataDynamic::Construct({1, 2}, Geom2d::Rotation(0.0f), 0.75f);
  // Position, direction and progress are supplied after construction as one dynamic record; the
  // check below follows the progress of 0.75 through it.
  source.FindDataObject(EntityId(1))->InitDynamicData(dynamic);
  dynamic->Release();
  EXPECT_FLOAT_EQ(source.FindDataObject(EntityId(1))->ProgressComponent().Progress(), 0.75f);
  source.ClearAll();
  EXPECT_EQ(source.Count(), 0);
}

// The dispatch view reads its presentation record through this thread's
// resource factory on first use and keeps it until Clear, also across a
// reload of the data.
class ViewDispatch final : public DispatchWrapper {
 public:
  // The overrides return fixed answers, as the test is concerned with SetData, EffectData and
  // Clear.
  ViewDispatch() = default;
  WorldType InWorld() const override { return WorldType::Untrusted; }
  bool IsReadyToDestroy() const override { return true; }
  float ProgressSpeed() const override { return 0.0f; }
};

TEST_F(Dispatches, TheViewReadsItsEffectDataFromTheResourceFactory) {
  Testing::AbilityData::ResourcesFile file;
  DispatchResData record;
  record.TemplateId = 4;
  record.ToAnchor = AnchorType::Head;
  record.FromAnchor = AnchorType::Cast1;
  record.FromLocalPosition = Geom3d::Vector3(1, 2, 3);
  record.LocalScale = Geom3d::Vector3(2, 2, 2);
  record.FlipOrientation = true;
  // The returned id is what links the static data to its record. The second file below adds its
  // record under the same first argument, and the test relies on this id finding that record too.
  const ResourceID effect = file.Add(4, record);
  MaterialResData material;
  const ResourceID notADispatch = file.Add(6, material);
  ResourceFactory::SetBlobData(file.Bytes());

  // Like Make, but with a chosen effect id, no targets and no event subscription. The data is
  // added to Made, so the fixture releases it and the view just uses it.
  auto dataFor = [&](ResourceID effectId) {
    DispatchDataStatic* staticData = DispatchDataStatic::Construct(effectId, EntityId(5), UniversalTarget::None,
                                                                   UniversalTarget::None, false);
    DispatchData* data = DispatchData::Construct(EntityId(100 + int32_t(Made.size())), *staticData, Trusted);
    staticData->Release();
    Made.push_back(data);
    return data;
  };
  {
    ViewDispatch view;
    EXPECT_EQ(view.EffectData(), nullptr) << "no data yet";
    view.SetData(dataFor(effect));
    const Battle::IDispatch& dispatch = view;
    const IDispatchResData* effectData = view.EffectData();
    ASSERT_NE(effectData, nullptr);
    EXPECT_EQ(effectData->GetTemplateId(), 4);
    EXPECT_EQ(effectData->GetToAnchor(), AnchorType::Head);
    EXPECT_EQ(effectData->GetFromAnchor(), AnchorType::Cast1);
    EXPECT_EQ(effectData->GetFromLocalPosition(), Geom3d::Vector3(1, 2, 3));
    EXPECT_EQ(effectData->GetToLocalPosition(), Geom3d::Vector3());
    EXPECT_EQ(effectData->GetLocalScale(), Geom3d::Vector3(2, 2, 2));
    EXPECT_FALSE(effectData->GetIgnoreRotation());
    EXPECT_TRUE(effectData->GetFlipOrientation());
    // Comparing the pointers shows that the second call returns the kept record and does not build
    // another.
    EXPECT_EQ(view.EffectData(), effectData) << "built once";
    (void)dispatch;

    // Another data file: the view keeps the record it holds, readable.
    Testing::AbilityData::ResourcesFile other;
    DispatchResData otherRecord;
    otherRecord.TemplateId = 40;
    other.Add(4, otherRecord);
    ResourceFactory::SetBlobData(other.Bytes());
    // Called for its effect on this thread's factory; the result is not needed. Template 40 in the
    // new data against 4 in the old shows which file a record came from.
    ResourceFactory::Instance();
    EXPECT_EQ(view.EffectData(), effectData);
    // Reads through the old pointer after the reload, so the kept record must not depend on the
    // replaced data.
    EXPECT_EQ(effectData->GetTemplateId(), 4);

    // Cleared and set up again: the record of the new data.
    view.Clear();
    view.SetData(dataFor(effect));
    ASSERT_NE(view.EffectData(), nullptr);
    EXPECT_EQ(view.EffectData()->GetTemplateId(), 40);
    view.Clear();
    view.SetData(dataFor(notADispatch));
    EXPECT_EQ(view.EffectData(), nullptr) << "a record of another type";
    view.Clear();
  }
  // The factory is set through static calls, so its data outlives this test. The view has gone out
  // of scope by now and holds no record across this change.
  ResourceFactory::SetBlobData(ResourceFactory::Bytes());
  ResourceFactory::Instance();
}

}  // namespace
