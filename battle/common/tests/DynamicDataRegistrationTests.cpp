// The provider of the algorithms file's bytes and the registration of
// dynamic data parameters with the engine and with the editor.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/common/abilitydata/AlgorithmDataConstructor.h"
#include "battle/common/abilitydata/DynamicDataRegistration.h"
#include "core/Exceptions.h"

namespace {

using namespace Shared::Battle::Common;

TEST(BlobDataProvider, CopiesItsBytesToEveryCaller) {
  BlobDataProvider provider;
  EXPECT_FALSE(provider.IsValid());
  EXPECT_TRUE(provider.GetData().empty());
  provider.Init({1, 2, 3});
  EXPECT_TRUE(provider.IsValid());
  std::vector<uint8_t> copy = provider.GetData();
  // GetData hands out a copy: writing 9 into it must leave the provider's 1, 2, 3 as they were.
  copy[0] = 9;
  EXPECT_EQ(provider.GetData(), (std::vector<uint8_t>{1, 2, 3}));
}

// The editor's description prints this type as plain Position, without the unnamed namespace
// around it.
struct Position {};

// Records what the helper passes on. The editor flag is fixed at construction and decides the
// route: the engine side is given type and implementor, the editor side descriptions and
// restrictions.
class Collector final : public IDDataRegistrator {
 public:
  explicit Collector(bool editor) : mEditor(editor) {}
  bool IsEditor() const override { return mEditor; }
  // Keeping the address of a type_info is fine, as these objects last as long as the program.
  // dData is only borrowed.
  void AppendData(const std::type_info& type, void* dData) override { Bound.emplace_back(&type, dData); }
  void AppendInfo(std::unique_ptr<DynamicDataInfo> info) override { Infos.push_back(std::move(info)); }
  void SetDDataRestriction(const std::string& guid, int32_t restrictions) override {
    Restricted.emplace_back(guid, restrictions);
  }

  std::vector<std::pair<const std::type_info*, void*>> Bound;
  std::vector<std::unique_ptr<DynamicDataInfo>> Infos;
  std::vector<std::pair<std::string, int32_t>> Restricted;

 private:
  bool mEditor;
};

TEST(DynamicDataRegistration, EngineBindsTheImplementorEditorGetsItsDescription) {
  Position implementor;
  const char* guid = "0f8fad5b-d9cb-469f-a165-70867728950e";
  Collector engine(false);
  // The last argument, 1 << 2, is 4 and is printed as Restriction 4 in the editor's text below.
  DynamicDataHelper::RegisterDData<Position>(engine, &implementor, guid, "TDispatch Current Position", 1 << 2);
  DynamicDataHelper::SetDDataRestriction(engine, guid, 3);
  ASSERT_EQ(engine.Bound.size(), 1u);
  EXPECT_EQ(*engine.Bound[0].first, typeid(Position));
  EXPECT_EQ(engine.Bound[0].second, &implementor);
  EXPECT_TRUE(engine.Infos.empty());
  EXPECT_TRUE(engine.Restricted.empty());

  Collector editor(true);
  DynamicDataHelper::RegisterDData<Position>(editor, &implementor, guid, "TDispatch Current Position", 1 << 2);
  DynamicDataHelper::SetDDataRestriction(editor, guid, 3);
  EXPECT_TRUE(editor.Bound.empty());
  ASSERT_EQ(editor.Infos.size(), 1u);
  const DynamicDataInfo& info = *editor.Infos[0];
  EXPECT_EQ(info.ToString(), "Type Position Name TDispatch Current Position Guid 0f8fad5b-d9cb-469f-a165-70867728950e "
                             "Restriction 4");
  // Clone returns the object itself, which Infos still owns, so its result must not be deleted.
  EXPECT_EQ(editor.Infos[0]->Clone(), editor.Infos[0].get());
  EXPECT_EQ(editor.Restricted, (std::vector<std::pair<std::string, int32_t>>{{guid, 3}}));
  // Only the editor parses the GUID.
  EXPECT_THROW(DynamicDataHelper::RegisterDData<Position>(editor, &implementor, "not a guid", "x", 1),
               Shared::FormatException);
  DynamicDataHelper::RegisterDData<Position>(engine, &implementor, "not a guid", "x", 1);
  // One binding from the first registration and one from the malformed GUID, which the engine
  // takes without parsing it.
  EXPECT_EQ(engine.Bound.size(), 2u);
}

}  // namespace
