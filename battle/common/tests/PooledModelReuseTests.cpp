// Every pooled battle model (commands and logic messages, as the battle
// model table registers them) handed out again by its pool reads as a
// freshly made one: a model dirtied in every field it carries, released and
// taken again writes the bytes of a new object. A Collect that forgets a
// field shows here as that field's bytes.

#include <gtest/gtest.h>

#include <exception>

#include "battle/common/model/BattleModelIds.h"
#include "battle/common/tests/TickSupport.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"
#include "testing/serializer/DirtyReader.h"

using namespace TickTest;

namespace {

using EntityTest::Hex;
using Serializer::IDataStruct;
using Serializer::ModelRef;

// The model's bytes through the battle model factory (its id first), or
// what kept it from being written: both count as what the model reads as.
template <class Holder>
std::string WireText(Holder& model) {
  Serializer::ModelFactory factory;
  Serializer::DataWriter writer(factory);
  try {
    return writer.Add(model) ? Hex(writer.ToArray()) : std::string("<refused>");
  } catch (const std::exception& e) {
    return std::string("<throws ") + e.what() + ">";
  }
}

TEST(PooledModelReuse, AModelTakenAgainFromItsPoolReadsAsNew) {
  EnsureBattleModels();
  int32_t checked = 0;
  for (const BattleModelIds::Registration& row : BattleModelIds::Registered()) {
    if (!row.Pooled) continue;
    SCOPED_TRACE(row.TypeName);
    const std::unique_ptr<Serializer::IModelConstructor> constructor = row.Make();
    std::unique_ptr<IDataStruct> fresh = constructor->Construct();
    const std::string freshBytes = WireText(fresh);

    ModelRef<IDataStruct> model = constructor->ConstructRef();
    ASSERT_TRUE(model.IsPooled());
    SerializerTest::DirtyReader dirty;
    model->Serialize(dirty);
    const std::string dirtyBytes = WireText(model);
    // A model that carries nothing (EndBattle) cannot be dirtied.
    if (freshBytes.size() > 4) {
      EXPECT_NE(dirtyBytes, freshBytes) << "the dirty reader filled nothing";
    }

    const IDataStruct* first = model.get();
    model = nullptr;
    ModelRef<IDataStruct> again = constructor->ConstructRef();
    ASSERT_EQ(again.get(), first) << "the pool handed out another object";
    EXPECT_EQ(WireText(again), freshBytes);
    ++checked;
  }
  EXPECT_GE(checked, 40) << "the pooled rows of the battle model table";
}

}  // namespace
